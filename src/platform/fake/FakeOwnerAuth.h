#pragma once

#include "OwnerAuth.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// Owner authentication in memory. Every request is recorded with its reason; it waits until
// the test answers it (oldest first), or is answered at once while an immediate answer is
// set, as a system dialog that the user had already dealt with. While the test says it is
// unavailable, every request is refused at once, as a system without it does.
class FakeOwnerAuth : public OwnerAuth {
public:
    void authenticate(const QString& reason, std::function<void(bool)> reply) override;
    std::optional<Unavailable> unavailability() const override { return m_unavailability; }

    // Answers the oldest waiting request; does nothing when none waits.
    void answer(bool authenticated);
    // Set: later requests are answered at once with it; none: they wait.
    void setImmediateAnswer(std::optional<bool> answer) { m_immediateAnswer = answer; }
    void setUnavailability(std::optional<Unavailable> cause) { m_unavailability = cause; }

    // The reasons of every request so far, oldest first.
    const QStringList& reasons() const { return m_reasons; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    QStringList m_reasons;
    std::deque<std::function<void(bool)>> m_pending;
    std::optional<bool> m_immediateAnswer;
    std::optional<Unavailable> m_unavailability;
};
