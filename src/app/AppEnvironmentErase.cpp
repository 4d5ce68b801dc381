// The full erase of everything stored while the program runs.

#include "AppEnvironment.h"

#include "AppEnvironmentCore.h"
#include "RepeatingTimer.h"

#include <CaptureSaveQueue.h>
#include <ClipboardKeeper.h>
#include <LocalModelProvider.h>
#include <VoiceTranscriber.h>
#include <LoginItem.h>
#include <PasteStackController.h>
#include <PasteboardWatcher.h>

// Can be called again without effect: the pointers are then null and the timer list is empty.
// Afterwards handleCapture finds no keeper and skips those calls.
void AppEnvironment::stopWatcherAndTimers() {
    m_keeper.reset();
    if (m_watcher) {
        m_watcher->stopPolling();
        m_watcher.reset();
    }
    for (const std::unique_ptr<RepeatingTimer>& timer : m_maintenanceTimers) {
        timer->invalidate();
    }
    m_maintenanceTimers.clear();
}

void AppEnvironment::eraseAllData() {
    // Tested before anything changes, so an erase refused during a download leaves the login item,
    // the watcher and the data as they were.
    if (m_localModelProvider->isDownloading() || m_voiceTranscriber->isDownloading()) {
        throw DataErasureError(DataErasureError::Case::modelDownloadInProgress);
    }
    if (m_parts.loginItem != nullptr && m_parts.loginItem->isEnabled()) {
        m_parts.loginItem->unregister();
    }

    // Nothing may write new data while the database is emptied; none of this is undone, also
    // when the erasure fails below.
    stopWatcherAndTimers();
    m_captureSaves->discard();
    pasteStack().cancel();
    m_voiceTranscriber->resetAfterErasure();
    m_localModelProvider->resetAfterErasure();
    setUnlockedBoardIDs({});
    setActiveContextGroupID(std::nullopt);

    AppDatabase& db = *m_core->storage.database;
    if (m_parts.eraseStoredData) {
        // A supplied eraser replaces both database steps below, so it has to wipe the rows itself.
        m_parts.eraseStoredData(db);
    } else {
        db.dbQueue().write([](DatabaseConnection& connection) {
            AppDatabase::secureWipe(connection);
        });
        // SQLite cannot vacuum inside a transaction, so this is a separate step after the wipe's
        // own write.
        db.dbQueue().writeWithoutTransaction([](DatabaseConnection& connection) {
            AppDatabase::checkpointAndVacuum(connection);
        });
    }

    // Reached only when the wipe threw nothing; after a failure the stores are not reset and no
    // refresh is sent.
    m_core->store->resetAfterErase();
    m_core->boardStore->resetAfterErase();
    bumpRefreshToken();
}

void AppEnvironment::quit(int exitCode) {
    if (m_parts.terminate) {
        m_parts.terminate(exitCode);
    }
}
