#include "LinkDetector.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& candidatePattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(
            QStringLiteral(R"((?<![\w@./-])(?:(https?)://|(www\.))[^\s<>"'`{}|\\^]+)"),
            QRegularExpression::CaseInsensitiveOption |
                QRegularExpression::UseUnicodePropertiesOption);
        if (!compiled.isValid()) qFatal("Tavrin: LinkDetector: pattern does not compile");
        return compiled;
    }();
    return pattern;
}

// Drops trailing sentence punctuation and closing brackets that close nothing in the link.
qsizetype trimmedLength(QStringView link) {
    // The brackets are counted once and the closers lowered as they are dropped, so the loop never
    // recounts. For "a_(b))." with one opener and two closers, "." goes, then one ")"; now the
    // counts are equal and the next ")" stays.
    qsizetype openParens = link.count(u'(');
    qsizetype closeParens = link.count(u')');
    qsizetype openBrackets = link.count(u'[');
    qsizetype closeBrackets = link.count(u']');
    qsizetype end = link.size();
    while (end > 0) {
        const QChar last = link[end - 1];
        if (QStringView(u".,;:!?").contains(last)) {
        } else if (last == u')' && openParens < closeParens) {
            --closeParens;
        } else if (last == u']' && openBrackets < closeBrackets) {
            --closeBrackets;
        } else {
            break;
        }
        --end;
    }
    return end;
}

}  // namespace

QStringList LinkDetector::findLinks(const QString& text) {
    QStringList links;
    QRegularExpressionMatchIterator matches = candidatePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView whole = match.capturedView(0);
        const QStringView link = whole.first(trimmedLength(whole));
        const bool hasScheme = match.capturedLength(1) > 0;
        if (hasScheme) {
            const qsizetype schemeLength = match.capturedLength(1);
            const QStringView rest = link.sliced(std::min(link.size(), schemeLength + 3));
            if (rest.isEmpty() || !rest[0].isLetterOrNumber()) continue;
            // Only the scheme is lower-cased, because letter case can matter in a path.
            links.append(link.first(schemeLength).toString().toLower() + link.sliced(schemeLength).toString());
        } else {
            qsizetype hostEnd = 4;
            while (hostEnd < link.size() && !QStringView(u"/?#:").contains(link[hostEnd])) ++hostEnd;
            const QStringView afterWww = link.sliced(4, hostEnd - 4);
            const qsizetype dot = afterWww.indexOf(u'.');
            // The first dot must have text on both sides. "example.com" has it at 7 of 11
            // characters and passes; "example" alone gives -1 and is skipped.
            if (dot <= 0 || dot == afterWww.size() - 1) continue;
            links.append(QStringLiteral("http://") + link.toString());
        }
    }
    return links;
}
