#pragma once

#include "RecipientGuess.h"
#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LanguageRecognizer;

// Guesses whom a reply to the texts the user copied last would address: first and last name,
// the gender that picks the salutation and the salutation's language. Reads header lines
// ("Von:"/"From:" with an address in angle brackets), the name under the last sign-off, the
// greeting line, and first.last@ or a known first name before "@"; a short text without a line
// feed is first tried as a bare name ("Herr Müller", "Dr. Anna Schmidt").
//
// Keeps no state that changes: the four patterns are compiled once, thread-safely, on first
// use. Every call may run on any thread as long as the recogniser allows it. Detection never
// fails; a step that does not apply gives none.
class RecipientDetector {
public:
    // Gender of a first name; the built-in lexicon unless a test hands in another.
    using GenderLookup = std::function<std::optional<SalutationGender>(const QString& firstName)>;

    // Without a recogniser, texts without a language cue get no language.
    explicit RecipientDetector(const LanguageRecognizer* recognizer,
                               GenderLookup genderForFirstName = {});

    // The guess for `sources`, most relevant first (the received text, or the clipboard text
    // followed by recent copies): the first source that gives a guess wins; a guess without a
    // language takes languageOfSources. Nothing found: the empty guess with that language.
    RecipientGuess detect(const QStringList& sources) const;

    // The steps of detect(), each for one text.
    std::optional<RecipientGuess> detectOne(const QString& text) const;
    std::optional<RecipientGuess> parseName(const QString& text) const;
    std::optional<RecipientGuess> fromHeader(const QString& text) const;
    std::optional<RecipientGuess> fromSignOff(const QString& text) const;
    std::optional<RecipientGuess> fromGreeting(const QString& text) const;
    std::optional<RecipientGuess> fromEmailAddress(const QString& text) const;
    // Cues of the first source that has one, else the recogniser on the longest source.
    std::optional<SalutationLanguage> languageOfSources(const QStringList& sources) const;
    // Texts under 20 characters give none; the recogniser sees the first 1,000 characters.
    std::optional<SalutationLanguage> languageByRecognizer(const QString& text) const;

    // "Herr", "Mrs.", "Sig.ra", "M." ...: the gender of a title word, none for other words.
    static std::optional<SalutationGender> titleGender(const QString& word);
    // No word: both names none. One: the first name, the last name left as it is. More: the
    // first and the last word; words between are dropped.
    static void assignNames(const QStringList& words, RecipientGuess& guess);
    // The first language (German, French, Italian, English, in that order) one of whose cue
    // words occurs in the lowercased text.
    static std::optional<SalutationLanguage> languageFromCues(const QString& text);

private:
    std::optional<SalutationGender> lexiconGender(const QString& firstName) const;

    const LanguageRecognizer* m_recognizer;
    GenderLookup m_genderForFirstName;
};
