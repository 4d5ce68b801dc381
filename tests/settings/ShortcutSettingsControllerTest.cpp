// The "Kurzbefehle" tab's controller: the dictation choice as stored and shown, and the legend of
// the panel's keys in both interface languages.

#include <FakeSettingsBackend.h>
#include <SettingsStore.h>
#include <ShortcutSettingsController.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

// The test library finds PrintTo by the argument's namespace, so this overload has to stand in the
// one QString lives in. The two macros open and close that namespace when Qt is built with its
// own, and without them a failed comparison would not print the text in readable form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Each member is built from the one above it, so their order has to stay. A new fixture is made
// for each test, which is why every test starts with nothing stored.
class ShortcutSettingsControllerTest : public ::testing::Test {
protected:
    FakeSettingsBackend backend;
    SettingsStore settings{backend};
    ShortcutSettingsController tab{settings};
};

// The default is true although the key is absent. Loading must not write that default back, or
// "never chosen" could no longer be told from "chosen".
TEST_F(ShortcutSettingsControllerTest, NeverWrittenHoldsSuperShiftAndHidesTheRecorder) {
    tab.loadSettings();
    EXPECT_TRUE(tab.dictationUsesFnShift());
    EXPECT_FALSE(tab.showsDictationRecorder());
    EXPECT_FALSE(backend.hasStoredValue(SettingsStore::kDictationUsesFnShift))
        << "loading writes nothing";
}

TEST_F(ShortcutSettingsControllerTest, AnOwnShortcutShowsTheRecorderAndIsStoredAtOnce) {
    struct Step {
        bool choice;
        bool stored;
        // The steps leave the default, return to it and leave it again. The second one shows that
        // true is kept as a choice and closes the recorder opened by the first.
        bool recorderShown;
    } const steps[] = {{false, false, true}, {true, true, false}, {false, false, true}};
    tab.loadSettings();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.choice);
        tab.chooseDictationUsesFnShift(step.choice);
        // Read from the store and not from the tab, so it proves that the choice got there without
        // a separate save.
        EXPECT_EQ(settings.dictationUsesFnShift(), step.stored);
        EXPECT_EQ(tab.showsDictationRecorder(), step.recorderShown);
    }
}

TEST_F(ShortcutSettingsControllerTest, TheStoredChoiceIsReadEachTimeTheTabIsShown) {
    // Written past the tab, which goes on holding its default until loadSettings() reads the
    // store.
    settings.setDictationUsesFnShift(false);
    EXPECT_TRUE(tab.dictationUsesFnShift()) << "not yet shown";
    QSignalSpy changed(&tab, &ShortcutSettingsController::changed);
    tab.loadSettings();
    EXPECT_FALSE(tab.dictationUsesFnShift());
    EXPECT_TRUE(tab.showsDictationRecorder());
    EXPECT_EQ(changed.count(), 1);
    // The same choice again writes nothing more.
    backend.remove(SettingsStore::kDictationUsesFnShift);
    // The tab already holds false from loadSettings(). With the key removed beforehand, a needless
    // write would show by the key coming back.
    tab.chooseDictationUsesFnShift(false);
    EXPECT_FALSE(backend.hasStoredValue(SettingsStore::kDictationUsesFnShift));
}

TEST_F(ShortcutSettingsControllerTest, TheLegendHasItsEightRowsInBothLanguages) {
    struct Row {
        const char* germanKeys;
        const char* germanMeaning;
        const char* englishKeys;
        const char* englishMeaning;
    } const rows[] = {
        {"↩ / Umschalt+↩", "Einfügen / als reiner Text", "↩ / Shift+↩", "Paste / as plain text"},
        {"Strg+1–9", "Schnell einfügen", "Ctrl+1–9", "Quick Paste"},
        {"Strg+K", "Aktionen-Palette", "Ctrl+K", "Action palette"},
        {"Strg+B", "In Board speichern/verschieben", "Ctrl+B", "Save/move to board"},
        {"␣ / Strg+␣ / Alt+↩", "Quick Look / Stapel wählen / Stapel starten", "␣ / Ctrl+␣ / Alt+↩",
         "Quick Look / choose stack / start stack"},
        {"Umschalt+↑↓", "Mehrfachauswahl", "Shift+↑↓", "Multiple selection"},
        {"⇥ / Super+1–9", "Board wechseln", "⇥ / Super+1–9", "Switch board"},
        {"Strg+P / Strg+⌫ / Strg+Z", "Pinnen / Löschen / Rückgängig", "Ctrl+P / Ctrl+⌫ / Ctrl+Z",
         "Pin / Delete / Undo"},
    };
    const QVariantList german = tab.legendRows(int(AppLanguage::german));
    const QVariantList english = tab.legendRows(int(AppLanguage::english));
    // The loop indexes both lists by the table's rows, so a list of another length has to end the
    // test here.
    ASSERT_EQ(german.size(), std::size(rows));
    ASSERT_EQ(english.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].germanMeaning);
        const QVariantMap de = german[qsizetype(i)].toMap();
        const QVariantMap en = english[qsizetype(i)].toMap();
        EXPECT_EQ(de.value(QStringLiteral("keys")).toString(),
                  QString::fromUtf8(rows[i].germanKeys));
        EXPECT_EQ(de.value(QStringLiteral("meaning")).toString(),
                  QString::fromUtf8(rows[i].germanMeaning));
        EXPECT_EQ(en.value(QStringLiteral("keys")).toString(),
                  QString::fromUtf8(rows[i].englishKeys));
        EXPECT_EQ(en.value(QStringLiteral("meaning")).toString(),
                  QString::fromUtf8(rows[i].englishMeaning));
    }
}

TEST_F(ShortcutSettingsControllerTest, TheVoiceNoteNamesThePanelKeyInTheLanguage) {
    // The ending alone is compared, which leaves the words before it free to change.
    EXPECT_TRUE(tab.voicePasteNote(int(AppLanguage::german))
                    .endsWith(QStringLiteral("Im Panel: Super+␣ auf der Auswahl.")));
    EXPECT_TRUE(tab.voicePasteNote(int(AppLanguage::english))
                    .endsWith(QStringLiteral("In the panel: Super+␣ on the selection.")));
}

}  // namespace
