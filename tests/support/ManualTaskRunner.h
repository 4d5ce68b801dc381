#pragma once

// A task runner for tests: background and main-thread tasks wait in two queues until the test
// runs them on its own thread.

#include <TaskRunner.h>

#include <deque>
#include <functional>

class ManualTaskRunner : public TaskRunner {
public:
    void runInBackground(std::function<void()> task) override {
        m_background.push_back(std::move(task));
    }
    void runOnMain(std::function<void()> task) override { m_main.push_back(std::move(task)); }

    // Runs the waiting background tasks (and any they add), then the main-thread tasks.
    void runAll() {
        runBackground();
        runMain();
    }
    void runBackground() { drain(m_background); }
    void runMain() { drain(m_main); }
    int backgroundCount() const { return static_cast<int>(m_background.size()); }
    int mainCount() const { return static_cast<int>(m_main.size()); }

private:
    static void drain(std::deque<std::function<void()>>& queue) {
        while (!queue.empty()) {
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> m_background;
    std::deque<std::function<void()>> m_main;
};
