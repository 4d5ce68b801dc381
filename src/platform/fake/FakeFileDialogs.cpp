/*
 * Both choosers go through ask(), which logs the kind and then either replies before returning or
 * queues the callback for answer().
 */
#include "FakeFileDialogs.h"

#include <utility>

void FakeFileDialogs::chooseSaveFile(const QString& suggestedFileName,
                                     std::function<void(std::optional<QString>)> reply) {
    m_suggestedNames.append(suggestedFileName);
    ask(Kind::save, std::move(reply));
}

void FakeFileDialogs::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    ask(Kind::open, std::move(reply));
}

void FakeFileDialogs::ask(Kind kind, std::function<void(std::optional<QString>)> reply) {
    m_requests.append(kind);
    if (m_immediateAnswer) {
        // One dereference: the inner value may itself be none, which replies as cancelled.
        reply(*m_immediateAnswer);
        return;
    }
    m_pending.push_back(std::move(reply));
}

void FakeFileDialogs::answer(const std::optional<QString>& path) {
    if (m_pending.empty()) return;
    // Taken off the queue before it runs, since the callback may ask again.
    auto reply = std::move(m_pending.front());
    m_pending.pop_front();
    reply(path);
}
