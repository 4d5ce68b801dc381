/*
 * Keeps the flag and the handler list under one mutex, so a handler is either queued before the
 * cancel or run at once.
 */
#include "CancellationToken.h"

bool CancellationToken::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void CancellationToken::cancel() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            return;
        }
        m_cancelled = true;
        // Taken out under the lock but run after it, so a handler may call this token without
        // deadlocking.
        handlers.swap(m_handlers);
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

void CancellationToken::onCancelled(std::function<void()> handler) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled) {
            m_handlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}
