// The catalogue of switchable palette actions and the frequently used section: the seven
// groups, their ids in the vocabulary, and the three most used rows by their counts.
#include <PaletteActionCatalog.h>
#include <PaletteVocabulary.h>

#include <AppLanguage.h>

#include <QSet>
#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace beside QString and not in the unnamed one below. Failures then show the text itself.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using Catalog = PaletteActionCatalog::Category;

// Names are compared in order, ids are gathered across all groups. The count alone would miss an
// id listed twice, so the set of ids must have the same size.
TEST(PaletteActionCatalogTest, SevenCategoriesWithThirtySevenEntries) {
    const std::vector<Catalog> categories = PaletteActionCatalog::categories();
    QStringList names;
    QStringList ids;
    for (const Catalog& category : categories) {
        names.append(category.name);
        for (const PaletteActionCatalog::Entry& entry : category.entries) ids.append(entry.id);
    }
    EXPECT_EQ(names, QStringList({"KI-Aktionen", "Übersetzen", "Rechnen & Daten",
                                  "Links & Kodierung", "JSON & Listen", "Text", "Farben"}));
    EXPECT_EQ(ids.size(), 37);
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 37);
    // Checking entries by position pins their order inside a group as well as id and title.
    EXPECT_EQ(categories[0].entries[1], (PaletteActionCatalog::Entry{"ai-improve", "Text verbessern"}));
    EXPECT_EQ(categories[5].entries[1],
              (PaletteActionCatalog::Entry{"case-uppercased", "GROSSBUCHSTABEN"}));
    // Every entry is a row of the vocabulary; none is a parent or a fixed row.
    for (const QString& id : ids) {
        EXPECT_TRUE(PaletteVocabulary::find(id)) << id.toStdString();
        EXPECT_FALSE(id.endsWith(QLatin1String("-parent")) || id == u"ai-translate" ||
                     id == u"ai-translate-recent" || id == u"save-board" ||
                     id.startsWith(QLatin1String("mode-")) || id == u"new-snippet" ||
                     id == u"open-library" || id == u"clear-expired")
            << id.toStdString();
    }
}

// The setting is read while the catalogue is built, so categories() has to run between the two
// setSettingReader calls. The second call removes the reader again: the test above expects German
// without installing one and would fail if English stayed in force.
TEST(PaletteActionCatalogTest, NamesAndTitlesFollowTheInterfaceLanguage) {
    AppLanguages::setSettingReader([] { return QStringLiteral("en"); });
    const std::vector<Catalog> categories = PaletteActionCatalog::categories();
    AppLanguages::setSettingReader({});
    EXPECT_EQ(categories[0].name, QStringLiteral("AI Actions"));
    EXPECT_EQ(categories[1].entries[1].title, QStringLiteral("English"));
    EXPECT_EQ(categories[6].entries[0].title, QStringLiteral("Color as RGB"));
}

// The settings tab asks in its own language, whatever the stored one says.
TEST(PaletteActionCatalogTest, AGivenLanguageWinsOverTheInterfaceLanguage) {
    AppLanguages::setSettingReader([] { return QStringLiteral("en"); });
    // Each request goes against what the setting would give: German while the reader answers "en",
    // English after the reader is gone and German is the default.
    const std::vector<Catalog> german = PaletteActionCatalog::categories(AppLanguage::german);
    AppLanguages::setSettingReader({});
    const std::vector<Catalog> english = PaletteActionCatalog::categories(AppLanguage::english);
    EXPECT_EQ(german[0].name, QStringLiteral("KI-Aktionen"));
    EXPECT_EQ(german[6].entries[0].title, QStringLiteral("Farbe als RGB"));
    EXPECT_EQ(english[0].name, QStringLiteral("AI Actions"));
    EXPECT_EQ(english[6].entries[0].title, QStringLiteral("Color as RGB"));
}

// Builds a leaf row whose action pastes its own id, so that a test can tell from the result which
// row was run. With a usageID the row is counted under that id instead of its own.
PaletteAction row(const QString& id, std::optional<QString> usageID = std::nullopt) {
    PaletteAction action = PaletteVocabulary::action(id, id + QStringLiteral(" title"), [id] {
        return std::optional<PaletteAction::Result>(PaletteAction::Result::pasteText(id));
    });
    action.usageID = std::move(usageID);
    return action;
}

// Builds a row that only opens its children; it gets no action of its own.
PaletteAction parent(const QString& id, std::vector<PaletteAction> children) {
    PaletteAction action = PaletteVocabulary::action(id, id);
    action.children = std::move(children);
    return action;
}

// The order matters to the tests: "tidy" stands before "clear-expired" to settle equal counts, and
// rows 1 and 3 are addressed by index. The recent translation shares its usage id with a child of
// "ai-translate", and "deep" lies two levels down.
std::vector<PaletteAction> topLevel() {
    return {row(QStringLiteral("multi-stack")),
            row(QStringLiteral("ai-translate-recent"), QStringLiteral("ai-translate-english")),
            parent(QStringLiteral("ai-translate"),
                   {row(QStringLiteral("ai-translate-german")),
                    row(QStringLiteral("ai-translate-english"))}),
            row(QStringLiteral("tidy")),
            parent(QStringLiteral("outer"),
                   {parent(QStringLiteral("inner"), {row(QStringLiteral("deep"))})}),
            row(QStringLiteral("save-board")),
            row(QStringLiteral("clear-expired"))};
}

QStringList ids(const std::vector<PaletteAction>& rows) {
    QStringList list;
    for (const PaletteAction& action : rows) list.append(action.id);
    return list;
}

// With counts of 5, 3, 3 and 1, "save-board" leads, the two rows with 3 follow in list order, and
// "multi-stack" is cut off as the fourth.
TEST(PaletteActionCatalogTest, TheThreeMostUsedInListOrderForEqualCounts) {
    const QMap<QString, qint64> usage = {{"tidy", 3}, {"save-board", 5}, {"clear-expired", 3},
                                         {"multi-stack", 1}};
    const auto frequent =
        PaletteActionCatalog::frequentPaletteActions(topLevel(), QString(), false, usage);
    EXPECT_EQ(ids(frequent), QStringList({"freq-save-board", "freq-tidy", "freq-clear-expired"}));
    // An assertion that ends the test here keeps the access to the first element below from
    // running on an empty list.
    ASSERT_EQ(frequent.size(), 3u);
    const PaletteAction& first = frequent[0];
    EXPECT_EQ(first.title, QStringLiteral("save-board title"));
    EXPECT_EQ(first.symbol, QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(first.keywords, PaletteVocabulary::find(u"save-board")->keywords.toString());
    // The copy has a prefixed id so that it differs from the original row, but its key stays the
    // plain id, under which the usage map holds the count.
    EXPECT_EQ(first.key(), QStringLiteral("save-board"));
    EXPECT_FALSE(first.hasChildren());
    // Running the copy must give the same result as the original row.
    EXPECT_EQ(first.run(), PaletteAction::Result::pasteText(QStringLiteral("save-board")));
}

TEST(PaletteActionCatalogTest, TheRecentTranslationCountsForItsLanguagesRow) {
    // The recent row and the English child both resolve to the count of 4, yet only the child may
    // appear. The 9 stored under the recent row's own id is ignored, and so is the 9 of "deep",
    // which is a grandchild. "inner" qualifies with 1, being a direct child, even though it has
    // children itself.
    const QMap<QString, qint64> usage = {{"ai-translate-english", 4}, {"ai-translate-recent", 9},
                                         {"deep", 9}, {"inner", 1}};
    const auto frequent =
        PaletteActionCatalog::frequentPaletteActions(topLevel(), QString(), false, usage);
    // The child stands, never the recent row; a grandchild is not looked at.
    EXPECT_EQ(ids(frequent), QStringList({"freq-ai-translate-english", "freq-inner"}));
    EXPECT_EQ(frequent[0].key(), QStringLiteral("ai-translate-english"));
    // The first count comes from the usage id, not from the row's own id, which would give 9. A
    // row without an entry in the map counts as 0.
    EXPECT_EQ(PaletteActionCatalog::usageCount(topLevel()[1], usage), 4);
    EXPECT_EQ(PaletteActionCatalog::usageCount(topLevel()[3], usage), 0);
}

// One used row is enough to show the section, so the empty results below come from the filter or
// the submenu flag and not from missing counts.
TEST(PaletteActionCatalogTest, TypingOrASubmenuHidesTheSection) {
    const QMap<QString, qint64> usage = {{"tidy", 2}};
    const auto frequent = [&](const QString& filter, bool submenu) {
        return ids(PaletteActionCatalog::frequentPaletteActions(topLevel(), filter, submenu, usage));
    };
    EXPECT_EQ(frequent(QString(), false), QStringList({"freq-tidy"}));
    // Spaces, tabs and no-break spaces leave the filter blank, but a line feed, two checks further
    // down, counts as typed text and hides the section.
    EXPECT_EQ(frequent(QStringLiteral(" \t\u00A0"), false), QStringList({"freq-tidy"}));
    EXPECT_TRUE(frequent(QStringLiteral("t"), false).isEmpty());
    EXPECT_TRUE(frequent(QStringLiteral(" \n"), false).isEmpty());
    EXPECT_TRUE(frequent(QString(), true).isEmpty());
    // Rows that were never used do not fill up the section: without counts it stays empty.
    EXPECT_TRUE(PaletteActionCatalog::frequentPaletteActions(topLevel(), QString(), false,
                                                             QMap<QString, qint64>())
                    .empty());
}

}  // namespace
