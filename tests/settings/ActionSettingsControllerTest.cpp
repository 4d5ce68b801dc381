// The "Aktionen" tab's controller: one switch per catalogue entry, the stored array of
// switched-off ids (sorted, whole, unknown ids kept), "Alle aktivieren", the use counts, and
// that showing the tab writes nothing.

#include <ActionSettingsController.h>
#include <QtApplicationEnvironment.h>
#include <SettingsStore.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "RecordingSettingsBackend.h"

// The overload is inline, so identical copies in several test sources can be linked into one
// program.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// The variable exists for its initialiser, which registers the environment before main runs, and
// so before the first test. GoogleTest takes ownership of the object, so it has to come from new
// and must not be deleted here.
const ::testing::Environment* const kQtApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("action-settings-controller-test"));

const QString kDisabledKey = QString(SettingsStore::kDisabledActionIDs);
const QString kUsageKey = QString(SettingsStore::kPaletteUsage);

// Tests put raw values into the backend, act on the tab and compare what the backend then holds.
// The store is built from the backend and so has to be declared after it; the tab, declared last,
// is destroyed first.
class ActionSettingsControllerTest : public ::testing::Test {
protected:
    RecordingSettingsBackend backend;
    SettingsStore store{backend};
    std::unique_ptr<ActionSettingsController> tab;

    // Makes a new controller on each call, so nothing the previous tab had loaded survives, while
    // the backend keeps its values. Values a test wants loaded have to be in the backend before
    // this call, and the tab is null until then.
    void show(AppLanguage language = AppLanguage::german) {
        tab = std::make_unique<ActionSettingsController>(store);
        tab->setLanguage(language);
        tab->loadSettings();
    }
    // Reads past the store, so the comparison sees the order and the type of what was really
    // written.
    QVariant stored() const { return backend.value(kDisabledKey); }
    // Every id the tab shows a switch for, in order.
    QStringList rowIDs() const {
        QStringList ids;
        // A misspelt or absent key in these maps gives an empty list or text, not an error, so a
        // changed key shows up only as differing ids.
        for (const QVariant& category : tab->categories()) {
            for (const QVariant& entry : category.toMap().value("entries").toList()) {
                ids.append(entry.toMap().value("id").toString());
            }
        }
        return ids;
    }
};

TEST_F(ActionSettingsControllerTest, OneSwitchPerCatalogueEntryInCatalogueOrder) {
    show();
    QStringList names;
    QStringList ids;
    // The catalogue is asked for German because show() uses German by default and the names depend
    // on the language.
    for (const PaletteActionCatalog::Category& category :
         PaletteActionCatalog::categories(AppLanguage::german)) {
        names.append(category.name);
        for (const PaletteActionCatalog::Entry& entry : category.entries) ids.append(entry.id);
    }
    QStringList shownNames;
    for (const QVariant& category : tab->categories()) {
        shownNames.append(category.toMap().value("name").toString());
    }
    EXPECT_EQ(shownNames, names);
    EXPECT_EQ(rowIDs(), ids);
    // The fixed number keeps the comparisons above from passing with two empty lists. It has to
    // change whenever the catalogue gains or loses an entry.
    EXPECT_EQ(ids.size(), 37);
    EXPECT_EQ(tab->categories()[0].toMap().value("entries").toList()[1].toMap().value("title"),
              QVariant(QStringLiteral("Text verbessern")));
}

TEST_F(ActionSettingsControllerTest, WithNothingStoredEverythingIsOnWithoutCounts) {
    show();
    for (const QString& id : rowIDs()) {
        EXPECT_TRUE(tab->isEnabled(id)) << id.toStdString();
        EXPECT_EQ(tab->usageText(id), QString()) << id.toStdString();
    }
    EXPECT_FALSE(tab->canEnableAll());
    // The log is checked after the loop, so it also covers the reads through isEnabled and
    // usageText.
    EXPECT_EQ(backend.writes, QStringList());
}

TEST_F(ActionSettingsControllerTest, SwitchedOffIdsAreStoredSortedWholeInEitherOrder) {
    // Both orders have to end in the same array: json-format switched off first still stands
    // behind ai-reply.
    const QStringList orders[] = {{"json-format", "ai-reply"}, {"ai-reply", "json-format"}};
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(',').toStdString());
        backend.removeAll();
        // Cleared after removeAll, so the count below covers the switches alone.
        backend.writes.clear();
        show();
        for (const QString& id : order) tab->setEnabled(false, id);
        EXPECT_EQ(stored(), QVariant(QVariantList{"ai-reply", "json-format"}));
        EXPECT_FALSE(tab->isEnabled(QStringLiteral("ai-reply")));
        EXPECT_TRUE(tab->canEnableAll());
        tab->setEnabled(true, order[0]);
        EXPECT_EQ(stored(), QVariant(QVariantList{order[1]}));
        // Two ids switched off and one switched on again: each switch writes the array once.
        EXPECT_EQ(backend.writesOf(kDisabledKey), 3);
    }
}

TEST_F(ActionSettingsControllerTest, AnIdTheCatalogueDoesNotListStaysStoredUntilEnableAll) {
    backend.setValue(kDisabledKey, QVariantList{"zz-retired-action"});
    backend.writes.clear();
    show();
    EXPECT_FALSE(rowIDs().contains(QStringLiteral("zz-retired-action")));
    EXPECT_TRUE(tab->canEnableAll()) << "the unknown id counts";
    tab->setEnabled(false, QStringLiteral("tidy"));
    // The array is not rebuilt from the visible rows, which would lose the unknown id at the first
    // switch.
    EXPECT_EQ(stored(), QVariant(QVariantList{"tidy", "zz-retired-action"}));
    tab->setEnabled(true, QStringLiteral("tidy"));
    EXPECT_EQ(stored(), QVariant(QVariantList{"zz-retired-action"}));
    // Unlike a single switch, this also drops ids that have no row.
    tab->enableAll();
    EXPECT_TRUE(backend.hasStoredValue(kDisabledKey)) << "an empty array, not an absent key";
    EXPECT_EQ(stored(), QVariant(QVariantList()));
    EXPECT_FALSE(tab->canEnableAll());
}

TEST_F(ActionSettingsControllerTest, AStoredValueThatIsNoArrayReadsEmptyAndIsReplaced) {
    // QVariant::toStringList would turn this text into a list of one id. The tab must not read it
    // that way: ai-reply stays on, and the next switch replaces the text with an array holding
    // just its own id.
    backend.setValue(kDisabledKey, QStringLiteral("ai-reply"));
    show();
    EXPECT_TRUE(tab->isEnabled(QStringLiteral("ai-reply")));
    EXPECT_FALSE(tab->canEnableAll());
    tab->setEnabled(false, QStringLiteral("tidy"));
    EXPECT_EQ(stored(), QVariant(QVariantList{"tidy"}));
}

// Counts below 1 show no text, the same as an absent id. The row with 12345 rules out formatting
// by locale, which would give 12.345 in German.
TEST_F(ActionSettingsControllerTest, TheCountTextFromOneOn) {
    struct Row {
        const char* label;
        QVariant count;  // invalid: absent
        AppLanguage language;
        QString text;
    } const rows[] = {
        {"one", QVariant(qint64(1)), AppLanguage::german, QStringLiteral("1 × genutzt")},
        {"no grouping", QVariant(qint64(12345)), AppLanguage::german,
         QStringLiteral("12345 × genutzt")},
        {"zero", QVariant(qint64(0)), AppLanguage::german, QString()},
        {"negative", QVariant(qint64(-3)), AppLanguage::german, QString()},
        {"absent", QVariant(), AppLanguage::german, QString()},
        {"English", QVariant(qint64(2)), AppLanguage::english, QStringLiteral("2 × used")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QVariantMap usage{{"tidy", qint64(4)}};
        // The absent row leaves the id out of the table instead of storing an invalid value under
        // it. The entry for tidy keeps the table from being empty.
        if (row.count.isValid()) usage.insert(QStringLiteral("ai-reply"), row.count);
        backend.setValue(kUsageKey, usage);
        show(row.language);
        EXPECT_EQ(tab->usageText(QStringLiteral("ai-reply")), row.text);
    }
}

TEST_F(ActionSettingsControllerTest, AUsageTableWithOneValueNotAnIntegerShowsNoCounts) {
    // One text among the numbers discards the whole table, so the valid 4 of tidy is not shown
    // either.
    backend.setValue(kUsageKey, QVariantMap{{"tidy", qint64(4)}, {"ai-reply", "viele"}});
    show();
    EXPECT_EQ(tab->usageText(QStringLiteral("tidy")), QString());
    EXPECT_EQ(tab->usageText(QStringLiteral("ai-reply")), QString());
}

TEST_F(ActionSettingsControllerTest, CountsChangeOnlyWhenTheTabIsShownAgain) {
    show();
    // The store counts this use, but the tab keeps the counts from its last loadSettings.
    // Switching an action off leaves them alone too; only the load further down brings the 1.
    store.recordPaletteUse(QStringLiteral("tidy"));
    EXPECT_EQ(tab->usageText(QStringLiteral("tidy")), QString());
    tab->setEnabled(false, QStringLiteral("ai-reply"));
    EXPECT_EQ(tab->usageText(QStringLiteral("tidy")), QString()) << "a switch does not reload";
    tab->loadSettings();
    EXPECT_EQ(tab->usageText(QStringLiteral("tidy")), QStringLiteral("1 × genutzt"));
}

TEST_F(ActionSettingsControllerTest, ShowingTheTabWritesNothing) {
    // The ids are stored out of order on purpose: a load that sorted them and saved the result
    // would appear in the write log.
    backend.setValue(kDisabledKey, QVariantList{"tidy", "ai-reply"});
    backend.setValue(kUsageKey, QVariantMap{{"tidy", qint64(4)}});
    // Drops whatever the two setup calls recorded, so that what remains comes from the tab.
    backend.writes.clear();
    show();
    tab->setLanguage(AppLanguage::english);
    tab->loadSettings();
    EXPECT_EQ(backend.writes, QStringList());
    EXPECT_FALSE(tab->isEnabled(QStringLiteral("tidy")));
    EXPECT_EQ(tab->usageText(QStringLiteral("tidy")), QStringLiteral("4 × used"));
}

TEST_F(ActionSettingsControllerTest, TextsFollowTheLanguageWithTheKeyNamesOfIt) {
    show();
    EXPECT_TRUE(tab->introduction().startsWith(
        QStringLiteral("Steuert, welche Aktionen die Command Palette (Strg+K) anbietet.")))
        << tab->introduction().toStdString();
    // A remaining %1 would mean that the key name was not filled into the text.
    EXPECT_FALSE(tab->introduction().contains(QStringLiteral("%1")));
    // No loadSettings follows, so changing the language alone has to be enough for the
    // introduction and the category names.
    tab->setLanguage(AppLanguage::english);
    EXPECT_TRUE(tab->introduction().contains(QStringLiteral("(Ctrl+K)")))
        << tab->introduction().toStdString();
    EXPECT_FALSE(tab->introduction().contains(QStringLiteral("Strg")));
    EXPECT_EQ(tab->categories()[0].toMap().value("name"), QVariant(QStringLiteral("AI Actions")));
}

}  // namespace
