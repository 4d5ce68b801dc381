#pragma once

#include "PassphrasePrompt.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// A passphrase prompt in memory. Every request is recorded with its title; it waits until the
// test answers it (oldest first), or is answered at once while an immediate answer is set.
class FakePassphrasePrompt : public PassphrasePrompt {
public:
    void askPassphrase(const QString& title, const QString& informativeText,
                       std::function<void(std::optional<QString>)> reply) override;

    // Answers the oldest waiting request (none = cancelled); does nothing when none waits.
    void answer(const std::optional<QString>& passphrase);
    // Set: later requests are answered at once with its value; none: they wait.
    void setImmediateAnswer(std::optional<std::optional<QString>> answer) {
        m_immediateAnswer = std::move(answer);
    }

    const QStringList& titles() const { return m_titles; }
    const QStringList& informativeTexts() const { return m_informativeTexts; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    QStringList m_titles;
    QStringList m_informativeTexts;
    std::deque<std::function<void(std::optional<QString>)>> m_pending;
    std::optional<std::optional<QString>> m_immediateAnswer;
};
