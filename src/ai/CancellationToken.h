#pragma once

#include <functional>
#include <mutex>
#include <vector>

// A one-way switch shared by the consumer of some work and the code doing it: once cancelled it
// stays cancelled. Thread-safe.
class CancellationToken {
public:
    bool isCancelled() const;

    // Cancels and runs the registered handlers once, on the calling thread, outside the lock.
    // Later calls do nothing.
    void cancel();

    // Runs `handler` when the token is cancelled, on the cancelling thread; at once on the
    // calling thread when it is cancelled already. A handler must not block: it only tells the
    // work to stop (abort a reply, set a flag).
    void onCancelled(std::function<void()> handler);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_handlers;
};
