// How the microphone's reader tells a recording that ended by itself from one ended on purpose.

#include <linux/QtAudioInput.h>

#include <gtest/gtest.h>

namespace {

// Only stop() ends a recording on purpose: a source that stops by itself has lost its input,
// whatever error it names.
TEST(QtAudioInputTest, aSourceThatStopsByItselfHasFailed) {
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
        const std::optional<QString> cause = QtAudioInput::runningFailure(row.state, row.error);
        EXPECT_EQ(cause.has_value(), row.failed);
        if (cause) {
            EXPECT_FALSE(cause->isEmpty());
        }
    }
}

}  // namespace
