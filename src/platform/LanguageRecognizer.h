#pragma once

#include "SalutationLanguage.h"

#include <QString>
#include <optional>

// Tells which of the four salutation languages (German, English, Italian, French) a text is
// written in, from its letters alone; no other language is ever answered.
//
// Implementations are safe to call from several threads at once and answer within a few
// milliseconds for a text of a thousand characters; callers hand in no more than that.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer();

    // The dominant language of `text`; none when the text is too short or too mixed to tell, and
    // on every failure of the engine (missing language data included).
    virtual std::optional<SalutationLanguage> dominantLanguage(const QString& text) const = 0;
};
