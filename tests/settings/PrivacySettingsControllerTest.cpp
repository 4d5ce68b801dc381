// The "Privatsphäre" tab's controller over the real stores and the real backup service, with
// fake dialogs, a fake file manager and a task runner the test drives: the settings it reads
// and writes, the figures, the excluded applications, the clean-up, backup export and import,
// clearing the history and erasing all data, each with its messages and failures.

#include "AppTestSupport.h"

#include <BackupService.h>
#include <BoardStore.h>
#include <FakeApplicationCatalog.h>
#include <FakeFileDialogs.h>
#include <FakeFolderRevealer.h>
#include <FakeLoginItem.h>
#include <FakePassphrasePrompt.h>
#include <PrivacySettingsController.h>
#include <StoreFaults.h>
#include <TavrinError.h>
#include <VoiceTranscriber.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

// These tests drive the controller as a user would: a fixture builds an app environment on test
// parts, hands the controller fake desktop services, and each test calls a method, answers the
// dialogs it opens and lets the queued tasks run. Work goes through two queues, background and
// main, that stand still until a test runs them, so the state before, during and after a job can
// be checked separately. Dialog answers must come in the order the controller asks, and results
// are read after the queues are empty. Many tests compare the environment's refresh token before
// and after a job to see whether the other lists were told to reload.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Twelve characters, above the minimum of eight, so exports and imports that use it get past the
// length check.
const QString kPassphrase = QStringLiteral("richtig-lang");

// The fakes are declared before the controller because it receives their addresses. The controller
// is built on the environment made in SetUp, so it must not outlive it.
class PrivacySettingsControllerTest : public AppEnvironmentTest {
protected:
    FakeLoginItem loginItem;
    FakeFolderRevealer revealer;
    // One entry has an icon theme name and the other an absolute image path, so both ways of
    // handing an icon to the view are covered.
    FakeApplicationCatalog catalog{{
        {QStringLiteral("Texteditor"), QStringLiteral("org.gnome.TextEditor"),
         QStringLiteral("org.gnome.TextEditor")},
        {QStringLiteral("Firefox"), QStringLiteral("firefox"), QStringLiteral("/opt/ff.png")},
    }};
    FakePassphrasePrompt prompt;
    FakeFileDialogs files;
    QTemporaryDir folder;
    // Read when the erasure runs, not when SetUp installs the callback, so a test can still switch
    // it on in its first line.
    bool eraserFails = false;
    // Empty until the program is asked to end. That keeps "still running" apart from an exit code
    // of 0.
    std::optional<int> exitCode;
    std::unique_ptr<PrivacySettingsController> tab;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The parts have to be changed before build() takes them over; the environment is made
        // from them there, and the controller needs the finished environment.
        AppEnvironmentParts p = parts();
        p.loginItem = &loginItem;
        // Records the code instead of ending the process, which would take the test run with it.
        p.terminate = [this](int code) { exitCode = code; };
        // Wipes the test database first and throws afterwards, so a failing erasure here is one
        // that got part of the way. The text of the error turns up in the controller's status line
        // and final alert.
        p.eraseStoredData = [this](AppDatabase& database) {
            database.dbQueue().write([](DatabaseConnection& db) { AppDatabase::secureWipe(db); });
            if (eraserFails) throw TavrinError(QStringLiteral("Ordner gesperrt"));
        };
        build(std::move(p));
        tab = std::make_unique<PrivacySettingsController>(*env);
        PrivacySettingsController::Desktop desktop;
        desktop.folderRevealer = &revealer;
        desktop.applications = &catalog;
        desktop.passphrasePrompt = &prompt;
        desktop.fileDialogs = &files;
        // Only passed on to the revealer as text; no test needs this folder to exist.
        desktop.storageFolder = QStringLiteral("/home/anna/.local/share/Tavrin");
        tab->setDesktop(desktop);
    }
    // Destroys the controller while the environment it refers to is still there. A test that has
    // already reset it does no harm, since resetting an empty pointer does nothing.
    void TearDown() override { tab.reset(); }

    // Runs the background work and its results, and whatever those start, to the end.
    void settle() {
        // Both queues are checked again after each run, because a result delivered on the main
        // queue may start new background work, as an export does when figures are waiting behind
        // it.
        while (taskRunner.backgroundCount() > 0 || taskRunner.mainCount() > 0) {
            taskRunner.runAll();
        }
    }
    // Loading leaves the reading of the figures in the background queue, so a test that skipped
    // the settling would still see the old counts.
    void load() {
        tab->loadSettings();
        settle();
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Asks the backend which keys really hold a value. The getters of the settings store cannot
    // tell this, since they return a default for a missing key just as they return a stored value.
    QStringList storedKeys() const {
        QStringList keys;
        for (const QLatin1StringView key :
             {SettingsStore::kRetentionDays, SettingsStore::kMaxItems, SettingsStore::kOtpAutoDelete,
              SettingsStore::kPasswordAutoDelete, SettingsStore::kFinanceAutoDelete,
              SettingsStore::kDeleteAfterPaste, SettingsStore::kExcludedBundleIDs}) {
            if (settingsBackend.hasStoredValue(QString(key))) keys.append(QString(key));
        }
        return keys;
    }
    // A history clip the store did not give a whitespace-normalised hash, as older rows are.
    void storeLegacyText(const QString& text, int minutesAgo = 0) {
        // The age is turned into seconds before now: 4 minutes become 240 seconds back. Different
        // ages give the clips a definite order in time.
        storeText(text, now().addSecs(-60 * minutesAgo));
        // There is no WHERE clause, so clips stored earlier in the test lose their hash as well,
        // not just the new one.
        executeSql(QStringLiteral("UPDATE clipItem SET normalizedHash = NULL"));
    }
    // The texts become rows of the boardItem table, not of clipItem, so they count towards the
    // board figure and leave the history alone. An empty list makes a board without items.
    Board boardWithItems(const QString& name, const QStringList& texts) {
        const Board board = env->boardStore().createBoard(name, QStringLiteral("#336699"), {}, false);
        for (const QString& text : texts) env->boardStore().addTextItem(text, {}, *board.id);
        return board;
    }
    // Export asks for the passphrase first and for the file second. The answers have to follow
    // that order, because the file dialog opens only once the passphrase has been accepted.
    void exportTo(const QString& file, const QString& passphrase = kPassphrase) {
        tab->exportBackup();
        prompt.answer(passphrase);
        files.answer(file);
        settle();
    }
    // Import asks the other way round, file first and then passphrase. Swapping the two answers
    // would address a prompt that is not open yet.
    void importFrom(const QString& file, const QString& passphrase = kPassphrase) {
        tab->importBackup();
        files.answer(file);
        prompt.answer(passphrase);
        settle();
    }
    // Rows count from zero, so row 2 is the third line of the overview. The row must exist, since
    // at() does not tolerate an index outside the list.
    QString overviewTitle(int row) const {
        return tab->overviewRows().at(row).toMap().value(QStringLiteral("title")).toString();
    }
    QString overviewSubtitle(int row) const {
        return tab->overviewRows().at(row).toMap().value(QStringLiteral("subtitle")).toString();
    }
};

// --- Settings ---------------------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, aFreshInstallationShowsTheDefaultsAndLoadingWritesNothing) {
    load();
    // Looking the text up through the index checks both at once. An index of -1 would give an
    // empty value and a plain failure instead of a crash.
    EXPECT_EQ(tab->retentionChoices().value(tab->retentionIndex()), QStringLiteral("30 Tage"));
    EXPECT_EQ(tab->maxItemChoices().value(tab->maxItemsIndex()), QStringLiteral("1000"));
    EXPECT_TRUE(tab->otpAutoDelete());
    EXPECT_TRUE(tab->passwordAutoDelete());
    EXPECT_TRUE(tab->financeAutoDelete());
    EXPECT_FALSE(tab->deleteAfterPaste());
    EXPECT_EQ(tab->excludedApps(), QStringList());
    EXPECT_EQ(storedKeys(), QStringList()) << "showing the tab wrote settings";
}

// Changing one control stores the whole set, including settings the user never touched. Each case
// makes a single change and then checks that the neighbouring values kept what was loaded.
TEST_F(PrivacySettingsControllerTest, everyChangeWritesAllSevenSettings) {
    struct Case {
        const char* name;
        std::function<void(PrivacySettingsController&)> change;
        qint64 retention;
        qint64 maximum;
        bool otp;
        bool deleteAfterPaste;
        QStringList excluded;
    };
    // The indexes are positions in the choice lists, not values. Retention index 4 stores 0 for
    // "for ever", and maximum index 3 stores 0 for "unlimited", while maximum index 0 stores 500.
    // So a stored 0 means no limit, not a limit of nothing.
    const QList<Case> cases = {
        {"retention for ever", [](auto& t) { t.chooseRetention(4); }, 0, 1000, true, false,
         {QStringLiteral("b.app")}},
        {"maximum unlimited", [](auto& t) { t.chooseMaxItems(3); }, 30, 0, true, false,
         {QStringLiteral("b.app")}},
        {"maximum 500", [](auto& t) { t.chooseMaxItems(0); }, 30, 500, true, false,
         {QStringLiteral("b.app")}},
        {"one-time codes", [](auto& t) { t.setOtpAutoDelete(false); }, 30, 1000, false, false,
         {QStringLiteral("b.app")}},
        {"passwords", [](auto& t) { t.setPasswordAutoDelete(false); }, 30, 1000, true, false,
         {QStringLiteral("b.app")}},
        {"finance", [](auto& t) { t.setFinanceAutoDelete(false); }, 30, 1000, true, false,
         {QStringLiteral("b.app")}},
        {"after paste", [](auto& t) { t.setDeleteAfterPaste(true); }, 30, 1000, true, true,
         {QStringLiteral("b.app")}},
        {"app added", [](auto& t) { t.addExcludedApp(QStringLiteral("a.app")); }, 30, 1000, true,
         false, {QStringLiteral("a.app"), QStringLiteral("b.app")}},
        {"app removed", [](auto& t) { t.removeExcludedApp(QStringLiteral("b.app")); }, 30, 1000,
         true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote. Only the excluded applications are put back, so
        // the other six of the seven keys counted below must come from this one change.
        settingsBackend.removeAll();
        settingsBackend.setValue(QString(SettingsStore::kExcludedBundleIDs),
                                 QStringList{QStringLiteral("b.app")});
        storeText(QStringLiteral("bleibt"));
        // Brings the controller back to the reset values. Otherwise the next write could carry
        // over a choice from the previous case.
        load();
        c.change(*tab);
        EXPECT_EQ(storedKeys().size(), 7) << storedKeys().join(QLatin1Char(' ')).toStdString();
        const SettingsStore& s = env->settings();
        EXPECT_EQ(s.retentionDays(), c.retention);
        EXPECT_EQ(s.maxItems(), c.maximum);
        EXPECT_EQ(s.otpAutoDelete(), c.otp);
        EXPECT_EQ(s.deleteAfterPaste(), c.deleteAfterPaste);
        EXPECT_EQ(s.excludedBundleIDs(), c.excluded);
        // The tab only stores: the next pruning applies the values.
        EXPECT_EQ(rowCount(), 1);
        // The next case expects exactly one clip again, so this one has to go.
        executeSql(QStringLiteral("DELETE FROM clipItem"));
    }
}

// 14 days and 2500 items are not among the choices. The selection is then -1, and the stored
// numbers must survive without being rounded to a choice or replaced by a default.
TEST_F(PrivacySettingsControllerTest, aStoredValueThatIsNoChoiceSelectsNothingAndIsKept) {
    settingsBackend.setValue(QString(SettingsStore::kRetentionDays), 14);
    settingsBackend.setValue(QString(SettingsStore::kMaxItems), 2500);
    load();
    EXPECT_EQ(tab->retentionIndex(), -1);
    EXPECT_EQ(tab->maxItemsIndex(), -1);
    // Any change writes all seven settings, so this unrelated one would expose a controller that
    // wrote back its empty selection instead of the stored numbers.
    tab->setOtpAutoDelete(false);
    EXPECT_EQ(env->settings().retentionDays(), 14);
    EXPECT_EQ(env->settings().maxItems(), 2500);
}

// While retention is on hold, the stored value is left exactly as it is, even if it is not a
// number. Writing another setting must neither replace it nor lift the hold; only an explicit
// choice does both, here index 2 for 90 days.
TEST_F(PrivacySettingsControllerTest, aRetentionOnHoldIsWrittenOnlyWhenTheUserChoosesOne) {
    env->settings().holdRetention();
    settingsBackend.setValue(QString(SettingsStore::kRetentionDays), QStringLiteral("kaputt"));
    load();
    tab->setFinanceAutoDelete(false);
    EXPECT_TRUE(env->settings().isRetentionOnHold());
    EXPECT_EQ(settingsBackend.value(QString(SettingsStore::kRetentionDays)), QStringLiteral("kaputt"));
    tab->chooseRetention(2);
    EXPECT_FALSE(env->settings().isRetentionOnHold());
    EXPECT_EQ(env->settings().retentionDays(), 90);
}

// Sorting and comparing are case-sensitive: "A" and "a" are two applications, and capitals come
// before small letters, which puts "Z" ahead of "a". Of the four stored entries three are shown,
// because "b" is there twice.
TEST_F(PrivacySettingsControllerTest, excludedAppsAreShownSortedAndUniqueAndStoredThatWay) {
    settingsBackend.setValue(QString(SettingsStore::kExcludedBundleIDs),
                             QStringList{QStringLiteral("b"), QStringLiteral("a"),
                                         QStringLiteral("b"), QStringLiteral("A")});
    load();
    EXPECT_EQ(tab->excludedApps(),
              (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));
    tab->addExcludedApp(QStringLiteral("a"));  // listed already: nothing changes
    // Four entries, the double "b" included, show that the backend was not touched: a write would
    // have stored the three unique ones. The list is tidied in storage only with the next real
    // change.
    EXPECT_EQ(settingsBackend.value(QString(SettingsStore::kExcludedBundleIDs)).toStringList().size(), 4);
    tab->addExcludedApp(QStringLiteral("Z"));
    EXPECT_EQ(env->settings().excludedBundleIDs(),
              (QStringList{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("a"),
                           QStringLiteral("b")}));
    tab->removeExcludedApp(QStringLiteral("a"));
    EXPECT_EQ(env->settings().excludedBundleIDs(),
              (QStringList{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("b")}));
}

TEST_F(PrivacySettingsControllerTest, theApplicationListComesFromTheCatalogOffTheMainThread) {
    load();
    // Excluded before the list is read, so the Firefox row has to come back marked while the
    // editor row does not.
    tab->addExcludedApp(QStringLiteral("firefox"));
    tab->loadApplications();
    EXPECT_TRUE(tab->applicationsLoading());
    // The request alone must not touch the catalogue; the read happens when the background queue
    // runs. The loading flag covers the time in between.
    EXPECT_EQ(catalog.readCount(), 0) << "read on the main thread";
    settle();
    EXPECT_FALSE(tab->applicationsLoading());
    const QVariantList rows = tab->applicationChoices();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap editor = rows[0].toMap();
    EXPECT_EQ(editor.value(QStringLiteral("name")), QStringLiteral("Texteditor"));
    EXPECT_EQ(editor.value(QStringLiteral("icon")), QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(editor.value(QStringLiteral("excluded")), false);
    const QVariantMap firefox = rows[1].toMap();
    // The image path from the catalogue reaches the view as a file URL, whereas the editor's theme
    // name is passed on unchanged under "icon".
    EXPECT_EQ(firefox.value(QStringLiteral("iconSource")), QStringLiteral("file:///opt/ff.png"));
    EXPECT_EQ(firefox.value(QStringLiteral("excluded")), true);
}

TEST_F(PrivacySettingsControllerTest, theStorageFolderIsShownInTheFileManager) {
    tab->revealStorageFolder();
    EXPECT_EQ(revealer.revealed(), QStringList{QStringLiteral("/home/anna/.local/share/Tavrin")});
}

// --- Overview -----------------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, theFiguresComeFromTheDatabaseOffTheMainThread) {
    storeText(QStringLiteral("äöü"));      // 6 bytes
    storeText(QStringLiteral("Hallo"));    // 5
    ClipItem pinned = storeText(QStringLiteral("x").repeated(1989));  // 1989
    env->store().togglePin(*pinned.id);
    // The items are spread over boards as 2 + 1 + 0, so the expected 3 is a sum over all boards,
    // and the empty one neither adds nor disturbs.
    boardWithItems(QStringLiteral("Arbeit"), {QStringLiteral("a"), QStringLiteral("b")});
    boardWithItems(QStringLiteral("Privat"), {QStringLiteral("c")});
    boardWithItems(QStringLiteral("Leer"), {});

    tab->loadSettings();
    EXPECT_TRUE(tab->isBusy());
    // All figures are read in a single background task, and until it has run the controller
    // reports its starting values.
    EXPECT_EQ(taskRunner.backgroundCount(), 1);
    EXPECT_EQ(tab->historyCount(), 0) << "read on the main thread";
    settle();
    EXPECT_FALSE(tab->isBusy());
    EXPECT_EQ(tab->historyCount(), 3);
    // 6 + 5 + 1989 bytes. The size is counted in UTF-8 bytes rather than characters, the pinned
    // clip is included, and the texts in boards are not.
    EXPECT_EQ(tab->historyBytes(), 2000);
    EXPECT_EQ(tab->boardItemCount(), 3);
    EXPECT_EQ(overviewTitle(2), QStringLiteral("3 Items im Verlauf · 3 in Boards"));
    // The unit is decimal: 2000 bytes are 2.0 kB, written with a comma in German.
    EXPECT_EQ(overviewSubtitle(2), QStringLiteral("Verlauf: 2,0 kB verschlüsselt gespeichert"));
}

// The cases cover zero, one and many in both languages. Zero takes the plural and one the
// singular, and numbers from a thousand up are grouped with a point in German and a comma in
// English.
TEST_F(PrivacySettingsControllerTest, theOverviewLinesInBothLanguages) {
    struct Case {
        AppLanguage language;
        int clips;
        qint64 sensitive;
        qint64 excluded;
        qint64 expiring;
        QStringList lines;  // rows 3 to 5, title and subtitle each
    };
    const QList<Case> cases = {
        {AppLanguage::german, 0, 0, 0, 0,
         {QStringLiteral("0 Items im Verlauf · 0 in Boards"),
          QStringLiteral("Verlauf: 0 Bytes verschlüsselt gespeichert"),
          QStringLiteral("0 Kopien nie gespeichert"),
          QStringLiteral("0× als vertraulich markiert · 0× aus ausgeschlossenen Apps"),
          QStringLiteral("0 Secrets mit Auto-Verfall"),
          QStringLiteral("Erkannte 2FA-Codes, Passwörter und API-Keys – löschen sich nach 60 Sekunden")}},
        {AppLanguage::english, 0, 0, 0, 0,
         {QStringLiteral("0 items in history · 0 in boards"),
          QStringLiteral("History: 0 bytes stored encrypted"),
          QStringLiteral("0 copies never stored"),
          QStringLiteral("0× marked confidential · 0× from excluded apps"),
          QStringLiteral("0 secrets with auto-expiry"),
          QStringLiteral("Detected 2FA codes, passwords and API keys – deleted after 60 seconds")}},
        {AppLanguage::german, 2, 1200, 34, 7,
         {QStringLiteral("2 Items im Verlauf · 0 in Boards"),
          QStringLiteral("Verlauf: 12 Bytes verschlüsselt gespeichert"),
          QStringLiteral("1.234 Kopien nie gespeichert"),
          QStringLiteral("1.200× als vertraulich markiert · 34× aus ausgeschlossenen Apps"),
          QStringLiteral("7 Secrets mit Auto-Verfall"),
          QStringLiteral("Erkannte 2FA-Codes, Passwörter und API-Keys – löschen sich nach 60 Sekunden")}},
        {AppLanguage::english, 2, 1200, 34, 7,
         {QStringLiteral("2 items in history · 0 in boards"),
          QStringLiteral("History: 12 bytes stored encrypted"),
          QStringLiteral("1,234 copies never stored"),
          QStringLiteral("1,200× marked confidential · 34× from excluded apps"),
          QStringLiteral("7 secrets with auto-expiry"),
          QStringLiteral("Detected 2FA codes, passwords and API keys – deleted after 60 seconds")}},
        {AppLanguage::german, 1, 1, 0, 1,
         {QStringLiteral("1 Item im Verlauf · 0 in Boards"),
          QStringLiteral("Verlauf: 6 Bytes verschlüsselt gespeichert"),
          QStringLiteral("1 Kopie nie gespeichert"),
          QStringLiteral("1× als vertraulich markiert · 0× aus ausgeschlossenen Apps"),
          QStringLiteral("1 Secret mit Auto-Verfall"),
          QStringLiteral("Erkannte 2FA-Codes, Passwörter und API-Keys – löschen sich nach 60 Sekunden")}},
        {AppLanguage::english, 1, 1, 0, 1,
         {QStringLiteral("1 item in history · 0 in boards"),
          QStringLiteral("History: 6 bytes stored encrypted"),
          QStringLiteral("1 copy never stored"),
          QStringLiteral("1× marked confidential · 0× from excluded apps"),
          QStringLiteral("1 secret with auto-expiry"),
          QStringLiteral("Detected 2FA codes, passwords and API keys – deleted after 60 seconds")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.first().toStdString());
        executeSql(QStringLiteral("DELETE FROM clipItem"));
        // "ü" takes two bytes in UTF-8, so "fünf0" is 6 bytes long and two such clips give the 12
        // bytes expected. The running number keeps the clips different from each other.
        for (int i = 0; i < c.clips; ++i) storeText(QStringLiteral("fünf%1").arg(i));
        // These three counters live in the settings, not in the database, so they can be set
        // without copying anything. The fourth line adds the first two: 1200 + 34 gives 1234
        // copies never stored, while the secrets are counted on their own.
        settingsBackend.setValue(QString(SettingsStore::kBlockedSensitiveCount), c.sensitive);
        settingsBackend.setValue(QString(SettingsStore::kBlockedExcludedAppCount), c.excluded);
        settingsBackend.setValue(QString(SettingsStore::kExpiringSecretsCount), c.expiring);
        tab->setLanguage(c.language);
        load();
        QStringList lines;
        // Five rows exist, but only the last three carry figures; their titles and subtitles are
        // collected in turn to match the order in the cases.
        for (int row = 2; row < 5; ++row) lines << overviewTitle(row) << overviewSubtitle(row);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(tab->overviewRows().size(), 5);
    }
}

TEST_F(PrivacySettingsControllerTest, aFigureThatCannotBeReadShowsZero) {
    storeText(QStringLiteral("eins"));
    boardWithItems(QStringLiteral("B"), {QStringLiteral("x")});
    // Takes the table away from the board query while the history query still works. The figures
    // fail one by one: the board count falls to 0 and the history count stays right.
    executeSql(QStringLiteral("ALTER TABLE boardItem RENAME TO boardItemGone"));
    load();
    EXPECT_EQ(tab->historyCount(), 1);
    EXPECT_EQ(tab->boardItemCount(), 0);
}

// --- Duplicates -------------------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, theCleanUpReportsWhatItRemovedAndReloadsTheFigures) {
    load();
    tab->removeDuplicateClips();
    settle();
    EXPECT_EQ(tab->cleanupResult(), QStringLiteral("Keine Duplikate gefunden."));

    // The first four texts differ only in their white space and count as one, the fifth stands
    // alone. Five rows therefore lose three and leave two. None of them has a stored hash, so the
    // clean-up must not depend on one being there.
    storeLegacyText(QStringLiteral("eins zwei"), 4);
    storeLegacyText(QStringLiteral("eins  zwei"), 3);
    storeLegacyText(QStringLiteral("eins\tzwei"), 2);
    storeLegacyText(QStringLiteral(" eins zwei\n"), 1);
    storeLegacyText(QStringLiteral("anders"));
    load();
    ASSERT_EQ(tab->historyCount(), 5);
    const qint64 token = env->refreshToken();
    tab->removeDuplicateClips();
    // The status is set during the call itself, before the background work has run, so the user
    // sees at once that the search is under way.
    EXPECT_EQ(tab->cleanupResult(), QStringLiteral("Duplikate werden gesucht …"));
    EXPECT_TRUE(tab->isBusy());
    settle();
    EXPECT_EQ(tab->cleanupResult(), QStringLiteral("3 Duplikate entfernt."));
    EXPECT_EQ(tab->historyCount(), 2);
    // One clean-up raises the token exactly once, however many clips it removed.
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_FALSE(tab->isBusy());
}

TEST_F(PrivacySettingsControllerTest, aFailedCleanUpSaysSoInsteadOfFindingNothing) {
    storeLegacyText(QStringLiteral("eins zwei"), 1);
    storeLegacyText(QStringLiteral("eins  zwei"));
    load();
    StoreFaults faults(env->database());
    // Set after loading, so only the clean-up's own deletions run into the fault.
    faults.failDeletes(QStringLiteral("clipItem"));
    const qint64 token = env->refreshToken();
    tab->removeDuplicateClips();
    settle();
    EXPECT_TRUE(tab->cleanupResult().startsWith(QStringLiteral("Bereinigung fehlgeschlagen: ")))
        << tab->cleanupResult().toStdString();
    // The token rises after a failure too, so the lists reload and show what is really stored:
    // here still both clips.
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_EQ(tab->historyCount(), 2);
}

// --- Backup -----------------------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, theProposedFileNameCarriesTheDateInUTC) {
    // The date is taken after conversion to UTC. In March Zurich is one hour ahead, so 00:30 on
    // the 15th is 23:30 on the 14th; Tokyo is nine hours ahead, so 08:59 on New Year's Day is
    // 23:59 on the last day of the old year. At 23:00 in Zurich both dates agree.
    struct Case {
        const char* name;
        QDateTime moment;
        const char* expected;
    };
    const QTimeZone zurich("Europe/Zurich");
    const QTimeZone tokyo("Asia/Tokyo");
    const QList<Case> cases = {
        {"morning UTC", QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC),
         "Tavrin-Sicherung-2025-03-14.tavrinbackup"},
        {"just after midnight in Zurich", QDateTime(QDate(2025, 3, 15), QTime(0, 30), zurich),
         "Tavrin-Sicherung-2025-03-14.tavrinbackup"},
        {"morning in Tokyo", QDateTime(QDate(2025, 1, 1), QTime(8, 59), tokyo),
         "Tavrin-Sicherung-2024-12-31.tavrinbackup"},
        {"evening in Zurich", QDateTime(QDate(2025, 3, 14), QTime(23, 0), zurich),
         "Tavrin-Sicherung-2025-03-14.tavrinbackup"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacySettingsController::backupFileName(c.moment), QString::fromUtf8(c.expected))
            << c.name;
    }
    // The environment's clock names the file the save dialog proposes.
    tab->exportBackup();
    // The save dialog, and with it the proposed name, appears only after an acceptable passphrase.
    // The dialog is left unanswered, so nothing is exported.
    prompt.answer(kPassphrase);
    EXPECT_EQ(files.suggestedFileNames(),
              QStringList{QStringLiteral("Tavrin-Sicherung-2026-03-02.tavrinbackup")});
}

// The limit of eight counts what a reader sees as characters. Seven family emoji are 56 UTF-16
// units and still too short, while spaces at the ends count like any other character: " abcdef "
// is 2 + 6 = 8.
TEST_F(PrivacySettingsControllerTest, passphrasesAreCountedInCharactersAndUsedAsTyped) {
    struct Case {
        const char* name;
        QString passphrase;
        bool accepted;
    };
    const QString e = QStringLiteral("e\u0301");          // é as two scalars, one character
    const QString family = QStringLiteral("👨‍👩‍👧");  // one character, eight UTF-16 units
    const QList<Case> cases = {
        {"7 letters", QStringLiteral("abcdefg"), false},
        {"8 letters", QStringLiteral("abcdefgh"), true},
        {"8 with spaces at both ends", QStringLiteral(" abcdef "), true},
        {"7 accented letters, 14 scalars", e.repeated(7), false},
        {"8 accented letters", e.repeated(8), true},
        {"7 emoji families", family.repeated(7), false},
        {"8 emoji families", family.repeated(8), true},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrivacySettingsController::isAcceptablePassphrase(c.passphrase), c.accepted);

        // Export: a short one is refused with a message before any file is asked for.
        const int saveRequests = files.requests().size();
        tab->exportBackup();
        prompt.answer(c.passphrase);
        if (!c.accepted) {
            EXPECT_EQ(tab->backupStatus(),
                      QStringLiteral("Export abgebrochen (Passphrase fehlt oder zu kurz)."));
            EXPECT_EQ(files.requests().size(), saveRequests);
            continue;
        }
        // Each accepted case writes to the same path, so the export has to replace the file of the
        // case before; otherwise decrypting with this passphrase would fail.
        const QString file = path(QStringLiteral("p.tavrinbackup"));
        files.answer(file);
        settle();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Untrimmed: the file opens with exactly what was typed.
        EXPECT_NO_THROW(BackupService::decrypt(written.readAll(), c.passphrase));
        if (c.passphrase != c.passphrase.trimmed()) {
            // The first readAll() left the file at its end. Without going back, the second would
            // return nothing, and the expected error would come from empty data instead of the
            // trimmed passphrase.
            written.seek(0);
            EXPECT_THROW(BackupService::decrypt(written.readAll(), c.passphrase.trimmed()),
                         TavrinError);
        }
    }
}

TEST_F(PrivacySettingsControllerTest, aShortPassphraseAtImportEndsItSilently) {
    exportTo(path(QStringLiteral("a.tavrinbackup")));
    // The export's success message serves as the baseline. Since it is not empty, an import that
    // cleared or replaced it would be noticed.
    const QString status = tab->backupStatus();
    tab->importBackup();
    EXPECT_EQ(prompt.pendingCount(), 0) << "the file comes first";
    files.answer(path(QStringLiteral("a.tavrinbackup")));
    prompt.answer(QStringLiteral("abcdefg"));
    settle();
    EXPECT_EQ(tab->backupStatus(), status);
    // Cancelled dialogs change nothing either.
    tab->importBackup();
    files.answer(std::nullopt);
    // Cancelling at the file dialog comes after a valid passphrase and is silent, unlike a
    // passphrase that is too short, which at export does leave a message.
    tab->exportBackup();
    prompt.answer(kPassphrase);
    files.answer(std::nullopt);
    settle();
    EXPECT_EQ(tab->backupStatus(), status);
}

TEST_F(PrivacySettingsControllerTest, exportAndImportWithTheRealBackupService) {
    storeText(QStringLiteral("erstens"));
    storeText(QStringLiteral("zweitens"));
    boardWithItems(QStringLiteral("Arbeit"), {QStringLiteral("Vorlage")});
    load();
    const QString file = path(QStringLiteral("Tavrin-Sicherung.tavrinbackup"));

    tab->exportBackup();
    EXPECT_EQ(prompt.titles(), QStringList{QStringLiteral("Passphrase für die Sicherung festlegen")});
    EXPECT_EQ(prompt.informativeTexts().value(0),
              QStringLiteral("Mindestens 8 Zeichen. Gut merken – ohne Passphrase gibt es keinen "
                             "Zugriff auf die Sicherung."));
    prompt.answer(kPassphrase);
    files.answer(file);
    // The status and the busy flag change as soon as the last dialog is answered, while the file
    // itself appears only once the background work has run.
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Sicherung wird exportiert …"));
    EXPECT_TRUE(tab->isBusy());
    EXPECT_FALSE(QFile::exists(file)) << "written on the main thread";
    settle();
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Exportiert: 2 Verlaufs-Items, 1 Board."));
    ASSERT_TRUE(QFile::exists(file));

    // Into an emptied history: the clips come back, the board comes a second time.
    executeSql(QStringLiteral("DELETE FROM clipItem"));
    // The rows were deleted directly in SQL, past the store, so it is told to start afresh before
    // the import adds clips through it.
    env->store().resetAfterErase();
    const qint64 token = env->refreshToken();
    importFrom(file);
    EXPECT_EQ(prompt.titles().value(1), QStringLiteral("Passphrase der Sicherung eingeben"));
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Importiert: 2 Verlaufs-Items, 1 Board."));
    EXPECT_EQ(env->refreshToken(), token + 1);
    // Read without another load(): the import brings the figures up to date by itself.
    EXPECT_EQ(tab->historyCount(), 2);
    EXPECT_EQ(env->boardStore().boards().size(), 2);

    // Again: equal clips merge, the board is made once more, the counts are the file's.
    importFrom(file);
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Importiert: 2 Verlaufs-Items, 1 Board."));
    EXPECT_EQ(rowCount(), 2);
    // The original board plus one from each of the two imports. Boards are not matched by name,
    // whereas equal clips are recognised.
    EXPECT_EQ(env->boardStore().boards().size(), 3);
}

TEST_F(PrivacySettingsControllerTest, anEmptyHistoryExportsAValidFile) {
    exportTo(path(QStringLiteral("leer.tavrinbackup")));
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Exportiert: 0 Verlaufs-Items, 0 Boards."));
    importFrom(path(QStringLiteral("leer.tavrinbackup")));
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Importiert: 0 Verlaufs-Items, 0 Boards."));
}

// The first two cases fail before anything is stored, so the refresh token must stay where it was.
// An import that breaks off after storing something raises it.
TEST_F(PrivacySettingsControllerTest, importFailuresNameTheirCause) {
    exportTo(path(QStringLiteral("gut.tavrinbackup")));
    QFile other(path(QStringLiteral("notiz.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("Das ist eine ganz gewöhnliche Textdatei, länger als 24 Bytes.");
    // Closing writes the buffered text to disk; the import opens the file anew and would otherwise
    // see less of it.
    other.close();

    struct Case {
        const char* name;
        QString file;
        QString passphrase;
        QString expected;
    };
    const QList<Case> cases = {
        {"wrong passphrase", path(QStringLiteral("gut.tavrinbackup")), QStringLiteral("falsch-lang"),
         QStringLiteral("Import fehlgeschlagen: Passphrase falsch oder Datei beschädigt.")},
        {"not a backup", path(QStringLiteral("notiz.txt")), kPassphrase,
         QStringLiteral("Import fehlgeschlagen: Das ist keine gültige Tavrin-Sicherung.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 token = env->refreshToken();
        importFrom(c.file, c.passphrase);
        EXPECT_EQ(tab->backupStatus(), c.expected);
        EXPECT_EQ(env->refreshToken(), token) << "nothing was stored";
    }
    // The reason for a missing file is not fixed word for word. Only the opening of the message is
    // checked, and that something follows it.
    importFrom(path(QStringLiteral("fehlt.tavrinbackup")));
    EXPECT_TRUE(tab->backupStatus().startsWith(QStringLiteral("Import fehlgeschlagen: ")));
    EXPECT_NE(tab->backupStatus(), QStringLiteral("Import fehlgeschlagen: "));
}

TEST_F(PrivacySettingsControllerTest, anExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    // The folders in this path do not exist, and the export does not create them.
    const QString file = path(QStringLiteral("kein/ordner/x.tavrinbackup"));
    exportTo(file);
    EXPECT_TRUE(tab->backupStatus().startsWith(QStringLiteral("Export fehlgeschlagen: ")))
        << tab->backupStatus().toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PrivacySettingsControllerTest, anImportFailingPartWayStillRefreshesListsAndFigures) {
    storeText(QStringLiteral("eins"));
    storeText(QStringLiteral("zwei"));
    boardWithItems(QStringLiteral("Arbeit"), {QStringLiteral("Vorlage")});
    // Has to come before the clips are deleted, or the file would hold no history to bring back.
    exportTo(path(QStringLiteral("b.tavrinbackup")));
    executeSql(QStringLiteral("DELETE FROM clipItem"));
    env->store().resetAfterErase();
    load();
    ASSERT_EQ(tab->historyCount(), 0);

    StoreFaults faults(env->database());
    // Hits only the insertion of boards. The import is not rolled back as a whole, so the two
    // clips stored before that point stay.
    faults.failInserts(QStringLiteral("board"));
    const qint64 token = env->refreshToken();
    importFrom(path(QStringLiteral("b.tavrinbackup")));
    EXPECT_TRUE(tab->backupStatus().startsWith(QStringLiteral("Import fehlgeschlagen: ")))
        << tab->backupStatus().toStdString();
    // The history came in before the boards failed: lists and figures show it.
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_EQ(tab->historyCount(), 2);
}

// A second job requested while one is running is dropped, but a request for the figures is
// remembered and carried out afterwards.
TEST_F(PrivacySettingsControllerTest, oneWorkRunsAtATimeAndAnotherWaitsItsTurn) {
    load();
    tab->exportBackup();
    prompt.answer(kPassphrase);
    files.answer(path(QStringLiteral("x.tavrinbackup")));
    ASSERT_TRUE(tab->isBusy());
    // A request the buttons would not allow does nothing; the figures wait.
    tab->removeDuplicateClips();
    tab->loadSettings();
    // Still empty, so the clean-up was refused outright and not put in line: a start would have
    // set its searching message at once.
    EXPECT_EQ(tab->cleanupResult(), QString());
    EXPECT_EQ(taskRunner.backgroundCount(), 1);
    // The two queues are run separately to stop between the jobs. The background step writes the
    // file, the main step delivers its result, and that result starts the waiting figures;
    // settle() would run past this point.
    taskRunner.runBackground();
    taskRunner.runMain();
    EXPECT_EQ(tab->backupStatus(), QStringLiteral("Exportiert: 0 Verlaufs-Items, 0 Boards."));
    EXPECT_EQ(taskRunner.backgroundCount(), 1) << "the figures follow";
    settle();
    EXPECT_FALSE(tab->isBusy());
}

TEST_F(PrivacySettingsControllerTest, workUnderWayEndsQuietlyWhenTheTabIsGone) {
    tab->loadSettings();
    // The task is still queued here. The task runner belongs to the fixture and outlives the
    // controller, so the work runs although its owner is gone.
    tab.reset();
    settle();  // the result finds no controller and does nothing
    SUCCEED();
}

// --- Clearing the history ----------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, clearingTheHistoryKeepsBoards) {
    storeText(QStringLiteral("eins"));
    ClipItem pinned = storeText(QStringLiteral("gepinnt"));
    env->store().togglePin(*pinned.id);
    // With a plain, a pinned and a titled clip in the history, the test shows that neither a pin
    // nor a title protects a clip from being cleared.
    env->store().setTitle(*storeText(QStringLiteral("benannt")).id, QStringLiteral("Titel"));
    boardWithItems(QStringLiteral("Arbeit"), {QStringLiteral("bleibt")});
    load();
    const qint64 token = env->refreshToken();
    tab->clearHistory();
    settle();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(rowCount(QStringLiteral("boardItem")), 1);
    EXPECT_EQ(tab->historyCount(), 0);
    EXPECT_EQ(tab->boardItemCount(), 1);
    EXPECT_EQ(tab->clearHistoryStatus(), QString());
    EXPECT_EQ(env->refreshToken(), token + 1);
}

TEST_F(PrivacySettingsControllerTest, aFailedClearingSaysSoAndStillRefreshes) {
    storeText(QStringLiteral("eins"));
    load();
    StoreFaults faults(env->database());
    faults.failDeletes(QStringLiteral("clipItem"));
    const qint64 token = env->refreshToken();
    tab->clearHistory();
    settle();
    EXPECT_TRUE(tab->clearHistoryStatus().startsWith(QStringLiteral("Löschen fehlgeschlagen: ")))
        << tab->clearHistoryStatus().toStdString();
    // As with the clean-up, a failure raises the token as well; the clip that could not be deleted
    // is still stored.
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_EQ(rowCount(), 1);
}

// --- Erasing all data ------------------------------------------------------------------------

TEST_F(PrivacySettingsControllerTest, onlyTheExactWordErases) {
    // The comparison neither trims nor folds case nor normalises Unicode. The decomposed "Ö" looks
    // the same on screen but consists of two code points and is refused.
    struct Case {
        const char* name;
        QString typed;
    };
    const QList<Case> refused = {
        {"lower case", QStringLiteral("löschen")},
        {"trailing space", QStringLiteral("LÖSCHEN ")},
        {"leading space", QStringLiteral(" LÖSCHEN")},
        {"decomposed umlaut", QStringLiteral("LO\u0308SCHEN")},
        {"empty", QString()},
        {"the English word", QStringLiteral("DELETE")},
    };
    storeText(QStringLiteral("bleibt"));
    EXPECT_EQ(tab->confirmationWord(), QStringLiteral("LÖSCHEN"));
    EXPECT_TRUE(tab->erasurePromptText().contains(QStringLiteral("Gib LÖSCHEN ein")));
    for (const Case& c : refused) {
        tab->confirmErasure(c.typed);
        // If a wrong word had started the erasure, its work would run here, so the row count below
        // would reveal it.
        settle();
        EXPECT_EQ(tab->erasureStatus(),
                  QStringLiteral("Nicht gelöscht: Bestätigungswort stimmt nicht überein."))
            << c.name;
        EXPECT_EQ(rowCount(), 1) << c.name;
        EXPECT_TRUE(tab->finalAlert().isEmpty());
    }
    EXPECT_EQ(exitCode, std::nullopt);

    // In English the word shown, the placeholder and the word compared are one.
    tab->setLanguage(AppLanguage::english);
    EXPECT_EQ(tab->confirmationWord(), QStringLiteral("DELETE"));
    EXPECT_TRUE(tab->erasurePromptText().contains(QStringLiteral("Type DELETE")));
    // The word follows the tab's current language, so the one that was right in German no longer
    // erases anything.
    tab->confirmErasure(QStringLiteral("LÖSCHEN"));
    settle();
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(PrivacySettingsControllerTest, aSuccessfulErasureShowsItsAlertThenEndsTheProgram) {
    env->start();
    storeText(QStringLiteral("weg"));
    // Switched on first, so that the check further down proves the erasure turned it off.
    loginItem.setEnabled(true);
    tab->confirmErasure(QStringLiteral("LÖSCHEN"));
    EXPECT_EQ(tab->erasureStatus(), QStringLiteral("Alle Tavrin-Daten werden gelöscht …"));
    EXPECT_EQ(rowCount(), 1) << "erased before its status line could be drawn";
    // Confirming only sets the status and leaves the erasure to the queues, which gives the window
    // a chance to draw the line before the data goes.
    settle();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(loginItem.isEnabled());
    const QVariantMap alert = tab->finalAlert();
    EXPECT_EQ(alert.value(QStringLiteral("message")), QStringLiteral("Tavrin-Daten gelöscht"));
    EXPECT_EQ(alert.value(QStringLiteral("critical")), false);
    EXPECT_EQ(exitCode, std::nullopt) << "ended before the alert was read";
    // Closing the alert is what ends the program, with exit code 0 after a complete erasure and 1
    // after a failed one.
    tab->closeFinalAlert();
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PrivacySettingsControllerTest, aFailedErasureShowsItsMessageAndAlertThenEndsTheProgram) {
    eraserFails = true;
    tab->confirmErasure(QStringLiteral("LÖSCHEN"));
    settle();
    EXPECT_EQ(tab->erasureStatus(), QStringLiteral("Löschen fehlgeschlagen: Ordner gesperrt"));
    const QVariantMap alert = tab->finalAlert();
    EXPECT_EQ(alert.value(QStringLiteral("message")),
              QStringLiteral("Datenlöschung nicht vollständig abgeschlossen"));
    // The alert puts the cause first and then says that the program will end, so the user still
    // learns the reason when the status line is out of sight.
    EXPECT_TRUE(alert.value(QStringLiteral("text")).toString().startsWith(
        QStringLiteral("Ordner gesperrt Tavrin wird beendet")));
    EXPECT_EQ(alert.value(QStringLiteral("critical")), true);
    EXPECT_EQ(exitCode, std::nullopt);
    tab->closeFinalAlert();
    // The program ends even though the erasure failed, because part of the data may already be
    // gone; here the database was wiped before the error.
    EXPECT_EQ(exitCode, 1);
}

TEST_F(PrivacySettingsControllerTest, anErasureRefusedDuringADownloadKeepsTheProgramRunning) {
    storeText(QStringLiteral("bleibt"));
    // The state is set directly, so no model is really downloaded. The erasure checks it before
    // deleting anything.
    env->voiceTranscriber().setState(QStringLiteral("w"), VoiceTranscriber::ModelState::downloading);
    tab->confirmErasure(QStringLiteral("LÖSCHEN"));
    settle();
    EXPECT_EQ(tab->erasureStatus(),
              QStringLiteral("Löschen fehlgeschlagen: Ein Modell wird gerade geladen. Warte, bis "
                             "der Download abgeschlossen ist, und versuche es erneut."));
    // A refusal differs from a failure: there is no final alert and no exit, the erasing flag is
    // down again, and the user can retry once the download is over.
    EXPECT_TRUE(tab->finalAlert().isEmpty());
    EXPECT_FALSE(tab->isErasing());
    EXPECT_EQ(exitCode, std::nullopt);
    EXPECT_EQ(rowCount(), 1);
}

}  // namespace
