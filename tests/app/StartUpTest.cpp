/*
 * Tests how an application environment comes up, runs its clean-up and goes down again, on fakes
 * for the clock, the tasks, the clipboard and the window system. Building one leaves it idle;
 * start() then applies the stored settings, sets up the repeating timers and queues background
 * work. A test moves time with scheduler.advance() and runs queued work with taskRunner, whose
 * background and main parts can be run separately, so it can look at the state between the steps.
 * Further tests cover opening the storage without a usable keyring, damaged settings files, and
 * the controllers and hooks the environment is built with.
 */
#include "AppTestSupport.h"

#include <BoardStore.h>
#include <MaskingReviewGuard.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>
#include <PasteStackHUDWindow.h>
#include <PasteboardWatcher.h>
#include <SettingsStore.h>
#include <neighbours/HeadlessOnboardingController.h>
#include <neighbours/HeadlessPanelController.h>
#include <OwnerAuth.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <AppDatabase.h>
#include <AppPaths.h>
#include <AppStorage.h>
#include <EncryptionKeyError.h>
#include <FakeSecretStore.h>
#include <linux/JsonFileSettingsBackend.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Records the order in which the environment's published state announced changes.
QStringList recordChanges(AppEnvironment& e, QStringList& log) {
    // The lambdas append to the caller's list by reference, so that list must live as long as
    // signals can arrive. The value returned is a copy taken right after connecting; the tests
    // read their own list instead.
    QObject::connect(&e, &AppEnvironment::appLanguageChanged, [&] { log << "appLanguage"; });
    QObject::connect(&e, &AppEnvironment::captureModeChanged, [&] { log << "captureMode"; });
    QObject::connect(&e, &AppEnvironment::displayFontSizeChanged, [&] { log << "fontSize"; });
    QObject::connect(&e, &AppEnvironment::activeContextGroupIDChanged, [&] { log << "context"; });
    QObject::connect(&e, &AppEnvironment::accessibilityGrantedChanged,
                     [&] { log << "accessibility"; });
    return log;
}

TEST_F(AppEnvironmentTest, constructionStartsNothing) {
    // Stored before the environment is built, yet German is still expected below: stored values
    // are not applied until start().
    settingsBackend.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    AppEnvironment& e = build();
    EXPECT_FALSE(e.watcher()->isPolling());
    EXPECT_EQ(e.maintenanceTimerCount(), 0);
    // Neither a timer nor a task is waiting, so an environment that was built but not started does
    // nothing when time passes.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(taskRunner.backgroundCount(), 0);
    EXPECT_EQ(e.captureMode(), CaptureMode::active);
    EXPECT_EQ(e.appLanguage(), AppLanguage::german);
    EXPECT_EQ(e.displayFontSize(), 14.0);
    EXPECT_EQ(e.refreshToken(), 0);
    EXPECT_FALSE(e.accessibilityGranted());
    EXPECT_TRUE(e.unlockedBoardIDs().isEmpty());
    EXPECT_EQ(e.activeContextGroupID(), std::nullopt);
}

TEST_F(AppEnvironmentTest, startAppliesStoredStateInOrder) {
    AppEnvironment& e = build();
    // The group has to exist, because start() adopts a stored work context only if its group can
    // be found.
    const BoardGroup group = e.boardStore().createGroup(QStringLiteral("Kunde A"));
    // Written to the settings store directly and not through the environment's setters, so the
    // published state keeps its defaults and start() has something to announce.
    e.settings().setAppLanguageRaw(QStringLiteral("en"));
    e.settings().setCaptureModeRaw(QStringLiteral("aus"));
    e.settings().setDisplayFontSize(17.0);
    e.settings().setActiveContextGroupID(group.id);
    syntheticInput.setTrusted(true);
    QStringList log;
    recordChanges(e, log);
    QSignalSpy languageDidChange(&e, &AppEnvironment::appLanguageDidChange);

    e.start();

    // The list compares the order as well as the content, so applying the settings in another
    // sequence fails here.
    EXPECT_EQ(log, (QStringList{"appLanguage", "captureMode", "fontSize", "context",
                                "accessibility"}));
    EXPECT_EQ(languageDidChange.count(), 1);
    EXPECT_EQ(e.captureMode(), CaptureMode::off);
    EXPECT_TRUE(e.watcher()->isPolling());  // the timer runs, every poll returns at once
    // Mode "aus" pauses the watcher but leaves its timer running.
    EXPECT_TRUE(e.watcher()->isPaused());
    EXPECT_EQ(e.displayFontSize(), 17.0);
    EXPECT_EQ(e.activeContextGroupID(), group.id);
    EXPECT_EQ(e.activeContextGroupName(), QStringLiteral("Kunde A"));
    // The one refresh comes from the work context, whose change raises the token; the language,
    // the mode and the font size leave it alone.
    EXPECT_EQ(e.refreshToken(), 1);
    EXPECT_TRUE(e.accessibilityGranted());
    // One timer each for the expiry purge, the check of the input trust and the hourly prune.
    EXPECT_EQ(e.maintenanceTimerCount(), 3);
    // The purge, the prune and the pass over older data.
    EXPECT_EQ(taskRunner.backgroundCount(), 3);
}

TEST_F(AppEnvironmentTest, startWithDefaultsAnnouncesNothingAndWritesTheModeBack) {
    AppEnvironment& e = build();
    // The same as the published default, so the first trust check finds no change to announce.
    syntheticInput.setTrusted(false);
    QStringList log;
    recordChanges(e, log);
    e.start();
    e.start();  // runs once
    EXPECT_EQ(e.maintenanceTimerCount(), 3);
    // The purge, the prune and the pass over older data.
    EXPECT_EQ(taskRunner.backgroundCount(), 3);
    // The applied values equal the defaults, and setting an equal value sends no signal.
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
    EXPECT_EQ(settingsBackend.value(QStringLiteral("captureMode")), QStringLiteral("ein"));
    // Asked separately from the value, to prove that the mode really was written although it had
    // not changed.
    EXPECT_TRUE(settingsBackend.hasStoredValue(QStringLiteral("captureMode")));
    EXPECT_FALSE(e.watcher()->isPaused());
    EXPECT_EQ(e.refreshToken(), 0);
}

TEST_F(AppEnvironmentTest, startRepairsUnknownStoredValues) {
    // Neither value is one the program knows. The mode falls back to active and is corrected in
    // the settings too; for the language just the fallback in use is checked.
    settingsBackend.setValue(QStringLiteral("captureMode"), QStringLiteral("xyz"));
    settingsBackend.setValue(QStringLiteral("appLanguage"), QStringLiteral("fr"));
    AppEnvironment& e = build();
    e.start();
    EXPECT_EQ(e.captureMode(), CaptureMode::active);
    EXPECT_EQ(settingsBackend.value(QStringLiteral("captureMode")), QStringLiteral("ein"));
    EXPECT_EQ(e.appLanguage(), AppLanguage::german);
}

TEST_F(AppEnvironmentTest, staleWorkContextStaysStoredButInactive) {
    // No group with this id was created. The environment runs without a work context, but the
    // stored id is left in place and no refresh is triggered.
    settingsBackend.setValue(QStringLiteral("activeContextGroupID"), qint64(99));
    AppEnvironment& e = build();
    e.start();
    EXPECT_EQ(e.activeContextGroupID(), std::nullopt);
    EXPECT_EQ(e.refreshToken(), 0);
    EXPECT_EQ(e.settings().activeContextGroupID(), 99);
}

// The purge and the prune at start may delete thousands of clips: they wait for a background
// thread and refresh the lists when done.
TEST_F(AppEnvironmentTest, startPurgesAndPrunesOffTheMainThread) {
    AppEnvironment& e = build();
    ClipItem expired;
    expired.plainText = QStringLiteral("abgelaufen");
    // Created two minutes and expired one minute before the start time, so the purge removes it
    // whatever the limit on the count is.
    expired.createdAt = kStartTime.addSecs(-120);
    expired.expiresAt = kStartTime.addSecs(-60);
    e.store().insert(expired);
    for (int i = 0; i < 4; ++i) {
        storeText(QStringLiteral("Eintrag %1").arg(i), kStartTime.addSecs(-10 + i));
    }
    // Five rows are stored in all: the purge takes the expired one and the prune takes one of the
    // remaining four, which leaves three.
    e.settings().setMaxItems(3);

    e.start();

    // start() has only queued the work: no row is gone yet.
    EXPECT_EQ(rowCount(), 5);
    EXPECT_EQ(e.refreshToken(), 0);
    taskRunner.runBackground();
    EXPECT_EQ(rowCount(), 3);
    // The rows are already deleted, but the refresh is handed to the main thread and waits there.
    EXPECT_EQ(e.refreshToken(), 0);
    taskRunner.runMain();
    // One refresh for the purge and one for the prune. The pass over older data finds no image to
    // complete and adds none.
    EXPECT_EQ(e.refreshToken(), 2);
}

// --- Opening the storage ------------------------------------------------------------------

// A keyring that cannot give or take the key at the first start leaves no empty database
// behind: the next start, with the keyring unlocked, begins as a first start again.
TEST(AppStorageOpen, keyringFailureAtFirstStartLeavesNoDatabase) {
    QTemporaryDir dir;
    const AppPaths paths(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
                         QStringLiteral("app.tavrin.Test"));
    const QString file =
        AppDatabase::appSupportDirectory(paths) + QLatin1Char('/') + AppDatabase::kDatabaseFileName;
    // A failure code of 0 means that the step works. In the last case reading succeeds without
    // finding a key, and it is storing the new key that fails.
    const struct {
        const char* name;
        std::int32_t readFailure;
        std::int32_t addFailure;
    } cases[] = {
        {"locked", SecretStatus::kInteractionNotAllowed, 0},
        {"no secret service", SecretStatus::kNotAvailable, 0},
        {"no default keyring", 0, SecretStatus::kNotAvailable},
    };
    // The cases share one folder, so a database left behind by one would also show up in the next.
    for (const auto& c : cases) {
        FakeSecretStore secrets;
        secrets.setReadFailure(c.readFailure);
        secrets.setAddFailure(c.addFailure);
        EXPECT_THROW(AppStorage::open(paths, secrets), EncryptionKeyError) << c.name;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.name;
    }

    // A store without failures on the same paths: this open creates the database and puts exactly
    // one key into the keyring.
    FakeSecretStore secrets;
    const AppStorage storage = AppStorage::open(paths, secrets);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(secrets.itemCount(), 1);
}

// --- A damaged settings file -------------------------------------------------------------

// A user who keeps every clip ("retentionDays" and "maxItems" 0) and whose settings file is then
// damaged. Clean-up by age or count on values the user did not choose would delete the history.
class DamagedSettingsTest : public AppEnvironmentTest {
protected:
    static constexpr int kOldClips = 1001;  // one more than the default count limit

    // Members of this class are destroyed before those of the base. The environment uses
    // fileSettings through a plain pointer, so it has to go here, while the backend still exists.
    ~DamagedSettingsTest() override { env.reset(); }

    QString file() const { return dir.filePath(QStringLiteral("Tavrin/settings.json")); }

    void writeKeepForever() {
        JsonFileSettingsBackend healthy(file());
        // Stored as qint64 so that the file marks the values as "int";
        // damagedFileNeverPrunesTheHistory searches for exactly that text.
        healthy.setValue(QStringLiteral("retentionDays"), QVariant::fromValue<qint64>(0));
        healthy.setValue(QStringLiteral("maxItems"), QVariant::fromValue<qint64>(0));
        healthy.setValue(QStringLiteral("captureMode"), QStringLiteral("ein"));
    }

    // A program start on the file: new backend, new environment, a history of clips 40 days
    // old.
    AppEnvironment& startOnFile() {
        // The old environment goes first, because the next line destroys the backend it points to.
        env.reset();
        fileSettings = std::make_unique<JsonFileSettingsBackend>(file());
        AppEnvironmentParts p = parts();
        p.settingsBackend = fileSettings.get();
        AppEnvironment& e = build(std::move(p));
        notices.clear();
        // Connected after building and before start(), so the notice has to be sent by start() or
        // later to be seen.
        QObject::connect(&e, &AppEnvironment::userNotice,
                         [this](const QString& text) { notices.append(text); });
        QList<ClipItem> old;
        for (int i = 0; i < kOldClips; ++i) {
            // One second apart, so the clips have distinct times, and all of them are well past 30
            // days.
            old.append(textClip(QStringLiteral("alt %1").arg(i), now().addDays(-40).addSecs(i)));
        }
        e.store().insertBatch(old);
        // Cleared just before start(), so that the lines checked afterwards come from the start
        // and the clean-up, not from building or filling the store.
        diagnostics.clear();
        e.start();
        taskRunner.runAll();  // a prune would run on the background thread
        return e;
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir;
    std::unique_ptr<JsonFileSettingsBackend> fileSettings;
    // What the environment gave the tray to show, since the last start.
    QStringList notices;
};

// Expected word for word twice: as the notice for the user, and with "Tavrin: " in front as a
// diagnostic line.
const QString kResetNotice = QStringLiteral(
    "Die Einstellungen waren beschädigt und wurden zurückgesetzt. Aus dem Verlauf wurde nichts "
    "gelöscht: Das Aufräumen nach Alter und Anzahl ruht, bis du die Aufbewahrung in den "
    "Einstellungen wieder speicherst.");

TEST_F(DamagedSettingsTest, damagedFileNeverPrunesTheHistory) {
    // Builds a damage function for one key. The returned lambda copies the two pointers, which is
    // enough because they point to string literals.
    const auto replaceValue = [](const char* key, const char* typed) {
        return [=](const QString& path) {
            QByteArray text = read(path);
            // Repeats the backend's own layout, line breaks and indentation included. The check
            // below fails if that layout changes; otherwise the replacement would do nothing and
            // the file would stay intact.
            const QByteArray from = QByteArray("\"") + key + "\": {\n      \"type\": \"int\",\n      \"value\": 0\n    }";
            ASSERT_TRUE(text.contains(from)) << text.toStdString();
            text.replace(from, QByteArray("\"") + key + "\": " + typed);
            write(path, text);
        };
    };
    // Covers files that cannot be parsed, files that parse but hold wrong types, and files that
    // cannot be read. One bad entry is enough to put clean-up on hold. The garbage array is given
    // its length of 11 because it begins with a zero byte, where a plain C string would end.
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"truncated",
         [](const QString& path) { write(path, read(path).first(read(path).size() / 2)); }},
        {"garbage", [](const QString& path) { write(path, QByteArray("\x00\xff{{garbage", 11)); }},
        {"wrong schema",
         [](const QString& path) { write(path, R"({"retentionDays": 0, "maxItems": 0})"); }},
        {"one bad value", replaceValue("maxItems", R"({"type": "int", "value": "0"})")},
        {"wrong types", [&](const QString& path) {
             // Both limits are damaged one after the other; each step reads the file and writes it
             // back, so the second works on the result of the first.
             replaceValue("retentionDays", R"({"type": "string", "value": "0"})")(path);
             replaceValue("maxItems", R"({"type": "bool", "value": false})")(path);
         }},
        {"mode 000",
         [](const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0); }},
        {"a folder in its place",
         [](const QString& path) {
             // The file has to go first, as a folder cannot be created under a name that is taken.
             QFile::remove(path);
             QDir().mkpath(path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is dropped before its settings folder is deleted, so it cannot write
        // into the folder while the next case is prepared.
        env.reset();
        QDir(dir.filePath(QStringLiteral("Tavrin"))).removeRecursively();
        writeKeepForever();
        c.damage(file());
        // Root reads a file of mode 000 all the same: then nothing is damaged.
        const bool damaged = QByteArray(c.name) != "mode 000" ||
                             ::access(QFile::encodeName(file()).constData(), R_OK) != 0;

        // The backend may report the damage on stderr. The text is caught to keep the test output
        // readable and shown only if the diagnostics differ.
        testing::internal::CaptureStderr();
        AppEnvironment& e = startOnFile();
        const std::string backendLines = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rowCount(), kOldClips);
        // The hold is what protects the history: it is on exactly when the file was damaged.
        EXPECT_EQ(e.settings().isRetentionOnHold(), damaged);
        // Lets the hourly prune come due once, since the hold must last beyond the work done at
        // the start.
        scheduler.advance(AppEnvironment::kPruneInterval);
        taskRunner.runAll();
        EXPECT_EQ(rowCount(), kOldClips) << "hourly clean-up";
        EXPECT_EQ(diagnostics, damaged ? QStringList{QStringLiteral("Tavrin: ") + kResetNotice}
                                       : QStringList())
            << backendLines;
        // Still a single notice after the hourly tick, so the tick does not repeat it.
        EXPECT_EQ(notices, damaged ? QStringList{kResetNotice} : QStringList());
        if (!damaged) continue;

        // The next start, with nothing saved in between, still prunes nothing and tells nothing.
        testing::internal::CaptureStderr();
        // This start reads whatever the previous one left on disk, so the hold has to survive
        // there without the message being sent again.
        startOnFile();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rowCount(), kOldClips);
        EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.join('\n').toStdString();
        EXPECT_TRUE(notices.isEmpty());

        // Saving the retention again is the user's choice: clean-up follows it from then on.
        env->settings().setRetentionDays(30);
        // The count limit alone would remove one of the 1001 clips. It is the limit of 30 days
        // that takes them all, as they are 40 days old.
        env->settings().setMaxItems(1000);
        env->pruneTick();
        taskRunner.runAll();
        // An empty history proves that the hold is over and that both saved limits are in force.
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_F(AppEnvironmentTest, maintenanceTimersFireOnTheSchedulersClock) {
    AppEnvironment& e = build();
    syntheticInput.setTrusted(true);
    e.start();
    // Runs the work queued by start(), so that the counts below come from the timers alone.
    taskRunner.runAll();
    ASSERT_EQ(e.refreshToken(), 0);

    // Expiry purge every 10 seconds.
    ClipItem code;
    code.plainText = QStringLiteral("123456");
    code.createdAt = now();
    // Lies between two ticks of the purge: at 10 s the clip is still valid, at 20 s it is due.
    code.expiresAt = now().addSecs(15);
    e.store().insert(code);
    scheduler.advance(10s);
    EXPECT_EQ(taskRunner.backgroundCount(), 0);  // nothing due: nothing to do
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(e.refreshToken(), 0);
    scheduler.advance(10s);
    EXPECT_EQ(rowCount(), 1);  // the purge waits for its background thread
    taskRunner.runAll();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(e.refreshToken(), 1);

    // Input trust every 2 seconds, announced only when it changes.
    QSignalSpy trust(&e, &AppEnvironment::accessibilityGrantedChanged);
    syntheticInput.setTrusted(false);
    scheduler.advance(2s);
    EXPECT_FALSE(e.accessibilityGranted());
    // Five more checks find the same state, so the signal count stays at 1.
    scheduler.advance(10s);
    EXPECT_EQ(trust.count(), 1);
    syntheticInput.setTrusted(true);
    scheduler.advance(2s);
    EXPECT_TRUE(e.accessibilityGranted());

    // Pruning every hour, with the settings read afresh.
    for (int i = 0; i < 3; ++i) {
        storeText(QStringLiteral("Eintrag %1").arg(i), now().addSecs(i));
    }
    // Changed after start(), so the prune must read the limit when its timer fires instead of
    // keeping an earlier value.
    e.settings().setMaxItems(1);
    const qint64 before = e.refreshToken();
    // Advances to exactly one hour on the scheduler's clock. The steps above add up to 34 s, which
    // leaves 3566 s.
    scheduler.advance(std::chrono::milliseconds(3'600'000) - scheduler.now());
    EXPECT_EQ(rowCount(), 3);  // the prune waits for its background thread
    taskRunner.runAll();
    EXPECT_EQ(rowCount(), 1);
    // One more than before the hour: the purge ticks that also fired in it found nothing due and
    // caused no refresh.
    EXPECT_EQ(e.refreshToken(), before + 1);
}

// The clean-ups take the deleted clips out of the built search index: the next search typed in
// the panel finds it built, and no rebuild runs.
TEST_F(AppEnvironmentTest, cleanUpTicksKeepTheSearchIndexBuilt) {
    AppEnvironment& e = build();
    e.start();
    // Clears the tasks queued by start(), so that the pass over older data cannot touch the index
    // later on.
    taskRunner.runAll();
    storeText(QStringLiteral("bleibt"));
    ClipItem code;
    code.plainText = QStringLiteral("123456");
    code.createdAt = now();
    // Expires after 5 s, and the clock is moved by 6 s below: past the expiry but short of the
    // first purge timer at 10 s. The purge is therefore the one fired by the test.
    code.expiresAt = now().addSecs(5);
    e.store().insert(code);
    for (int i = 0; i < 3; ++i) {
        storeText(QStringLiteral("alt %1").arg(i), now().addSecs(-10 + i));
    }
    // Five clips are indexed here. The purge takes the expired one, which gives 4, and the prune
    // to one item then gives 1.
    e.store().ensureSearchIndex();

    struct Case {
        const char* tick;
        std::function<void()> prepare;
        std::function<void()> fire;
        qsizetype indexSize;
    };
    const std::vector<Case> cases = {
        {"purge", [] {}, [&] { e.purgeExpiredTick(); }, 4},
        {"prune", [&] { e.settings().setMaxItems(1); }, [&] { e.pruneTick(); }, 1},
    };
    scheduler.advance(6s);  // the code has expired; its tick has not run yet
    taskRunner.runAll();
    int builds = 0;
    // Set after the first build, so anything it counts would be a rebuild caused by a clean-up.
    e.store().setIndexBuildHookForTesting([&] { ++builds; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        c.prepare();
        // The tick is called directly, which keeps the timers and their other work out of the
        // result.
        c.fire();
        taskRunner.runAll();
        EXPECT_EQ(e.store().searchIndexSizeForTesting(), c.indexSize);
        EXPECT_EQ(builds, 0);
    }
}

TEST_F(AppEnvironmentTest, timersDoNothingOnceTheEnvironmentIsGone) {
    AppEnvironment& e = build();
    e.start();
    // Destroyed with its timers still set; the lambdas behind them must not run afterwards.
    env.reset();
    scheduler.advance(std::chrono::hours(2));
    // Two hours cover the due times of all three timers, and nothing may have been set again.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// --- The background pass over older data -----------------------------------------------------

TEST_F(AppEnvironmentTest, backgroundPassCompletesOlderClipsAndRefreshesOnce) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("Quittung"));
    for (int i = 0; i < 2; ++i) {
        ClipItem image;
        image.kind = ClipItemKind::image;
        // The widths 40 and 41 make two different pictures, so the store has no reason to treat
        // one as a copy of the other.
        image.imageData = pngImage(40 + i, 30);
        image.createdAt = now().addSecs(i);
        e.store().insert(image);
    }
    // Done in SQL behind the store's back, to put the rows in the state of clips that have no
    // thumbnail yet.
    executeSql(QStringLiteral("UPDATE clipItem SET encThumbnail = NULL"));

    e.start();
    taskRunner.runBackground();
    EXPECT_EQ(textRecognizer.callCount(), 2);
    // The thumbnails and texts are made in the background, but the refresh waits for the main
    // thread.
    EXPECT_EQ(e.refreshToken(), 0);
    taskRunner.runMain();
    // One refresh for the whole pass, not one per image; the purge and the prune had nothing to
    // delete.
    EXPECT_EQ(e.refreshToken(), 1);
    for (const ClipItem& clip : e.store().recent(10)) {
        EXPECT_TRUE(clip.thumbnailData.has_value());
        EXPECT_EQ(clip.ocrText, QStringLiteral("Quittung"));
    }
}

TEST_F(AppEnvironmentTest, backgroundPassWithoutImagesEndsWithoutRefresh) {
    AppEnvironment& e = build();
    // A text clip has nothing to recognise, so the pass reports no change and the lists stay as
    // they are.
    storeText(QStringLiteral("nur Text"));
    e.start();
    taskRunner.runAll();
    EXPECT_EQ(e.refreshToken(), 0);
    EXPECT_EQ(textRecognizer.callCount(), 0);
}

TEST_F(AppEnvironmentTest, backgroundPassSkipsFailingStepsAndUnreadableImages) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("lesbar"));
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    image.createdAt = now();
    const ClipItem good = e.store().insert(image);
    // Another size than the first picture, so that it becomes a row of its own; the last check of
    // this test confirms that.
    image.imageData = pngImage(50, 50);
    image.createdAt = now().addSecs(-5);
    const ClipItem damaged = e.store().insert(image);
    // A box sealed under another key: neither thumbnail nor text can be made from it.
    const QByteArray foreign = ContentCipher::ephemeral().seal(pngImage(50, 50));
    e.database().dbQueue().write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clipItem SET encImageData = ?, encThumbnail = NULL "
                                  "WHERE id = ?"),
                   {foreign, *damaged.id});
    });
    // The board thumbnail step fails as a whole.
    executeSql(QStringLiteral("DROP TABLE boardItem"));
    // A text clip missing its normalized hash.
    storeText(QStringLiteral("  Hallo   Welt "));
    // Clears the hash in every row, images included; the query at the end counts only the text
    // clips.
    executeSql(QStringLiteral("UPDATE clipItem SET normalizedHash = NULL"));

    e.start();
    taskRunner.runAll();

    // Only the intact picture reaches the recogniser, since the damaged one cannot be decrypted.
    EXPECT_EQ(textRecognizer.callCount(), 1);
    EXPECT_EQ(e.store().ocrCandidateIDs(), QList<qint64>{*damaged.id});  // tried again next start
    // The steps that succeeded still lead to a single refresh, in spite of the failures beside
    // them.
    EXPECT_EQ(e.refreshToken(), 1);
    const qint64 missingHashes = e.database().dbQueue().read([](DatabaseConnection& db) {
        return db
            .queryValue(QStringLiteral(
                "SELECT count(*) FROM clipItem WHERE kind = 'text' AND normalizedHash IS NULL"))
            .toInt64();
    });
    // The hash was filled in although another step failed, so one failing step does not end the
    // pass.
    EXPECT_EQ(missingHashes, 0);
    EXPECT_NE(good.id, damaged.id);
}

TEST_F(AppEnvironmentTest, backgroundPassAfterTheEnvironmentWentReadsNoMoreImages) {
    AppEnvironment& e = build();
    for (int i = 0; i < 3; ++i) {
        ClipItem image;
        image.kind = ClipItemKind::image;
        image.imageData = pngImage(40 + i, 30);
        image.createdAt = now().addSecs(i);
        e.store().insert(image);
    }
    // The pass is queued here but not run yet, so the environment is gone before the first image
    // is looked at.
    e.start();
    env.reset();
    // The program is ending and waits for the pass: no image is read any more (they stay
    // candidates for the next start), and nothing else happens.
    taskRunner.runAll();
    EXPECT_EQ(textRecognizer.callCount(), 0);
}

TEST_F(AppEnvironmentTest, backgroundPassLeavesTheSearchIndexBuilt) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("Quittung"));
    storeText(QStringLiteral("erster Text"));
    storeText(QStringLiteral("zweiter Text"), now().addSecs(1));
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    image.createdAt = now().addSecs(2);
    e.store().insert(image);
    // Storing clips does not build the index by itself; the size is empty until something asks for
    // it.
    ASSERT_FALSE(e.store().searchIndexSizeForTesting().has_value());

    e.start();
    EXPECT_FALSE(e.store().searchIndexSizeForTesting().has_value());  // not on this thread
    taskRunner.runBackground();
    // Built after the recognised text was stored, so the first search only scans it.
    EXPECT_EQ(e.store().searchIndexSizeForTesting(), 3);
    // Finds the image by its recognised text, and in lower case, so the text had been stored and
    // is searchable.
    EXPECT_EQ(e.store().searchClips(QStringLiteral("quittung"), 10).size(), 1);
}

// --- Published state and its change handling ----------------------------------------------

TEST_F(AppEnvironmentTest, captureModeChangesPauseWithoutASecondTimer) {
    AppEnvironment& e = build();
    e.start();
    e.setCaptureMode(CaptureMode::off);
    // The polling timer is left running and a separate flag makes it idle, so switching back needs
    // no second timer.
    EXPECT_TRUE(e.watcher()->isPolling());
    EXPECT_TRUE(e.watcher()->isPaused());
    EXPECT_EQ(settingsBackend.value(QStringLiteral("captureMode")), QStringLiteral("aus"));
    e.setCaptureMode(CaptureMode::forgetful);
    // Forgetful mode captures too, so it ends the pause just as active mode would.
    EXPECT_FALSE(e.watcher()->isPaused());
    EXPECT_EQ(settingsBackend.value(QStringLiteral("captureMode")), QStringLiteral("vergesslich"));
    // The stored value is deleted to make a write visible: if the setter skipped equal values, the
    // key would still be missing afterwards.
    settingsBackend.remove(QStringLiteral("captureMode"));
    e.setCaptureMode(CaptureMode::forgetful);  // the same value is still written
    EXPECT_TRUE(settingsBackend.hasStoredValue(QStringLiteral("captureMode")));
}

TEST_F(AppEnvironmentTest, workContextChangeHandling) {
    AppEnvironment& e = build();
    // The setter takes the id without looking for a group; the check against existing groups
    // belongs to start().
    e.setActiveContextGroupID(5);
    EXPECT_EQ(e.refreshToken(), 1);
    EXPECT_EQ(e.settings().activeContextGroupID(), 5);

    // Removed so that a write by the next call would show. Unlike the capture mode, an unchanged
    // work context is not stored again.
    settingsBackend.remove(QStringLiteral("activeContextGroupID"));
    e.setActiveContextGroupID(5);  // same value: nothing written, no refresh
    EXPECT_EQ(e.refreshToken(), 1);
    EXPECT_FALSE(settingsBackend.hasStoredValue(QStringLiteral("activeContextGroupID")));

    e.setActiveContextGroupID(5);
    // An empty QVariant stands for no context. It counts as a change from 5 and so raises the
    // token to 2.
    e.setActiveContextGroupIDValue(QVariant());
    EXPECT_EQ(e.activeContextGroupID(), std::nullopt);
    EXPECT_EQ(e.refreshToken(), 2);
    EXPECT_EQ(e.activeContextGroupName(), std::nullopt);
}

TEST_F(AppEnvironmentTest, languageAndFontSizeChangeHandling) {
    AppEnvironment& e = build();
    QSignalSpy didChange(&e, &AppEnvironment::appLanguageDidChange);
    // German is already set, so the setter returns without a signal and without storing anything.
    e.setAppLanguage(AppLanguage::german);
    EXPECT_EQ(didChange.count(), 0);
    EXPECT_FALSE(settingsBackend.hasStoredValue(QStringLiteral("appLanguage")));
    e.setAppLanguage(AppLanguage::english);
    ASSERT_EQ(didChange.count(), 1);
    // The signal carries the new language, so a receiver need not ask the environment for it.
    EXPECT_EQ(didChange[0][0].value<AppLanguage>(), AppLanguage::english);
    EXPECT_EQ(settingsBackend.value(QStringLiteral("appLanguage")), QStringLiteral("en"));

    e.setDisplayFontSize(14.0);  // written also when unchanged
    EXPECT_TRUE(settingsBackend.hasStoredValue(QStringLiteral("displayFontSize")));
}

TEST_F(AppEnvironmentTest, capturePolicyFollowsExcludedApplicationsAtOnce) {
    AppEnvironment& e = build();
    e.start();
    windowSystem.setFrontmostApplication(
        WindowSystem::Application{QStringLiteral("Signal"), QStringLiteral("Signal")});
    // Changed while the watcher is already running, so the exclusion has to be read at capture
    // time and not just at the start.
    e.settings().setExcludedBundleIDs({QStringLiteral("Signal")});
    Clipboard::Content copied;
    copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "geheim");
    clipboard.copyFromOtherProgram(copied);
    // Polls by hand, so the test does not depend on the watcher's interval.
    e.watcher()->poll();
    EXPECT_EQ(rowCount(), 0);
    // The refused capture is counted even though nothing of it is stored.
    EXPECT_EQ(e.settings().blockedExcludedAppCount(), 1);
}

TEST_F(AppEnvironmentTest, maskingReviewsSuspendTheWatcherUntilTheLastCloses) {
    AppEnvironment& e = build();
    // The calls are counted and need not be paired with an object: the count goes 1, 2, 1 and the
    // watcher stays suspended until it reaches 0.
    e.beginMaskingReview();
    e.beginMaskingReview();
    e.endMaskingReview();
    EXPECT_TRUE(e.watcher()->isSuspended());
    e.endMaskingReview();
    e.endMaskingReview();  // never below 0
    EXPECT_EQ(e.maskingReviewCount(), 0);
    EXPECT_FALSE(e.watcher()->isSuspended());
}

TEST_F(AppEnvironmentTest, maskingReviewGuardsResumeCaptureOnlyWhenTheLastIsGone) {
    AppEnvironment& e = build();
    e.start();
    auto first = std::make_unique<MaskingReviewGuard>(&e);
    // Built in place, so no temporary guard is made whose end would lower the count; the optional
    // then lets the test end it at a chosen moment.
    std::optional<MaskingReviewGuard> second(std::in_place, &e);
    EXPECT_EQ(e.maskingReviewCount(), 2);
    first.reset();
    EXPECT_TRUE(e.watcher()->isSuspended());
    Clipboard::Content copied;
    copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "Anna Muster");
    clipboard.copyFromOtherProgram(copied);
    // Polled while one guard remains, so the copied text must not become a clip.
    e.watcher()->poll();
    EXPECT_EQ(rowCount(), 0);
    second.reset();
    EXPECT_EQ(e.maskingReviewCount(), 0);
    EXPECT_FALSE(e.watcher()->isSuspended());
    e.watcher()->poll();  // what was copied during the review stays out
    EXPECT_EQ(rowCount(), 0);

    // A local variable that ends with the test body, after the environment has been destroyed in
    // the next line.
    MaskingReviewGuard outlived(&e);
    env.reset();  // the guard's end is then a no-op
}

// --- Controllers, paste stack, boards, relaunch -----------------------------------------------

class FakeHUDWindow : public PasteStackHUDWindow {
public:
    // Counts through a reference because a new window is made for each stack; a counter inside the
    // window would be lost with it.
    explicit FakeHUDWindow(int& shownCount) : m_shownCount(shownCount) {}
    void show() override { ++m_shownCount; }
    void hide() override {}

private:
    int& m_shownCount;
};

TEST_F(AppEnvironmentTest, pasteStackChangesShowAndHideTheDisplay) {
    int windowsShown = 0;
    AppEnvironmentParts p = parts();
    // Takes the place of the real window. The counter is captured by reference and is updated by
    // every window made here.
    p.makeStackHUDWindow = [&](AppEnvironment&) {
        return std::make_unique<FakeHUDWindow>(windowsShown);
    };
    AppEnvironment& e = build(std::move(p));
    syntheticInput.setTrusted(true);
    e.start();
    QSignalSpy changed(&e, &AppEnvironment::pasteStackChanged);

    ClipItem a;
    a.plainText = QStringLiteral("eins");
    ClipItem b;
    b.plainText = QStringLiteral("zwei");
    e.pasteStack().start({a, b});
    EXPECT_NE(e.stackHUD().panel(), nullptr);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_GE(changed.count(), 1);

    e.pasteStack().cancel();
    // Cancelling removes the panel altogether and does not merely hide it, which is why the next
    // start shows a second window.
    EXPECT_EQ(e.stackHUD().panel(), nullptr);
    e.pasteStack().start({a});
    EXPECT_EQ(windowsShown, 2);
}

TEST_F(AppEnvironmentTest, controllersAreMadeOnceOnFirstUse) {
    int panelsMade = 0;
    AppEnvironmentParts p = parts();
    p.makePanelController = [&](AppEnvironment& environment) -> std::unique_ptr<PanelController> {
        ++panelsMade;
        return std::make_unique<HeadlessPanelController>(environment, windowSystem);
    };
    AppEnvironment& e = build(std::move(p));
    // Building the environment has not called the factory yet; the first call of panelController()
    // does.
    EXPECT_EQ(panelsMade, 0);
    PanelController& first = e.panelController();
    // Compares addresses: the same object has to come back, because callers keep state in it.
    EXPECT_EQ(&first, &e.panelController());
    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(&e.pasteStack(), &e.pasteStack());
    EXPECT_EQ(&e.libraryController(), &e.libraryController());
    EXPECT_EQ(&e.voiceController(), &e.voiceController());
}

TEST_F(AppEnvironmentTest, panelShowMarksTheStepAndHideLocksBoards) {
    AppEnvironment& e = build();
    QSignalSpy shown(&e, &AppEnvironment::panelDidShow);
    // Set before the panel opens, because the window in front at that moment becomes the target
    // for pasting.
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{4});
    e.setUnlockedBoardIDs({3, 8});
    e.panelController().showPanel();
    EXPECT_TRUE(e.panelController().isPanelVisible());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(e.settings().didOpenPanel());
    // The cast relies on the default parts making a HeadlessPanelController.
    EXPECT_EQ(static_cast<HeadlessPanelController&>(e.panelController()).pasteTarget(),
              WindowSystem::WindowHandle{4});
    e.panelController().hidePanel();
    // Hiding the panel empties the set of unlocked boards, so they have to be unlocked again the
    // next time.
    EXPECT_TRUE(e.unlockedBoardIDs().isEmpty());
    EXPECT_FALSE(e.panelController().isPanelVisible());
}

TEST_F(AppEnvironmentTest, missingPermissionShowsSetupOncePerRun) {
    AppEnvironment& e = build();
    e.notifyMissingPermission();
    e.notifyMissingPermission();
    // The second call is swallowed: the environment remembers that the setup was already shown.
    EXPECT_EQ(static_cast<HeadlessOnboardingController&>(e.onboardingController()).showCount(),
              1);
}

class ScriptedOwnerAuth : public OwnerAuth {
public:
    void authenticate(const QString& reason, std::function<void(bool)> reply) override {
        reasons << reason;
        // Answers inside the call, so a test can read the result on the next line without running
        // an event loop.
        reply(answer);
    }
    // An empty optional means that nothing stands in the way of asking the user.
    std::optional<Unavailable> unavailability() const override { return std::nullopt; }
    QStringList reasons;
    bool answer = false;
};

TEST_F(AppEnvironmentTest, boardUnlockAsksWithTheBoardsNameAndUnlocksNothingItself) {
    ScriptedOwnerAuth auth;
    AppEnvironmentParts p = parts();
    p.ownerAuth = &auth;
    AppEnvironment& e = build(std::move(p));
    // Starts out empty, to tell a missing reply from a refusal.
    std::optional<bool> answer;
    e.authenticateBoardUnlock(QStringLiteral("Projekte"), [&](bool ok) { answer = ok; });
    EXPECT_EQ(auth.reasons, QStringList{QStringLiteral("Board „Projekte“ entsperren")});
    EXPECT_EQ(answer, false);
    auth.answer = true;
    e.authenticateBoardUnlock(QStringLiteral("Projekte"), [&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, true);
    // A granted request only reports true; adding the board to the unlocked ones is left to the
    // caller.
    EXPECT_TRUE(e.unlockedBoardIDs().isEmpty());
}

TEST_F(AppEnvironmentTest, boardUnlockWithoutAuthenticationIsRefused) {
    AppEnvironment& e = build();
    std::optional<bool> answer;
    e.authenticateBoardUnlock(QStringLiteral("X"), [&](bool ok) { answer = ok; });
    // No ownerAuth was set for this environment. The callback still has to be called, with false,
    // so that the caller is not left waiting.
    EXPECT_EQ(answer, false);
}

TEST_F(AppEnvironmentTest, relaunchStartsANewInstanceThenEndsThisOne) {
    int started = 0;
    std::optional<int> exitCode;
    AppEnvironmentParts p = parts();
    // Stand in for starting and ending a process, so the relaunch can be watched from within the
    // test.
    p.startNewInstance = [&] { ++started; };
    p.terminate = [&](int code) { exitCode = code; };
    AppEnvironment& e = build(std::move(p));
    e.relaunch();
    // The new instance is started at once, while this one is still running.
    EXPECT_EQ(started, 1);
    scheduler.advance(400ms);
    EXPECT_EQ(exitCode, std::nullopt);
    scheduler.advance(100ms);
    // The end comes after more than 400 ms and at most 500 ms on the scheduler's clock, with exit
    // code 0.
    EXPECT_EQ(exitCode, 0);
}

TEST_F(AppEnvironmentTest, missingRequiredPartIsRefused) {
    AppEnvironmentParts p = parts();
    // The clipboard serves as the example of a part the environment cannot do without: the
    // constructor throws instead of leaving the null pointer for later use.
    p.clipboard = nullptr;
    EXPECT_THROW(AppEnvironment(std::move(p)), std::invalid_argument);
}

}  // namespace
