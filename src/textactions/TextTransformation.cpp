#include "TextTransformation.h"

#include "LineHelpers.h"
#include "TextHelpers.h"

#include <QTextBoundaryFinder>

namespace {

struct Scalar {
    char32_t value;
    qsizetype length;  // UTF-16 units
};

Scalar scalarAt(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

void appendScalar(QString& out, char32_t scalar) {
    if (QChar::requiresSurrogates(scalar)) {
        out.append(QChar(QChar::highSurrogate(scalar)));
        out.append(QChar(QChar::lowSurrogate(scalar)));
    } else {
        out.append(QChar(static_cast<char16_t>(scalar)));
    }
}

bool isWhiteOrBreak(char32_t scalar) {
    return TextHelpers::isSpaceOrTab(scalar) || TextHelpers::isLineBreak(scalar);
}

// Full lower-case mapping of one scalar. U+0130 is the only scalar whose unconditional full
// lower-case form is longer than one scalar.
void appendLowercased(QString& out, char32_t scalar) {
    if (scalar == 0x130) {
        out.append(QChar(u'i'));
        out.append(QChar(char16_t(0x307)));
        return;
    }
    appendScalar(out, QChar::toLower(scalar));
}

// Title-case form of one scalar: its own title-case mapping where it has one (ǆ -> ǅ), else
// the full upper-case mapping with everything after its first scalar lowered (ß -> Ss).
void appendTitlecased(QString& out, char32_t scalar) {
    // Below U+00DF ("ß") every scalar has a one-scalar title case.
    if (scalar < 0xDF) {
        appendScalar(out, QChar::toTitleCase(scalar));
        return;
    }
    const char32_t title = QChar::toTitleCase(scalar);
    if (title != QChar::toUpper(scalar)) {
        appendScalar(out, title);
        return;
    }
    const QString upper = QString::fromUcs4(&scalar, 1).toUpper();
    const Scalar first = scalarAt(upper, 0);
    out.append(QStringView(upper).left(first.length));
    for (qsizetype i = first.length; i < upper.size();) {
        const Scalar s = scalarAt(upper, i);
        appendLowercased(out, s.value);
        i += s.length;
    }
}

QString titleCased(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        const Scalar s = scalarAt(text, i);
        i += s.length;
        if (isWhiteOrBreak(s.value)) {
            appendScalar(out, s.value);
            atWordStart = true;
        } else if (atWordStart && QChar::isLetterOrNumber(s.value)) {
            appendTitlecased(out, s.value);
            atWordStart = false;
        } else {
            appendLowercased(out, s.value);
        }
    }
    return out;
}

QString sentenceCased(const QString& text) {
    if (text.isEmpty()) return text;
    QString out;
    out.reserve(text.size() + 8);
    bool capitalizeNext = true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        const Scalar first = scalarAt(text, start);
        start = end;
        if (capitalizeNext && QChar::isLetter(first.value)) {
            out.append(character.toString().toUpper());
            capitalizeNext = false;
            continue;
        }
        out.append(character);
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
    return text.mid(begin, end - begin);
}

}  // namespace

namespace TextTransformations {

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
    return text;
}

}  // namespace TextTransformations
