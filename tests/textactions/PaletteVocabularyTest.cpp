// The one table of palette rows: every id once, titles looked up and filled in both languages,
// the paste key named through the key-name table, rows made from the table.
#include <PaletteVocabulary.h>

#include <AppLanguage.h>

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

TEST(PaletteVocabularyTest, EveryIdStandsOnceWithASymbolAndLowerCaseKeywords) {
    QSet<QString> ids;
    static const QRegularExpression symbolShape(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    for (const PaletteVocabulary::Entry& entry : PaletteVocabulary::entries()) {
        const QString id = entry.id.toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);
        EXPECT_TRUE(symbolShape.match(entry.symbol.toString()).hasMatch());
        EXPECT_EQ(entry.keywords.toString(), entry.keywords.toString().toLower());
        EXPECT_FALSE(entry.titleKey.isEmpty());
    }
    // The host's, the builder's and the palette's rows: 3 + 49 + 2 + 1.
    EXPECT_EQ(ids.size(), 55);
    EXPECT_EQ(PaletteVocabulary::entries().front().id, u"multi-stack");
    EXPECT_EQ(PaletteVocabulary::entries().back().id, PaletteVocabulary::kBackID);
}

TEST(PaletteVocabularyTest, FindsExactIdsAndWorkContextRows) {
    ASSERT_TRUE(PaletteVocabulary::find(u"context-42"));
    EXPECT_EQ(PaletteVocabulary::find(u"context-42")->symbol, u"folder");
    ASSERT_TRUE(PaletteVocabulary::find(u"context-off"));
    EXPECT_EQ(PaletteVocabulary::find(u"context-off")->symbol, u"folder.badge.minus");
    EXPECT_FALSE(PaletteVocabulary::find(u"context-"));
    EXPECT_FALSE(PaletteVocabulary::find(u"context-4x"));
    EXPECT_FALSE(PaletteVocabulary::find(u"freq-tidy"));
    EXPECT_FALSE(PaletteVocabulary::find(u"Tidy"));
    EXPECT_EQ(PaletteVocabulary::title(u"nothing"), QString());
}

struct TitleCase {
    QString id;
    std::optional<QString> argument;
    std::optional<qint64> number;
    QString german;
    QString english;
};

TEST(PaletteVocabularyTest, TitlesInBothLanguages) {
    const TitleCase cases[] = {
        {"multi-stack", {}, 3, "3 Items nacheinander einfügen (jedes Strg+V)",
         "Paste 3 Items One After Another (each Ctrl+V)"},
        {"multi-join", {}, 12, "12 Items zusammen einfügen …", "Paste 12 Items Together …"},
        {"extract-emails", {}, 2, "E-Mail-Adressen extrahieren (2)", "Extract Email Addresses (2)"},
        {"calc-result", "3,5", {}, "Ergebnis einfügen: 3,5", "Paste Result: 3,5"},
        {"context-7", "Kunden", {}, "Kontext: Kunden", "Context: Kunden"},
        {"tidy", {}, {}, "Text bereinigen", "Tidy Text"},
        {"__back", {}, {}, "Zurück", "Back"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        for (const AppLanguage language : kAllAppLanguages) {
            const QString expected = language == AppLanguage::german ? c.german : c.english;
            if (c.number) {
                EXPECT_EQ(PaletteVocabulary::title(c.id, *c.number, language), expected);
            } else if (c.argument) {
                EXPECT_EQ(PaletteVocabulary::title(c.id, *c.argument, language), expected);
            } else {
                EXPECT_EQ(PaletteVocabulary::title(c.id, language), expected);
            }
        }
    }
    EXPECT_EQ(PaletteVocabulary::text(QStringLiteral("%1 abgelaufene Items gelöscht"), 2,
                                      AppLanguage::english),
              QStringLiteral("2 expired items deleted"));
}

TEST(PaletteVocabularyTest, EveryTitleHasAnEnglishText) {
    for (const PaletteVocabulary::Entry& entry : PaletteVocabulary::entries()) {
        const QString key = entry.titleKey.toString();
        EXPECT_NE(localized(key, AppLanguage::english), key) << key.toStdString();
    }
    for (const char* key : {"Übersetzung (%1)", "Nichts abgelaufen", "%1 abgelaufene Items gelöscht",
                            "Ein", "Vergesslich", "Aus"}) {
        EXPECT_NE(localized(QString::fromUtf8(key), AppLanguage::english), QString::fromUtf8(key))
            << key;
    }
}

TEST(PaletteVocabularyTest, ARowTakesSymbolAndKeywordsFromTheTable) {
    const PaletteAction row = PaletteVocabulary::action(
        QStringLiteral("context-3"), QStringLiteral("Kontext: Kunden"),
        [] { return std::optional<PaletteAction::Result>(PaletteAction::Result::done()); });
    EXPECT_EQ(row.symbol, QStringLiteral("folder"));
    EXPECT_TRUE(row.keywords.contains(QStringLiteral("arbeitskontext")));
    EXPECT_FALSE(row.hasChildren());
    EXPECT_EQ(row.key(), QStringLiteral("context-3"));
    EXPECT_EQ(row.run(), PaletteAction::Result::done());

    // No callback answers none.
    const PaletteAction bare = PaletteVocabulary::action(QStringLiteral("unknown"), QStringLiteral("x"));
    EXPECT_TRUE(bare.symbol.isEmpty());
    EXPECT_EQ(bare.run(), std::nullopt);
}

}  // namespace
