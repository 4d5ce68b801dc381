#include "TextHelpers.h"

#include <QTextBoundaryFinder>

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace TextHelpers {

namespace {

// Below U+0300 no scalar extends, prepends to or joins a cluster: between two such code units
// there is always a boundary, except inside "\r\n".
bool isSimpleUnit(char16_t unit) {
    return unit < 0x0300;
}

qsizetype countWithFinder(QStringView text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace

qsizetype characterCount(QStringView text) {
    // Runs of simple code units are counted one by one (a long Latin text costs a scan); the
    // stretches around other scalars go to the boundary finder, cut where a boundary is sure,
    // so the clusters it sees are those of the whole text.
    qsizetype count = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const char16_t unit = text[i].unicode();
        if (isSimpleUnit(unit) && (i + 1 == size || isSimpleUnit(text[i + 1].unicode()))) {
            const bool crlf = unit == u'\r' && i + 1 < size && text[i + 1].unicode() == u'\n';
            i += crlf ? 2 : 1;
            ++count;
            continue;
        }
        // A stretch from here to the next place between two simple units (not inside "\r\n").
        qsizetype end = i + 1;
        while (end < size && !(isSimpleUnit(text[end - 1].unicode()) &&
                               isSimpleUnit(text[end].unicode()) &&
                               !(text[end - 1].unicode() == u'\r' && text[end].unicode() == u'\n'))) {
            ++end;
        }
        count += countWithFinder(text.mid(i, end - i));
        i = end;
    }
    return count;
}

QString prefixCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    // The finder reads a leading window, widened until the count-th boundary lies inside it
    // away from its last two code units (where a cut surrogate pair could move it; see
    // hasMoreCharactersThan), so a long text costs what its first characters cost.
    for (qsizetype window = count * 2 + 16;; window *= 2) {
        const bool whole = window >= text.size();
        const qsizetype length = whole ? text.size() : window;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), length);
        qsizetype seen = 0;
        qsizetype position = 0;
        while (seen < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1 || (!whole && next >= length - 2)) break;
            position = next;
            ++seen;
        }
        if (seen == count) return text.left(position);
        if (whole) return text;
    }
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

enum class CaseMapping { upper, lower, titleFirst };

// Texts are case-mapped in pieces of about kCasePiece UTF-16 units; a piece grows beyond that
// only until a cut is safe (isSafeCaseCut), and never beyond kMaxCasePiece (ICU counts in
// int32_t).
constexpr qsizetype kCasePiece = 1 << 16;
constexpr qsizetype kMaxCasePiece = 1 << 28;

// Appends the full case mapping of `text` (root locale) to `out`. ICU looks at the neighbours
// of a scalar only inside `text`, which is at most kMaxCasePiece units long.
void appendCaseMapped(QString& out, QStringView text, CaseMapping mapping) {
    if (text.isEmpty()) return;
    const auto* source = reinterpret_cast<const char16_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    const qsizetype start = out.size();
    // No full case mapping turns one UTF-16 unit into more than three, so a piece of ordinary
    // size maps in one pass; the exact size of a longer one is asked for only when needed.
    int32_t capacity = text.size() <= 4 * kCasePiece ? 3 * length : length + length / 8 + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(start + capacity);
        auto* target = reinterpret_cast<char16_t*>(out.data() + start);
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = 0;
        switch (mapping) {
        case CaseMapping::upper:
            written = icu::CaseMap::toUpper("", 0, source, length, target, capacity, nullptr, status);
            break;
        case CaseMapping::lower:
            written = icu::CaseMap::toLower("", 0, source, length, target, capacity, nullptr, status);
            break;
        case CaseMapping::titleFirst:
            written = icu::CaseMap::toTitle(
                "", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr, source,
                length, target, capacity, nullptr, status);
            break;
        }
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            capacity = written;
            continue;
        }
        if (U_SUCCESS(status)) {
            out.resize(start + written);
            return;
        }
        break;
    }
    // Only an allocation failure inside ICU gets here: keep the text rather than lose it.
    out.resize(start);
    out.append(text);
}

bool isCaseIgnorable(char16_t unit) {
    return u_hasBinaryProperty(unit, UCHAR_CASE_IGNORABLE);
}

// True when the case mappings of the text before and after a cut between `before` and `after`
// are those of the whole text. In the root locale only a capital sigma looks at its neighbours
// (skipping case-ignorable scalars such as marks and apostrophes), so a cut is safe where the
// sigma test stops on both sides: at a scalar that is neither cased nor case-ignorable (a
// space, a digit), or between two scalars that are not case-ignorable and no sigma (two letters).
bool isSafeCaseCut(QChar before, QChar after) {
    constexpr char16_t kCapitalSigma = 0x3A3;
    if (before.isSurrogate() || after.isSurrogate()) return false;
    const char16_t b = before.unicode();
    const char16_t a = after.unicode();
    if (b == kCapitalSigma || isCaseIgnorable(b)) return false;
    if (!u_hasBinaryProperty(b, UCHAR_CASED)) return true;
    return a != kCapitalSigma && !isCaseIgnorable(a);
}

// Maps `text` in pieces of about kCasePiece units, cut only where isSafeCaseCut holds, so the
// pieces map exactly like the whole text.
QString caseMappedInPieces(const QString& text, CaseMapping mapping) {
    QString mapped;
    mapped.reserve(text.size() + text.size() / 16);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + kCasePiece;
        while (end < text.size() && end - start < kMaxCasePiece &&
               !isSafeCaseCut(text[end - 1], text[end])) {
            ++end;
        }
        end = std::min(end, text.size());
        if (end < text.size() && text[end - 1].isHighSurrogate()) ++end;
        appendCaseMapped(mapped, QStringView(text).sliced(start, end - start), mapping);
        start = end;
    }
    return mapped;
}

}  // namespace

QString uppercased(const QString& text) { return caseMappedInPieces(text, CaseMapping::upper); }

QString lowercased(const QString& text) { return caseMappedInPieces(text, CaseMapping::lower); }

void appendTitlecasedWord(QString& out, QStringView word) {
    if (word.size() > kCasePiece) {
        // A first scalar, then the rest lowered piecewise with the first scalar as its context.
        const qsizetype first = word[0].isHighSurrogate() && word.size() > 1 ? 2 : 1;
        const QString lowered = lowercased(word.toString());
        const qsizetype firstLowered = lowercased(word.first(first).toString()).size();
        appendCaseMapped(out, word.first(first), CaseMapping::titleFirst);
        out.append(QStringView(lowered).sliced(firstLowered));
        return;
    }
    appendCaseMapped(out, word, CaseMapping::titleFirst);
}

}  // namespace TextHelpers
