// The Qt event-loop scheduler: order of tasks, cancelling (also from inside a task), and no task
// running after the scheduler is gone.
#include <QtScheduler.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Runs QtScheduler on a real event loop and records in m_ran which tasks ran and in what order.
// Each test schedules, pumps events with runEventsFor for longer than its longest delay, then
// compares m_ran. The pump polls until the time is up, because processEvents returns as soon as no
// event is pending.
void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

class QtSchedulerTest : public ::testing::Test {
protected:
    // QCoreApplication keeps using argc and argv, so they are declared before m_app and outlive
    // it.
    int m_argc = 1;
    char m_name[16] = "QtSchedulerTest";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};
    std::vector<int> m_ran;
};

TEST_F(QtSchedulerTest, RunsTasksOnceInTheOrderTheyFallDueAndNeverInsideSchedule) {
    QtScheduler scheduler;
    scheduler.schedule(40ms, [this] { m_ran.push_back(3); });
    scheduler.schedule(0ms, [this] { m_ran.push_back(1); });
    scheduler.schedule(20ms, [this] { m_ran.push_back(2); });
    EXPECT_TRUE(m_ran.empty());

    runEventsFor(150);

    EXPECT_EQ(m_ran, (std::vector{1, 2, 3}));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(QtSchedulerTest, CancelledTasksNeverRunAlsoWhenCancelledByAnotherTask) {
    QtScheduler scheduler;
    const auto second = scheduler.schedule(30ms, [this] { m_ran.push_back(2); });
    const auto third = scheduler.schedule(30ms, [this] { m_ran.push_back(3); });
    // Runs 20 ms before the second task is due and cancels it; the task added from inside this one
    // must still run, which gives 1, 4.
    scheduler.schedule(10ms, [&] {
        m_ran.push_back(1);
        scheduler.cancel(second);
        scheduler.schedule(0ms, [this] { m_ran.push_back(4); });
    });
    scheduler.cancel(third);
    scheduler.cancel(third);  // twice, and an unknown id: ignored
    scheduler.cancel(12345);

    runEventsFor(100);

    EXPECT_EQ(m_ran, (std::vector{1, 4}));
}

TEST_F(QtSchedulerTest, TasksOfADestroyedSchedulerNeverRun) {
    auto scheduler = std::make_unique<QtScheduler>();
    // The lambda captures the fixture, which outlives the scheduler, so a late run would show up
    // in m_ran.
    scheduler->schedule(10ms, [this] { m_ran.push_back(1); });
    scheduler.reset();

    runEventsFor(60);

    EXPECT_TRUE(m_ran.empty());
}

TEST_F(QtSchedulerTest, ATaskMayDestroyItsScheduler) {
    auto scheduler = std::make_unique<QtScheduler>();
    scheduler->schedule(20ms, [this] { m_ran.push_back(2); });
    scheduler->schedule(0ms, [&] {
        m_ran.push_back(1);
        // Last statement of the task, so nothing it captured is used once the scheduler is gone.
        scheduler.reset();
    });

    runEventsFor(80);

    EXPECT_EQ(m_ran, (std::vector{1}));
}

}  // namespace
