#include "TextHelpers.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TextHelpers {

qsizetype characterCount(QStringView text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString prefixCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

bool hasMoreCharactersThan(QStringView text, qsizetype limit) {
    if (limit < 0) return true;
    if (text.size() <= limit) return false;  // a cluster has at least one code unit
    // A boundary depends only on what stands before it and the scalar right after it, so the
    // boundaries of a leading window are those of the whole text, except at the window's last
    // two code units (a cut surrogate pair). Most texts decide within the first window.
    const qsizetype window = limit * 2 + 16;
    if (text.size() > window) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), window);
        qsizetype count = 0;
        qsizetype position;
        while ((position = finder.toNextBoundary()) != -1 && position < window - 2) {
            if (++count > limit) return true;
        }
    }
    return characterCount(text) > limit;
}

namespace {

// Offset in `text` where its last `count` grapheme clusters begin (0 when it has fewer).
qsizetype startOfLastCharacters(QStringView text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toEnd();
    qsizetype position = text.size();
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous == -1) return 0;
        position = previous;
    }
    return position;
}

bool isPrintableAscii(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
}

}  // namespace

QString suffixCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    // No cluster rule joins two printable ASCII characters, so a window of the text's end that
    // begins between two of them has the boundaries of the whole text.
    const qsizetype window = count * 4 + 16;
    if (text.size() > window) {
        qsizetype start = text.size() - window;
        const qsizetype lowest = std::max<qsizetype>(1, start - 64);
        while (start >= lowest && !(isPrintableAscii(text[start - 1]) && isPrintableAscii(text[start]))) {
            --start;
        }
        if (start >= lowest) {
            const qsizetype offset = startOfLastCharacters(QStringView(text).sliced(start), count);
            if (offset > 0) return text.sliced(start + offset);
        }
    }
    return text.sliced(startOfLastCharacters(text, count));
}

qsizetype scalarCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

bool isSpaceOrTab(char32_t scalar) {
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

QString trimmingSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Space separators all lie in the Basic Multilingual Plane, so one UTF-16 unit is one scalar.
    while (begin < end && isSpaceOrTab(text[begin].unicode())) ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1].unicode())) --end;
    return text.mid(begin, end - begin);
}

bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

namespace {

// The base scalar of `scalar` after its canonical decomposition has lost its non-spacing
// marks, or `scalar` itself when its decomposition holds anything else (Hangul syllables).
char32_t diacriticFreeBase(char32_t scalar) {
    for (int depth = 0; depth < 4 && QChar::decompositionTag(scalar) == QChar::Canonical; ++depth) {
        const QString parts = QChar::decomposition(scalar);
        if (parts.isEmpty()) break;
        const bool pair = parts[0].isHighSurrogate() && parts.size() > 1;
        const char32_t base = pair ? QChar::surrogateToUcs4(parts[0], parts[1]) : parts[0].unicode();
        for (qsizetype i = pair ? 2 : 1; i < parts.size(); ++i) {
            if (parts[i].category() != QChar::Mark_NonSpacing) return scalar;
        }
        scalar = base;
    }
    return scalar;
}

}  // namespace

QString foldingDiacritics(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Nothing below U+00C0 decomposes or is a mark.
        if (c.unicode() < 0xC0) {
            folded.append(c);
            continue;
        }
        char32_t scalar = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            scalar = QChar::surrogateToUcs4(c, text[++i]);
        if (QChar::category(scalar) == QChar::Mark_NonSpacing) continue;
        const char32_t base = diacriticFreeBase(scalar);
        if (QChar::requiresSurrogates(base)) {
            folded.append(QChar(QChar::highSurrogate(base)));
            folded.append(QChar(QChar::lowSurrogate(base)));
        } else {
            folded.append(QChar(static_cast<char16_t>(base)));
        }
    }
    return folded;
}

QString keepingAlphanumerics(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t scalar = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar)) {
                kept.append(c);
                kept.append(text[i + 1]);
            }
            ++i;
            continue;
        }
        if (c.isLetterOrNumber() || c.isMark()) kept.append(c);
    }
    return kept;
}

std::u32string characterPerScalar(QStringView text) {
    std::u32string scalars;
    scalars.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalars.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            scalars.push_back(U'\uFFFD');
        } else {
            scalars.push_back(c.unicode());
        }
    }
    return scalars;
}

namespace {

// Maps `text` in pieces of at most 64 UTF-16 units (never splitting a surrogate pair), so a
// lengthening mapping re-copies at most one piece. Case mappings don't depend on neighbours.
template <typename Mapping>
QString mappedInPieces(const QString& text, Mapping mapping) {
    constexpr qsizetype kPiece = 64;
    if (text.size() <= kPiece) return mapping(QString(text));
    QString mapped;
    mapped.reserve(text.size() + text.size() / 16);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(text.size(), start + kPiece);
        if (end < text.size() && text[end - 1].isHighSurrogate()) ++end;
        mapped.append(mapping(text.mid(start, end - start)));
        start = end;
    }
    return mapped;
}

}  // namespace

QString uppercased(const QString& text) {
    return mappedInPieces(text, [](QString piece) { return std::move(piece).toUpper(); });
}

QString lowercased(const QString& text) {
    return mappedInPieces(text, [](QString piece) { return std::move(piece).toLower(); });
}

}  // namespace TextHelpers
