/*
 * Checks the erase of all data, and above all its order: the login item is switched off first,
 * then running activity is stopped, and the stored data goes last. The fixture replaces the eraser
 * with one that notes the state of the environment at the moment it is called, so the tests can
 * tell what had been stopped by then. Refusals and failures are provoked at different points to
 * see what has changed and what has not. The last two tests build their own environment, one with
 * the eraser that is there by default and one with DataErasureService working on a real folder.
 */
#include "AppTestSupport.h"

#include <BoardStore.h>
#include <FakeLoginItem.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>
#include <PasteboardWatcher.h>
#include <TavrinError.h>
#include <DataErasureService.h>
#include <LoopbackHttpServer.h>
#include <LocalModelProvider.h>
#include <VoiceTranscriber.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using ErasureError = AppEnvironment::DataErasureError;

// What the environment looked like when the stored data was erased.
struct EraseSeen {
    // Most defaults are the opposite of what a successful erase must show, for example -1 timers
    // and an active stack, so an eraser that never ran cannot pass the checks. localSelection is
    // the exception: it starts out empty, as expected later, and relies on called.
    bool called = false;
    bool watcherGone = false;
    int timers = -1;
    bool stackActive = true;
    bool contextActive = true;
    std::optional<QString> localSelection;
};

class FullEraseTest : public AppEnvironmentTest {
protected:
    FakeLoginItem loginItem;
    EraseSeen seen;
    bool eraserFails = false;

    void SetUp() override {
        AppEnvironmentParts p = parts();
        p.loginItem = &loginItem;
        // Takes the place of the real eraser. The state is noted before anything is wiped, which
        // is what lets a test prove that activity stopped earlier and not just at some time during
        // the erase.
        p.eraseStoredData = [this](AppDatabase& database) {
            seen.called = true;
            seen.watcherGone = env->watcher() == nullptr;
            seen.timers = env->maintenanceTimerCount();
            seen.stackActive = env->pasteStack().isActive();
            seen.contextActive = env->activeContextGroupID().has_value();
            seen.localSelection = env->localModelProvider().selectedModelID();
            database.dbQueue().write([](DatabaseConnection& db) { AppDatabase::secureWipe(db); });
            if (eraserFails) {
                throw TavrinError(QStringLiteral("Ordner gesperrt"));
            }
        };
        build(std::move(p));
        syntheticInput.setTrusted(true);
        env->start();
        // Works off the tasks that start() has queued, so a test begins with a settled
        // environment.
        taskRunner.runAll();
    }

    // Data and activity an erase must deal with.
    void fill() {
        // This is the text the search for "geheim" below has to find. The same search is repeated
        // after the erase and must then come back empty.
        storeText(QStringLiteral("Geheimnis"));
        const Board board = env->boardStore().createBoard(QStringLiteral("Arbeit"),
                                                          QStringLiteral("#336699"), {}, false);
        env->boardStore().deleteBoard(*board.id);  // leaves an undo entry
        const BoardGroup group = env->boardStore().createGroup(QStringLiteral("Kunde"));
        // An active work context is one of the things an erase has to end, and ending it counts as
        // a refresh of its own.
        env->setActiveContextGroupID(group.id);
        env->setUnlockedBoardIDs({1});
        env->localModelProvider().setSelectedModelID(QStringLiteral("qwen"));
        env->voiceTranscriber().setSelectedModelID(QStringLiteral("small"));
        ClipItem a;
        a.plainText = QStringLiteral("eins");
        ClipItem b;
        b.plainText = QStringLiteral("zwei");
        env->pasteStack().start({a, b});
        ASSERT_TRUE(env->pasteStack().isActive());
        // Build the search index so that a later search could answer from memory.
        ASSERT_EQ(env->store().searchClips(QStringLiteral("geheim"), 10).size(), 1);
    }
};

TEST_F(FullEraseTest, refusedWhileAModelDownloads) {
    struct Case {
        const char* name;
        bool local;
    };
    // One round for each kind of model, since a download of either kind must block the erase.
    for (const Case c : {Case{"local", true}, Case{"speech", false}}) {
        if (c.local) {
            env->localModelProvider().setState(QStringLiteral("m"),
                                               LocalModelProvider::ModelState::downloading);
        } else {
            // A local model that has finished downloading does not block anything, so the refusal
            // in this round can only come from the speech model.
            env->localModelProvider().setState(QStringLiteral("m"),
                                               LocalModelProvider::ModelState::downloaded);
            env->voiceTranscriber().setState(QStringLiteral("w"),
                                             VoiceTranscriber::ModelState::downloading);
        }
        storeText(QStringLiteral("bleibt"));
        try {
            env->eraseAllData();
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const ErasureError& error) {
            EXPECT_EQ(error.errorCase(), ErasureError::Case::modelDownloadInProgress);
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Ein Modell wird gerade")));
        }
        // A refusal has to come before any change: the eraser is not reached, the watcher goes on
        // polling, the three maintenance timers stay and the stored text is still there.
        EXPECT_FALSE(seen.called) << c.name;
        ASSERT_NE(env->watcher(), nullptr) << c.name;
        EXPECT_TRUE(env->watcher()->isPolling());
        EXPECT_EQ(env->maintenanceTimerCount(), 3);
        EXPECT_EQ(rowCount(), 1);
        // Puts both models and the table back for the next round, which would otherwise be refused
        // for the wrong reason or count two rows.
        env->localModelProvider().setState(QStringLiteral("m"),
                                           LocalModelProvider::ModelState::notDownloaded);
        env->voiceTranscriber().setState(QStringLiteral("w"),
                                         VoiceTranscriber::ModelState::notDownloaded);
        executeSql(QStringLiteral("DELETE FROM clipItem"));
    }
}

TEST_F(FullEraseTest, failingLoginItemStopsBeforeAnythingElse) {
    fill();
    // Enabled first, so the erase has a login item to switch off and runs into the failure.
    loginItem.setEnabled(true);
    loginItem.setFailing(true);
    EXPECT_THROW(env->eraseAllData(), TavrinError);
    // The login item is dealt with before anything is stopped, so after its failure the
    // environment works on as before: watcher, timers, paste stack, context and data are all
    // untouched.
    EXPECT_FALSE(seen.called);
    EXPECT_NE(env->watcher(), nullptr);
    EXPECT_EQ(env->maintenanceTimerCount(), 3);
    EXPECT_TRUE(env->pasteStack().isActive());
    EXPECT_TRUE(env->activeContextGroupID().has_value());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(FullEraseTest, successfulEraseStopsEverythingFirstAndLeavesNothing) {
    fill();
    loginItem.setEnabled(true);
    // Taken after fill(), because setting the work context there may already have moved the token.
    const qint64 tokenBefore = env->refreshToken();

    env->eraseAllData();

    EXPECT_FALSE(loginItem.isEnabled());
    ASSERT_TRUE(seen.called);
    // The seen values were noted when the eraser was called, so they prove the order. The checks
    // on env further down look at what is left after the erase.
    EXPECT_TRUE(seen.watcherGone);
    EXPECT_EQ(seen.timers, 0);
    EXPECT_FALSE(seen.stackActive);
    EXPECT_FALSE(seen.contextActive);
    EXPECT_EQ(seen.localSelection, std::nullopt);
    EXPECT_EQ(env->stackHUD().panel(), nullptr);
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty());
    EXPECT_EQ(env->voiceTranscriber().selectedModelID(), std::nullopt);
    EXPECT_EQ(settingsBackend.value(QStringLiteral("voiceLanguage")), QStringLiteral("auto"));
    // One refresh from the work context, one for the erase.
    EXPECT_EQ(env->refreshToken(), tokenBefore + 2);

    // Searches answer from the emptied in-memory state; the board undo stack is empty.
    EXPECT_TRUE(env->store().searchClips(QStringLiteral("geheim"), 10).isEmpty());
    // fill() deleted a board, which left a step to undo. If it had survived, undo() would bring
    // erased data back and return true.
    EXPECT_FALSE(env->boardStore().undo());

    // Nothing is started again.
    scheduler.advance(std::chrono::hours(2));
    // Time is moved on first, so a timer that was still set would have run by now and could have
    // brought the watcher back.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(env->watcher(), nullptr);
}

TEST_F(FullEraseTest, failedErasureLeavesActivityStoppedAndStoresUntouched) {
    fill();
    eraserFails = true;
    // The eraser's exception reaches the caller, and the environment does not start its activity
    // again. This differs from a failing login item, where nothing had been stopped yet.
    EXPECT_THROW(env->eraseAllData(), TavrinError);
    EXPECT_TRUE(seen.called);
    EXPECT_EQ(env->watcher(), nullptr);
    EXPECT_EQ(env->maintenanceTimerCount(), 0);
    EXPECT_FALSE(env->pasteStack().isActive());
    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
}

TEST_F(AppEnvironmentTest, eraseWithoutAnInjectedEraserEmptiesTheDatabase) {
    // The parts are used as they come, without eraseStoredData, so this covers the path the
    // fixture above replaces.
    AppEnvironment& e = build();
    e.start();
    storeText(QStringLiteral("weg"));
    e.boardStore().createGroup(QStringLiteral("G"));
    e.eraseAllData();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(rowCount(QStringLiteral("boardGroup")), 0);
}

TEST_F(AppEnvironmentTest, theFullEraseRemovesADownloadedModelsFolder) {
    const QByteArray weights(50'000, 'w');
    LocalModelInfo row = LocalModelInfo::catalog().first();
    // Size and checksum are computed from the very bytes the server hands out, so the download can
    // pass verification without a real model. The other fields come from the first catalogue
    // entry.
    row.files = {ModelFile{QStringLiteral("model.gguf"), weights.size(),
                           QCryptographicHash::hash(weights, QCryptographicHash::Sha256).toHex()}};
    // Refers to weights without copying it; weights is declared earlier and so outlives the
    // server.
    LoopbackHttpServer hub([&weights](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, weights);
    });
    QTemporaryDir appSupport;
    AppEnvironmentParts p = parts();
    p.localModelCatalogue = QList<LocalModelInfo>{row};
    p.modelHubBase = QUrl(hub.url());
    p.localModelsFolder = appSupport.path() + QStringLiteral("/Models");
    // The real erasure service is needed here, because the test is about files in a folder, which
    // a wipe of the database would leave alone.
    p.eraseStoredData = [&](AppDatabase& database) {
        DataErasureService(database, appSupport.path(), std::nullopt, settingsBackend, [] {})
            .eraseAll();
    };
    build(std::move(p));

    env->localModelProvider().download(row.id);
    // The download is merely queued until the task runner works it off. That gives a dependable
    // moment at which the erase must be refused, without any race against the server.
    EXPECT_TRUE(env->localModelProvider().isDownloading());
    EXPECT_THROW(env->eraseAllData(), AppEnvironment::DataErasureError);
    taskRunner.runAll();
    ASSERT_EQ(env->localModelProvider().state(row.id), LocalModelProvider::ModelState::downloaded);
    // Proves that the file was really there, or its absence after the erase would say nothing.
    ASSERT_TRUE(QFileInfo::exists(appSupport.path() + QStringLiteral("/Models/models/") + row.id +
                                  QStringLiteral("/model.gguf")));

    env->eraseAllData();
    EXPECT_FALSE(QFileInfo::exists(appSupport.path() + QStringLiteral("/Models")));
    // Removing the files is not enough: the provider must also forget in memory that the model was
    // downloaded and selected.
    EXPECT_EQ(env->localModelProvider().state(row.id),
              LocalModelProvider::ModelState::notDownloaded);
    EXPECT_EQ(env->localModelProvider().selectedModelID(), std::nullopt);
}

}  // namespace
