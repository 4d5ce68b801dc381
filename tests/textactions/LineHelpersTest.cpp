/*
 * Checks the line-based text helpers: splitting into non-empty lines, removing duplicates, making
 * bullet lists and tidying white space. The last three share one signature, so a single table of
 * function, input and expected text drives them.
 */
#include "LineHelpers.h"

#include <gtest/gtest.h>

using namespace LineHelpers;

namespace {

TEST(LineHelpers, NonEmptyLinesIgnoreLineEndingStyleAndBlankLines) {
    // The inputs give the same list despite CRLF, a line of blanks, outer white space and U+2028
    // as a separator.
    const QStringList expected{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")};
    EXPECT_EQ(nonEmptyLines(QStringLiteral("eins\nzwei\ndrei")), expected);
    EXPECT_EQ(nonEmptyLines(QStringLiteral("eins\r\nzwei\r\ndrei\r\n")), expected);
    EXPECT_EQ(nonEmptyLines(QStringLiteral("  eins\n \t \nzwei\t\n\u2028drei")), expected);
    EXPECT_EQ(nonEmptyLines(QString()), QStringList());
}

struct Case {
    const char* name;
    // A plain function pointer lets each row pick its helper.
    QString (*function)(const QString&);
    const char* input;
    const char* expected;
};

// uniqueLines compares without regard to case and joins with a bare line feed even for CRLF input,
// whereas tidyWhitespace keeps CRLF. In the row with the space line, "a\n\n \n\nb" holds two runs
// of two line feeds, neither too long; emptying the line joins them to four.
const Case kCases[] = {
    {"UniqueKeepsFirstSpelling", uniqueLines, "Apfel\napfel\n\nBirne\nAPFEL", "Apfel\nBirne"},
    {"UniqueWindowsLines", uniqueLines, "a\r\nb\r\nA\r\n", "a\nb"},
    {"BulletEmpty", bulletList, "", ""},
    {"BulletOneSpaceAfterBullet", bulletList, "  eins\n\nzwei  ", "• eins\n• zwei"},
    {"TidyFiveSpacesBecomeOne", tidyWhitespace, "a     b", "a b"},
    {"TidyFourLineFeedsBecomeTwo", tidyWhitespace, "a\n\n\n\nb", "a\n\nb"},
    {"TidyTwoLineFeedsStay", tidyWhitespace, "a\n\nb", "a\n\nb"},
    {"TidyTrailingSpacesOfEveryLine", tidyWhitespace, "a  \n  b \nc", "a\nb\nc"},
    {"TidyTabBetweenWordsStays", tidyWhitespace, "a\tb", "a\tb"},
    {"TidyTrimsWholeText", tidyWhitespace, "\n\n  a\n\n", "a"},
    // A line of spaces between empty lines is emptied after the runs were counted.
    {"TidySpaceLineBetweenEmptyLines", tidyWhitespace, "a\n\n \n\nb", "a\n\n\n\nb"},
    // Windows text is tidied the same way and keeps its line ends.
    {"TidyCrlfTrailingSpaces", tidyWhitespace, "a  \r\n  b\r\nc", "a\r\nb\r\nc"},
    {"TidyCrlfRuns", tidyWhitespace, "a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb"},
};

class Transform : public ::testing::TestWithParam<Case> {};

TEST_P(Transform, GivesExpectedText) {
    const Case& c = GetParam();
    EXPECT_EQ(c.function(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(LineHelpers, Transform, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
