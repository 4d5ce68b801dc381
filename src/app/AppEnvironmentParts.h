#pragma once

#include "AppStorage.h"

#include <DisplaySession.h>
#include <LocalModelInfo.h>
#include <WhisperModelInfo.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class AudioSource;
class Clipboard;
class KeyWatcher;
class LanguageRecognizer;
class LibraryController;
class LocalRuntime;
class LoginItem;
class OnboardingController;
class OwnerAuth;
class PanelController;
class PasteStackHUDWindow;
class Scheduler;
class SecretStore;
class SettingsBackend;
class SpeechEngineLoader;
class SyntheticInput;
class TaskRunner;
class TextRecognizer;
class UrlOpener;
class VoiceController;
class WindowSystem;

// Everything the composition root is built from. The program fills it with the desktop's
// implementations and the opened storage; tests with fakes, AppStorage::inMemory() and a
// manual scheduler.
//
// The pointed-to objects are not owned; they must outlive the environment and every piece of
// background work it started. The storage moves into the environment.
struct AppEnvironmentParts {
    // Required.
    SettingsBackend* settingsBackend = nullptr;
    Clipboard* clipboard = nullptr;
    WindowSystem* windowSystem = nullptr;
    SyntheticInput* syntheticInput = nullptr;
    KeyWatcher* keyWatcher = nullptr;
    TextRecognizer* textRecognizer = nullptr;
    Scheduler* scheduler = nullptr;
    TaskRunner* taskRunner = nullptr;
    AppStorage storage;

    // Optional.
    // The session the program runs in; X11 when not set. In a Wayland session copies carry no
    // source application and the setup window and tray menu say what does not work there.
    DisplaySession displaySession;
    // Without a login item the program counts as not registered to start at login.
    LoginItem* loginItem = nullptr;
    // Without owner authentication every board unlock is refused.
    OwnerAuth* ownerAuth = nullptr;
    // The secret store of the cloud API keys (the content key is read before the environment
    // exists). Without one no key can be stored and none counts as present.
    SecretStore* secretStore = nullptr;
    // Opens links in the desktop's default application. Without one no link is opened.
    UrlOpener* urlOpener = nullptr;
    // Tells the language of a copied text for the salutation. Without one only the cue words
    // of a text give its language.
    LanguageRecognizer* languageRecognizer = nullptr;
    // The local language models: their catalogue (the built-in one when empty), the model
    // hub's address (the public hub when empty), the "Models" folder in the application-support
    // folder (when empty no model is stored or counts as downloaded) and the runtime that loads
    // and runs them (without one no model is loaded and local answers fail).
    std::optional<QList<LocalModelInfo>> localModelCatalogue;
    QUrl modelHubBase;
    QString localModelsFolder;
    LocalRuntime* localRuntime = nullptr;
    // Where captured clips are written: each write runs in its background, one at a time, so
    // that a slow disk or a database locked by another program never holds up the main thread,
    // and the outcome comes back on the main thread. Without one each capture is written on the
    // main thread before its handling returns.
    TaskRunner* captureWriter = nullptr;
    // The current time; the system clock when empty.
    std::function<QDateTime()> clock;
    // Wipes every stored thing: database rows, the program's folders, its secret-store items
    // and its settings. Throws the failure of the first step that fails. When empty, only the
    // database rows are wiped.
    std::function<void(AppDatabase&)> eraseStoredData;
    // Starts a new instance of the program; failures are ignored. Nothing when empty.
    std::function<void()> startNewInstance;
    // Ends this process's event loop with an exit status. Nothing when empty.
    std::function<void(int exitCode)> terminate;
    // Receives the program's diagnostic lines ("Tavrin: ..."); stderr when empty.
    std::function<void(const QString& line)> writeDiagnostic;
    // Speech input: the microphone (without one no recording starts), the loader of speech
    // models (without one no model loads), the speech-model catalogue (the built-in one when
    // empty) and the folder of the speech models, <application support>/Models/whisper (when
    // empty no speech model is stored or counts as downloaded). Downloads come from modelHubBase.
    AudioSource* audioSource = nullptr;
    SpeechEngineLoader* speechEngines = nullptr;
    QList<WhisperModelInfo> speechCatalogue;
    QString speechModelsFolder;
    // The program's information dictionary, read for the speech feature's switch each time it
    // is needed; the build's when empty.
    std::function<std::optional<QVariantMap>()> programInformation;

    // Makers of the window controllers, run on first use. When empty the environment makes
    // the headless controllers.
    std::function<std::unique_ptr<PanelController>(AppEnvironment&)> makePanelController;
    std::function<std::unique_ptr<OnboardingController>(AppEnvironment&)>
        makeOnboardingController;
    std::function<std::unique_ptr<VoiceController>(AppEnvironment&)> makeVoiceController;
    std::function<std::unique_ptr<LibraryController>(AppEnvironment&)> makeLibraryController;
    // Builds the paste stack's heads-up window for each run of a stack; without it the stack
    // runs with no display.
    std::function<std::unique_ptr<PasteStackHUDWindow>(AppEnvironment&)> makeStackHUDWindow;
};
