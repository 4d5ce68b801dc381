// The encrypted backup of the "Privatsphäre" tab: export and import.

#include "PrivacySettingsController.h"

#include <AppEnvironment.h>
#include <BackupService.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <FileDialogs.h>
#include <Thumbnail.h>

// Takes backup export and import through dialogs on the main thread, then through a queued
// background job, and back to the main thread for the status line. Export asks for the passphrase
// first and the target second, while import picks the file first. The dialogs answer through
// callbacks, so each callback checks that the controller still exists before using it. Jobs get
// the stores, path and passphrase by value and return a function that alone touches the
// controller's members. Both directions share one status text, so a newer run replaces the older
// result.
void PrivacySettingsController::exportBackup() {
    if (isBusy() || m_desktop.passphrasePrompt == nullptr || m_desktop.fileDialogs == nullptr) {
        return;
    }
    // The dialog can outlive the controller. QPointer turns null when the object is destroyed,
    // which the callbacks test before each use.
    QPointer<PrivacySettingsController> self(this);
    askPassphrase(text(QStringLiteral("Passphrase für die Sicherung festlegen")),
                  [self](std::optional<QString> passphrase) {
        if (!self) return;
        if (!passphrase) {
            self->m_backupStatus =
                self->text(QStringLiteral("Export abgebrochen (Passphrase fehlt oder zu kurz)."));
            emit self->changed();
            return;
        }
        self->m_desktop.fileDialogs->chooseSaveFile(
            backupFileName(self->m_environment.now()),
            [self, passphrase = *passphrase](std::optional<QString> path) {
                // Cancelling the file dialog leaves the previous status line as it was, unlike a
                // missing passphrase, which is reported.
                if (self && path && !path->isEmpty()) self->runExport(passphrase, *path);
            });
    });
}

void PrivacySettingsController::runExport(const QString& passphrase, const QString& path) {
    // The environment is main-thread only, so stores and time are fetched here, before the job
    // starts. The shared pointers keep both stores alive until the job is done, even if the
    // controller goes first.
    std::shared_ptr<ClipStore> store = m_environment.sharedStore();
    std::shared_ptr<BoardStore> boards = m_environment.sharedBoardStore();
    const QDateTime now = m_environment.now();
    m_backupStatus = text(QStringLiteral("Sicherung wird exportiert …"));
    begin(Work::exportBackup, [this, store, boards, now, passphrase,
                                                    path]() -> std::function<void()> {
        try {
            const BackupService::Export made = BackupService::makeFullPayload(*store, *boards, now);
            BackupService::writeFile(path, BackupService::encrypt(made.payload, passphrase));
            // Only these three numbers travel to the main thread; the payload with the clip
            // contents ends with the job.
            const qint64 clips = made.payload.history.size();
            const qint64 boardCount = made.payload.boards.size();
            // Clips and images are added into one figure: 1 clip and 2 images left out give 3, and
            // the extra sentence appears. With 0 the status ends after the counts.
            const qint64 leftOut = made.clipsLeftOut + made.imagesLeftOut;
            return [this, clips, boardCount, leftOut] {
                QString status = text(QStringLiteral("Exportiert: %1, %2."))
                                     .arg(counted(QStringLiteral("%1 Verlaufs-Items"), clips),
                                          counted(QStringLiteral("%1 Boards"), boardCount));
                if (leftOut > 0) {
                    // A damaged row or image is never dropped without a word.
                    status += QLatin1Char(' ') +
                              counted(QStringLiteral("%1 beschädigte Inhalte konnten nicht "
                                                     "gesichert werden."),
                                      leftOut);
                }
                m_backupStatus = status;
            };
        } catch (const std::exception& error) {
            // The exception ends with this block, so its description is copied out before the
            // returned function runs later.
            const QString description = describeError(error);
            return [this, description] {
                m_backupStatus = text(QStringLiteral("Export fehlgeschlagen: %1")).arg(description);
            };
        }
    });
}

// Needs both desktop parts up front, although the passphrase is asked for only once a file is
// chosen.
void PrivacySettingsController::importBackup() {
    if (isBusy() || m_desktop.passphrasePrompt == nullptr || m_desktop.fileDialogs == nullptr) {
        return;
    }
    QPointer<PrivacySettingsController> self(this);
    m_desktop.fileDialogs->chooseOpenFile([self](std::optional<QString> path) {
            if (!self || !path || path->isEmpty()) return;
            self->askPassphrase(self->text(QStringLiteral("Passphrase der Sicherung eingeben")),
                                [self, path = *path](std::optional<QString> passphrase) {
                                    // A cancelled or short entry ends the import silently.
                                    if (self && passphrase) self->runImport(path, *passphrase);
                                });
        });
}

void PrivacySettingsController::runImport(const QString& path, const QString& passphrase) {
    std::shared_ptr<ClipStore> store = m_environment.sharedStore();
    std::shared_ptr<BoardStore> boards = m_environment.sharedBoardStore();
    m_backupStatus = text(QStringLiteral("Sicherung wird importiert …"));
    begin(Work::importBackup, [this, store, boards, path,
                                                    passphrase]() -> std::function<void()> {
        // Separates failures that cannot have touched the stores from those that may have. The
        // returned function gets a copy of its final value.
        bool restoreBegan = false;
        try {
            const BackupService::Payload payload =
                BackupService::decrypt(BackupService::readFile(path), passphrase);
            // Set before the call, because restore may throw after adding some entries. An
            // unreadable file or failed decryption throws earlier and leaves it false.
            restoreBegan = true;
            BackupService::restore(payload, *store, *boards, makeJPEGThumbnail);
            // Counts what the backup holds, not what restore added to the stores.
            const qint64 clips = payload.history.size();
            const qint64 boardCount = payload.boards.size();
            return [this, clips, boardCount] {
                // Runs on the main thread, as the environment requires, and only after restore has
                // returned.
                m_environment.bumpRefreshToken();
                m_backupStatus = text(QStringLiteral("Importiert: %1, %2."))
                                     .arg(counted(QStringLiteral("%1 Verlaufs-Items"), clips),
                                          counted(QStringLiteral("%1 Boards"), boardCount));
                loadFigures();
            };
        } catch (const std::exception& error) {
            const QString description = describeError(error);
            return [this, description, restoreBegan] {
                m_backupStatus = text(QStringLiteral("Import fehlgeschlagen: %1")).arg(description);
                // What was added before the failure stays: the lists and figures show it.
                if (restoreBegan) {
                    m_environment.bumpRefreshToken();
                    loadFigures();
                }
            };
        }
    });
}
