/*
 * Runs posted jobs through a single background drain: the first post to an idle queue starts it,
 * and later posts only append.
 */
#include "SerialTaskQueue.h"

#include <TaskRunner.h>

#include <deque>
#include <mutex>

struct SerialTaskQueue::State {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool running = false;
};

SerialTaskQueue::SerialTaskQueue(TaskRunner& runner)
    : m_runner(runner), m_state(std::make_shared<State>()) {}

void SerialTaskQueue::post(std::function<void()> job) {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        if (m_state->running) return;
        m_state->running = true;
    }
    m_runner.runInBackground([state = m_state] { drain(state); });
}

void SerialTaskQueue::drain(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(state->mutex);
            if (state->jobs.empty()) {
                // Cleared under the same lock that saw the deque empty, so a post() either has its
                // job seen by this drain or starts a new one.
                state->running = false;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // Outside the lock, so post() need not wait for a running job.
        job();
    }
}
