// Paths quoted for a POSIX shell, as a terminal gets a pasted file list: one row per kind of
// character a shell would otherwise read.
#include "ShellQuoting.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(ShellQuotingTest, EveryPathIsOneQuotedWord) {
    struct Case {
        const char* name;
        QStringList paths;
        QString text;
    };
    const Case cases[] = {
        {"no paths", {}, QString()},
        {"plain path", {QStringLiteral("/tmp/a.txt")}, QStringLiteral("'/tmp/a.txt'")},
        {"empty path", {QString()}, QStringLiteral("''")},
        {"spaces and umlauts", {QStringLiteral("/home/anna/Bericht März.pdf")},
         QStringLiteral("'/home/anna/Bericht März.pdf'")},
        {"single quote", {QStringLiteral("/tmp/it's")}, QStringLiteral("'/tmp/it'\\''s'")},
        {"only quotes", {QStringLiteral("''")}, QStringLiteral("''\\'''\\'''")},
        {"shell characters stay literal", {QStringLiteral("/tmp/$HOME `ls` \\ \"x\" *?[a];&|<>")},
         QStringLiteral("'/tmp/$HOME `ls` \\ \"x\" *?[a];&|<>'")},
        {"newline", {QStringLiteral("/tmp/zwei\nZeilen")}, QStringLiteral("'/tmp/zwei\nZeilen'")},
        {"several, separated by one space",
         {QStringLiteral("/a b"), QStringLiteral("/c'd"), QStringLiteral("/e")},
         QStringLiteral("'/a b' '/c'\\''d' '/e'")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellQuoting::quotedPaths(c.paths), c.text) << c.name;
    }
}

// What the quoting promises: a POSIX shell reads every quoted path back unchanged.
TEST(ShellQuotingTest, AShellReadsThePathsBack) {
    const QStringList paths = {QStringLiteral("/tmp/it's $HOME"), QStringLiteral("/a\nb"),
                               QStringLiteral("*"), QStringLiteral("-n")};
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for word in %1; do printf '%s\\0' \"$word\"; done")
                     .arg(ShellQuoting::quotedPaths(paths))});
    ASSERT_TRUE(shell.waitForFinished(5000));
    const QByteArray out = shell.readAllStandardOutput();
    QStringList read;
    for (const QByteArray& word : out.split('\0')) {
        read.append(QString::fromUtf8(word));
    }
    read.removeLast();  // after the last NUL
    EXPECT_EQ(read, paths);
}

}  // namespace
