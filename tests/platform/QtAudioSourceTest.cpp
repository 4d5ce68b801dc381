// The desktop's microphone through Qt Multimedia's ffmpeg backend, in the audio library the
// source loads when the input is first asked for. Test machines usually have no audio input:
// then the source says so (no rate, no opening, a start that fails and leaves nothing running).
// With an input, a start delivers buffers of the asked size until stop(). This program links
// the loader alone, as the tray program does.

#include <linux/QtAudioSource.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("qt-audio-source-test"));

bool isMultimediaMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libQt6Multimedia.so");
}

// First in this file: once a case has asked the input anything, the library stays loaded.
TEST(QtAudioSourceTest, mapsQtMultimediaOnlyOnceTheInputIsAskedFor) {
    QtAudioSource source(QStringLiteral(TAVRIN_AUDIO_LIBRARY));
    source.stop();
    EXPECT_FALSE(isMultimediaMapped()) << "a stop before any start loads nothing";
    source.inputFormat();
    EXPECT_TRUE(isMultimediaMapped());
}

TEST(QtAudioSourceTest, withoutTheLibraryThereIsNoInput) {
    QtAudioSource source(QStringLiteral(TAVRIN_AUDIO_LIBRARY ".missing"));
    EXPECT_EQ(source.inputFormat().sampleRate, 0);
    EXPECT_FALSE(source.canOpenInput());
    EXPECT_THROW(source.start(2048, [](const float*, qsizetype) {}), AudioSource::Error);
    EXPECT_NO_THROW(source.stop());
}

TEST(QtAudioSourceTest, theMediaBackendIsFfmpegUnlessChosen) {
    QtAudioSource::chooseMediaBackend();
    EXPECT_FALSE(qEnvironmentVariable("QT_MEDIA_BACKEND").isEmpty());
    const QByteArray chosen = qgetenv("QT_MEDIA_BACKEND");
    qputenv("QT_MEDIA_BACKEND", "other");
    QtAudioSource::chooseMediaBackend();
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "other");
    qputenv("QT_MEDIA_BACKEND", chosen);
}

TEST(QtAudioSourceTest, theDefaultInputRecordsOrIsReportedMissing) {
    QtAudioSource source(QStringLiteral(TAVRIN_AUDIO_LIBRARY));
    const AudioSource::Format format = source.inputFormat();
    std::atomic<int> buffers{0};
    std::atomic<qsizetype> frames{0};
    const auto handler = [&](const float*, qsizetype count) {
        frames = count;
        ++buffers;
    };
    if (format.sampleRate <= 0) {
        EXPECT_FALSE(source.canOpenInput());
        EXPECT_THROW(source.start(2048, handler), AudioSource::Error);
        EXPECT_NO_THROW(source.stop());
        EXPECT_THROW(source.start(2048, handler), AudioSource::Error) << "nothing left running";
        return;
    }
    EXPECT_GT(format.channelCount, 0);
    if (!source.canOpenInput()) GTEST_SKIP() << "the input exists but does not open here";
    source.start(2048, handler);
    EXPECT_THROW(source.start(2048, handler), AudioSource::Error) << "a second start";
    QElapsedTimer timer;
    timer.start();
    while (buffers == 0 && timer.elapsed() < 3000) QThread::msleep(10);
    source.stop();
    const int seen = buffers;
    EXPECT_GT(seen, 0);
    EXPECT_EQ(frames, 2048);
    QThread::msleep(200);
    EXPECT_EQ(buffers, seen) << "nothing after stop()";
}

}  // namespace
