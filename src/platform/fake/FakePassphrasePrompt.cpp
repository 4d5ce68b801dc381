/*
 * Logs title and text, then either replies inside askPassphrase() or queues the callback, which
 * answer() later takes from the front.
 */
#include "FakePassphrasePrompt.h"

#include <utility>

void FakePassphrasePrompt::askPassphrase(const QString& title, const QString& informativeText,
                                         std::function<void(std::optional<QString>)> reply) {
    m_titles.append(title);
    m_informativeTexts.append(informativeText);
    if (m_immediateAnswer) {
        // The inner value may be none, which replies as cancelled; only an unset outer optional
        // makes requests wait.
        reply(*m_immediateAnswer);
        return;
    }
    m_pending.push_back(std::move(reply));
}

void FakePassphrasePrompt::answer(const std::optional<QString>& passphrase) {
    if (m_pending.empty()) return;
    // Taken off first: the reply may ask again.
    auto reply = std::move(m_pending.front());
    m_pending.pop_front();
    reply(passphrase);
}
