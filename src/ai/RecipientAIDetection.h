#pragma once

#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QString>
#include <QStringList>
#include <optional>

// Asking a language model for the recipient of the latest copies: the prompt, and how its
// four-line answer completes the recipient fields. Pure text handling; the stream itself is the
// caller's (AIService::stream).
namespace RecipientAIDetection {

// The recipient values a card owns and the answer completes.
struct Fields {
    std::optional<SalutationGender> gender;
    SalutationLanguage language = SalutationLanguage::german;
    QString firstName;
    QString lastName;

    bool operator==(const Fields&) const = default;
};

// Between two sources in the text sent.
inline constexpr QStringView kSourceSeparator = u"\n---\n";

// The German instruction (not translated): four lines "VORNAME:", "NACHNAME:", "GESCHLECHT:",
// "SPRACHE:" are asked for.
QString instruction();

// The whole user prompt: instruction() with the sources joined by kSourceSeparator as text, no
// snippets (Prompts::userPrompt cuts the text).
QString userPrompt(const QStringList& sources);

// Applies `answer` to `fields`: lines in any order, "KEY: value" split at the first colon,
// keys in any case, "-" and empty values ignored. Names and the gender are set only where still
// empty (a name exactly "", a gender none); the language always follows the answer. Lines of
// any other form change nothing.
void parseAIAnswer(const QString& answer, Fields& fields);

}  // namespace RecipientAIDetection
