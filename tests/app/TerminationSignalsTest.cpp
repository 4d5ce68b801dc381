// The signals that end a desktop program reach the event loop as calls, in the order they came,
// instead of ending the process; once the handler is gone the default action is back.
#include <TerminationSignals.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <vector>

namespace {

[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("TerminationSignalsTest"));

// Runs the event loop until `count` signals were handed on, at most five seconds.
bool runUntilHandedOn(const std::vector<int>& handedOn, size_t count) {
    QElapsedTimer timer;
    timer.start();
    while (handedOn.size() < count && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return handedOn.size() >= count;
}

TEST(TerminationSignalsTest, EachSignalIsHandedToTheEventLoopInOrder) {
    std::vector<int> handedOn;
    TerminationSignals watched([&](int signalNumber) { handedOn.push_back(signalNumber); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    // Nothing runs within the signal handler.
    EXPECT_TRUE(handedOn.empty());
    ASSERT_TRUE(runUntilHandedOn(handedOn, 3));
    EXPECT_EQ(handedOn, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

TEST(TerminationSignalsTest, OneAtATimeAndTheDefaultComesBackWhenItGoes) {
    {
        TerminationSignals watched([](int) {});
        EXPECT_THROW(TerminationSignals([](int) {}), std::logic_error);
    }
    struct sigaction current = {};
    for (const int signalNumber : TerminationSignals::kSignals) {
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << signalNumber;
    }
    // A new one can be made once the last is gone.
    std::vector<int> handedOn;
    TerminationSignals again([&](int signalNumber) { handedOn.push_back(signalNumber); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(runUntilHandedOn(handedOn, 1));
}

}  // namespace
