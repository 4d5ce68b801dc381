// The microphone through Qt Multimedia on a sound server of the test's own: a private PulseAudio
// with one input at a time: one that starts late, one that hands over seconds at once, then a
// sine source taken away while it records, as a user unplugs the microphone or the sound server
// ends. Skipped where PulseAudio is not installed.

#include <linux/QtAudioSource.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace {

const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("qt-audio-source-pulse-test"));

// The warnings of the sound server's client library that each read of a dead stream writes.
std::atomic<int> g_deadReadWarnings{0};
QtMessageHandler g_nextHandler = nullptr;

void countDeadReads(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("pa_stream_peek"))) ++g_deadReadWarnings;
    if (g_nextHandler != nullptr) g_nextHandler(type, context, message);
}

bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QThread::msleep(10);
    }
    return true;
}

// A PulseAudio server in a folder of its own that only this process talks to.
class SoundServer {
public:
    ~SoundServer() { kill(); }

    // Starts it and points this process's sound clients at it; an empty text on success.
    QString start(const QString& folder) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) return QStringLiteral("pulseaudio is not installed");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/pulse"));
        m_address = QStringLiteral("unix:") + folder + QStringLiteral("/pulse/native");
        qputenv("PULSE_SERVER", m_address.toUtf8());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-L"),
                                 QStringLiteral("module-native-protocol-unix"),
                                 QStringLiteral("--log-level=error")});
        if (!m_server.waitForStarted()) return QStringLiteral("pulseaudio did not start");
        if (!waitFor([this] { return control({QStringLiteral("info")}).has_value(); }))
            return QStringLiteral("pulseaudio does not answer");
        return {};
    }

    // Runs pactl with `arguments`; its output, none when it failed.
    std::optional<QString> control(const QStringList& arguments) const {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), m_address);
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"), arguments);
        if (!pactl.waitForFinished() || pactl.exitStatus() != QProcess::NormalExit ||
            pactl.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }

    // Plugs in the microphone; the module's index, empty when that failed.
    QString plugMicrophone() const {
        return control({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                        QStringLiteral("source_name=mic")})
            .value_or(QString());
    }

    // Plugs in a microphone that brings only what is written to the FIFO `path`, as 16 kHz
    // mono; the module's index, empty when that failed.
    QString plugLateMicrophone(const QString& path) const {
        return control({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                        QStringLiteral("source_name=late"), QStringLiteral("file=") + path,
                        QStringLiteral("format=s16le"), QStringLiteral("rate=16000"),
                        QStringLiteral("channels=1")})
            .value_or(QString());
    }

    // Ends the server at once, as a crash does.
    void kill() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.kill();
        m_server.waitForFinished();
    }

private:
    QProcess m_server;
    QString m_address;
};

// What a recording saw, written on the source's thread.
struct Recording {
    std::mutex mutex;
    int buffers = 0;
    int failures = 0;
    QString cause;

    AudioSource::BufferHandler handler() {
        return [this](const float*, qsizetype) {
            const std::lock_guard lock(mutex);
            ++buffers;
        };
    }
    AudioSource::FailureHandler failed() {
        return [this](const QString& why) {
            const std::lock_guard lock(mutex);
            ++failures;
            cause = why;
        };
    }
    int bufferCount() {
        const std::lock_guard lock(mutex);
        return buffers;
    }
    int failureCount() {
        const std::lock_guard lock(mutex);
        return failures;
    }
};

// One server for the whole story: Qt connects to the sound server once per process and, once
// the server has gone, does not come back to a new one.
TEST(QtAudioSourcePulseTest, aMicrophoneTakenAwayEndsTheRecordingOnceAndTheProgramLives) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SoundServer server;
    if (const QString missing = server.start(folder.path()); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QtAudioSource source(QStringLiteral(TAVRIN_AUDIO_LIBRARY));
    {
        // Like a virtual source or an echo canceller, it brings its first data seconds after the
        // start (here 2.5 s); meanwhile the input wakes the reader with nothing.
        SCOPED_TRACE("a microphone that starts late");
        const QString fifo = folder.filePath(QStringLiteral("late-microphone"));
        const QString late = server.plugLateMicrophone(fifo);
        ASSERT_FALSE(late.isEmpty());
        ASSERT_TRUE(waitFor([&] { return source.inputFormat().sampleRate > 0; }));
        Recording recording;
        QElapsedTimer sinceStart;
        sinceStart.start();
        source.start(2048, recording.handler(), recording.failed());
        QThread::msleep(ulong(std::max<qint64>(0, 2500 - sinceStart.elapsed())));
        // 4 s of silence. A writer of its own: once the recording has ended the source no
        // longer reads, and a full FIFO would hold the writer.
        QProcess feeder;
        feeder.setStandardOutputFile(fifo);
        feeder.start(QStringLiteral("head"), {QStringLiteral("-c"),
                                              QString::number(4 * 16000 * 2),
                                              QStringLiteral("/dev/zero")});
        ASSERT_TRUE(feeder.waitForStarted());
        EXPECT_TRUE(waitFor([&] { return recording.bufferCount() >= 2; }));
        EXPECT_EQ(recording.failureCount(), 0) << recording.cause.toStdString();
        source.stop();
        feeder.kill();
        feeder.waitForFinished();
        ASSERT_TRUE(server.control({QStringLiteral("unload-module"), late}).has_value());
    }
    {
        // A source that fills whole fragments first hands over seconds at once: here 2 s of
        // sound about every 1.93 s, with empty wake-ups of the reader in between.
        SCOPED_TRACE("a microphone that hands over 2 s at a time");
        const QString fifo = folder.filePath(QStringLiteral("fragment-microphone"));
        const QString fragments = server.plugLateMicrophone(fifo);
        ASSERT_FALSE(fragments.isEmpty());
        ASSERT_TRUE(waitFor([&] { return source.inputFormat().sampleRate > 0; }));
        Recording recording;
        source.start(2048, recording.handler(), recording.failed());
        QProcess feeder;
        feeder.setStandardOutputFile(fifo);
        feeder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("for i in 1 2 3 4; do head -c %1 /dev/zero; sleep 1.93; done")
                          .arg(2 * 16000 * 2)});
        ASSERT_TRUE(feeder.waitForStarted());
        // Until the fourth piece, 5.8 s after the first.
        EXPECT_TRUE(waitFor([&] { return recording.bufferCount() >= 4 * 32000 / 2048; }, 10'000))
            << recording.bufferCount() << " buffers";
        EXPECT_EQ(recording.failureCount(), 0) << recording.cause.toStdString();
        source.stop();
        feeder.kill();
        feeder.waitForFinished();
        ASSERT_TRUE(server.control({QStringLiteral("unload-module"), fragments}).has_value());
    }
    const QString microphone = server.plugMicrophone();
    ASSERT_FALSE(microphone.isEmpty());
    ASSERT_TRUE(waitFor([&] { return source.inputFormat().sampleRate == 44100; }))
        << "the sine source is the default input";
    g_nextHandler = qInstallMessageHandler(countDeadReads);
    {
        SCOPED_TRACE("the microphone is unplugged");
        Recording recording;
        source.start(2048, recording.handler(), recording.failed());
        ASSERT_TRUE(waitFor([&] { return recording.bufferCount() >= 2; }));
        g_deadReadWarnings = 0;
        ASSERT_TRUE(server.control({QStringLiteral("unload-module"), microphone}).has_value());
        ASSERT_TRUE(waitFor([&] { return recording.failureCount() > 0; }));
        const int buffers = recording.bufferCount();
        QThread::msleep(300);
        EXPECT_EQ(recording.failureCount(), 1);
        EXPECT_EQ(recording.cause, QStringLiteral("the input device was removed"));
        EXPECT_EQ(recording.bufferCount(), buffers) << "nothing recorded after the loss";
        EXPECT_LE(g_deadReadWarnings, 1) << "the dead stream is not read on and on";
        source.stop();
    }
    {
        SCOPED_TRACE("plugged in again, it records");
        ASSERT_FALSE(server.plugMicrophone().isEmpty());
        ASSERT_TRUE(waitFor([&] { return source.inputFormat().sampleRate > 0; }));
        Recording recording;
        source.start(2048, recording.handler(), recording.failed());
        EXPECT_TRUE(waitFor([&] { return recording.bufferCount() >= 2; }));
        EXPECT_EQ(recording.failureCount(), 0);
        {
            SCOPED_TRACE("the sound server ends");
            server.kill();
            ASSERT_TRUE(waitFor([&] { return recording.failureCount() > 0; }));
            QThread::msleep(300);
            EXPECT_EQ(recording.failureCount(), 1);
            EXPECT_FALSE(recording.cause.isEmpty());
        }
        source.stop();
    }
    qInstallMessageHandler(g_nextHandler);
}

}  // namespace
