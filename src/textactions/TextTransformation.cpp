/*
 * Turns a whole string into its upper, lower, title, sentence, single-line or trimmed form and
 * translates between a transformation, its stored raw value and its displayed title. `apply` is
 * the entry point and picks one routine per enum case. Title and sentence case walk the text here,
 * the first by code points and the second by grapheme clusters, and leave the case mapping itself
 * to TextHelpers. The functions share no state, so they can be called in any order.
 */
#include "TextTransformation.h"

#include "LineHelpers.h"
#include "TextHelpers.h"

#include <QTextBoundaryFinder>

namespace {

struct Scalar {
    char32_t value;
    qsizetype length;  // UTF-16 units
};

// Expects `i` below the text's size. An unpaired surrogate comes back as itself with length 1, so
// a caller that steps by `length` still moves forward on malformed text.
Scalar scalarAt(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

bool isWhiteOrBreak(char32_t scalar) {
    return TextHelpers::isSpaceOrTab(scalar) || TextHelpers::isLineBreak(scalar);
}

// Each word, from its first letter or number up to the next word's, is title-cased as one
// piece, so the lowered rest keeps its context (a final sigma stays final). Between two words
// stands white space, where no case context reaches across.
QString titleCased(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype pieceStart = 0;
    bool pieceIsWord = false;
    bool atWordStart = true;
    // Writes out the text from `pieceStart` up to `end`. Just the piece before the first word can
    // be a non-word, since `pieceIsWord` is not reset. For "(ab cd" the pieces are "(", "ab " and
    // "cd".
    const auto flush = [&](qsizetype end) {
        const QStringView piece = QStringView(text).sliced(pieceStart, end - pieceStart);
        if (pieceIsWord) {
            TextHelpers::appendTitlecasedWord(out, piece);
        } else {
            out.append(TextHelpers::lowercased(piece.toString()));
        }
    };
    for (qsizetype i = 0; i < text.size();) {
        const Scalar s = scalarAt(text, i);
        if (isWhiteOrBreak(s.value)) {
            // White space does not end the piece; it merely arms the next word start, so
            // separators and opening punctuation travel with the word before them.
            atWordStart = true;
        } else if (atWordStart && QChar::isLetterOrNumber(s.value)) {
            // Skips the empty piece that arises when the text begins with a letter or number.
            if (i > pieceStart) flush(i);
            pieceStart = i;
            pieceIsWord = true;
            atWordStart = false;
        }
        i += s.length;
    }
    if (text.size() > pieceStart) flush(text.size());
    return out;
}

QString sentenceCased(const QString& text) {
    if (text.isEmpty()) return text;
    QString out;
    out.reserve(text.size() + 8);
    // Stays set across spaces, digits and quotes until a letter uses it up, so "z. b." becomes "Z.
    // B.".
    bool capitalizeNext = true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        const Scalar first = scalarAt(text, start);
        // Must move on before the `continue` below, or the next cluster would begin with the
        // letter already written.
        start = end;
        if (capitalizeNext && QChar::isLetter(first.value)) {
            // Raises the entire cluster, so a letter keeps its combining marks, and the result may
            // be longer ("ß" gives "SS").
            out.append(TextHelpers::uppercased(character.toString()));
            capitalizeNext = false;
            continue;
        }
        out.append(character);
        // A cluster of several units, such as "\r\n", is not looked at as a sentence end.
        if (character.size() == 1) {
            const char16_t c = character[0].unicode();
            if (c == u'.' || c == u'!' || c == u'?' || c == u'\n') capitalizeNext = true;
        }
    }
    return out;
}

QString trimmedText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // White space and line breaks all lie in the Basic Multilingual Plane.
    while (begin < end && isWhiteOrBreak(text[begin].unicode())) ++begin;
    while (end > begin && isWhiteOrBreak(text[end - 1].unicode())) --end;
    // For "  a b \n" the loops stop at 2 and 5, which leaves "a b"; text of white space alone ends
    // with `begin == end` and gives an empty string.
    return text.mid(begin, end - begin);
}

}  // namespace

namespace TextTransformations {

// These strings are what gets stored, so changing one makes values saved earlier unreadable to
// `fromRawValue`.
QString rawValue(TextTransformation transformation) {
    switch (transformation) {
    case TextTransformation::uppercased: return QStringLiteral("uppercased");
    case TextTransformation::lowercased: return QStringLiteral("lowercased");
    case TextTransformation::titleCase: return QStringLiteral("titleCase");
    case TextTransformation::sentenceCase: return QStringLiteral("sentenceCase");
    case TextTransformation::singleLine: return QStringLiteral("singleLine");
    case TextTransformation::trimmed: return QStringLiteral("trimmed");
    }
    return QString();
}

std::optional<TextTransformation> fromRawValue(QStringView raw) {
    // Searches by way of `rawValue`, so a new case is found once it is in both that switch and
    // `kAllTextTransformations`.
    for (const TextTransformation t : kAllTextTransformations) {
        if (raw == rawValue(t)) return t;
    }
    return std::nullopt;
}

QString titleKey(TextTransformation transformation) {
    switch (transformation) {
    case TextTransformation::uppercased: return QStringLiteral("GROSSBUCHSTABEN");
    case TextTransformation::lowercased: return QStringLiteral("kleinbuchstaben");
    case TextTransformation::titleCase: return QStringLiteral("Title Case");
    case TextTransformation::sentenceCase: return QStringLiteral("Satzanfang groß");
    case TextTransformation::singleLine: return QStringLiteral("Ohne Zeilenumbrüche");
    case TextTransformation::trimmed: return QStringLiteral("Ohne Leerraum am Rand");
    }
    return QString();
}

QString title(TextTransformation transformation, std::optional<AppLanguage> language) {
    return localized(titleKey(transformation), language);
}

QString apply(TextTransformation transformation, const QString& text) {
    switch (transformation) {
    case TextTransformation::uppercased: return TextHelpers::uppercased(text);
    case TextTransformation::lowercased: return TextHelpers::lowercased(text);
    case TextTransformation::titleCase: return titleCased(text);
    case TextTransformation::sentenceCase: return sentenceCased(text);
    case TextTransformation::singleLine: return LineHelpers::nonEmptyLines(text).join(u' ');
    case TextTransformation::trimmed: return trimmedText(text);
    }
    // Reached just for a value outside the enum; the text then comes back unchanged.
    return text;
}

}  // namespace TextTransformations
