/*
 * Checks text functions that count and cut by what a reader sees as one character, the grapheme
 * cluster, instead of by UTF-16 code unit. Short examples fix the basic rules, and random mixes
 * are compared with Qt's own boundary finder. Long inputs probe the shortcuts that look only at a
 * window at the start or end of a text, where a wrong window would change the answer. Trimming and
 * Unicode case mapping are checked by example.
 */
#include "TextHelpers.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <random>

using namespace TextHelpers;

TEST(TextHelpers, CountsGraphemeClustersNotCodeUnits) {
    EXPECT_EQ(characterCount(u""), 0);
    EXPECT_EQ(characterCount(u"abc"), 3);
    EXPECT_EQ(characterCount(u"\r\n"), 1);
    EXPECT_EQ(characterCount(QString::fromUtf8("e\u0301")), 1);          // e + combining acute
    EXPECT_EQ(characterCount(QString::fromUtf8("👍🏽")), 1);              // emoji + skin tone
    // The same emoji is 1 character, 2 scalars and 4 UTF-16 code units, so the three measures must
    // not be mixed.
    EXPECT_EQ(scalarCount(QString::fromUtf8("👍🏽")), 2);
}

TEST(TextHelpers, PrefixKeepsWholeClusters) {
    EXPECT_EQ(prefixCharacters(QStringLiteral("Hallo"), 2), QStringLiteral("Ha"));
    EXPECT_EQ(prefixCharacters(QString::fromUtf8("👍🏽x"), 1), QString::fromUtf8("👍🏽"));
    // Asking for more than there is returns the whole text.
    EXPECT_EQ(prefixCharacters(QStringLiteral("ab"), 10), QStringLiteral("ab"));
    EXPECT_EQ(prefixCharacters(QStringLiteral("ab"), 0), QString());
}

// Counting and cutting of long mixed texts agree with the boundary finder run over the whole
// text: plain Latin next to line ends, combining marks, emoji sequences, flags, prepended and
// Hangul clusters, controls. (Not Thai: Qt's finder reads a whole text differently once it
// holds Thai, down to splitting "\r\n" before it.)
TEST(TextHelpers, CountAndPrefixAgreeWithTheWholeTextsBoundaries) {
    const QStringList pieces = {
        "a", "Z", " ", "\r\n", "\r", "\n", "\t", "\x01", "ä", QString(QChar(0x00AD)),
        QString::fromUtf8("e\u0301"), QString::fromUtf8("\u0301"), QString::fromUtf8("👍🏽"),
        QString::fromUtf8("🇩🇪"), QString::fromUtf8("\U0001F1E9"), QString::fromUtf8("👨‍👩‍👧"),
        QString::fromUtf8("\u200D"), QString::fromUtf8("\u0600"), QString::fromUtf8("ق"),
        QString::fromUtf8("한"), QString::fromUtf8("\u1100\u1161")};
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced. The
    // remainder is used instead of a standard distribution, whose results may differ between
    // library implementations.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = int(random() % 300);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        std::vector<qsizetype> boundaries;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype position;
        while ((position = finder.toNextBoundary()) != -1) {
            // Stores where each cluster ends. The check leaves out a boundary at 0, so an empty
            // text has no entries and a count of 0.
            if (position > 0) boundaries.push_back(position);
        }
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(characterCount(text), qsizetype(boundaries.size()));
        for (qsizetype count : {qsizetype(1), qsizetype(7), qsizetype(boundaries.size() / 2),
                                qsizetype(boundaries.size())}) {
            // Half of a text with fewer than two clusters is 0, and short texts have fewer than 7.
            // Both would index outside the list below.
            if (count == 0 || count > qsizetype(boundaries.size())) continue;
            // The first count clusters end at boundaries[count - 1], so cutting the text there
            // gives the expected prefix.
            EXPECT_EQ(prefixCharacters(text, count), text.left(boundaries[count - 1]));
        }
    }
}

TEST(TextHelpers, TrimsSpacesAndTabsButNotLineBreaks) {
    EXPECT_EQ(trimmingSpacesAndTabs(QStringLiteral("  Hallo\tWelt \t")), QStringLiteral("Hallo\tWelt"));
    // More than the ASCII blank is trimmed: the no-break space and the ideographic space go as
    // well.
    EXPECT_EQ(trimmingSpacesAndTabs(QString::fromUtf8("\u00A0x\u3000")), QStringLiteral("x"));
    EXPECT_EQ(trimmingSpacesAndTabs(QStringLiteral("\nx\n")), QStringLiteral("\nx\n"));
}

TEST(TextHelpers, HasMoreCharactersThanCountsClustersOfLongTexts) {
    // "More than" is strict: exactly 3 characters do not exceed 3.
    EXPECT_FALSE(hasMoreCharactersThan(u"abc", 3));
    EXPECT_TRUE(hasMoreCharactersThan(u"abcd", 3));
    EXPECT_FALSE(hasMoreCharactersThan(u"", 0));
    // 100 clusters of three code units each: the leading window cannot decide, the count can.
    QString triples;
    for (int i = 0; i < 100; ++i) triples += QString::fromUtf8("e\u0301\u0302");
    EXPECT_FALSE(hasMoreCharactersThan(triples, 100));
    EXPECT_TRUE(hasMoreCharactersThan(triples, 99));
    EXPECT_TRUE(hasMoreCharactersThan(triples, 20));
    // A long text decides within its first window.
    EXPECT_TRUE(hasMoreCharactersThan(QString(1000000, u'x'), 20000));
    // The exact limit is the case that must not be taken for an excess.
    EXPECT_FALSE(hasMoreCharactersThan(QString(20000, u'x'), 20000));
}

TEST(TextHelpers, SuffixKeepsWholeClusters) {
    EXPECT_EQ(suffixCharacters(QStringLiteral("Hallo"), 2), QStringLiteral("lo"));
    EXPECT_EQ(suffixCharacters(QString::fromUtf8("x👍🏽"), 1), QString::fromUtf8("👍🏽"));
    EXPECT_EQ(suffixCharacters(QStringLiteral("a\r\n"), 1), QStringLiteral("\r\n"));
    EXPECT_EQ(suffixCharacters(QStringLiteral("ab"), 10), QStringLiteral("ab"));
    EXPECT_EQ(suffixCharacters(QStringLiteral("ab"), 0), QString());
    // Long texts: the answer must not depend on where the look-back window starts.
    const QString flags = QString::fromUtf8("🇨🇭🇩🇪🇦🇹");  // regional-indicator pairs
    QString longText = QString(1000, u'x');
    // Flags are paired from the start of the run of indicators. A look-back that began in the
    // middle of a pair would join the halves of two neighbouring flags, so the last three would
    // come out wrong.
    for (int i = 0; i < 100; ++i) longText += flags;
    EXPECT_EQ(suffixCharacters(longText, 3), flags);
    EXPECT_EQ(suffixCharacters(QString(1000, u'x') + QStringLiteral("abc"), 3), QStringLiteral("abc"));
    QString marks = QString(1000, u'x');
    for (int i = 0; i < 100; ++i) marks += QString::fromUtf8("e\u0301\u0302\u0303\u0304");
    EXPECT_EQ(characterCount(suffixCharacters(marks, 30)), 30);
    // Each cluster is "e" with four marks, 5 code units, so 30 clusters take 150.
    EXPECT_EQ(suffixCharacters(marks, 30).size(), 150);
    // A single cluster of 31 code units: a look-back sized for one ordinary character would start
    // inside it and lose the "e".
    const QString longCluster = QStringLiteral("e") + QString(30, QChar(0x0301));
    EXPECT_EQ(suffixCharacters(QString(1000, u'x') + longCluster, 1), longCluster);
}

TEST(TextHelpers, CaseMappingsAreFullAndContextSensitive) {
    struct Case {
        const char* input;
        const char* upper;
        const char* lower;
        const char* titledWord;
    };
    // Mappings may change the length ("ß" becomes "SS", "İ" becomes "i" with a combining dot). Σ
    // turns into ς at the end of a word, even with an accent after it. "ǆ" has a titlecase form
    // "ǅ" that differs from its uppercase, and the Deseret letters are surrogate pairs that must
    // be mapped as a whole.
    const Case cases[] = {
        {"Straße", "STRASSE", "straße", "Straße"},
        {"ßa", "SSA", "ßa", "Ssa"},
        {"İz", "İZ", "i\u0307z", "İz"},
        {"ΣΑΣ ΟΔΟΣ", "ΣΑΣ ΟΔΟΣ", "σας οδος", "Σας οδος"},
        {"ΑΣ\u0301", "ΑΣ\u0301", "ας\u0301", "Ας\u0301"},
        {"ǆUNGLA", "ǄUNGLA", "ǆungla", "ǅungla"},
        {"\U00010428\U00010400", "\U00010400\U00010400", "\U00010428\U00010428", "\U00010400\U00010428"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(uppercased(input), QString::fromUtf8(c.upper)) << c.input;
        EXPECT_EQ(lowercased(input), QString::fromUtf8(c.lower)) << c.input;
        // The leading ">" shows that the word is appended to what is there and that its first
        // letter is still treated as the start of a word.
        QString titled = QStringLiteral(">");
        appendTitlecasedWord(titled, input);
        EXPECT_EQ(titled, QStringLiteral(">") + QString::fromUtf8(c.titledWord)) << c.input;
    }
}
