/*
 * Settles a request by precedence: unavailability refuses it, else an immediate answer is given,
 * else the callback queues for answer(). Callbacks already queued stay there when either setting
 * changes later.
 */
#include "FakeOwnerAuth.h"

#include <utility>

void FakeOwnerAuth::authenticate(const QString& reason, std::function<void(bool)> reply) {
    m_reasons.append(reason);
    if (m_unavailability) {
        reply(false);
        return;
    }
    if (m_immediateAnswer) {
        reply(*m_immediateAnswer);
        return;
    }
    m_pending.push_back(std::move(reply));
}

void FakeOwnerAuth::answer(bool authenticated) {
    if (m_pending.empty()) {
        return;
    }
    // Taken off first: the reply may ask again.
    std::function<void(bool)> reply = std::move(m_pending.front());
    m_pending.pop_front();
    reply(authenticated);
}
