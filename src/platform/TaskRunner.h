#pragma once

#include <functional>

// Where the environment's work runs besides the caller's own line: heavy work (text
// recognition, backfills) off the main thread, and the results back on it. Injected so tests
// decide when each piece runs.
class TaskRunner {
public:
    virtual ~TaskRunner();

    // Runs `task` on some background thread, later. Tasks may run at the same time.
    virtual void runInBackground(std::function<void()> task) = 0;
    // Runs `task` on the main thread, later (never inside this call). Safe from any thread.
    virtual void runOnMain(std::function<void()> task) = 0;
};
