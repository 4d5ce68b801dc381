#include "AppEnvironment.h"
#include "AppIntents.h"
#include "CommandLineClient.h"
#include "HotKeyRouter.h"
#include "InstanceChannel.h"
#include "InstanceChannelThread.h"
#include "InstanceLock.h"
#include "AppStorage.h"
#include "LaunchSequence.h"
#include "QtTaskRunner.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <AppDatabase.h>
#include <ClipStore.h>
#include <SavedSearchIndex.h>
#include <LlamaRuntime.h>
#include <LocalModelProvider.h>
#include <AppPaths.h>
#include <DisplaySession.h>
#include <QtPlatformChoice.h>
#include <AppLanguage.h>
#include <FontPreload.h>
#include <BundleInfo.h>
#include <DataErasureService.h>
#include <OnboardingWindowController.h>
#include <QmlImportPreload.h>
#include <SettingsStore.h>
#include <QmlLibraryController.h>
#include <QmlPanelController.h>
#include <QmlPasteStackHUDWindow.h>
#include <PanelKeyboard.h>
#include <PanelModel.h>
#include <QmlVoicePanelHost.h>
#include <VoiceSessionController.h>
#include <SceneRenderer.h>
#include <QtScheduler.h>
#include <RelativeAge.h>
#include <PrivacySettingsController.h>
#include <QtFileDialogs.h>
#include <QtOwnTranslations.h>
#include <QtPassphrasePrompt.h>
#include <SettingsWindowController.h>
#include <TrayController.h>
#include <HiddenFieldsClipboardGate.h>
#include <WhisperSpeechEngineLoader.h>
#include <SettingsBackend.h>
#include <linux/JsonFileSettingsBackend.h>
#include <linux/LibsecretSecretStore.h>
#include <linux/DesktopUrlOpener.h>
#include <linux/FileManagerFolderRevealer.h>
#include <linux/XdgApplicationCatalog.h>
#include <linux/ExttextcatLanguageRecognizer.h>
#include <linux/PolkitOwnerAuth.h>
#include <linux/QtAudioSource.h>
#include <linux/QtClipboard.h>
#include <linux/TesseractTextRecognizer.h>
#include <linux/X11WindowSystem.h>
#include <linux/XdgAutostartLoginItem.h>
#include <linux/XInput2KeyWatcher.h>
#include <linux/XTestSyntheticInput.h>
#include <linux/PortalColorSchemeSource.h>
#include <linux/XcbCompositorWatch.h>
#include <linux/XcbHotKeys.h>
#include <linux/XcbWindowBackground.h>

#include <QApplication>
#include <QQuickWindow>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickStyle>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>
#include <optional>

// Without arguments the program runs as a tray application: it captures the clipboard into the
// history, keeps it tidy and offers its menu in the system tray (or in a small window where the
// desktop has no tray) until it is quit. With "--status" it opens the history, says where it is
// and ends, without a display. With a command ("latest", "search", "save-to-board") it asks the
// running program over its local socket, prints the answer and ends. "--help" and "--version"
// print and end; any other argument is a usage error and starts nothing.

namespace {

void printLine(std::FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toUtf8().constData());
    // The headless run usually ends by a signal, which would drop buffered output.
    std::fflush(stream);
}

int stopWith(const QString& line) {
    printLine(stderr, line);
    return 1;
}

// Qt keeps the compiled QML in the program's own cache folder, made for the user alone, which
// a full erase removes; without that folder it keeps none on disk. Call before any QML loads.
void placeQmlCache(const AppPaths& paths) {
    if (!qEnvironmentVariableIsEmpty("QML_DISK_CACHE_PATH")) return;
    try {
        const QString folder = paths.ensureCacheDirectory();
        qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(folder + QStringLiteral("/qmlcache")));
    } catch (const TavrinError& error) {
        printLine(stderr, QStringLiteral("Tavrin: ") + error.description());
        qputenv("QML_DISABLE_DISK_CACHE", "1");
    }
}

// How long after the panel the voice panel's view is read and one voice panel built unseen,
// where dictation is set up.
constexpr std::chrono::milliseconds kVoicePanelPrepareDelay{1000};

// Makes the standard settings backend known for as long as it lives.
class StandardSettingsScope {
public:
    explicit StandardSettingsScope(SettingsBackend& backend) { SettingsBackend::setStandard(&backend); }
    ~StandardSettingsScope() { SettingsBackend::setStandard(nullptr); }
};

}  // namespace

int runCommand(int argc, char** argv, const CommandLineClient::Command& command) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        return CommandLineClient::run(command, InstanceChannel::socketPath(), out, err);
    } catch (const TavrinError& error) {
        err << QStringLiteral("Tavrin: ") << error.description() << Qt::endl;
        return CommandLineClient::kFailure;
    }
}

// Runs the tray program (or, with `statusOnly`, the status) on `app` until it is quit; gives the
// exit status. `predecessor`: the program whose restart started this one, which may still be
// ending.
int runProgram(QCoreApplication& app, bool statusOnly,
               const std::optional<SingleInstance::Predecessor>& predecessor) {
    QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));

    std::optional<AppPaths> paths;
    try {
        paths = AppPaths::fromEnvironment();
    } catch (const TavrinError& error) {
        return stopWith(QStringLiteral("Tavrin: ") + error.description());
    } catch (const std::exception& error) {
        return stopWith(QStringLiteral("Tavrin: ") + QString::fromUtf8(error.what()));
    }

    // One tray program per user and history: a second start asks the running one to show
    // itself and ends, before it touches the database. The lock lives as long as this process.
    std::optional<InstanceLock> instanceLock;
    std::unique_ptr<InstanceChannel> channel;
    if (!statusOnly) {
        QString lockPath;
        try {
            lockPath = paths->ensureAppSupportDirectory() + QLatin1Char('/') +
                       InstanceLock::kFileName;
        } catch (const TavrinError& error) {
            return stopWith(QStringLiteral("Tavrin: ") + error.description());
        }
        SingleInstance::Claim claim = SingleInstance::claim(
            lockPath, [] { return InstanceChannel::socketPath(); }, predecessor);
        for (const QString& warning : std::as_const(claim.warnings)) {
            printLine(stderr, QStringLiteral("Tavrin: ") + warning);
        }
        if (claim.role == SingleInstance::Claim::Role::second) {
            if (claim.socketPath.isEmpty()) {
                return stopWith(QStringLiteral("Tavrin: ") +
                                localized(QStringLiteral("Tavrin läuft bereits.")));
            }
            QTextStream out(stdout);
            QTextStream err(stderr);
            return CommandLineClient::run(CommandLineClient::Command{}, claim.socketPath, out,
                                          err);
        }
        instanceLock = std::move(claim.lock);
        channel = std::move(claim.channel);
    }

    std::optional<JsonFileSettingsBackend> settingsBackend;
    try {
        settingsBackend.emplace(JsonFileSettingsBackend::defaultFilePath());
    } catch (const TavrinError& error) {
        return stopWith(QStringLiteral("Tavrin: ") + error.description());
    } catch (const std::exception& error) {
        return stopWith(QStringLiteral("Tavrin: ") + QString::fromUtf8(error.what()));
    }
    const StandardSettingsScope standardSettings(*settingsBackend);
    if (!statusOnly) placeQmlCache(*paths);
    // The panel's imports load on a thread of their own while the history opens and the
    // program's parts are made: the panel made after them loads its views in half the time.
    // Not at a first start: the setup window comes first then and the panel waits for it; made
    // sooner, it would more often come on screen after a hot key pressed at the first answer
    // has opened the panel, and take the keyboard from it.
    const bool firstStart =
        !settingsBackend->boolValue(QString(SettingsStore::kDidShowOnboarding));
    std::unique_ptr<QmlImportPreload> panelImports;
    if (!statusOnly && !firstStart) {
        panelImports = QmlPanelController::preloadViews();
    }
    // The fonts the windows lay out are read meanwhile too.
    std::optional<FontPreload> fonts;
    if (!statusOnly) fonts.emplace(QmlPanelController::fontFamilies());

    LibsecretSecretStore secrets(BundleInfo::bundleIdentifier());
    AppStorage storage;
    try {
        storage = AppStorage::open(*paths, secrets);
    } catch (const TavrinError& error) {
        return stopWith(AppStorage::openFailureLine(error));
    }
    printLine(stdout, QStringLiteral("Tavrin: Datenbank: %1")
                          .arg(paths->appSupportDirectory() + QLatin1Char('/') +
                               AppDatabase::kDatabaseFileName));
    if (statusOnly) {
        printLine(stdout, QStringLiteral("Tavrin: Inhaltsschlüssel geladen, Verlauf verschlüsselt"));
        return 0;
    }

    // "Tavrin beenden" and the signals that end a desktop program end it alike: the event loop
    // returns, and the environment stores the clips still waiting as it goes. Installed before
    // the environment is made, so a second signal while it goes does not cut that short.
    const auto quitProgram = [] { QCoreApplication::quit(); };
    TerminationSignals terminationSignals([quitProgram](int) { quitProgram(); });

    // Before the first window: its text fields then never ask the clipboard while hidden.
    HiddenFieldsClipboardGate hiddenFieldsGate;
    QtClipboard clipboard;
    X11WindowSystem windowSystem;
    XTestSyntheticInput syntheticInput;
    XInput2KeyWatcher keyWatcher;
    TesseractTextRecognizer textRecognizer;
    // The language of a copied mail for its reply's salutation; its list goes to the cache.
    ExttextcatLanguageRecognizer languageRecognizer(paths->cacheDirectory());
    QtScheduler scheduler;
    // The microphone, read on a thread of its own; made before the task runner, whose
    // background work may still ask it whether it opens.
    QtAudioSource audioSource;
    // Read by the settings window's background work: made before the task runner, which waits
    // for that work when it goes.
    XdgApplicationCatalog applicationCatalog = XdgApplicationCatalog::fromEnvironment();
    QtTaskRunner taskRunner;
    // Captured clips are written here, at the priority of the program's own threads, so that
    // a clip is not stored late behind a busy machine's other work.
    QtTaskRunner captureWriter(QThread::NormalPriority);
    // Local language models run on its own worker thread; it outlives the environment, which
    // cancels its running work when it goes.
    LlamaRuntime localRuntime;
    // Speech models load and transcribe on the transcriber's speech queue; the loader outlives
    // the environment, and whisper.cpp's warnings become diagnostic lines.
    WhisperSpeechEngineLoader speechEngines([](const QString& line) { printLine(stderr, line); });
    XdgAutostartLoginItem loginItem = XdgAutostartLoginItem::fromEnvironment();
    // Protected boards open only after the desktop's polkit agent has asked for the password.
    PolkitOwnerAuth ownerAuth;
    DesktopUrlOpener urlOpener;
    // Made before the environment, whose setup window shows the panel's shortcut, and gone
    // after it.
    XcbHotKeys xcbHotKeys(&*settingsBackend);
    HotKeys* hotKeys = &xcbHotKeys;
    // Rounded, see-through corners only where a compositing manager shows them as such.
    XcbCompositorWatch compositor;
    // The panel's light or dark colours follow the desktop's setting.
    PortalColorSchemeSource colorScheme;

    AppEnvironmentParts parts;
    parts.settingsBackend = &*settingsBackend;
    parts.clipboard = &clipboard;
    parts.windowSystem = &windowSystem;
    parts.syntheticInput = &syntheticInput;
    parts.displaySession =
        DisplaySession::fromEnvironment(QProcessEnvironment::systemEnvironment());
    parts.keyWatcher = &keyWatcher;
    parts.textRecognizer = &textRecognizer;
    parts.scheduler = &scheduler;
    parts.taskRunner = &taskRunner;
    parts.captureWriter = &captureWriter;
    parts.storage = std::move(storage);
    parts.loginItem = &loginItem;
    parts.ownerAuth = &ownerAuth;
    parts.urlOpener = &urlOpener;
    parts.languageRecognizer = &languageRecognizer;
    parts.secretStore = &secrets;
    parts.audioSource = &audioSource;
    parts.speechEngines = &speechEngines;
    parts.speechModelsFolder =
        AppDatabase::appSupportDirectory(*paths) + QStringLiteral("/Models/whisper");
    QPointer<QmlPanelController> panelWindow;
    parts.makePanelController = [&](AppEnvironment& environment) {
        QmlPanelController::Desktop desktop;
        desktop.compositor = &compositor;
        desktop.colorScheme = &colorScheme;
        auto controller = std::make_unique<QmlPanelController>(environment, windowSystem, scheduler,
                                                               taskRunner, std::move(desktop));
        panelWindow = controller.get();
        return controller;
    };
    // The voice panel; outlives the controller, which the environment owns.
    QmlVoicePanelHost voicePanelHost({&compositor, &colorScheme});
    parts.makeVoiceController = [&](AppEnvironment& environment) {
        VoiceSessionController::Parts voice;
        voice.environment = &environment;
        voice.panelHost = &voicePanelHost;
        voice.scheduler = &scheduler;
        voice.windowSystem = &windowSystem;
        voice.panelPasteTarget = [&panelWindow]() -> std::optional<WindowSystem::WindowHandle> {
            return panelWindow ? panelWindow->pasteTarget() : std::nullopt;
        };
        voice.panelSelectionContext =
            [&panelWindow]() -> std::optional<std::pair<QString, QString>> {
            if (!panelWindow || !panelWindow->isPanelVisible()) return std::nullopt;
            return panelWindow->model().keyboard().voiceSelectionContext();
        };
        auto controller = std::make_unique<VoiceSessionController>(std::move(voice));
        voicePanelHost.setController(controller.get());
        return controller;
    };
    parts.makeLibraryController = [&](AppEnvironment& environment) {
        return std::make_unique<QmlLibraryController>(environment, clipboard, scheduler,
                                                      taskRunner);
    };
    QPointer<OnboardingWindowController> setupWindow;
    // The setup window's frame drawn unseen is on screen from its mapping on.
    XcbWindowBackground windowBackground;
    parts.makeOnboardingController = [hotKeys, &setupWindow,
                                      &windowBackground](AppEnvironment& environment) {
        auto controller =
            std::make_unique<OnboardingWindowController>(environment, hotKeys, &windowBackground);
        setupWindow = controller.get();
        return controller;
    };
    parts.makeStackHUDWindow = [&compositor](AppEnvironment& environment) {
        return QmlPasteStackHUDWindow::forEnvironment(environment, &compositor);
    };
    // Local models live in the application-support folder only, so the full erase takes them.
    parts.localModelsFolder = AppDatabase::appSupportDirectory(*paths) + QLatin1Char('/') +
                              LocalModelProvider::kModelsFolderName;
    parts.localRuntime = &localRuntime;
    parts.eraseStoredData = [&](AppDatabase& database) {
        DataErasureService(database, *paths, *settingsBackend, secrets).eraseAll();
    };
    parts.startNewInstance = [] {
        // The successor waits for this process to end.
        QProcess successor;
        successor.setProgram(QCoreApplication::applicationFilePath());
        successor.setArguments(QCoreApplication::arguments().mid(1));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(SingleInstance::kRestartVariable),
                           QString::number(QCoreApplication::applicationPid()));
        successor.setProcessEnvironment(environment);
        successor.startDetached();
    };
    parts.terminate = [](int exitCode) { QCoreApplication::exit(exitCode); };

    AppEnvironment environment(std::move(parts));
    // The search index: the last run's, saved as it ended, or read from the history. Made on
    // a background thread from here on, while the rest of the program is made: a search asked
    // before it is there reads the newest clips meanwhile.
    environment.store().keepSearchIndexAcrossRuns(AppDatabase::appSupportDirectory(*paths) +
                                                  QLatin1Char('/') + SavedSearchIndex::kFileName);
    environment.store().expectSearchIndexBuild();
    taskRunner.runInBackground([store = environment.sharedStore()] {
        try {
            store->ensureSearchIndex();
        } catch (const std::exception&) {
            // The start-up work builds it again.
        }
    });
    // The formatter of the rows' ages, made here: the first one reads ICU's data, which a panel
    // shown right after the start would otherwise wait for on the main thread.
    taskRunner.runInBackground(
        [locale = AppLanguages::localeIdentifier(environment.appLanguage())] {
            RelativeAge::prepare(locale);
        });

    // Qt's own dialogs and fields speak the interface language and follow a switch at once.
    QtOwnTranslations qtTexts;
    if (!qtTexts.follow(environment.appLanguage())) {
        printLine(stderr, QStringLiteral("Tavrin: Qt's German tables were not found in ") +
                              QtOwnTranslations::defaultFolder());
    }
    QObject::connect(&environment, &AppEnvironment::appLanguageChanged, &environment,
                     [&qtTexts, &environment] { qtTexts.follow(environment.appLanguage()); });

    HotKeyRouter::Actions hotKeyActions = HotKeyRouter::actionsFor(environment);
    hotKeyActions.writeDiagnostic = [](const QString& line) { printLine(stderr, line); };
    HotKeyRouter hotKeyRouter(xcbHotKeys, taskRunner, std::move(hotKeyActions));
    // Grabbed before the first command is answered: a key pressed as soon as the program answers
    // ("tavrin latest" in a login script) is the program's, and acts once the event loop runs.
    hotKeyRouter.registerHotKeys();
    // Once the keys are grabbed (the round trips the first answer waits for), the X connections
    // of the trust check, the dictation gesture and the window system are set up on workers:
    // the launch steps and the panel's first show then find them open.
    syntheticInput.openConnectionAhead();
    keyWatcher.openConnectionAhead();
    windowSystem.openConnectionAhead();
    // The palette hot key shows the panel first; its request then reaches the panel's model.
    QObject::connect(&hotKeyRouter, &HotKeyRouter::openPaletteRequested, &environment,
                     &AppEnvironment::openPaletteRequested);

    // Commands are answered on a thread of their own from here on, while the tray and the
    // windows are still being made; it stops before the environment goes.
    std::optional<InstanceChannelThread> commands;
    if (channel) {
        AppIntents::RequestTargets targets;
        targets.store = &environment.store();
        targets.boardStore = &environment.boardStore();
        targets.refresh = [&environment] {
            QMetaObject::invokeMethod(
                &environment, [&environment] { environment.bumpRefreshToken(); },
                Qt::QueuedConnection);
        };
        targets.show = [&environment] {
            QMetaObject::invokeMethod(
                &environment, [&environment] { environment.panelController().showPanel(); },
                Qt::QueuedConnection);
        };
        commands.emplace(std::move(channel), [targets](const QJsonObject& request) {
            return AppIntents::answerRequest(request, targets);
        });
    }
    // The settings window's dialogs stay above it; they go after it.
    SettingsWindowController* settingsWindowPointer = nullptr;
    const auto settingsWindowHandle = [&settingsWindowPointer]() -> QWindow* {
        return settingsWindowPointer != nullptr ? settingsWindowPointer->window() : nullptr;
    };
    QtPassphrasePrompt settingsPassphrasePrompt(settingsWindowHandle);
    QtFileDialogs settingsFileDialogs(settingsWindowHandle);
    FileManagerFolderRevealer folderRevealer;
    PrivacySettingsController::Desktop privacyDesktop;
    privacyDesktop.folderRevealer = &folderRevealer;
    privacyDesktop.applications = &applicationCatalog;
    privacyDesktop.passphrasePrompt = &settingsPassphrasePrompt;
    privacyDesktop.fileDialogs = &settingsFileDialogs;
    privacyDesktop.storageFolder = AppDatabase::appSupportDirectory(*paths);
    std::optional<SettingsWindowController> settingsWindow;
    std::optional<TrayController> tray;
    LaunchSequence::Steps steps;
    steps.preloadSpeechModel = LaunchSequence::preloadSpeechModelStep(environment);
    steps.installDictationMonitor = [&] {
        hotKeyRouter.installDictationMonitor(keyWatcher, scheduler);
    };
    steps.registerOpenPalette = [&] { hotKeyRouter.registerOpenPalette(); };
    // The settings window (made unseen) and the tray; once.
    const auto makeWindows = [&] {
        if (tray) return;
        settingsWindow.emplace(environment, hotKeys);
        settingsWindowPointer = &*settingsWindow;
        settingsWindow->privacyTab().setDesktop(privacyDesktop);
        tray.emplace(environment, windowSystem, hotKeys,
                     TrayController::Callbacks{[&] { settingsWindow->show(); }, quitProgram, {}});
        tray->show();
    };
    // The panel window is made (and warmed up soon after), so that a hot key only shows it.
    const auto makePanel = [&environment, &voicePanelHost] {
        environment.panelController();
        // The voice panel's view a moment later, also off the path of the first voice key.
        QTimer::singleShot(kVoicePanelPrepareDelay, &environment,
                           LaunchSequence::prepareVoicePanelStep(
                               environment, [&voicePanelHost] { voicePanelHost.prepare(); }));
    };
    if (!firstStart) {
        // The panel before the windows: a hot key pressed as soon as the program answers (the
        // commands are answered on their own thread meanwhile) waits for the panel and for
        // nothing else. The launch steps come first, as the panel shows what they set (the
        // interface language, the font size, the work context). Such a key is read before the
        // windows are queued, so its show comes first.
        LaunchSequence::run(environment, steps);
        makePanel();
        xcbHotKeys.readPendingEvents();
        // After the first frame of a panel so shown, which the windows would otherwise delay
        // (or once it is hidden before it drew).
        QMetaObject::invokeMethod(
            &environment,
            [&panelWindow, &environment, makeWindows] {
                if (!panelWindow || !panelWindow->isPanelVisible() || panelWindow->hasDrawn()) {
                    makeWindows();
                    return;
                }
                const auto once =
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection);
                QObject::connect(panelWindow, &QmlPanelController::hasDrawnChanged, &environment,
                                 makeWindows, once);
                QObject::connect(&environment, &AppEnvironment::panelDidHide, &environment,
                                 makeWindows, once);
            },
            Qt::QueuedConnection);
        return app.exec();
    }
    makeWindows();
    LaunchSequence::run(environment, steps);
    // At a first start the panel's first frame, which takes the main thread for a while, waits
    // until the setup window has drawn on the screen.
    if (setupWindow && setupWindow->isComingOnScreen()) {
        QObject::connect(setupWindow, &OnboardingWindowController::cameOnScreen, &environment,
                         makePanel,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        QMetaObject::invokeMethod(&environment, makePanel, Qt::QueuedConnection);
    }
    return app.exec();
}

int main(int argc, char** argv) {
    // glibc gives every thread that allocates an arena of its own, up to eight per core; what
    // the index build's and the workers' threads freed stays there, about 15 MB at 100,000
    // clips, never given back. Two arenas keep the program's memory close to what it holds.
    mallopt(M_ARENA_MAX, 2);
    // Qt Multimedia's default GStreamer backend fails without its plugins.
    QtAudioSource::chooseMediaBackend();
    using Kind = CommandLineClient::Kind;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto parsed = CommandLineClient::parse(arguments, CommandLineClient::readStandardInput);
    if (const QString* usageError = std::get_if<QString>(&parsed)) {
        printLine(stderr, *usageError);
        return CommandLineClient::kUsageError;
    }
    const CommandLineClient::Command& command = std::get<CommandLineClient::Command>(parsed);
    if (command.kind == Kind::help) {
        printLine(stdout, CommandLineClient::usage());
        return CommandLineClient::kSuccess;
    }
    if (command.kind == Kind::version) {
        printLine(stdout, CommandLineClient::versionLine());
        return CommandLineClient::kSuccess;
    }
    if (CommandLineClient::talksToProgram(command)) return runCommand(argc, argv, command);
    const bool statusOnly = command.kind == Kind::status;
    // Set for this process by the restart of its predecessor; not passed on to later ones.
    std::optional<SingleInstance::Predecessor> predecessor;
    if (qEnvironmentVariableIsSet(SingleInstance::kRestartVariable)) {
        predecessor = SingleInstance::predecessorFrom(qgetenv(SingleInstance::kRestartVariable));
    }
    qunsetenv(SingleInstance::kRestartVariable);

    // The clipboard needs a GUI application; the status needs no display at all.
    // One look for the Qt Quick windows, whatever the desktop's settings say.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // What the application is given: the program's arguments, and the platform chosen for it
    // where the environment's would not do. Qt keeps both for the application's life.
    std::vector<char*> qtArguments(argv, argv + argc);
    int qtArgumentCount = argc;
    char platformOption[] = "-platform";
    QByteArray platformName;
    std::unique_ptr<QCoreApplication> app;
    if (statusOnly) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        const QtPlatformChoice platform =
            QtPlatformChoice::fromEnvironment(QProcessEnvironment::systemEnvironment());
        // Without an X display Qt would abort with its own message; say what is missing instead.
        if (platform.lacksDisplay()) {
            return stopWith(QStringLiteral(
                "Tavrin: Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt). Tavrin braucht eine "
                "X11-Sitzung; \"tavrin --status\" geht auch ohne."));
        }
        if (!platform.notice().isEmpty()) printLine(stderr, platform.notice());
        platformName = platform.platformArgument().toLatin1();
        if (!platformName.isEmpty()) {
            qtArguments.insert(qtArguments.begin() + 1, {platformOption, platformName.data()});
        }
        qtArgumentCount = int(qtArguments.size());
        qtArguments.push_back(nullptr);
        SceneRenderer::use();
        // Widgets for the tray icon and its menu.
        app = std::make_unique<QApplication>(qtArgumentCount, qtArguments.data());
        // Closing the setup or settings window leaves the tray application running.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    const int status = runProgram(*app, statusOnly, predecessor);
    if (statusOnly || QtClipboard::handOverDueAtExit()) return status;
    // Everything that stores, closes or joins has gone with runProgram's objects: the
    // environment with the clips still waiting, the task runners, the database, the lock. What
    // is left is Qt's application and the libraries' exit handlers, which only give memory back
    // piece by piece (about a third of the 0.3 s of CPU an ending took, and seconds on a busy
    // machine, which a logout and a restart's successor wait for); the kernel takes it at once.
    std::fflush(nullptr);
    std::_Exit(status);
}

