// The join separators: raw values, joining, labels and the one-line samples of the join card.
#include <JoinSeparator.h>

#include <AppLanguage.h>
#include <FakeSettingsBackend.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

// One row per separator, holding what the whole API should give for it: the raw value, the joined
// text for three inputs' worth of edge cases, and the German sample. The tests walk this table
// instead of repeating the values. The empty middle item matters: it still takes part, so
// numbering "a", "", "b" gives "2. " for the gap and "3. b" after it.
struct JoinCase {
    JoinSeparator separator;
    QString raw;
    QString joined;   // of "a", "", "b"
    QString single;   // of "x"
    QString preview;  // German
};

// The order of the rows is part of the expectation, because tests compare them by position with
// kAll and with the list of German labels.
const QList<JoinCase>& joinCases() {
    static const QList<JoinCase> cases = {
        {JoinSeparator::newline, "newline", "a\n\nb", "x", "Eins ⏎ Zwei"},
        {JoinSeparator::comma, "comma", "a, , b", "x", "Eins, Zwei"},
        {JoinSeparator::space, "space", "a  b", "x", "Eins Zwei"},
        {JoinSeparator::bullets, "bullets", "• a\n• \n• b", "• x", "• Eins ⏎ • Zwei"},
        {JoinSeparator::numbered, "numbered", "1. a\n2. \n3. b", "1. x", "1. Eins ⏎ 2. Zwei"},
        {JoinSeparator::semicolon, "semicolon", "a; ; b", "x", "Eins; Zwei"},
        {JoinSeparator::tabs, "tabs", "a\t\tb", "x", "Eins ⇥ Zwei"},
    };
    return cases;
}

// Labels and previews depend on the app language, so the tests run on a fake settings backend
// rather than on the settings of the machine.
class JoinSeparatorTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsBackend::setStandard(&settings); }
    // The standard backend points at a member of this fixture, so it is reset before that member
    // is destroyed.
    void TearDown() override { SettingsBackend::setStandard(nullptr); }
    FakeSettingsBackend settings;
};

}  // namespace

TEST_F(JoinSeparatorTest, OrderAndRawValues) {
    // This has to be fatal: the loop indexes kAll by the table's positions, and a shorter kAll
    // would be read past its end.
    ASSERT_EQ(JoinSeparators::kAll.size(), size_t(joinCases().size()));
    for (qsizetype i = 0; i < joinCases().size(); ++i) {
        const JoinCase& c = joinCases()[i];
        EXPECT_EQ(JoinSeparators::kAll[size_t(i)], c.separator) << c.raw.toStdString();
        EXPECT_EQ(JoinSeparators::rawValue(c.separator), c.raw);
        EXPECT_EQ(JoinSeparators::fromRaw(c.raw), c.separator);
    }
    // Near misses give nullopt: wrong case, a leading blank and shortened names. fromRaw itself
    // has no fallback to newline.
    for (const QString& raw : {QString(), QStringLiteral("Newline"), QStringLiteral(" comma"),
                              QStringLiteral("tab"), QStringLiteral("bullet")}) {
        EXPECT_EQ(JoinSeparators::fromRaw(raw), std::nullopt) << raw.toStdString();
    }
}

TEST_F(JoinSeparatorTest, JoinsItemsAsTheyAre) {
    for (const JoinCase& c : joinCases()) {
        const std::string name = c.raw.toStdString();
        EXPECT_EQ(JoinSeparators::join({"a", "", "b"}, c.separator), c.joined) << name;
        EXPECT_EQ(JoinSeparators::join({"x"}, c.separator), c.single) << name;
        // No items give an empty text, even for bullets and numbers, where a single item does get
        // a prefix.
        EXPECT_EQ(JoinSeparators::join({}, c.separator), QString()) << name;
    }
    // A line break inside an item is not split; only the item's start gets the prefix.
    EXPECT_EQ(JoinSeparators::join({"  a\nb ", "c"}, JoinSeparator::bullets), "•   a\nb \n• c");
}

TEST_F(JoinSeparatorTest, NumbersWithoutLeadingZeros) {
    QStringList items;
    // Eleven items take the numbering past one digit, so padding such as "01." would show up in
    // the first line.
    for (int i = 0; i < 11; ++i) items.append(QStringLiteral("i"));
    const QStringList lines =
        JoinSeparators::join(items, JoinSeparator::numbered).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.first(), "1. i");
    EXPECT_EQ(lines[9], "10. i");
    EXPECT_EQ(lines[10], "11. i");
}

TEST_F(JoinSeparatorTest, LabelsAndPreviewsInBothLanguages) {
    const QStringList german = {"Neue Zeile", "Komma", "Leerzeichen", "Bullet-Liste",
                                "Nummerierte Liste", "Semikolon", "Tab (Tabellen-Spalten)"};
    for (qsizetype i = 0; i < joinCases().size(); ++i) {
        const JoinCase& c = joinCases()[i];
        EXPECT_EQ(JoinSeparators::label(c.separator), german[i]);
        EXPECT_EQ(JoinSeparators::preview(c.separator), c.preview);
    }
    // German labels were already read above, so this also shows that a changed language setting
    // takes effect on the next call.
    settings.setValue(SettingsStore::kAppLanguage, QStringLiteral("en"));
    EXPECT_EQ(JoinSeparators::label(JoinSeparator::newline), "New Line");
    EXPECT_EQ(JoinSeparators::label(JoinSeparator::tabs), "Tab (Table Columns)");
}
