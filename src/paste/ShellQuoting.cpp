#include "ShellQuoting.h"

QString ShellQuoting::quoted(const QString& word) {
    QString result = word;
    result.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QString ShellQuoting::quotedPaths(const QStringList& paths) {
    QStringList words;
    words.reserve(paths.size());
    for (const QString& path : paths) {
        words.append(quoted(path));
    }
    return words.join(QLatin1Char(' '));
}
