#pragma once

#include <QString>
#include <QStringList>

// Text a POSIX shell reads back as the same words: what a terminal gets for a pasted file list,
// where a list of file:// URLs would be of no use to the program running in it.
class ShellQuoting {
public:
    // `word` in single quotes, each ' in it written as '\'' (close, escaped quote, reopen), so
    // that no character in it (space, $, `, \, newline, glob characters) is read by the shell.
    // An empty word gives ''.
    static QString quoted(const QString& word);

    // Every path quoted(), separated by one space, in order; empty for no paths.
    static QString quotedPaths(const QStringList& paths);
};
