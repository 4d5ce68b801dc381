/*
 * Splits, filters and tidies text by scanning UTF-16 units and copying the parts to keep into new
 * strings. nonEmptyLines is the base of uniqueLines and bulletList, which join its lines with "\n"
 * and so do not keep the original line ends. tidyWhitespace instead chains three passes that copy
 * line ends as they stand, then trims the whole. The helpers use two notions of a line's end:
 * isBreak tests single characters, lineEndAt accepts only "\n" and "\r\n".
 */
#include "LineHelpers.h"

#include "TextHelpers.h"

#include <QSet>

namespace {

// White space and line breaks all lie in the Basic Multilingual Plane, so they can be tested
// one UTF-16 unit at a time; a surrogate is never either.
bool isWhite(QChar c) { return TextHelpers::isSpaceOrTab(c.unicode()); }
bool isBreak(QChar c) { return TextHelpers::isLineBreak(c.unicode()); }

// Returns a view into the same characters, so the text behind `piece` must outlive it. A piece of
// nothing but white space gives an empty view.
QStringView trimmedWhite(QStringView piece) {
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && isWhite(piece[begin])) ++begin;
    while (end > begin && isWhite(piece[end - 1])) --end;
    return piece.mid(begin, end - begin);
}

// Length of the line end ("\n" or "\r\n") starting at `i`, 0 when there is none.
qsizetype lineEndAt(const QString& text, qsizetype i) {
    // `i` must be below text.size(). A "\r" without "\n" after it is ordinary text here.
    if (text[i] == u'\n') return 1;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') return 2;
    return 0;
}

QString collapsingSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Looks back in the source, not in `out`, so the first space of a run is kept and the
        // others go: "a   b" gives "a b".
        if (text[i] == u' ' && i > 0 && text[i - 1] == u' ') continue;
        out.append(text[i]);
    }
    return out;
}

QString collapsingLineEndRuns(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = lineEndAt(text, i);
        if (length == 0) {
            out.append(text[i]);
            ++i;
            continue;
        }
        int count = 0;
        while (length > 0) {
            // The first two line ends are copied in their own form, the rest only skipped:
            // "a\n\r\n\n\nb" gives "a\n\r\nb".
            if (++count <= 2) out.append(QStringView(text).mid(i, length));
            i += length;
            length = i < text.size() ? lineEndAt(text, i) : 0;
        }
    }
    return out;
}

QString trimmingEveryLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size();) {
        // The end of the text counts as a line end of length 1. That flushes the last line and
        // moves `i` past the size, which ends the loop.
        const qsizetype length = i < text.size() ? lineEndAt(text, i) : 1;
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(trimmedWhite(QStringView(text).mid(lineStart, i - lineStart)));
        if (i < text.size()) out.append(QStringView(text).mid(i, length));
        i += length;
        lineStart = i;
    }
    return out;
}

}  // namespace

namespace LineHelpers {

QStringList nonEmptyLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The extra round at i == text.size() closes the last piece, which has no break after it.
        if (i < text.size() && !isBreak(text[i])) continue;
        const QStringView line = trimmedWhite(QStringView(text).mid(start, i - start));
        if (!line.isEmpty()) lines.append(line.toString());
        start = i + 1;
    }
    return lines;
}

QString uniqueLines(const QString& text) {
    QStringList kept;
    QSet<QString> seen;
    for (const QString& line : nonEmptyLines(text)) {
        // Only the key is lower-cased; the list keeps the line as written, so "Foo\nfoo\nBar"
        // gives "Foo\nBar".
        QString key = TextHelpers::lowercased(line);
        if (seen.contains(key)) continue;
        seen.insert(std::move(key));
        kept.append(line);
    }
    return kept.join(u'\n');
}

QString bulletList(const QString& text) {
    QStringList lines = nonEmptyLines(text);
    for (QString& line : lines) line.prepend(QStringLiteral("\u2022 "));
    return lines.join(u'\n');
}

QString tidyWhitespace(const QString& text) {
    const QString lines = trimmingEveryLine(collapsingLineEndRuns(collapsingSpaces(text)));
    // Trimming each line leaves the line ends themselves in place, so breaks at both ends of the
    // text are removed here together with white space.
    qsizetype begin = 0;
    qsizetype end = lines.size();
    while (begin < end && (isWhite(lines[begin]) || isBreak(lines[begin]))) ++begin;
    while (end > begin && (isWhite(lines[end - 1]) || isBreak(lines[end - 1]))) --end;
    return lines.mid(begin, end - begin);
}

}  // namespace LineHelpers
