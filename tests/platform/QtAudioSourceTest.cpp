// The desktop's microphone through Qt Multimedia's ffmpeg backend. Test machines usually have
// no audio input: then the source says so (no rate, no opening, a start that fails and leaves
// nothing running). With an input, a start delivers buffers of the asked size until stop().

#include <linux/QtAudioSource.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("qt-audio-source-test"));

TEST(QtAudioSourceTest, theMediaBackendIsFfmpegUnlessChosen) {
    QtAudioSource::chooseMediaBackend();
    EXPECT_FALSE(qEnvironmentVariable("QT_MEDIA_BACKEND").isEmpty());
    const QByteArray chosen = qgetenv("QT_MEDIA_BACKEND");
    qputenv("QT_MEDIA_BACKEND", "other");
    QtAudioSource::chooseMediaBackend();
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "other");
    qputenv("QT_MEDIA_BACKEND", chosen);
}

// Only stop() ends a recording on purpose: a source that stops by itself has lost its input,
// whatever error it names.
TEST(QtAudioSourceTest, aSourceThatStopsByItselfHasFailed) {
    struct Row {
        QAudio::State state;
        QAudio::Error error;
        bool failed;
    };
    const Row rows[] = {
        {QAudio::ActiveState, QAudio::NoError, false},
        {QAudio::IdleState, QAudio::NoError, false},
        {QAudio::IdleState, QAudio::UnderrunError, false},
        {QAudio::SuspendedState, QAudio::NoError, false},
        {QAudio::StoppedState, QAudio::IOError, true},
        {QAudio::StoppedState, QAudio::FatalError, true},
        {QAudio::StoppedState, QAudio::OpenError, true},
        {QAudio::StoppedState, QAudio::NoError, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "state " << int(row.state) << ", error " << int(row.error));
        const std::optional<QString> cause = QtAudioSource::runningFailure(row.state, row.error);
        EXPECT_EQ(cause.has_value(), row.failed);
        if (cause) {
            EXPECT_FALSE(cause->isEmpty());
        }
    }
}

TEST(QtAudioSourceTest, theDefaultInputRecordsOrIsReportedMissing) {
    QtAudioSource source;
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
