// The settings window's tab frame as a table, and every symbol the window and its tabs name in
// the icon table.

#include <AISettingsController.h>
#include <IconTable.h>
#include <SettingsTabs.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

TEST(SettingsTabsTest, SevenTabsInTheirOrderWithTitleSymbolAndHeight) {
    struct Row {
        SettingsTab tab;
        const char* title;
        const char* symbol;
        int height;
        bool hasPage;
    } const rows[] = {
        {SettingsTab::general, "Allgemein", "gearshape", 0, false},
        {SettingsTab::shortcuts, "Kurzbefehle", "keyboard", 440, true},
        {SettingsTab::placeholders, "Platzhalter", "curlybraces", 560, true},
        {SettingsTab::actions, "Aktionen", "command", 480, true},
        {SettingsTab::ai, "KI", "sparkles", 500, true},
        {SettingsTab::privacy, "Privatsphäre", "lock.shield", 590, false},
        {SettingsTab::about, "Über", "info.circle", 520, false},
    };
    const QList<SettingsTabInfo>& tabs = SettingsTabs::all();
    ASSERT_EQ(tabs.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(tabs[qsizetype(i)].tab, rows[i].tab);
        EXPECT_EQ(tabs[qsizetype(i)].titleKey, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(tabs[qsizetype(i)].symbol, QString::fromUtf8(rows[i].symbol));
        EXPECT_EQ(tabs[qsizetype(i)].height, rows[i].height);
        EXPECT_EQ(tabs[qsizetype(i)].hasPage, rows[i].hasPage);
    }
    EXPECT_EQ(SettingsTabs::kWindowWidth, 520);
}

TEST(SettingsTabsTest, OnlyTabsWithAPageAreShownInTheirOrder) {
    QStringList names;
    for (const SettingsTabInfo& info : SettingsTabs::shown()) {
        names.append(info.name);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("shortcuts"), QStringLiteral("placeholders"),
                                  QStringLiteral("actions"), QStringLiteral("ai")}));
}

// The symbols the views name as literals, read from the views themselves.
QStringList symbolsNamedIn(const QString& qmlFile) {
    QFile file(qmlFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qmlFile.toStdString();
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression literal(
        QStringLiteral(R"re((?:symbol: |url\()"([a-z0-9.]+)")re"));
    QStringList found;
    for (auto match = literal.globalMatch(source); match.hasNext();) {
        found.append(match.next().captured(1));
    }
    return found;
}

TEST(SettingsTabsTest, EverySymbolOfTheFrameAndItsTabsIsInTheIconTable) {
    QStringList symbols;
    for (const SettingsTabInfo& info : SettingsTabs::all()) {
        symbols.append(info.symbol);
    }
    const QStringList inPage = symbolsNamedIn(QStringLiteral(":/tavrin/app/AISettingsPage.qml"));
    EXPECT_GE(inPage.size(), 4) << "the page names its symbols as literals";
    symbols += inPage;
    const QStringList inPlaceholders =
        symbolsNamedIn(QStringLiteral(":/tavrin/app/PlaceholderSettingsPage.qml"));
    EXPECT_EQ(inPlaceholders,
              (QStringList{QStringLiteral("minus.circle"), QStringLiteral("chevron.right")}));
    symbols += inPlaceholders;
    // The cloud box's symbol comes from the controller, one per masking state.
    symbols +=
        {QStringLiteral("shield.lefthalf.filled"), QStringLiteral("exclamationmark.triangle.fill")};
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

}  // namespace
