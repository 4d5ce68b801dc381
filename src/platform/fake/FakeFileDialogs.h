#pragma once

#include "FileDialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// File choosers in memory. Requests are recorded (the suggested names of save requests, the
// kinds of all of them) and wait until the test answers them, oldest first, or are answered
// at once while an immediate answer is set.
class FakeFileDialogs : public FileDialogs {
public:
    enum class Kind { save, open };

    void chooseSaveFile(const QString& suggestedFileName,
                        std::function<void(std::optional<QString>)> reply) override;
    void chooseOpenFile(std::function<void(std::optional<QString>)> reply) override;

    // Answers the oldest waiting request with a path (none = cancelled).
    void answer(const std::optional<QString>& path);
    void setImmediateAnswer(std::optional<std::optional<QString>> answer) {
        m_immediateAnswer = std::move(answer);
    }

    const QStringList& suggestedFileNames() const { return m_suggestedNames; }
    const QList<Kind>& requests() const { return m_requests; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    void ask(Kind kind, std::function<void(std::optional<QString>)> reply);

    QStringList m_suggestedNames;
    QList<Kind> m_requests;
    std::deque<std::function<void(std::optional<QString>)>> m_pending;
    std::optional<std::optional<QString>> m_immediateAnswer;
};
