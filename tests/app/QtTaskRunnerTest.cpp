// Background work below normal priority runs behind the program's own threads: its pool
// threads, and the threads its tasks start, have a higher nice value than the caller, so that
// the main thread (drawing the first panel while the start-up work builds the search index)
// gets a core at once. A normal-priority runner (the capture writer) stays at the caller's.
#include <QtTaskRunner.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int niceOfThisThread() {
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
}

struct Case {
    const char* name;
    QThread::Priority priority;
    int nice;  // at least; never below the caller's
};

class QtTaskRunnerPriorityTest : public ::testing::TestWithParam<Case> {};

TEST_P(QtTaskRunnerPriorityTest, TasksAndTheThreadsTheyStartRunAtTheRunnersNice) {
    const Case& c = GetParam();
    const int callers = niceOfThisThread();
    std::promise<std::pair<int, int>> seen;
    {
        QtTaskRunner runner(c.priority);
        runner.runInBackground([&seen] {
            int started = 0;
            std::thread helper([&started] { started = niceOfThisThread(); });
            helper.join();
            seen.set_value({niceOfThisThread(), started});
        });
    }
    const auto [task, helper] = seen.get_future().get();
    const int expected = std::max(callers, c.nice);
    EXPECT_EQ(task, expected);
    EXPECT_EQ(helper, expected);
    EXPECT_EQ(niceOfThisThread(), callers);
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, QtTaskRunnerPriorityTest,
    ::testing::Values(Case{"low", QThread::LowPriority, QtTaskRunner::kLowNice},
                      Case{"lowest", QThread::LowestPriority, QtTaskRunner::kLowestNice},
                      Case{"normal", QThread::NormalPriority, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
