/*
 * Turns a transcript into an instruction, finds the stored text it names, and carries out the
 * actions that need no language model. Parsing goes through a chain in which the first hit
 * returns: preset names, phrase tables, a translation request, and last the transcript as a free
 * instruction. Title lookup is separate: one matcher compares the whole transcript with a title,
 * the other looks for the title inside it, and both rank their hits by the same rule. The only
 * lasting data are constant tables, so no call depends on an earlier one.
 */
#include "VoiceCommandInterpreter.h"

#include "FuzzyMatcher.h"
#include "LineHelpers.h"
#include "MessageDetectors.h"
#include "SmartActions.h"
#include "TextHelpers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Kind = VoiceAction::Kind;

// The phrase tables, in the order they are tried; the first whose phrase the command holds
// decides. Phrases are lower-case.
const QList<std::pair<QStringList, VoiceAction>>& phraseTables() {
    // The order matters because phrases of different tables can meet in one command: "doppelte
    // zeilen sortieren" holds a phrase of the sorting table and one of the duplicates table, and
    // sorts because that table stands first. The list is built on the first call, which C++ makes
    // safe across threads, and is only read afterwards.
    static const QList<std::pair<QStringList, VoiceAction>> tables = {
        {{QStringLiteral("als reiner text"), QStringLiteral("als plain text"),
          QStringLiteral("ohne formatierung"), QStringLiteral("plain text")},
         VoiceAction::transform(TextTransformation::trimmed)},
        {{QStringLiteral("kleinbuchstaben"), QStringLiteral("alles klein"),
          QStringLiteral("lowercase")},
         VoiceAction::transform(TextTransformation::lowercased)},
        {{QStringLiteral("grossbuchstaben"), QStringLiteral("großbuchstaben"),
          QStringLiteral("alles gross"), QStringLiteral("alles groß"), QStringLiteral("uppercase")},
         VoiceAction::transform(TextTransformation::uppercased)},
        {{QStringLiteral("eine zeile"), QStringLiteral("ohne zeilenumbrüche"),
          QStringLiteral("einzeilig")},
         VoiceAction::transform(TextTransformation::singleLine)},
        {{QStringLiteral("bullet"), QStringLiteral("aufzählung"), QStringLiteral("aufzählungsliste"),
          QStringLiteral("stichpunkte"), QStringLiteral("liste daraus"), QStringLiteral("als liste"),
          QStringLiteral("mach daraus eine liste")},
         VoiceAction::of(Kind::bullets)},
        {{QStringLiteral("sortiere"), QStringLiteral("zeilen sortieren"),
          QStringLiteral("alphabetisch")},
         VoiceAction::of(Kind::sortLines)},
        {{QStringLiteral("duplikate"), QStringLiteral("doppelte entfernen"),
          QStringLiteral("doppelte zeilen")},
         VoiceAction::of(Kind::removeDuplicates)},
        {{QStringLiteral("json formatieren"), QStringLiteral("formatiere json"),
          QStringLiteral("json schön"), QStringLiteral("pretty print")},
         VoiceAction::of(Kind::formatJSON)},
        {{QStringLiteral("link säubern"), QStringLiteral("link bereinigen"),
          QStringLiteral("tracking entfernen"), QStringLiteral("clean link")},
         VoiceAction::of(Kind::cleanLink)},
        {{QStringLiteral("text bereinigen"), QStringLiteral("aufräumen"),
          QStringLiteral("leerzeichen bereinigen")},
         VoiceAction::of(Kind::tidy)},
    };
    return tables;
}

// Words that make a command fetch a named text ("füg " and "hol " with their space).
const QStringList& insertWords() {
    // The space after the short forms keeps them from firing inside longer words: "füg" alone
    // would be found in "verfügbar".
    static const QStringList words = {
        QStringLiteral("füge"),  QStringLiteral("füg "),    QStringLiteral("einfügen"),
        QStringLiteral("hole"),  QStringLiteral("hol "),    QStringLiteral("gib mir"),
        QStringLiteral("insert"), QStringLiteral("paste")};
    return words;
}

// Words that make a command ask for new text, even when it also holds an insert word.
const QStringList& composingWords() {
    // These act as a veto in isInsertRequest: "schreibe eine antwort und füge den termin ein"
    // holds "füge" but is still no insert request.
    static const QStringList words = {
        QStringLiteral("antworte"),   QStringLiteral("schreibe"), QStringLiteral("fasse"),
        QStringLiteral("formuliere"), QStringLiteral("übersetze"), QStringLiteral("erstelle"),
        QStringLiteral("kürze")};
    return words;
}

// Phrases that ask for a reply when the context reads like an e-mail.
const QStringList& replyPhrases() {
    // "sag" is listed with a space or a comma after it, so that "sagen" does not count. These
    // phrases are weak evidence, which is why isReplyInstruction also looks at the context.
    static const QStringList phrases = {
        QStringLiteral("antworte"),        QStringLiteral("antwort"),
        QStringLiteral("reply"),           QStringLiteral("schreib zurück"),
        QStringLiteral("schreibe zurück"), QStringLiteral("sag "),
        QStringLiteral("sage "),           QStringLiteral("sag,"),
        QStringLiteral("teile mit"),       QStringLiteral("teile ihm"),
        QStringLiteral("teile ihr"),       QStringLiteral("bestätige"),
        QStringLiteral("bedanke"),         QStringLiteral("bedank dich"),
        QStringLiteral("informiere"),      QStringLiteral("lass ihn wissen"),
        QStringLiteral("lass sie wissen")};
    return phrases;
}

bool containsAny(const QString& text, const QStringList& phrases) {
    // An empty phrase would be found in every text, so the tables must not hold one. An empty list
    // gives false.
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const QString& phrase) { return text.contains(phrase); });
}

// Trimmed of white space and line breaks, then of ".", "!" and "," at both ends.
QString trimmedOfPunctuation(const QString& text) {
    // White space goes first, since a trailing line break would otherwise hide the punctuation
    // before it. It is not trimmed again: "Kurz ." becomes "Kurz " with its space.
    const QString trimmed = text.trimmed();
    const auto isPunctuation = [](QChar c) {
        return c == u'.' || c == u'!' || c == u',';
    };
    // The two ends move towards each other and stop when they meet, so a text of punctuation
    // alone, such as "...", comes out empty.
    qsizetype begin = 0;
    qsizetype end = trimmed.size();
    while (begin < end && isPunctuation(trimmed.at(begin))) ++begin;
    while (end > begin && isPunctuation(trimmed.at(end - 1))) --end;
    return trimmed.mid(begin, end - begin);
}

// The preset a normalised command `t` names: its normalised name is `t` or begins `t` with a
// space after it. Several: the longest name wins, then the earlier name in code-point order,
// so the result never depends on the order the table was read in.
struct PresetMatch {
    // Points into the list given to matchingPreset and is valid only while that list lives
    // unchanged. Null means no match.
    const VoicePreset* preset = nullptr;
    // Length of the normalised name in characters, not UTF-16 units; parseVoiceInstruction cuts
    // the name off the transcript with it.
    qsizetype nameCharacters = 0;
};

// `t` must already be lower-cased and trimmed by trimmedOfPunctuation, because the names are
// brought into that form here and compared exactly.
PresetMatch matchingPreset(const QString& t, const QList<VoicePreset>& presets) {
    PresetMatch best;
    for (const VoicePreset& preset : presets) {
        const QString n = trimmedOfPunctuation(TextHelpers::lowercased(preset.name));
        // A name of punctuation or white space alone would be empty here and, with the space
        // added, could match a command beginning with a space.
        if (n.isEmpty()) continue;
        // The added space demands a whole word: a preset "Mail" takes "mail kurz" but not
        // "mailadresse suchen".
        if (t != n && !t.startsWith(n + u' ')) continue;
        const qsizetype characters = TextHelpers::characterCount(n);
        // With presets "Mail" and "Mail kurz", the command "mail kurz bitte" fits both, and 9
        // characters beat 4. A tie arises when names differ only in what normalising removes, such
        // as "Mail" and "MAIL!"; the names as written then decide.
        if (best.preset == nullptr || characters > best.nameCharacters ||
            (characters == best.nameCharacters &&
             VoicePresetTable::lessByName(preset.name, best.preset->name))) {
            best = {&preset, characters};
        }
    }
    return best;
}

// Counts the title as written, so signs that normalising drops later still count here.
bool hasMoreThanMinimumTitleCharacters(const QString& title) {
    return TextHelpers::hasMoreCharactersThan(title, VoiceCommandInterpreter::kMinTitleCharacters);
}

// Keeps one running best in a single pass and returns a copy, so the result does not depend on the
// list afterwards.
template <typename Matches>
std::optional<VoiceCommandInterpreter::TitledResource>
bestMatch(const QList<VoiceCommandInterpreter::TitledResource>& resources, Matches matches) {
    std::optional<VoiceCommandInterpreter::TitledResource> best;
    for (const auto& resource : resources) {
        if (!matches(resource)) continue;
        if (!best || VoiceCommandInterpreter::replacesBestMatch(resource, *best)) best = resource;
    }
    return best;
}

}  // namespace

std::optional<VoiceInstruction> VoiceCommandInterpreter::parseVoiceInstruction(
    const QString& transcript, const QList<VoicePreset>& presets) {
    // `t` is the lower-cased form for matching, while `o` keeps the user's letter case for text
    // passed on to the model. Both are trimmed by the same rule so that positions counted in
    // characters agree.
    const QString t = trimmedOfPunctuation(TextHelpers::lowercased(transcript));
    if (t.isEmpty()) return std::nullopt;
    const QString o = trimmedOfPunctuation(transcript);

    if (const PresetMatch match = matchingPreset(t, presets); match.preset != nullptr) {
        // Lower-casing can change the number of UTF-16 units, so the name is measured in
        // characters on `t` and converted to units of `o`, which mid() expects.
        const qsizetype nameLength = TextHelpers::prefixCharacters(o, match.nameCharacters).size();
        const QString rest = TextHelpers::trimmingSpacesAndTabs(o.mid(nameLength));
        // For a preset "Mail", "Mail Kurz an das Team." leaves "Kurz an das Team" to be added
        // after its instruction. The name alone leaves nothing, and the instruction goes out
        // unchanged.
        if (rest.isEmpty()) return VoiceInstruction::ai(match.preset->instruction);
        return VoiceInstruction::ai(match.preset->instruction + QStringLiteral("\nZusätzlich: ") +
                                    rest);
    }

    // Running after the presets lets a user's own name win over a built-in phrase. The length
    // limit applies to `t`; a longer command falls through to the steps below.
    for (const auto& [phrases, action] : phraseTables()) {
        if (containsAnyPhrase(t, phrases)) return VoiceInstruction::local(action);
    }

    if (const auto language = translationTargetLanguage(t)) {
        return VoiceInstruction::local(VoiceAction::translate(*language));
    }

    // Uses the transcript rather than `o`, so that the model also sees the closing punctuation.
    return VoiceInstruction::ai(transcript.trimmed());
}

bool VoiceCommandInterpreter::containsAnyPhrase(const QString& text, const QStringList& phrases) {
    return !TextHelpers::hasMoreCharactersThan(text, kMaxPhraseCharacters) &&
           containsAny(text, phrases);
}

std::optional<TranslationLanguage>
VoiceCommandInterpreter::translationTargetLanguage(const QString& text) {
    // The stem "übersetz" covers "übersetze", "übersetzen" and "übersetzung".
    if (!text.contains(QStringLiteral("übersetz")) && !text.contains(QStringLiteral("translate"))) {
        return std::nullopt;
    }
    // Stems again: "franz" covers "französisch". If a request names several languages, the order
    // of this list decides, not their order in the sentence.
    static const std::array<std::pair<QStringList, TranslationLanguage>, 5> languages = {{
        {{QStringLiteral("englisch"), QStringLiteral("english")}, TranslationLanguage::english},
        {{QStringLiteral("deutsch"), QStringLiteral("german")}, TranslationLanguage::german},
        {{QStringLiteral("franz"), QStringLiteral("french")}, TranslationLanguage::french},
        {{QStringLiteral("italien"), QStringLiteral("italian")}, TranslationLanguage::italian},
        {{QStringLiteral("spanisch"), QStringLiteral("spanish")}, TranslationLanguage::spanish},
    }};
    for (const auto& [words, language] : languages) {
        if (containsAny(text, words)) return language;
    }
    return std::nullopt;
}

bool VoiceCommandInterpreter::isInsertRequest(const QString& transcript) {
    const QString lower = TextHelpers::lowercased(transcript);
    return !TextHelpers::hasMoreCharactersThan(lower, kMaxInsertRequestCharacters) &&
           containsAny(lower, insertWords()) && !containsAny(lower, composingWords());
}

// One element per scalar makes the edit distance count code points instead of UTF-16 units.
std::u32string VoiceCommandInterpreter::normalizedForTitleMatch(const QString& text) {
    return TextHelpers::characterPerScalar(FuzzyMatcher::normalizedForMatching(text));
}

bool VoiceCommandInterpreter::spokenTitleMatches(const QString& transcript, const QString& title) {
    if (!hasMoreThanMinimumTitleCharacters(title)) return false;
    const std::u32string spoken = normalizedForTitleMatch(transcript);
    const std::u32string named = normalizedForTitleMatch(title);
    // Without this test an empty side would lie only one edit away from a single letter and pass
    // the limit for short titles.
    if (spoken.empty() || named.empty()) return false;
    const int distance = FuzzyMatcher::editDistance(spoken, named);
    const auto longer = static_cast<int>(std::max(spoken.size(), named.size()));
    // Whole-number division sets the steps: one edit is allowed up to length 11, two from 12,
    // three from 18. Every extra spoken word counts as edits: "Angebot bitte" against "Angebot"
    // gives lengths 12 and 7 and a distance of 5, above the limit of 2.
    return longer > 5 ? distance <= longer / 6 : distance < 2;
}

bool VoiceCommandInterpreter::replacesBestMatch(const TitledResource& later,
                                                const TitledResource& best) {
    // Decided before length, so a board item with a short title beats a clip with a long one.
    if (later.isBoard != best.isBoard) return later.isBoard;
    const qsizetype laterLength = TextHelpers::characterCount(later.title);
    const qsizetype bestLength = TextHelpers::characterCount(best.title);
    if (laterLength != bestLength) return laterLength > bestLength;
    // True only when the later one alone is in the context; a full tie gives false, which keeps
    // the first match in bestMatch.
    return later.inContext && !best.inContext;
}

std::optional<VoiceCommandInterpreter::TitledResource> VoiceCommandInterpreter::spokenTitleMatch(
    const QString& transcript, const QList<TitledResource>& resources) {
    // Checked once up front, so a long dictation costs no edit distance for each title.
    if (TextHelpers::hasMoreCharactersThan(transcript, kMaxPhraseCharacters)) return std::nullopt;
    return bestMatch(resources, [&](const TitledResource& resource) {
        return spokenTitleMatches(transcript, resource.title);
    });
}

std::optional<VoiceCommandInterpreter::TitledResource> VoiceCommandInterpreter::insertRequestMatch(
    const QString& transcript, const QList<TitledResource>& resources) {
    // The title only has to occur within the transcript, so words like "füge" around it do no
    // harm, unlike in spokenTitleMatch.
    return bestMatch(resources, [&](const TitledResource& resource) {
        return hasMoreThanMinimumTitleCharacters(resource.title) &&
               FuzzyMatcher::fuzzyMatches(transcript, resource.title);
    });
}

bool VoiceCommandInterpreter::isReplyInstruction(const QString& instruction,
                                                 const QString& context) {
    const QString lower = TextHelpers::lowercased(instruction);
    // These two forms settle it whatever the context holds. "bitte antworte kurz" does not begin
    // with the word and so needs a context that looks like an e-mail.
    if (lower.startsWith(QStringLiteral("antworte")) ||
        lower.contains(QStringLiteral("antwort darauf"))) {
        return true;
    }
    return containsAny(lower, replyPhrases()) && MessageDetectors::looksLikeEmail(context);
}

std::optional<QString> VoiceCommandInterpreter::appliedLocally(const VoiceAction& action,
                                                               const QString& context) {
    // The switch has no default, so compilers that check enum switches can warn when a new kind is
    // added without a case.
    switch (action.kind) {
    case Kind::transform: return TextTransformations::apply(action.transformation, context);
    case Kind::translate: return std::nullopt;
    case Kind::bullets: return LineHelpers::bulletList(context);
    case Kind::sortLines: return sortedLines(context);
    case Kind::removeDuplicates: return LineHelpers::uniqueLines(context);
    case Kind::formatJSON: return SmartActions::reformatJSON(context, JsonWritingOptions::format());
    // When no cleaned link comes back, the context is returned as it was, so this action always
    // has a result.
    case Kind::cleanLink: return SmartActions::removeTrackingParameters(context).value_or(context);
    case Kind::tidy: return LineHelpers::tidyWhitespace(context);
    }
    return std::nullopt;
}

QString VoiceCommandInterpreter::sortedLines(const QString& text) {
    QStringList lines = LineHelpers::nonEmptyLines(text);
    QCollator collator{QLocale()};
    // In this locale the collator is bypassed. The order differs visibly: "Zebra" comes before
    // "äpfel" here, while German rules put "äpfel" first.
    if (collator.locale().language() == QLocale::C) {
        // The C locale has no collation rules: letters compare by their lower-case scalars.
        QStringList keys;
        // Sorting indices leaves `keys` and `lines` in place, so an index always refers to the
        // same line in both. Each key is also made only once, not at every comparison.
        std::vector<qsizetype> order(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            keys.push_back(TextHelpers::lowercased(lines.at(i)));
            order[i] = i;
        }
        // Stability keeps lines with equal keys in their original order: "b", "A", "a" has the
        // keys "b", "a", "a", the order becomes 1, 2, 0, and the result is "A", "a", "b".
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return keys.at(a) < keys.at(b);
        });
        QStringList sorted;
        for (const qsizetype i : order) sorted.push_back(lines.at(i));
        return sorted.join(u'\n');
    }
    // Must be set before sorting: lines that differ only in case should compare equal, and the
    // stable sort then leaves them in their original order.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return lines.join(u'\n');
}
