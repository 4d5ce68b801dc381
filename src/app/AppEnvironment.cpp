/*
 * Wires the handed-in parts into working services and leads each clipboard change through them:
 * the watcher asks for the policy, passes an accepted change to handleCapture() and a refused one
 * to countBlockedCapture(), and the save queue inserts clips into the store. Window controllers
 * and the paste stack are made on first request, from a factory where one was given. The setters
 * that persist a value change the member first, then write the setting, then emit, so a slot sees
 * the new state. Database, cipher and both repositories sit in one shared core that background
 * work can keep alive. Construction and destruction follow the same dependencies in opposite
 * directions.
 */
#include "AppEnvironment.h"

#include "AppEnvironmentCore.h"
#include "RepeatingTimer.h"
#include "TaskRunner.h"
#include "neighbours/HeadlessLibraryController.h"
#include "neighbours/HeadlessOnboardingController.h"
#include "neighbours/HeadlessPanelController.h"
#include "neighbours/HeadlessVoiceController.h"

#include <AIService.h>
#include <CaptureSaveQueue.h>
#include <ClipboardKeeper.h>
#include <VoiceTranscriber.h>
#include <CloudProvider.h>
#include <LocalModelProvider.h>
#include <Clipboard.h>
#include <KeyWatcher.h>
#include <OwnerAuth.h>
#include <PasteService.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>
#include <PasteStackHUDWindow.h>
#include <PasteboardWatcher.h>
#include <Scheduler.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <SyntheticInput.h>
#include <Thumbnail.h>
#include <WindowSystem.h>

#include <cstdio>
#include <stdexcept>

// The storage is moved in before the stores are made, because both are built on references to its
// database and cipher. Only the board store gets the clock.
AppEnvironment::Core::Core(AppStorage takenStorage, const std::function<QDateTime()>& clock)
    : storage(std::move(takenStorage)) {
    store = std::make_unique<ClipStore>(*storage.database, *storage.cipher, makeJPEGThumbnail);
    boardStore = std::make_unique<BoardStore>(*storage.database, *storage.cipher,
                                              makeJPEGThumbnail, clock);
}

AppEnvironment::Core::~Core() {
    // The repositories refer to the database and the cipher: they go first.
    boardStore.reset();
    store.reset();
}

// The message is the same whatever errorCase says, which fits an enum with a single case; another
// case would need its own text chosen here.
AppEnvironment::DataErasureError::DataErasureError(Case errorCase)
    : TavrinError(localized(QStringLiteral(
          "Ein Modell wird gerade geladen. Warte, bis der Download abgeschlossen ist, und "
          "versuche es erneut."))),
      m_case(errorCase) {}

namespace {

// Turns a null pointer into an exception that names the part: a null clipboard gives
// "AppEnvironment: missing part clipboard".
template <typename T>
T& required(T* part, const char* name) {
    if (part == nullptr) {
        throw std::invalid_argument(std::string("AppEnvironment: missing part ") + name);
    }
    return *part;
}

}  // namespace

AppEnvironment::AppEnvironment(AppEnvironmentParts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    // All checks come before the first service is built, since the code below dereferences these
    // pointers without testing them. If one throws, the destructor does not run, which matters
    // because it uses m_captureSaves unconditionally. Parts not listed here are optional.
    required(m_parts.settingsBackend, "settingsBackend");
    required(m_parts.clipboard, "clipboard");
    required(m_parts.windowSystem, "windowSystem");
    required(m_parts.syntheticInput, "syntheticInput");
    required(m_parts.keyWatcher, "keyWatcher");
    required(m_parts.textRecognizer, "textRecognizer");
    required(m_parts.scheduler, "scheduler");
    required(m_parts.taskRunner, "taskRunner");
    if (!m_parts.storage.database || !m_parts.storage.cipher) {
        throw std::invalid_argument("AppEnvironment: missing storage");
    }

    m_settings = std::make_unique<SettingsStore>(*m_parts.settingsBackend);
    // The paste service starts with its own defaults; start() wires it to the settings.
    m_pasteService =
        std::make_unique<PasteService>(*m_parts.clipboard, *m_parts.windowSystem,
                                       *m_parts.syntheticInput, *m_parts.scheduler);
    // Without a given catalogue the Setup keeps its own initial value; the other fields are
    // overwritten in any case.
    LocalModelProvider::Setup localModels;
    if (m_parts.localModelCatalogue) {
        localModels.catalogue = *m_parts.localModelCatalogue;
    }
    localModels.hubBase = m_parts.modelHubBase;
    localModels.modelsFolder = m_parts.localModelsFolder;
    localModels.runtime = m_parts.localRuntime;
    localModels.tasks = m_parts.taskRunner;
    m_localModelProvider =
        std::make_unique<LocalModelProvider>(*m_parts.settingsBackend, std::move(localModels));
    // Without a secret store m_cloudProvider stays null, and that null is what the AI service and
    // cloudProvider() hand on.
    if (m_parts.secretStore != nullptr) {
        m_cloudProvider = std::make_unique<CloudProvider>(
            *m_parts.settingsBackend, *m_parts.secretStore, *m_parts.taskRunner);
    }
    // The service gets plain pointers; the providers stay owned by the environment.
    m_aiService = std::make_unique<AIService>(
        *m_parts.settingsBackend,
        AIService::Providers{m_localModelProvider.get(), nullptr, m_cloudProvider.get()});
    VoiceTranscriber::Parts voice;
    voice.settings = m_parts.settingsBackend;
    voice.tasks = m_parts.taskRunner;
    voice.audio = m_parts.audioSource;
    voice.engines = m_parts.speechEngines;
    voice.catalog = m_parts.speechCatalogue;
    voice.modelsFolder = m_parts.speechModelsFolder;
    voice.hubBase = m_parts.modelHubBase;
    voice.information = m_parts.programInformation;
    // Capturing `this` works because the transcriber is a member declared after m_parts: it is
    // destroyed first, while the diagnostic function it reaches is still there.
    voice.writeDiagnostic = [this](const QString& line) { writeDiagnostic(line); };
    m_voiceTranscriber = std::make_unique<VoiceTranscriber>(std::move(voice));

    // m_parts.storage is moved from here, so from now on the database and cipher are reached
    // through m_core only. The clock is copied, as now() goes on using the one in m_parts.
    m_core = std::make_shared<Core>(std::move(m_parts.storage), m_parts.clock);
    // The insert callback keeps this plain pointer, so the queue must never outlive m_core; the
    // destructor ends the queue while the core is still held.
    ClipStore* store = m_core->store.get();
    m_captureSaves = std::make_unique<CaptureSaveQueue>(
        *m_parts.scheduler, [store](const ClipItem& item) { return store->insert(item); },
        // The queue is owned here, so its callbacks may use `this`.
        CaptureSaveQueue::Callbacks{[this] { emit historySaveFailingChanged(); },
                                    [this](const QString& line) { writeDiagnostic(line); }},
        m_parts.captureWriter);

    // The capture and block handlers check this guarded pointer before they call in, so they do
    // nothing once the environment is destroyed.
    QPointer<AppEnvironment> self(this);
    // The watcher is owned here, so its policy provider may use `this`.
    m_watcher = std::make_unique<PasteboardWatcher>(
        *m_parts.clipboard, *m_parts.windowSystem, [this] { return capturePolicy(); },
        [self](const CapturedContent& content) {
            if (self) {
                self->handleCapture(content);
            }
        });
    // From XWayland the front window is an X11 one, while a copy may come from a native window.
    m_watcher->setFrontApplicationIsSource(!m_parts.displaySession.isWayland());
    m_watcher->setOnBlocked([self](SensitiveContentPolicy::CaptureDecision decision) {
        if (self) {
            self->countBlockedCapture(decision);
        }
    });
    m_keeper = std::make_unique<ClipboardKeeper>(*m_parts.clipboard);
    // Both are owned here and the keeper goes first.
    m_watcher->setOnPassed([this] {
        // The keeper is reset before the watcher in the destructor, so a call in between finds it
        // null.
        if (m_keeper) {
            m_keeper->forget();
        }
    });
}

AppEnvironment::~AppEnvironment() {
    // Timers and controllers refer to the services; they go before them.
    m_maintenanceTimers.clear();
    m_stackHUD.reset();
    m_libraryController.reset();
    m_voiceController.reset();
    m_onboardingController.reset();
    m_panelController.reset();
    // The stack refers to the paste service, so it goes before it. The users of the stack go
    // earlier still: pasteStack() makes a missing stack anew, and a late call would bring one
    // back.
    m_pasteStack.reset();
    m_keeper.reset();
    m_watcher.reset();
    m_pasteService.reset();
    // Clips still waiting get one last try; what stays unsaved is reported.
    m_captureSaves->saveRemainingNow();
    // Done by hand rather than left to member destruction, so that the queue and its callbacks end
    // while the whole environment is still intact.
    m_captureSaves.reset();
}

// --- Owned parts ----------------------------------------------------------------------------

AppDatabase& AppEnvironment::database() const {
    return *m_core->storage.database;
}

ClipStore& AppEnvironment::store() const {
    return *m_core->store;
}

BoardStore& AppEnvironment::boardStore() const {
    return *m_core->boardStore;
}

// Aliasing pointers: they share ownership of the core, which holds the database and cipher the
// stores use.
std::shared_ptr<ClipStore> AppEnvironment::sharedStore() const {
    // When background work drops the last such pointer after the environment is gone, the core is
    // destroyed on that worker's thread.
    return std::shared_ptr<ClipStore>(m_core, m_core->store.get());
}

std::shared_ptr<BoardStore> AppEnvironment::sharedBoardStore() const {
    return std::shared_ptr<BoardStore>(m_core, m_core->boardStore.get());
}

PasteStackController& AppEnvironment::pasteStack() {
    if (!m_pasteStack) {
        // The lambda takes the input pointer instead of `this` and asks isTrusted() at each call,
        // so trust granted later counts without making the stack again.
        SyntheticInput* input = m_parts.syntheticInput;
        m_pasteStack = std::make_unique<PasteStackController>(
            *m_pasteService, *m_parts.keyWatcher, *m_parts.scheduler,
            [input] { return input->isTrusted(); });
    }
    return *m_pasteStack;
}

// The member is still empty while the factory runs, so a factory that calls panelController() on
// the environment it is given would recurse. The same holds for the other controllers made this
// way.
PanelController& AppEnvironment::panelController() {
    if (!m_panelController) {
        m_panelController =
            m_parts.makePanelController
                ? m_parts.makePanelController(*this)
                : std::make_unique<HeadlessPanelController>(*this, *m_parts.windowSystem);
    }
    return *m_panelController;
}

OnboardingController& AppEnvironment::onboardingController() {
    if (!m_onboardingController) {
        m_onboardingController = m_parts.makeOnboardingController
                                     ? m_parts.makeOnboardingController(*this)
                                     : std::make_unique<HeadlessOnboardingController>();
    }
    return *m_onboardingController;
}

VoiceController& AppEnvironment::voiceController() {
    if (!m_voiceController) {
        m_voiceController = m_parts.makeVoiceController
                                ? m_parts.makeVoiceController(*this)
                                : std::make_unique<HeadlessVoiceController>();
    }
    return *m_voiceController;
}

LibraryController& AppEnvironment::libraryController() {
    if (!m_libraryController) {
        m_libraryController = m_parts.makeLibraryController
                                  ? m_parts.makeLibraryController(*this)
                                  : std::make_unique<HeadlessLibraryController>();
    }
    return *m_libraryController;
}

PasteStackHUDController& AppEnvironment::stackHUD() {
    if (!m_stackHUD) {
        PasteStackHUDController::WindowFactory makeWindow;
        // Unlike the controllers above, the window is not made here: the factory is only wrapped
        // for the controller to call. Without one the controller receives an empty function.
        if (m_parts.makeStackHUDWindow) {
            // The controller is owned here, so the factory may use `this`.
            makeWindow = [this] { return m_parts.makeStackHUDWindow(*this); };
        }
        m_stackHUD = std::make_unique<PasteStackHUDController>(std::move(makeWindow));
    }
    return *m_stackHUD;
}

// --- Published state ------------------------------------------------------------------------

void AppEnvironment::setCaptureMode(CaptureMode mode) {
    // Compared before the next line overwrites the old mode. Setting the current mode again still
    // applies and stores it and leaves out only the signal.
    const bool changed = mode != m_captureMode;
    // applyCaptureState() reads this member, so it must hold the new mode first.
    m_captureMode = mode;
    applyCaptureState();
    m_settings->setCaptureModeRaw(CaptureModes::rawValue(mode));
    if (changed) {
        emit captureModeChanged();
    }
}

void AppEnvironment::bumpRefreshToken() {
    ++m_refreshToken;
    emit refreshTokenChanged();
}

void AppEnvironment::increaseCaptureBump() {
    ++m_captureBump;
    emit captureBumpChanged();
}

void AppEnvironment::setAccessibilityGranted(bool granted) {
    if (granted != m_accessibilityGranted) {
        m_accessibilityGranted = granted;
        emit accessibilityGrantedChanged();
    }
}

void AppEnvironment::setUnlockedBoardIDs(const QSet<qint64>& boardIDs) {
    if (boardIDs != m_unlockedBoardIDs) {
        m_unlockedBoardIDs = boardIDs;
        emit unlockedBoardIDsChanged();
    }
}

void AppEnvironment::setActiveContextGroupID(std::optional<qint64> groupID) {
    if (groupID == m_activeContextGroupID) {
        return;
    }
    m_activeContextGroupID = groupID;
    m_settings->setActiveContextGroupID(groupID);
    // Two signals follow one change: going from no group to group 3 emits this one with the id
    // already set and stored, then raises the refresh token by 1 for the lists.
    emit activeContextGroupIDChanged();
    bumpRefreshToken();
}

QVariant AppEnvironment::activeContextGroupIDValue() const {
    // No group becomes an invalid QVariant, which isNull() reports as null, so the value survives
    // a round trip through the setter below.
    return m_activeContextGroupID ? QVariant::fromValue(*m_activeContextGroupID) : QVariant();
}

void AppEnvironment::setActiveContextGroupIDValue(const QVariant& value) {
    bool ok = false;
    // `ok` stays false for null and is set false for a value that does not convert, so both clear
    // the group. "12" gives group 12, and a plain 0 is taken as id 0, not as none.
    const qint64 id = value.isNull() ? 0 : value.toLongLong(&ok);
    setActiveContextGroupID(ok ? std::optional<qint64>(id) : std::nullopt);
}

void AppEnvironment::setPanelOverlayActive(bool active) {
    if (active != m_panelOverlayActive) {
        m_panelOverlayActive = active;
        emit panelOverlayActiveChanged();
    }
}

void AppEnvironment::setDisplayFontSize(double points) {
    // An exact comparison: 14.0 set over 14.0 is written to the settings again but emits nothing.
    const bool changed = points != m_displayFontSize;
    m_displayFontSize = points;
    m_settings->setDisplayFontSize(points);
    if (changed) {
        emit displayFontSizeChanged();
    }
}

void AppEnvironment::setAppLanguage(AppLanguage language) {
    if (language == m_appLanguage) {
        return;
    }
    m_appLanguage = language;
    m_settings->setAppLanguageRaw(AppLanguages::rawValue(language));
    emit appLanguageChanged();
    // Sent after the property's own signal, when member and setting both hold the new language.
    emit appLanguageDidChange(language);
}

bool AppEnvironment::historySaveFailing() const {
    return m_captureSaves->isFailing();
}

QString AppEnvironment::historySaveFailure() const {
    return m_captureSaves->failureDescription();
}

int AppEnvironment::pendingCaptureCount() const {
    return m_captureSaves->pendingCount();
}

// --- Capture state --------------------------------------------------------------------------

SensitiveContentPolicy AppEnvironment::capturePolicy() const {
    // Held in a local so that both iterators below come from the same list. Duplicate entries
    // collapse in the set.
    const QStringList excluded = m_settings->excludedBundleIDs();
    return SensitiveContentPolicy(QSet<QString>(excluded.cbegin(), excluded.cend()));
}

void AppEnvironment::applyCaptureState() {
    // Without a watcher there is nothing to steer, yet setCaptureMode() still stores and announces
    // the mode.
    if (!m_watcher) {
        return;
    }
    if (!m_watcher->isPolling()) {
        // The watcher takes seconds: 200 ms become 0.2.
        m_watcher->startPolling(std::chrono::duration<double>(kPollInterval).count());
    }
    // Polling starts even in the off mode and is then paused, so switching capture on later only
    // has to lift the pause.
    m_watcher->setPaused(m_captureMode == CaptureMode::off);
    if (m_keeper && m_captureMode != CaptureMode::active) {
        m_keeper->forget();
    }
}

void AppEnvironment::beginMaskingReview() {
    // A counter, not a flag, because reviews can overlap: with two open, ending one leaves 1 and
    // the watcher stays suspended until the second ends. The pause belonging to the capture mode
    // is set separately and not touched here.
    ++m_maskingReviewCount;
    if (m_watcher) {
        m_watcher->setSuspended(true);
    }
}

void AppEnvironment::endMaskingReview() {
    // A surplus call stays at 0 instead of reaching -1; otherwise the next review would raise the
    // count to 0 and its end would not match.
    m_maskingReviewCount = std::max(0, m_maskingReviewCount - 1);
    if (m_maskingReviewCount == 0 && m_watcher) {
        m_watcher->setSuspended(false);
    }
}

// --- Boards ---------------------------------------------------------------------------------

std::optional<QString> AppEnvironment::activeContextGroupName() const {
    if (!m_activeContextGroupID) {
        return std::nullopt;
    }
    QList<BoardGroup> groups;
    try {
        // Read from the database on each call, so a renamed group shows its new name. A read error
        // counts as having no name.
        groups = m_core->boardStore->groups();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const BoardGroup& group : std::as_const(groups)) {
        if (group.id == m_activeContextGroupID) {
            return group.name;
        }
    }
    return std::nullopt;
}

void AppEnvironment::authenticateBoardUnlock(const QString& boardName,
                                             std::function<void(bool)> done) {
    // The refusal calls `done` before this method returns, so callers must be ready for an
    // immediate answer. `done` must hold a function, as it is called unchecked.
    if (m_parts.ownerAuth == nullptr) {
        done(false);
        return;
    }
    // The same German wording in both interface languages.
    const QString reason =
        QStringLiteral("Board „") + boardName + QStringLiteral("“ entsperren");
    m_parts.ownerAuth->authenticate(reason, std::move(done));
}

QString AppEnvironment::boardUnlockUnavailableReason() const {
    // An empty text does not promise that unlocking works: without an authentication part it is
    // empty too, while authenticateBoardUnlock() answers false.
    if (m_parts.ownerAuth == nullptr) {
        return {};
    }
    const std::optional<OwnerAuth::Unavailable> cause = m_parts.ownerAuth->unavailability();
    if (!cause) {
        return {};
    }
    // Having no default lets the compiler warn when a new cause lacks its text.
    switch (*cause) {
    case OwnerAuth::Unavailable::noPolkit:
        return localized(
            QStringLiteral("Zum Entsperren fehlt polkit: das Paket „polkitd“ installieren."));
    case OwnerAuth::Unavailable::actionNotInstalled:
        return localized(QStringLiteral(
            "Zum Entsperren fehlt Tavrins polkit-Aktion: im Tavrin-Quellordner „sudo make "
            "install-policy“ ausführen."));
    case OwnerAuth::Unavailable::polkitNotAnswering:
        return localized(QStringLiteral(
            "polkit antwortet nicht: das Paket „polkitd“ installieren und den Dienst „polkit“ "
            "starten."));
    case OwnerAuth::Unavailable::noAgent:
        return localized(QStringLiteral(
            "Kein polkit-Agent fragt nach dem Passwort: den polkit-Agenten der "
            "Arbeitsumgebung starten (etwa lxpolkit oder polkit-gnome)."));
    }
    return {};
}

void AppEnvironment::relaunch() {
    if (m_parts.startNewInstance) {
        m_parts.startNewInstance();
    }
    // Copied out so that the delayed call does not touch the environment, which may be gone by the
    // time it fires.
    const std::function<void(int)> terminate = m_parts.terminate;
    m_parts.scheduler->schedule(kRelaunchDelay, [terminate] {
        if (terminate) {
            terminate(0);
        }
    });
}

// --- Helpers --------------------------------------------------------------------------------

QDateTime AppEnvironment::now() const {
    // The fallback is in UTC, so code that shows the time must convert it.
    return m_parts.clock ? m_parts.clock() : QDateTime::currentDateTimeUtc();
}

void AppEnvironment::writeDiagnostic(const QString& line) const {
    if (m_parts.writeDiagnostic) {
        m_parts.writeDiagnostic(line);
    } else {
        // The line is passed as an argument, not as the format, so percent signs in it print as
        // they are. The temporary bytes live until the call returns.
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

void AppEnvironment::notifyMissingPermission() {
    if (m_didNotifyMissingPermission) {
        return;
    }
    // Set before the window is shown, so a further call made while it opens returns at once.
    m_didNotifyMissingPermission = true;
    onboardingController().show();
}

void AppEnvironment::notifyPasteWithoutWindow() {
    emit userNotice(localized(
        QStringLiteral("Nicht eingefügt – die Auswahl liegt in der Zwischenablage: Strg+V drücken."),
        m_appLanguage));
}
