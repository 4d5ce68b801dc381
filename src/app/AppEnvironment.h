#pragma once

#include "AppEnvironmentParts.h"
#include "CaptureMode.h"
#include "RecipientSources.h"

#include <AppLanguage.h>
#include <CapturedContent.h>
#include <ClipItem.h>
#include <RecipientGuess.h>
#include <SensitiveContentPolicy.h>
#include <TavrinError.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AIService;
class AppDatabase;
class CaptureSaveQueue;
class ClipboardKeeper;
class CloudProvider;
class BoardStore;
class ClipStore;
class LocalModelProvider;
class PasteService;
class PasteStackController;
class PasteStackHUDController;
class PasteboardWatcher;
class RepeatingTimer;
class SettingsStore;
class VoiceTranscriber;

// The composition root: builds and owns the program's long-lived parts (database, the two
// repositories, paste service, AI service, settings store, pasteboard watcher), makes the window
// controllers on first use, and publishes the interface state many windows share.
//
// The program makes exactly one environment, in main(); views and controllers are handed it.
// Building it starts nothing: no polling, no timer, no setting applied until start().
//
// Published state changes only on the main thread and only through the setters, so that the
// change handling (stored settings, the watcher's pause) always runs. Work that leaves the main
// thread or runs later holds a QPointer to the environment and does nothing once it is gone;
// the stores it uses stay alive until it ends.
//
// Main thread only, unless a member says otherwise.
class AppEnvironment : public QObject {
    Q_OBJECT
    Q_PROPERTY(CaptureMode captureMode READ captureMode WRITE setCaptureMode NOTIFY
                   captureModeChanged)
    Q_PROPERTY(qint64 refreshToken READ refreshToken NOTIFY refreshTokenChanged)
    Q_PROPERTY(qint64 captureBump READ captureBump NOTIFY captureBumpChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY
                   accessibilityGrantedChanged)
    Q_PROPERTY(QSet<qint64> unlockedBoardIDs READ unlockedBoardIDs WRITE setUnlockedBoardIDs
                   NOTIFY unlockedBoardIDsChanged)
    // A qint64, or null for no active work context.
    Q_PROPERTY(QVariant activeContextGroupID READ activeContextGroupIDValue WRITE
                   setActiveContextGroupIDValue NOTIFY activeContextGroupIDChanged)
    Q_PROPERTY(bool panelOverlayActive READ panelOverlayActive WRITE setPanelOverlayActive
                   NOTIFY panelOverlayActiveChanged)
    Q_PROPERTY(double displayFontSize READ displayFontSize WRITE setDisplayFontSize NOTIFY
                   displayFontSizeChanged)
    Q_PROPERTY(AppLanguage appLanguage READ appLanguage WRITE setAppLanguage NOTIFY
                   appLanguageChanged)
    Q_PROPERTY(bool historySaveFailing READ historySaveFailing NOTIFY historySaveFailingChanged)
    Q_PROPERTY(QString historySaveFailure READ historySaveFailure NOTIFY
                   historySaveFailingChanged)

public:
    // The refusal of a full erase while a model download runs; nothing was changed.
    class DataErasureError : public TavrinError {
    public:
        enum class Case { modelDownloadInProgress };
        explicit DataErasureError(Case errorCase);
        Case errorCase() const noexcept { return m_case; }

    private:
        Case m_case;
    };

    static constexpr std::chrono::milliseconds kPollInterval{200};
    static constexpr std::chrono::milliseconds kPurgeInterval{10'000};
    static constexpr std::chrono::milliseconds kPruneInterval{3'600'000};
    static constexpr std::chrono::milliseconds kAccessibilityPollInterval{2'000};
    // How long a captured one-time code, secret, IBAN or card number is kept.
    static constexpr std::chrono::seconds kSensitiveTextLifetime{60};
    static constexpr std::chrono::milliseconds kDeleteAfterPasteDelay{500};
    static constexpr std::chrono::milliseconds kRelaunchDelay{500};
    // How many of the newest clips pastePlainLast() looks at.
    static constexpr int kPastePlainCandidates = 20;
    static constexpr double kInitialDisplayFontSize = 14.0;

    // Takes over the storage and builds, in this order: the settings store (registering the
    // defaults), the paste service, the AI service, the two repositories and the watcher.
    // Throws std::invalid_argument when a required part is missing.
    explicit AppEnvironment(AppEnvironmentParts parts, QObject* parent = nullptr);
    ~AppEnvironment() override;

    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // --- Owned parts --------------------------------------------------------------------

    AppDatabase& database() const;
    ClipStore& store() const;
    BoardStore& boardStore() const;
    PasteService& pasteService() const { return *m_pasteService; }
    AIService& aiService() const { return *m_aiService; }
    SettingsStore& settings() const { return *m_settings; }
    // None after a full erase stopped it.
    PasteboardWatcher* watcher() const { return m_watcher.get(); }
    LocalModelProvider& localModelProvider() const { return *m_localModelProvider; }
    // The secret store of the cloud API keys; none when the program was built without one.
    SecretStore* secretStore() const { return m_parts.secretStore; }
    // The cloud provider over that secret store; none without one.
    CloudProvider* cloudProvider() const { return m_cloudProvider.get(); }
    VoiceTranscriber& voiceTranscriber() const { return *m_voiceTranscriber; }
    // None when the program was built without one.
    UrlOpener* urlOpener() const { return m_parts.urlOpener; }
    // The program's start-at-login entry; none when the program was built without one (it
    // then counts as not registered).
    LoginItem* loginItem() const { return m_parts.loginItem; }
    // Where the environment's background work runs.
    TaskRunner& taskRunner() const { return *m_parts.taskRunner; }
    // The desktop's clipboard, for a card's plain copy without the program's marker.
    Clipboard& clipboard() const { return *m_parts.clipboard; }
    // The two repositories for background work: held, they stay alive to the work's end, also
    // when the environment goes first.
    std::shared_ptr<ClipStore> sharedStore() const;
    std::shared_ptr<BoardStore> sharedBoardStore() const;
    // None when the program was built without one.
    LanguageRecognizer* languageRecognizer() const { return m_parts.languageRecognizer; }

    // --- Recipient of a template --------------------------------------------------------

    // The clipboard's plain text (Clipboard::readPlainText()); none when it holds no text.
    std::optional<QString> clipboardPlainText() const;
    // The texts the recipient of `templateText` is detected from: the clipboard text and the
    // latest copies (RecipientSources::collect); store errors give no copies.
    RecipientSources recipientSources(const QString& templateText) const;
    // The recipient of `sources`, with the program's language recogniser.
    RecipientGuess detectRecipient(const QStringList& sources) const;

    // Made on first use and kept.
    PasteStackController& pasteStack();
    PanelController& panelController();
    OnboardingController& onboardingController();
    VoiceController& voiceController();
    LibraryController& libraryController();
    PasteStackHUDController& stackHUD();

    // --- Published state ----------------------------------------------------------------

    CaptureMode captureMode() const { return m_captureMode; }
    // Runs applyCaptureState() and writes the raw value under "captureMode", on every call.
    void setCaptureMode(CaptureMode mode);

    // Rises by 1 after every change lists and windows reload for.
    qint64 refreshToken() const { return m_refreshToken; }
    void bumpRefreshToken();
    // Rises by 1 for every stored capture.
    qint64 captureBump() const { return m_captureBump; }

    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // A Wayland session: the program reaches X11 windows only (through XWayland), so direct
    // paste, the hot keys and capture fall short for native windows however trusted the input.
    bool isWaylandSession() const { return m_parts.displaySession.isWayland(); }

    // Protected boards unlocked by owner authentication; emptied when the panel hides.
    QSet<qint64> unlockedBoardIDs() const { return m_unlockedBoardIDs; }
    void setUnlockedBoardIDs(const QSet<qint64>& boardIDs);

    std::optional<qint64> activeContextGroupID() const { return m_activeContextGroupID; }
    // A new value is stored under "activeContextGroupID" (none removes it) and refreshes the
    // lists; the current value again does nothing.
    void setActiveContextGroupID(std::optional<qint64> groupID);
    QVariant activeContextGroupIDValue() const;
    // Null, or anything that converts to an integer.
    void setActiveContextGroupIDValue(const QVariant& value);

    bool panelOverlayActive() const { return m_panelOverlayActive; }
    void setPanelOverlayActive(bool active);

    double displayFontSize() const { return m_displayFontSize; }
    // Written under "displayFontSize" on every call.
    void setDisplayFontSize(double points);

    AppLanguage appLanguage() const { return m_appLanguage; }
    // A new value is written under "appLanguage" and announced with appLanguageDidChange();
    // the current value again does nothing.
    void setAppLanguage(AppLanguage language);

    // True while captured clips cannot be stored: the database refused them several times in
    // a row (read-only, locked, full). They are kept in memory and tried again; the first clip
    // stored ends the state.
    bool historySaveFailing() const;
    // What keeps the history from being saved, in the user's words; empty while it is saved.
    QString historySaveFailure() const;
    // Captured clips waiting to be stored.
    int pendingCaptureCount() const;

    // --- Capture state ------------------------------------------------------------------

    // The policy for one poll: the built-in refusals plus "excludedBundleIDs", read afresh.
    SensitiveContentPolicy capturePolicy() const;
    // Starts the watcher's polling every kPollInterval unless it polls already, then pauses it
    // exactly when the capture mode is off. Outside the active mode the clipboard keeper
    // forgets what it kept.
    void applyCaptureState();

    // Masking reviews on screen; while any is, the watcher is suspended.
    int maskingReviewCount() const { return m_maskingReviewCount; }
    void beginMaskingReview();
    // Never below 0; the watcher resumes when the count reaches 0.
    void endMaskingReview();

    // --- Boards -------------------------------------------------------------------------

    // Name of the board group of the active work context; none without one, when no group has
    // that id, or when the groups cannot be read.
    std::optional<QString> activeContextGroupName() const;
    // Asks for owner authentication with the reason "Board „<name>“ entsperren" and calls
    // `done` once with the answer (false on every failure). Does not unlock anything itself.
    void authenticateBoardUnlock(const QString& boardName, std::function<void(bool)> done);
    // Why no protected board can be unlocked now, in the interface language, with what to
    // install or run; empty when nothing is known to stand in the way.
    QString boardUnlockUnavailableReason() const;

    // Starts a new instance of the program, then ends this one kRelaunchDelay later.
    void relaunch();

    // The current time of the environment's clock (the system clock unless one was given).
    QDateTime now() const;

    // --- Start-up and maintenance -------------------------------------------------------

    // Brings the built environment to life, once (later calls do nothing): applies the stored
    // language, capture mode, font size and work context, starts the watcher, has expired and
    // surplus clips deleted on a background thread, reads the input trust, wires the paste
    // service and the paste stack, starts the background pass over older data and the three
    // maintenance timers.
    // Never fails: database errors skip their step.
    //
    // Destructive clean-up never runs on retention values the user did not choose: when the
    // settings were found damaged or a retention value has the wrong type, the retention is
    // put on hold (SettingsStore::isRetentionOnHold) and the user is told once, by userNotice()
    // and a "Tavrin: " diagnostic line. While the hold stands, pruning by age and count is
    // skipped here and in pruneTick(); clips with their own expiry still expire.
    void start();
    bool isStarted() const { return m_isStarted; }
    // Maintenance timers now running (three after start(), none after a full erase).
    int maintenanceTimerCount() const;

    // The actions of the maintenance timers.
    void purgeExpiredTick();
    void pruneTick();
    void accessibilityPollTick();
    // The paste stack's change reaction: announces pasteStackChanged(), then shows the heads-up
    // display while a stack runs and hides it otherwise.
    void pasteStackDidChange();

    // --- Capture and history actions ----------------------------------------------------

    // Stores one accepted clipboard change as a clip. Sensitive plain text (by its settings)
    // expires kSensitiveTextLifetime after capture, and in forgetful mode every clip after
    // "forgetInterval" seconds, the earlier of the two winning. A clip that does not expire is
    // served again once the program that copied it leaves the clipboard (ClipboardKeeper);
    // one that expires never is. The clip goes through the
    // capture save queue: stored now when the database takes it, else kept in memory and
    // tried again in capture order (see CaptureSaveQueue; historySaveFailing() tells when it
    // keeps failing). A failure is written as "Tavrin: Insert fehlgeschlagen: <description>".
    // The counters, the refresh and the image text follow once the clip is stored.
    void handleCapture(const CapturedContent& content);
    // Counts a refused change under "blockedSensitiveCount" or "blockedExcludedAppCount".
    void countBlockedCapture(SensitiveContentPolicy::CaptureDecision decision);

    void markPanelOpened();
    void markPasteTried();
    // Sets the flag under `key` and refreshes, unless the flag is set already.
    void markOnboardingStep(const QString& key);

    // Pastes the first non-empty plain text among the kPastePlainCandidates newest clips
    // (pinned first) as plain text into the front window. Only when the paste really pasted:
    // marks the paste tried and deletes the clip when "deleteAfterPaste" asks so.
    void pastePlainLast();
    // Removes `clip` kDeleteAfterPasteDelay from now when "deleteAfterPaste" is on and the clip
    // is stored and not pinned. Callers call it only after a paste that sent its key.
    void deleteAfterPasteIfEnabled(const ClipItem& clip);
    // Reads the text of a stored image clip without recognised text, off the main thread, and
    // stores it (an empty text too); refreshes when text was found. The search index that the
    // write dropped is built again on the same background thread.
    void recognizeTextIfNeeded(const ClipItem& clip);

    // The paste service's reaction to a paste without input trust: shows the setup window, once
    // per run.
    void notifyMissingPermission();
    bool didNotifyMissingPermission() const { return m_didNotifyMissingPermission; }
    // The paste service's reaction to a paste that no window took: tells the user, through
    // userNotice(), that the clip is on the clipboard for Ctrl+V.
    void notifyPasteWithoutWindow();

    // --- Full erase ---------------------------------------------------------------------

    // Erases every stored thing while the program runs. Throws DataErasureError
    // (modelDownloadInProgress: nothing changed), the login item's error (nothing else
    // changed), or the error of the failing erasure step: the watcher, the timers and the paste
    // stack then stay stopped and the in-memory state is reset, but the stores' search and undo
    // state is not.
    void eraseAllData();
    // Ends the program with `exitCode` through the injected terminate; nothing without one.
    // After a full erase the settings window calls it, once its final message was read: what
    // is in memory no longer matches what is stored (0 after a success, 1 after a failure).
    void quit(int exitCode);

signals:
    void captureModeChanged();
    void refreshTokenChanged();
    void captureBumpChanged();
    void accessibilityGrantedChanged();
    void unlockedBoardIDsChanged();
    void activeContextGroupIDChanged();
    void panelOverlayActiveChanged();
    void displayFontSizeChanged();
    void appLanguageChanged();
    void historySaveFailingChanged();
    // After the interface language changed; windows retranslate.
    void appLanguageDidChange(AppLanguage language);
    // The floating panel was shown.
    void panelDidShow();
    // The floating panel was hidden (every hide, also of a panel not on screen).
    void panelDidHide();
    // The floating panel opens its command palette (the palette hot key, once the panel is
    // shown).
    void openPaletteRequested();
    // The paste stack's queue or position changed.
    void pasteStackChanged();
    // Something the user must know about, as one localized text for a desktop notification.
    void userNotice(const QString& text);

private:
    struct Core;

    void writeDiagnostic(const QString& line) const;
    void setAccessibilityGranted(bool granted);
    void increaseCaptureBump();
    void startMaintenanceTimers();
    // Puts the retention on hold when the settings were reset on load or a retention value has
    // the wrong type, and tells the user when the hold begins now. True while it stands.
    bool checkRetentionHold();
    void stopWatcherAndTimers();
    // Delete the clips expired by `at`, and prune by the current retention settings, on a
    // background thread; each refreshes the lists when it deleted something.
    void purgeInBackground(const QDateTime& at);
    void pruneInBackground(const QDateTime& at);
    static void runStartupMaintenance(const std::shared_ptr<Core>& core,
                                      TextRecognizer& recognizer, TaskRunner& taskRunner,
                                      QPointer<AppEnvironment> environment);

    AppEnvironmentParts m_parts;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<PasteService> m_pasteService;
    std::unique_ptr<CloudProvider> m_cloudProvider;
    std::unique_ptr<AIService> m_aiService;
    std::unique_ptr<LocalModelProvider> m_localModelProvider;
    std::unique_ptr<VoiceTranscriber> m_voiceTranscriber;
    // Database, cipher and repositories; shared with background work so they outlive it.
    std::shared_ptr<Core> m_core;
    // Stores captures into m_core's history; goes before it.
    std::unique_ptr<CaptureSaveQueue> m_captureSaves;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    // Serves the latest kept capture once its owner leaves the clipboard; gone with the watcher.
    std::unique_ptr<ClipboardKeeper> m_keeper;

    std::unique_ptr<PasteStackController> m_pasteStack;
    std::unique_ptr<PanelController> m_panelController;
    std::unique_ptr<OnboardingController> m_onboardingController;
    std::unique_ptr<VoiceController> m_voiceController;
    std::unique_ptr<LibraryController> m_libraryController;
    std::unique_ptr<PasteStackHUDController> m_stackHUD;

    CaptureMode m_captureMode = CaptureMode::active;
    qint64 m_refreshToken = 0;
    qint64 m_captureBump = 0;
    bool m_accessibilityGranted = false;
    QSet<qint64> m_unlockedBoardIDs;
    std::optional<qint64> m_activeContextGroupID;
    bool m_panelOverlayActive = false;
    double m_displayFontSize = kInitialDisplayFontSize;
    AppLanguage m_appLanguage = AppLanguage::german;

    std::vector<std::unique_ptr<RepeatingTimer>> m_maintenanceTimers;
    bool m_isStarted = false;
    bool m_isPurging = false;  // a purge waits for or runs on the background thread
    bool m_didNotifyMissingPermission = false;
    int m_maskingReviewCount = 0;
};
