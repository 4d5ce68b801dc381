// What a row shows beyond its raw fields: the highlighted part of the title, the meta line,
// the countdown and fade of an expiring clip, the swatch of a colour clip.
#include <PanelRowFormatter.h>

#include <gtest/gtest.h>

namespace {

// The expected pair is the start and the exclusive end of the match, or nothing when no part may
// be highlighted.
struct HighlightCase {
    // Also becomes the test's name through the function at the end of the table, so it must be
    // unique and made of letters, digits and underscores only.
    const char* name;
    QString title;
    QString query;
    std::optional<std::pair<qsizetype, qsizetype>> expected;
};

class HighlightTest : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightTest, FindsTheFirstFoldedOccurrence) {
    const HighlightCase& c = GetParam();
    EXPECT_EQ(PanelRowFormatter::highlightRange(c.title, c.query), c.expected) << c.name;
}

using Range = std::pair<qsizetype, qsizetype>;

// Positions count UTF-16 units of the unchanged title. The decomposed "é" takes two units, so "et"
// covers 0 to 3; the emoji takes two and the space one, so "Rech" starts at 3. The query " a " is
// a single character once trimmed, too short to highlight. A line break stays part of the query,
// which is why "ab\n" is not found in "ab".
INSTANTIATE_TEST_SUITE_P(
    Table, HighlightTest,
    ::testing::Values(
        // Spaces around the query are trimmed; the first match is the upper-case one.
        HighlightCase{"trimmedCaseInsensitive", "xyz ABC abc", " abc ", Range{4, 7}},
        HighlightCase{"oneCharacterHighlightsNothing", "abc", " a ", std::nullopt},
        HighlightCase{"diacriticsIgnored", "xx ábc", "abc", Range{3, 6}},
        HighlightCase{"queryWithDiacriticMatchesPlain", "abc", "ÁB", Range{0, 2}},
        HighlightCase{"noOccurrence", "hello", "xy", std::nullopt},
        HighlightCase{"emptyQuery", "hello", "", std::nullopt},
        HighlightCase{"lineBreakNotTrimmed", "ab", "ab\n", std::nullopt},
        // A decomposed accent in the title still maps back to whole characters.
        HighlightCase{"decomposedTitle", QStringLiteral("e\u0301te"), "et", Range{0, 3}},
        HighlightCase{"emojiBeforeMatch", QStringLiteral("😀 Rechnung"), "rech", Range{3, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixed instant, so no result depends on when the tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The opacity falls in a straight line from 1.0 at ten seconds to 0.4 at zero and is held at those
// values outside that span. With 5 seconds left it is 0.4 + 0.6 * 5 / 10 = 0.7.
TEST(PanelRowFormatterTest, ExpiryOpacityFadesOverTheLastTenSeconds) {
    struct Case { double secondsLeft; double opacity; };
    for (const Case& c : {Case{20, 1.0}, Case{10, 1.0}, Case{5, 0.7}, Case{0, 0.4},
                          Case{-5, 0.4}}) {
        const QDateTime expiry = kNow.addMSecs(qint64(c.secondsLeft * 1000));
        EXPECT_NEAR(PanelRowFormatter::expiryOpacity(expiry, kNow), c.opacity, 1e-9)
            << c.secondsLeft;
    }
}

// 9.5 seconds show as 10, 9.4 as 9 and 0.4 as 0. An expiry already past shows 0, never a negative
// number.
TEST(PanelRowFormatterTest, CountdownRoundsHalfAwayFromZeroAndStopsAtZero) {
    struct Case { qint64 msLeft; qint64 seconds; };
    for (const Case& c : {Case{9500, 10}, Case{9400, 9}, Case{400, 0}, Case{-3000, 0}}) {
        EXPECT_EQ(PanelRowFormatter::countdownSeconds(kNow.addMSecs(c.msLeft), kNow), c.seconds)
            << c.msLeft;
    }
}

// A null variant stands for a clip that does not expire: it is drawn at full opacity and its
// countdown is 0. The clock passed to the constructor is what now() returns.
TEST(PanelRowFormatterTest, InvokablesTreatNullExpiryAsNone) {
    PanelRowFormatter formatter([] { return kNow; });
    EXPECT_EQ(formatter.opacityAt(QVariant(), kNow), 1.0);
    EXPECT_EQ(formatter.countdownAt(QVariant(), kNow), 0);
    EXPECT_EQ(formatter.now(), kNow);
}

TEST(PanelRowFormatterTest, MetaLineJoinsSourceAndAgeAndLeavesOutAMissingSource) {
    const QString age = QStringLiteral("vor 5 Min.");
    EXPECT_EQ(PanelRowFormatter::metaText(QStringLiteral("Firefox"), age),
              QStringLiteral("Firefox · ") + age);
    EXPECT_EQ(PanelRowFormatter::metaText(std::nullopt, age), age);
    // An empty source counts as a missing one, so the line does not begin with a separator.
    EXPECT_EQ(PanelRowFormatter::metaText(QString(), age), age);
    PanelRowFormatter formatter;
    EXPECT_EQ(formatter.metaLine(QVariant(), age), age);
    EXPECT_EQ(formatter.metaLine(QStringLiteral("Mail"), age), QStringLiteral("Mail · ") + age);
}

TEST(PanelRowFormatterTest, SwatchOnlyForColourClipsWithAColourText) {
    // Both conditions must hold: the next line has the right kind without a colour in it, the last
    // a colour under the wrong kind.
    EXPECT_EQ(PanelRowFormatter::swatchColor("color", "#FF0000"), QColor(255, 0, 0));
    EXPECT_FALSE(PanelRowFormatter::swatchColor("color", "kein Farbwert"));
    EXPECT_FALSE(PanelRowFormatter::swatchColor("text", "#FF0000"));
}

TEST(PanelRowFormatterTest, TitleFallsBackToTheKindLabelAndMarkupIsEscaped) {
    EXPECT_EQ(PanelRowFormatter::rowTitle("", "Farbe"), "Farbe");
    EXPECT_EQ(PanelRowFormatter::rowTitle("Titel", "Farbe"), "Titel");
    PanelRowFormatter formatter;
    // Only the characters of the title are escaped. The tags around the match are real markup, so
    // escaping the finished string as a whole would destroy them.
    EXPECT_EQ(formatter.titleMarkup("<b>ab</b>", "ab", QColor("#112233")),
              "&lt;b&gt;<font color=\"#112233\"><b>ab</b></font>&lt;/b&gt;");
    // Without a query there is nothing to highlight, but the title is still escaped because the
    // result is read as markup.
    EXPECT_EQ(formatter.titleMarkup("a & b", "", QColor("#112233")), "a &amp; b");
}

}  // namespace

namespace {

// The hover capsule: keep only for an expiring clip, pin only for history rows (pin.slash once
// pinned, one tooltip for both), rename and board always.
TEST(PanelRowFormatterTest, HoverButtonsByRow) {
    using Button = PanelRowFormatter::HoverButton;
    // The expected buttons are whole values, so the comparison covers every part of each button as
    // well as their order.
    const Button keep{"keep", "", "Auto-Löschung entfernen"};
    const Button pin{"pin", "pin", "Pinnen"};
    const Button unpin{"pin", "pin.slash", "Pinnen"};
    const Button rename{"rename", "character.cursor.ibeam", "Titel geben (Strg+R)"};
    const Button board{"board", "square.grid.2x2", "In Board speichern (Strg+B)"};
    struct Case {
        const char* name;
        bool expires;
        bool isBoardRow;
        bool isPinned;
        QList<Button> buttons;
    };
    // The three flags are independent, except that being on a board outranks being pinned: such a
    // row shows no pin button either way.
    const Case cases[] = {
        {"history row", false, false, false, {pin, rename, board}},
        {"pinned history row", false, false, true, {unpin, rename, board}},
        {"expiring history row", true, false, false, {keep, pin, rename, board}},
        {"board row", false, true, false, {rename, board}},
        {"pinned board row shows no pin", false, true, true, {rename, board}},
        {"expiring board row", true, true, false, {keep, rename, board}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelRowFormatter::hoverButtons(c.expires, c.isBoardRow, c.isPinned), c.buttons)
            << c.name;
    }
    PanelRowFormatter formatter([] { return kNow; });
    // The same rule delivered as a list of maps. An expiring, unpinned history row has keep first,
    // so pin is at index 1.
    const QVariantList actions = formatter.hoverActions(true, false, false);
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1].toMap().value("tooltip").toString(), QStringLiteral("Pinnen"));
}

// The tooltip rounds like the countdown: 9500 ms read as 10 s, and an expiry three seconds ago as
// 0 s. Without an expiry the tooltip is empty.
TEST(PanelRowFormatterTest, CountdownTooltipNamesTheRoundedSeconds) {
    PanelRowFormatter formatter([] { return kNow; });
    EXPECT_EQ(formatter.countdownTooltipAt(kNow.addMSecs(9500), kNow),
              QStringLiteral("Sensibler Inhalt – verschwindet in 10 s. Klicken zum Behalten."));
    EXPECT_EQ(formatter.countdownTooltipAt(kNow.addSecs(-3), kNow),
              QStringLiteral("Sensibler Inhalt – verschwindet in 0 s. Klicken zum Behalten."));
    EXPECT_EQ(formatter.countdownTooltipAt(QVariant(), kNow), QString());
}

}  // namespace
