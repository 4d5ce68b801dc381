/*
 * Classifies copied text and reads names from it by matching phrase lists and checking letter
 * case, without real parsing. looksLikeEmail, hasGreetingNearStart and looksLikeCode look only at
 * a stretch at the start or end of the text, and the first two lower-case it to suit the lists.
 * nameFromGreeting splits the whole text into trimmed lines once and hands them to two independent
 * searches, greetedName from the top and signerName from the bottom. The functions share no
 * mutable state.
 */
#include "MessageDetectors.h"

#include "TextHelpers.h"

#include <QStringList>

#include <algorithm>

namespace MessageDetectors {

namespace {

constexpr qsizetype kShortestMessage = 81;
constexpr qsizetype kHeadCharacters = 300;
constexpr qsizetype kCodeWindow = 400;
constexpr qsizetype kSignatureLines = 8;

// Some phrases end in a space, which keeps "lg " from matching inside a longer word. Trimmed lines
// have no space at their end, so callers that test single lines set `trimmedEntries`, or a line
// "LG" would not be found.
template <std::size_t N>
bool containsAny(QStringView text, const std::array<QStringView, N>& phrases, bool trimmedEntries) {
    return std::any_of(phrases.begin(), phrases.end(), [&](QStringView phrase) {
        return text.contains(trimmedEntries ? phrase.trimmed() : phrase);
    });
}

// The first `count` characters, looking only at a leading window of a long text: boundaries
// inside a window (away from its cut end) are those of the whole text.
QString leadingCharacters(const QString& text, qsizetype count) {
    // For 300 characters the window is 1216 UTF-16 units, room for about four units a character.
    const qsizetype window = count * 4 + 16;
    if (text.size() > window) {
        const QString head = TextHelpers::prefixCharacters(text.first(window), count);
        // A result that reaches the last two units may end in a character split by the cut, so it
        // is discarded and the whole text is used.
        if (head.size() < window - 2) return head;
    }
    return TextHelpers::prefixCharacters(text, count);
}

QString firstCharacter(QStringView word) {
    return TextHelpers::prefixCharacters(word.toString(), 1);
}

// Upper case: changes when lowercased and not when uppercased.
bool beginsUpperCase(QStringView word) {
    const QString first = firstCharacter(word);
    return !first.isEmpty() && first.toLower() != first && first.toUpper() == first;
}

// Not the opposite of beginsUpperCase: a digit or sign has no case, and both return false for it.
bool beginsLowerCase(QStringView word) {
    const QString first = firstCharacter(word);
    return !first.isEmpty() && first.toUpper() != first && first.toLower() == first;
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n': case u'\r': case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// The lines of `text` (CR LF is one break), each trimmed of spaces and tabs; empty lines stay.
QStringList trimmedLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i])) continue;
        lines.append(TextHelpers::trimmingSpacesAndTabs(text.mid(start, i - start)));
        // Steps over the "\n" of a "\r\n" pair; otherwise each Windows line end would add an empty
        // line and use up signerName's window of lines.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return lines;
}

// The words are views into `line`, so its string must outlive the list.
QList<QStringView> words(QStringView line) {
    return line.split(u' ', Qt::SkipEmptyParts);
}

// A one-word opener ("hello", "grüezi") is a greeting word too: else "Hello Anna" would
// greet "Hello Anna".
bool isGreetingWord(const QString& lowercased) {
    // Whole words are compared, so the trimmed "hallo " can match while a two-word opener such as
    // "guten tag" cannot; its parts are listed in greetingWords.
    const auto same = [&](QStringView word) { return word.trimmed() == lowercased; };
    return std::any_of(greetingWords.begin(), greetingWords.end(), same) ||
           std::any_of(greetingOpeners.begin(), greetingOpeners.end(), same);
}

std::optional<QString> greetedName(const QStringList& lines) {
    const auto firstLine = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& line) { return !line.isEmpty(); });
    if (firstLine == lines.end()) return std::nullopt;
    // Empty parts are skipped, so a comma at the very start does not hide the greeting, and a line
    // of commas alone yields no name.
    const QList<QStringView> pieces = QStringView(*firstLine).split(u',', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    QStringView piece = pieces.front();
    const QString lowered = piece.toString().toLower();
    const bool opens = std::any_of(greetingOpeners.begin(), greetingOpeners.end(),
                                   [&](QStringView opener) { return lowered.startsWith(opener.trimmed()); });
    if (!opens && !beginsLowerCase(piece)) return std::nullopt;

    while (!piece.isEmpty() && QStringView(u",;!").contains(piece.front())) piece = piece.sliced(1);
    while (!piece.isEmpty() && QStringView(u",;!").contains(piece.back())) piece.chop(1);
    const QList<QStringView> pieceWords = words(piece);
    if (pieceWords.isEmpty() || pieceWords.size() > 7) return std::nullopt;

    // In "Sehr geehrte Frau Müller", "Sehr" is capitalised but a greeting word and "geehrte" is
    // lower case, so the name starts at "Frau".
    const auto nameStart = std::find_if(pieceWords.begin(), pieceWords.end(), [](QStringView word) {
        return beginsUpperCase(word) && !isGreetingWord(word.toString().toLower());
    });
    if (nameStart == pieceWords.end()) return std::nullopt;
    const QList<QStringView> name(nameStart, pieceWords.end());
    // The name runs to the end of the piece, so one lower-case word after it rejects the whole:
    // "Hallo Anna wie geht es" gives none.
    if (name.size() > 4 || !std::all_of(name.begin(), name.end(), beginsUpperCase)) return std::nullopt;
    QStringList parts;
    for (const QStringView word : name) parts.append(word.toString());
    return parts.join(u' ');
}

bool canBeSigner(const QString& line) {
    return words(line).size() <= 4 && !line.contains(u'@') && !line.contains(u"http") &&
           std::none_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); }) &&
           beginsUpperCase(line);
}

std::optional<QString> signerName(const QStringList& lines) {
    QStringList tail;
    // The window is taken before empty lines are dropped, so blank lines count towards the eight.
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - kSignatureLines); i < lines.size(); ++i) {
        if (!lines[i].isEmpty()) tail.append(lines[i]);
    }
    for (qsizetype closing = tail.size() - 1; closing >= 0; --closing) {
        if (!containsAny(tail[closing].toLower(), closingPhrases, true)) continue;
        // Starts below the closing, so a name on the closing's own line is not read. Lines that
        // cannot be a signer, such as one with a digit, are passed over.
        for (qsizetype below = closing + 1; below < tail.size(); ++below) {
            if (canBeSigner(tail[below])) return tail[below];
        }
        return std::nullopt;  // only the lowest closing counts
    }
    return std::nullopt;
}

}  // namespace

bool looksLikeEmail(const QString& text) {
    if (!TextHelpers::hasMoreCharactersThan(text, kShortestMessage - 1)) return false;
    const QString head = leadingCharacters(text, kHeadCharacters).toLower();
    const QString tail = TextHelpers::suffixCharacters(text, kHeadCharacters).toLower();
    // Each group adds at most one point, however many of its phrases occur. "Hallo " near the
    // start and "Danke im voraus" near the end make 2, which is enough; two greetings alone make
    // 1.
    const int score = int(containsAny(head, greetingOpeners, false)) +
                      int(containsAny(tail, closingPhrases, false)) +
                      int(containsAny(head, mailHeaderMarkers, false));
    return score >= 2;
}

GreetingNames nameFromGreeting(const QString& text) {
    const QStringList lines = trimmedLines(text);
    // The order must follow the fields of GreetingNames: both have the same type, so swapping them
    // would compile and silently exchange the names.
    return GreetingNames{signerName(lines), greetedName(lines)};
}

bool hasGreetingNearStart(const QString& text) {
    const QString head = leadingCharacters(text, kHeadCharacters).toLower();
    // The space in "dear " keeps "dearest" from counting.
    return head.contains(u"sehr geehrte") || head.contains(u"guten tag") || head.contains(u"dear ");
}

bool looksLikeCode(const QString& text) {
    // Neither trimmed nor lower-cased: "git " and "#!" count only from the very first character,
    // and "Git " does not match.
    const QString head = leadingCharacters(text, kCodeWindow);
    return head.contains(u'{') || head.contains(u"$ ") || head.contains(u"</") ||
           head.contains(u"\n    ") || head.startsWith(u"git ") || head.startsWith(u"#!");
}

}  // namespace MessageDetectors
