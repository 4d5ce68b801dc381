#include "ThinkingFilter.h"

#include <TextHelpers.h>

#include <algorithm>

namespace {

const QString kOpenTag = QStringLiteral("<think>");
const QString kCloseTag = QStringLiteral("</think>");

}  // namespace

QString ThinkingFilter::stripThinking(const QString& text) {
    QString output;
    qsizetype rest = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpenTag, rest, Qt::CaseSensitive);
        if (open < 0) {
            output += QStringView(text).mid(rest);
            break;
        }
        output += QStringView(text).mid(rest, open - rest);
        const qsizetype close = text.indexOf(kCloseTag, open + kOpenTag.size(), Qt::CaseSensitive);
        if (close < 0) {
            // Still thinking: nothing after the opening tag is visible yet.
            if (output.trimmed().isEmpty())
                return QString();
            break;
        }
        rest = close + kCloseTag.size();
    }
    // Also while a block is open, so the visible text only ever grows at its end.
    if (output.startsWith(QLatin1String("\n\n"))) {
        qsizetype feeds = 0;
        while (feeds < output.size() && output.at(feeds) == QLatin1Char('\n'))
            ++feeds;
        output.remove(0, feeds);
    }
    return output;
}

QString ThinkingFilter::append(const QString& piece) {
    m_accumulated += piece;
    const QString visible = stripThinking(m_accumulated);
    QStringView settled(visible);

    // An opening tag may be arriving in pieces.
    for (qsizetype length = kOpenTag.size() - 1; length > 0; --length) {
        const QStringView tagStart = QStringView(kOpenTag).left(length);
        if (m_accumulated.endsWith(tagStart) && settled.endsWith(tagStart)) {
            settled.chop(length);
            break;
        }
    }
    // Line feeds alone may still become a removed leading run.
    if (std::all_of(settled.begin(), settled.end(), [](QChar c) { return c == QLatin1Char('\n'); }))
        return QString();
    // The last character may still grow.
    const qsizetype characters = TextHelpers::characterCount(settled);
    settled = settled.left(TextHelpers::prefixCharacters(settled.toString(), characters - 1).size());

    if (settled.size() <= m_emitted.size() || !settled.startsWith(m_emitted))
        return QString();
    const QString delta = settled.mid(m_emitted.size()).toString();
    m_emitted += delta;
    return delta;
}

QString ThinkingFilter::finish() {
    const QString visible = stripThinking(m_accumulated);
    if (visible.size() <= m_emitted.size() || !visible.startsWith(m_emitted))
        return QString();
    const QString delta = visible.mid(m_emitted.size());
    m_emitted += delta;
    return delta;
}
