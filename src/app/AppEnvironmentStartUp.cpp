// Start-up, the maintenance timers and the background pass over older data.

#include "AppEnvironment.h"

#include "AppEnvironmentCore.h"
#include "RepeatingTimer.h"
#include "TaskRunner.h"

#include <PasteService.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>
#include <PasteboardWatcher.h>
#include <RecognizeText.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <SyntheticInput.h>

#include <algorithm>
#include <limits>

namespace {

int clampToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

}  // namespace

void AppEnvironment::start() {
    if (m_isStarted) {
        return;
    }
    m_isStarted = true;

    // 1-3: interface language, capture mode and font size as stored.
    setAppLanguage(
        AppLanguages::fromRawValue(m_settings->appLanguageRaw()).value_or(AppLanguage::german));
    setCaptureMode(
        CaptureModes::fromRawValue(m_settings->captureModeRaw()).value_or(CaptureMode::active));
    setDisplayFontSize(m_settings->displayFontSize());

    // 4: the work context, only while its group still exists; a stale id stays stored.
    if (const std::optional<qint64> stored = m_settings->activeContextGroupID()) {
        QList<BoardGroup> groups;
        try {
            groups = m_core->boardStore->groups();
        } catch (const std::exception&) {
        }
        const bool exists = std::any_of(groups.cbegin(), groups.cend(),
                                        [&](const BoardGroup& g) { return g.id == stored; });
        setActiveContextGroupID(exists ? stored : std::nullopt);
    }

    // 5: also pauses the watcher when the mode came back unchanged from the setting.
    applyCaptureState();

    // 6-7: both may delete thousands of clips after a long pause, so they run off the main
    // thread; a list opened meanwhile is refreshed when they are done.
    const QDateTime startTime = now();
    purgeInBackground(startTime);
    if (!checkRetentionHold()) {
        pruneInBackground(startTime);
    }

    // 8
    setAccessibilityGranted(m_parts.syntheticInput->isTrusted());

    // 9: the paste service asks the settings at the moment of each paste.
    QPointer<AppEnvironment> self(this);
    m_pasteService->setOnPasteWithoutPermission([self] {
        if (self) {
            self->notifyMissingPermission();
        }
    });
    m_pasteService->setOnPasteWithoutWindow([self] {
        if (self) {
            self->notifyPasteWithoutWindow();
        }
    });
    SettingsStore* settings = m_settings.get();
    m_pasteService->setShouldRestorePasteboard([settings] { return settings->restoreClipboard(); });
    m_pasteService->setCustomPlaceholders([settings] { return settings->customPlaceholders(); });

    // 10
    pasteStack().setOnChange([self] {
        if (self) {
            self->pasteStackDidChange();
        }
    });

    // 11
    std::shared_ptr<Core> core = m_core;
    TextRecognizer* recognizer = m_parts.textRecognizer;
    TaskRunner* runner = m_parts.taskRunner;
    runner->runInBackground([core, recognizer, runner, self] {
        runStartupMaintenance(core, *recognizer, *runner, self);
    });

    // 12
    startMaintenanceTimers();
}

bool AppEnvironment::checkRetentionHold() {
    bool beginsNow = m_parts.settingsBackend->wasResetOnLoad();
    if (m_settings->hasMistypedRetention() && !m_settings->isRetentionOnHold()) {
        m_settings->holdRetention();
        beginsNow = true;
    }
    if (beginsNow) {
        const QString text = localized(QStringLiteral(
            "Die Einstellungen waren beschädigt und wurden zurückgesetzt. Aus dem Verlauf wurde "
            "nichts gelöscht: Das Aufräumen nach Alter und Anzahl ruht, bis du die Aufbewahrung "
            "in den Einstellungen wieder speicherst."),
            m_appLanguage);
        writeDiagnostic(QStringLiteral("Tavrin: ") + text);
        emit userNotice(text);
    }
    return m_settings->isRetentionOnHold();
}

void AppEnvironment::startMaintenanceTimers() {
    QPointer<AppEnvironment> self(this);
    const auto makeTimer = [&](std::chrono::milliseconds interval, void (AppEnvironment::*tick)()) {
        m_maintenanceTimers.push_back(
            std::make_unique<RepeatingTimer>(*m_parts.scheduler, interval, [self, tick] {
                if (self) {
                    (self.data()->*tick)();
                }
            }));
    };
    makeTimer(kPurgeInterval, &AppEnvironment::purgeExpiredTick);
    makeTimer(kPruneInterval, &AppEnvironment::pruneTick);
    makeTimer(kAccessibilityPollInterval, &AppEnvironment::accessibilityPollTick);
}

int AppEnvironment::maintenanceTimerCount() const {
    return static_cast<int>(
        std::count_if(m_maintenanceTimers.cbegin(), m_maintenanceTimers.cend(),
                      [](const std::unique_ptr<RepeatingTimer>& t) { return t->isValid(); }));
}

void AppEnvironment::purgeExpiredTick() {
    purgeInBackground(now());
}

// The store knows the earliest expiry: while nothing is due this reads memory only and posts
// nothing. One purge at a time; a tick while one runs is left out (the next tick catches up).
void AppEnvironment::purgeInBackground(const QDateTime& at) {
    if (m_isPurging || !m_core->store->mayHaveExpired(at)) {
        return;
    }
    m_isPurging = true;
    std::shared_ptr<Core> core = m_core;
    QPointer<AppEnvironment> self(this);
    TaskRunner* runner = m_parts.taskRunner;
    runner->runInBackground([core, self, runner, at] {
        int deleted = 0;
        if (self) {
            try {
                deleted = core->store->deleteExpired(at);
            } catch (const std::exception&) {
                // The next tick tries again.
            }
        }
        runner->runOnMain([self, deleted] {
            if (!self) {
                return;
            }
            self->m_isPurging = false;
            if (deleted > 0) {
                self->bumpRefreshToken();
            }
        });
    });
}

void AppEnvironment::pruneTick() {
    if (m_settings->isRetentionOnHold()) {
        return;
    }
    pruneInBackground(now());
}

// The settings are read here, on the main thread. The store deletes in small transactions,
// so the main thread's own store calls wait a few milliseconds at most; the search index
// loses the deleted clips as they go. Once the environment is gone the job stops between two
// transactions.
void AppEnvironment::pruneInBackground(const QDateTime& at) {
    const int maxItems = clampToInt(m_settings->maxItems());
    const int retentionDays = clampToInt(m_settings->retentionDays());
    if (maxItems <= 0 && retentionDays <= 0) {
        return;
    }
    std::shared_ptr<Core> core = m_core;
    QPointer<AppEnvironment> self(this);
    TaskRunner* runner = m_parts.taskRunner;
    runner->runInBackground([core, self, runner, maxItems, retentionDays, at] {
        if (!self) {
            return;
        }
        int deleted = 0;
        try {
            deleted = core->store->prune(maxItems, retentionDays, at, [self] { return !self; });
        } catch (const std::exception&) {
            // The next hourly run tries again.
        }
        if (deleted > 0) {
            runner->runOnMain([self] {
                if (self) {
                    self->bumpRefreshToken();
                }
            });
        }
    });
}

void AppEnvironment::accessibilityPollTick() {
    setAccessibilityGranted(m_parts.syntheticInput->isTrusted());
}

void AppEnvironment::pasteStackDidChange() {
    emit pasteStackChanged();
    if (pasteStack().isActive()) {
        stackHUD().show();
    } else {
        stackHUD().hide();
    }
}

// Runs on a background thread. Every step's failure is swallowed and the next step runs;
// without the list of images to read, the text recognition is left out. The recognition stops
// between two images once the environment is gone (the program is ending and waits for this
// pass). The pass begins by building the clip search index, so that searches made meanwhile
// are answered by reading the clips rather than by a build of their own, and ends by building
// it again when the recognition dropped it, so that the first search typed in the panel does not
// build it on the main thread.
void AppEnvironment::runStartupMaintenance(const std::shared_ptr<Core>& core,
                                           TextRecognizer& recognizer, TaskRunner& taskRunner,
                                           QPointer<AppEnvironment> environment) {
    try {
        core->store->ensureSearchIndex();
    } catch (const std::exception&) {
    }
    try {
        core->store->backfillThumbnails();
    } catch (const std::exception&) {
    }
    try {
        core->boardStore->backfillThumbnails();
    } catch (const std::exception&) {
    }
    try {
        core->store->backfillNormalizedHashes();
    } catch (const std::exception&) {
    }

    QList<qint64> candidates;
    try {
        candidates = core->store->ocrCandidateIDs();
    } catch (const std::exception&) {
        candidates.clear();
    }
    // One image at a time, so the pass never holds all images in memory.
    for (const qint64 id : std::as_const(candidates)) {
        if (!environment) {
            return;  // only the end of the program waits for the rest
        }
        QByteArray imageData;
        try {
            const std::optional<QByteArray> sealed = core->storage.database->dbQueue().read(
                [id](DatabaseConnection& db) { return ClipStore::readEncryptedImage(db, id); });
            if (!sealed) {
                continue;
            }
            imageData = core->storage.cipher->open(*sealed);
        } catch (const std::exception&) {
            continue;  // stays without text; the next start tries again
        }
        const QString text = recognizeText(imageData, recognizer);
        try {
            core->store->setOCRText(id, text);
        } catch (const std::exception&) {
        }
    }

    if (!environment) {
        return;
    }
    try {
        core->store->ensureSearchIndex();
    } catch (const std::exception&) {
        // The next search builds it.
    }

    if (!candidates.isEmpty()) {
        taskRunner.runOnMain([environment] {
            if (environment) {
                environment->bumpRefreshToken();
            }
        });
    }
}
