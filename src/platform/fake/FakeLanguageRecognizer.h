#pragma once

#include "LanguageRecognizer.h"

#include <QHash>
#include <QString>
#include <optional>

// A recogniser that answers from a table the test fills: a text that contains a key (the first
// one set that matches) gets its language, any other text the default answer (none unless set).
// Counts its calls and keeps the latest text. Single-threaded use only.
class FakeLanguageRecognizer : public LanguageRecognizer {
public:
    std::optional<SalutationLanguage> dominantLanguage(const QString& text) const override;

    void setAnswer(std::optional<SalutationLanguage> language) { m_defaultAnswer = language; }
    // Texts containing `marker` are answered with `language`; markers are tried in the order set.
    void addAnswer(const QString& marker, SalutationLanguage language);

    int callCount() const { return m_callCount; }
    const QString& lastText() const { return m_lastText; }

private:
    QList<QPair<QString, SalutationLanguage>> m_answers;
    std::optional<SalutationLanguage> m_defaultAnswer;
    mutable int m_callCount = 0;
    mutable QString m_lastText;
};
