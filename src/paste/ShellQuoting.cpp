/*
 * Builds single-quoted shell words by appending to one output string; both public functions go
 * through appendQuoted().
 */
#include "ShellQuoting.h"

namespace {

void appendQuoted(QString& out, QStringView word) {
    out += QLatin1Char('\'');
    // it's becomes 'it'\''s': the view moves past each quote found, and the remainder without
    // quotes is appended after the loop.
    for (qsizetype quote; (quote = word.indexOf(QLatin1Char('\''))) >= 0;
         word = word.sliced(quote + 1)) {
        out += word.first(quote);
        out += QLatin1String("'\\''");
    }
    out += word;
    out += QLatin1Char('\'');
}

}  // namespace

QString ShellQuoting::quoted(const QString& word) {
    QString result;
    result.reserve(word.size() + 2);
    appendQuoted(result, word);
    return result;
}

QString ShellQuoting::quotedPaths(const QStringList& paths) {
    // Into one string: a select-all in a large folder is 100,000 paths.
    qsizetype length = 0;
    // Two quotes and a separator per path; a path containing ' needs more, and the string then
    // grows.
    for (const QString& path : paths) length += path.size() + 3;
    QString result;
    result.reserve(length);
    for (const QString& path : paths) {
        if (!result.isEmpty()) result += QLatin1Char(' ');
        appendQuoted(result, path);
    }
    return result;
}
