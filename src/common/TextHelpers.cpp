#include "TextHelpers.h"

#include <QTextBoundaryFinder>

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

}  // namespace TextHelpers
