/*
 * Scans the markers in the order added: with "a" added before "ab", the text "ab" gets the
 * language of "a".
 */
#include "FakeLanguageRecognizer.h"

std::optional<SalutationLanguage> FakeLanguageRecognizer::dominantLanguage(
    const QString& text) const {
    ++m_callCount;
    m_lastText = text;
    for (const auto& [marker, language] : m_answers) {
        if (text.contains(marker)) {
            return language;
        }
    }
    return m_defaultAnswer;
}

void FakeLanguageRecognizer::addAnswer(const QString& marker, SalutationLanguage language) {
    m_answers.append({marker, language});
}
