#pragma once

#include "TextTransformation.h"
#include "TranslationLanguage.h"
#include "VoicePresetTable.h"
#include "VoiceSessionController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// A local action a voice command runs on the context text.
struct VoiceAction {
    enum class Kind {
        transform,         // applies `transformation`
        translate,         // asks the language model for a translation into `language`
        bullets,           // every non-empty line prefixed with a bullet
        sortLines,         // the non-empty lines sorted
        removeDuplicates,  // the non-empty lines without repeats
        formatJSON,        // the JSON pretty printed
        cleanLink,         // the link without its tracking parameters
        tidy,              // surplus spaces and blank lines removed
    };

    Kind kind = Kind::tidy;
    // transform only.
    TextTransformation transformation = TextTransformation::trimmed;
    // translate only.
    TranslationLanguage language = TranslationLanguage::german;

    static VoiceAction of(Kind kind) { return {kind, TextTransformation::trimmed, TranslationLanguage::german}; }
    static VoiceAction transform(TextTransformation transformation) {
        return {Kind::transform, transformation, TranslationLanguage::german};
    }
    static VoiceAction translate(TranslationLanguage language) {
        return {Kind::translate, TextTransformation::trimmed, language};
    }

    friend bool operator==(const VoiceAction&, const VoiceAction&) = default;
};

// What a spoken command asks for: a local action on the context text, or an instruction for
// the language model.
struct VoiceInstruction {
    enum class Kind { local, ai };

    Kind kind = Kind::ai;
    // local only.
    VoiceAction action;
    // ai only: the instruction as it goes to the model.
    QString instruction;

    static VoiceInstruction local(const VoiceAction& action) { return {Kind::local, action, {}}; }
    static VoiceInstruction ai(const QString& instruction) {
        return {Kind::ai, VoiceAction{}, instruction};
    }

    friend bool operator==(const VoiceInstruction&, const VoiceInstruction&) = default;
};

// Reads a spoken command: matches it against the user's named texts, insert requests, voice
// presets, local phrase tables and translation requests. Pure functions of their arguments;
// callable from any thread.
//
// "Characters" are grapheme clusters (TextHelpers); every phrase test is plain, case-sensitive
// containment on text already lower-cased, without regard to word boundaries.
class VoiceCommandInterpreter {
public:
    using TitledResource = VoiceSessionController::TitledResource;

    // Longest transcript that can name a title or run a phrase table.
    static constexpr qsizetype kMaxPhraseCharacters = 60;
    // Longest transcript that can be an insert request.
    static constexpr qsizetype kMaxInsertRequestCharacters = 80;
    // Titles of this many characters or fewer are never matched: they would fire on chance
    // syllables.
    static constexpr qsizetype kMinTitleCharacters = 2;

    // The instruction for `transcript`; none when nothing is left after trimming white space,
    // line breaks and ".", "!", ",". Tried in order: the presets (see matchingPreset), the
    // phrase tables, a translation request, else the transcript itself (trimmed of white space
    // and line breaks) for the language model. A preset gives its instruction, followed by
    // "\nZusätzlich: " and the rest of the transcript when something follows the name.
    static std::optional<VoiceInstruction> parseVoiceInstruction(const QString& transcript,
                                                                 const QList<VoicePreset>& presets);

    // True when `text` has at most kMaxPhraseCharacters characters and contains one of
    // `phrases`.
    static bool containsAnyPhrase(const QString& text, const QStringList& phrases);

    // The language a lower-cased request to translate names; none when it is no translation
    // request ("übersetz", "translate") or names none of the five languages. No length limit.
    static std::optional<TranslationLanguage> translationTargetLanguage(const QString& text);

    // True when the transcript, lower-cased, has at most kMaxInsertRequestCharacters characters,
    // holds an insert word ("füge", "hole", "paste", ...) and no composing word ("antworte",
    // "schreibe", "übersetze", ...).
    static bool isInsertRequest(const QString& transcript);

    // The form in which a spoken title and a transcript are compared: lower-cased, diacritics
    // folded, letters, marks and digits only, one element per scalar.
    static std::u32string normalizedForTitleMatch(const QString& text);

    // Whether the whole transcript names `title`: both normalised and non-empty, the title of
    // more than kMinTitleCharacters characters, and their edit distance d within the larger
    // length m: d <= m / 6 when m > 5, else d < 2. The transcript length is not checked here.
    static bool spokenTitleMatches(const QString& transcript, const QString& title);

    // Whether `later` replaces `best` among several matches: a board item beats a clip; of
    // two of the same sort the longer title wins, and on equal lengths the one in the work
    // context beats one outside it. Otherwise the earlier stays.
    static bool replacesBestMatch(const TitledResource& later, const TitledResource& best);

    // The resource a transcript of at most kMaxPhraseCharacters characters names as a whole
    // (spokenTitleMatches), best by replacesBestMatch, visiting `resources` in order.
    static std::optional<TitledResource> spokenTitleMatch(const QString& transcript,
                                                          const QList<TitledResource>& resources);

    // The resource whose title (of more than kMinTitleCharacters characters) occurs fuzzily in
    // the transcript (FuzzyMatcher::fuzzyMatches), best by replacesBestMatch. Does not check
    // isInsertRequest.
    static std::optional<TitledResource> insertRequestMatch(const QString& transcript,
                                                            const QList<TitledResource>& resources);

    // Whether an instruction for the language model asks for a reply to `context`: it begins
    // with "antworte" or holds "antwort darauf" (lower-cased), or the context looks like an
    // e-mail and the instruction holds one of the reply phrases ("reply", "sag ", ...).
    static bool isReplyInstruction(const QString& instruction, const QString& context);

    // `context` with a local action applied; none for formatJSON on text that is no JSON
    // object or array, and for translate (the language model does that one).
    static std::optional<QString> appliedLocally(const VoiceAction& action, const QString& context);

    // The non-empty lines of `text` sorted by the user's locale, letter case ignored (equal
    // lines keep their order), joined by "\n".
    static QString sortedLines(const QString& text);
};
