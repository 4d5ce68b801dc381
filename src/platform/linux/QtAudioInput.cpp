/*
 * Records the default audio input on a thread of its own. start(), stop() and canOpenInput() pass
 * their work to a Reader living on that thread by blocking queued calls, so they return once it is
 * done. While recording, readyRead drives Reader::read(), which has AudioInputWatch judge the
 * stream, converts the bytes to float samples and calls the handler with full buffers on the
 * reading thread. A stream that dies goes through lose(), which tells the failure handler; close()
 * ends a recording without telling it.
 */
#include "QtAudioInput.h"

#include "AudioInputWatch.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString errorText(QAudio::Error error) {
    switch (error) {
        case QAudio::OpenError:
            return QStringLiteral("open error");
        case QAudio::IOError:
            return QStringLiteral("input/output error");
        case QAudio::UnderrunError:
            return QStringLiteral("underrun");
        case QAudio::FatalError:
            return QStringLiteral("fatal error");
        // Reached when start() gave no device and yet the source names no error.
        case QAudio::NoError:
            break;
    }
    return QStringLiteral("no data");
}

}  // namespace

// Owns the QAudioSource on the reading thread and turns what it delivers into float buffers of
// the asked size.
class QtAudioInput::Reader : public QObject {
public:
    // On the reading thread. Returns an error text, empty on success.
    QString open(qsizetype framesPerBuffer, AudioSource::BufferHandler handler,
                 AudioSource::FailureHandler failed) {
        if (m_source) return QStringLiteral("already running");
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return QStringLiteral("no input");
        m_format = device.preferredFormat();
        m_framesPerBuffer = framesPerBuffer;
        m_handler = std::move(handler);
        m_failed = std::move(failed);
        m_deviceID = device.id();
        ++m_generation;
        m_source = std::make_unique<QAudioSource>(device, m_format);
        m_device = m_source->start();
        // The signals are connected only after a good start, so a failed one is told by the return
        // value and not by the failure handler. The text is taken before close(), which deletes
        // the source.
        if (m_device == nullptr || m_source->error() != QAudio::NoError) {
            const QString failure = errorText(m_source->error());
            close();
            return failure;
        }
        m_clock.start();
        // The second argument is the number of bytes in one second (1,000,000 microseconds): 48000
        // Hz with 2 channels of 4-byte samples gives 384000.
        m_watch.start(m_clock.elapsed(), m_format.bytesForDuration(1'000'000));
        QObject::connect(m_device, &QIODevice::readyRead, this, [this] { read(); });
        QObject::connect(m_source.get(), &QAudioSource::stateChanged, this,
                         [this](QAudio::State state) {
                             if (!m_source) return;
                             if (const auto cause = runningFailure(state, m_source->error())) {
                                 lose(*cause);
                             }
                         });
        return {};
    }

    // On the reading thread.
    void close() {
        release();
        m_handler = nullptr;
        m_failed = nullptr;
        // Samples that did not fill a buffer are dropped, not handed on.
        m_pending.clear();
    }

    // On the reading thread: opens and closes the default input.
    static bool probe() {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return false;
        // A source of its own, so probing leaves m_source and the handlers untouched.
        QAudioSource source(device, device.preferredFormat());
        QIODevice* io = source.start();
        const bool opened = io != nullptr && source.error() == QAudio::NoError;
        source.stop();
        return opened;
    }

private:
    // Stops reading at once: every further read of a dead stream makes the sound server's
    // client library complain on stderr. The source itself is stopped once control is back in
    // the event loop, since this may run inside one of its own signals.
    void lose(const QString& cause) {
        // An empty m_handler marks the recording as lost while m_source still exists: a second
        // loss and any further read() then return at once.
        if (!m_source || !m_handler) return;
        disconnectSignals();
        m_handler = nullptr;
        QMetaObject::invokeMethod(
            this,
            [this, generation = m_generation] {
                // A close and an open that were already queued when the stream was lost run before
                // this. They raise m_generation from 1 to 2, say, and the release meant for 1 does
                // nothing.
                if (generation == m_generation) release();
            },
            Qt::QueuedConnection);
        const AudioSource::FailureHandler failed = std::exchange(m_failed, nullptr);
        // Runs on the reading thread, as the buffer handler does. Neither may call start() or
        // stop() directly, because their blocking calls would wait for the very thread they are
        // on.
        if (failed) failed(cause);
    }

    void disconnectSignals() {
        if (m_device) QObject::disconnect(m_device, nullptr, this, nullptr);
        if (m_source) QObject::disconnect(m_source.get(), nullptr, this, nullptr);
    }

    // The signals are cut first, because stop() brings the source into the stopped state, which
    // runningFailure() would take for a failure.
    void release() {
        disconnectSignals();
        if (m_source) m_source->stop();
        m_device = nullptr;
        m_source.reset();
    }

    // The input's device is among the desktop's inputs. Qt announces no removal of an input,
    // but its list follows the sound server's.
    bool deviceListed() const {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        return std::any_of(inputs.cbegin(), inputs.cend(),
                           [this](const QAudioDevice& d) { return d.id() == m_deviceID; });
    }

    void read() {
        if (!m_device || !m_handler) return;
        // Asked before readAll(), so that a stream found dead here is not read once more.
        if (const auto cause = m_watch.beforeRead(deviceListed())) {
            lose(*cause);
            return;
        }
        const QByteArray bytes = m_device->readAll();
        if (const auto cause = m_watch.afterRead(m_clock.elapsed(), bytes.size())) {
            lose(*cause);
            return;
        }
        if (bytes.isEmpty()) return;
        const int frameBytes = m_format.bytesPerFrame();
        const int sampleBytes = m_format.bytesPerSample();
        const int channels = m_format.channelCount();
        if (frameBytes <= 0 || sampleBytes <= 0 || channels <= 0) return;
        // A read may end in the middle of a frame: with 8-byte frames, 20 bytes give 2 frames, and
        // the other 4 bytes wait in m_raw for the next read.
        m_raw.append(bytes);
        const qsizetype frames = m_raw.size() / frameBytes;
        const char* data = m_raw.constData();
        for (qsizetype i = 0; i < frames * channels; ++i) {
            m_pending.push_back(m_format.normalizedSampleValue(data + i * sampleBytes));
        }
        m_raw.remove(0, frames * frameBytes);
        // m_pending holds interleaved samples, not frames: 480 frames of 2 channels are 960
        // samples, so 2000 pending ones make two calls and leave 80. The loop relies on
        // m_framesPerBuffer being above 0.
        const std::size_t bufferSamples = std::size_t(m_framesPerBuffer * channels);
        std::size_t used = 0;
        while (m_pending.size() - used >= bufferSamples) {
            // The pointer leads into m_pending and holds only during the call, since the erase
            // below moves the samples.
            m_handler(m_pending.data() + used, m_framesPerBuffer);
            used += bufferSamples;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(used));
    }

    QAudioFormat m_format;
    qsizetype m_framesPerBuffer = 0;
    AudioSource::BufferHandler m_handler;
    AudioSource::FailureHandler m_failed;
    std::unique_ptr<QAudioSource> m_source;
    QByteArray m_deviceID;  // of the input being read
    QElapsedTimer m_clock;
    AudioInputWatch m_watch;
    // Counts opens, so a release queued for a lost recording leaves a newer one alone.
    quint64 m_generation = 0;
    // Owned by m_source, which deletes it on its own when the sound server goes away (before
    // it reports the stop).
    QPointer<QIODevice> m_device;
    QByteArray m_raw;
    std::vector<float> m_pending;
};

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput() {
    stop();
    if (m_thread) {
        // The reader is deleted on the thread that its source and connections belong to. The call
        // blocks, so this is done before quit() ends the event loop that has to run it.
        QMetaObject::invokeMethod(m_reader, [reader = m_reader] { delete reader; },
                                  Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

void QtAudioInput::ensureThread() {
    if (m_thread) return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("Tavrin audio"));
    // Created without a parent, as moveToThread() requires, and therefore deleted by the
    // destructor.
    m_reader = new Reader;
    m_reader->moveToThread(m_thread.get());
    m_thread->start();
}

AudioSource::Format QtAudioInput::inputFormat() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return {};
    const QAudioFormat format = device.preferredFormat();
    return {format.sampleRate(), format.channelCount()};
}

bool QtAudioInput::canOpenInput() {
    ensureThread();
    bool opened = false;
    // The thread begun for the probe is kept for a later start().
    QMetaObject::invokeMethod(m_reader, [&opened] { opened = Reader::probe(); },
                              Qt::BlockingQueuedConnection);
    return opened;
}

QString QtAudioInput::start(qsizetype framesPerBuffer, AudioSource::BufferHandler handler,
                           AudioSource::FailureHandler failed) {
    ensureThread();
    QString failure;
    // Capturing failure by reference holds because the call blocks until open() has returned. The
    // lambda is mutable so that the handlers can be moved on out of it.
    QMetaObject::invokeMethod(
        m_reader,
        [this, &failure, framesPerBuffer, handler = std::move(handler),
         failed = std::move(failed)]() mutable {
            failure = m_reader->open(framesPerBuffer, std::move(handler), std::move(failed));
        },
        Qt::BlockingQueuedConnection);
    return failure;
}

std::optional<QString> QtAudioInput::runningFailure(QAudio::State state, QAudio::Error error) {
    if (state != QAudio::StoppedState) return std::nullopt;
    // errorText() would call a stop without an error "no data", so that case has its own words.
    return error == QAudio::NoError ? QStringLiteral("the input stopped") : errorText(error);
}

void QtAudioInput::stop() {
    if (!m_thread) return;
    // Waits for a read() in progress, so once this returns the buffer handler is not called again
    // for this recording.
    QMetaObject::invokeMethod(m_reader, [reader = m_reader] { reader->close(); },
                              Qt::BlockingQueuedConnection);
}
