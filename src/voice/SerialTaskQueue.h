#pragma once

#include <functional>
#include <memory>

class TaskRunner;

// Runs jobs one after another, in the order posted, on the task runner's background threads:
// never two at a time. The speech engine is not thread-safe, so every load and transcription
// goes through one such queue.
//
// Thread-safe. Jobs still waiting keep the queue's state alive after it is destroyed; the task
// runner must outlive them.
class SerialTaskQueue {
public:
    explicit SerialTaskQueue(TaskRunner& runner);

    void post(std::function<void()> job);

private:
    struct State;
    static void drain(const std::shared_ptr<State>& state);

    TaskRunner& m_runner;
    std::shared_ptr<State> m_state;
};
