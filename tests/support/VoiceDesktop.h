#pragma once

// The program's voice input on a real desktop (an X server with a window manager, as
// tests/scripts/with-xvfb-openbox.sh starts one), built as the program builds itself: the
// desktop's global keys, window system, clipboard and synthetic keys, the session controller with
// the desktop's voice panel, prepared as after a start. The microphone is a fake that plays a
// recording when told; the speech engine loader and the installed model are the caller's. A
// text window of another program (a Tk text field) can be put in front.
//
// Shared by the dictation end-to-end test and the dictation benchmark. Needs a QApplication on
// the xcb platform, and wish and xdotool on the path. Link tavrin_test_support_voice_desktop.
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <ClipStore.h>
#include <HotKeyRouter.h>
#include <QtTaskRunner.h>

#include <FakeAudioSource.h>
#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <FakeTextRecognizer.h>
#include <QtScheduler.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XInput2KeyWatcher.h>
#include <linux/XTestSyntheticInput.h>
#include <linux/XcbHotKeys.h>

#include <QmlVoicePanelHost.h>
#include <VoiceFeature.h>
#include <VoicePanel.h>
#include <VoiceSessionController.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include "X11TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>

#include <functional>
#include <memory>
#include <optional>

class VoiceDesktop {
public:
    // Free in openbox's default key bindings.
    static inline const KeyCombination kDictationKey{Qt::Key_Y,
                                                     Qt::ControlModifier | Qt::AltModifier};
    static constexpr const char* kDictationKeyName = "ctrl+alt+y";

    struct Setup {
        // Required; not owned, outlives the desktop.
        SpeechEngineLoader* engines = nullptr;
        // Installed under modelsFolder (installModel) and selected.
        WhisperModelInfo model;
        QString modelsFolder;
        // The WAV file the microphone plays.
        QString recording;
        // The program's diagnostic lines; dropped when empty.
        std::function<void(const QString&)> writeDiagnostic;
    };

    VoiceDesktop() = default;
    ~VoiceDesktop() { stop(); }
    VoiceDesktop(const VoiceDesktop&) = delete;
    VoiceDesktop& operator=(const VoiceDesktop&) = delete;

    // Puts the model into <modelsFolder>/<id>/ as a verified download leaves it: `write` makes
    // the file (none: a file of model.fileSize bytes), whose size then becomes model.fileSize.
    // Empty on success, else what failed.
    static QString installModel(const QString& modelsFolder, WhisperModelInfo& model,
                                const std::function<bool(const QString& file)>& write = {}) {
        const QString folder = modelsFolder + QLatin1Char('/') + model.id;
        if (!QDir().mkpath(folder)) return QStringLiteral("cannot make ") + folder;
        const QString path = folder + QLatin1Char('/') + model.fileName;
        if (write) {
            if (!write(path)) return QStringLiteral("cannot write the model ") + path;
            model.fileSize = QFileInfo(path).size();
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(model.fileSize)) {
                return QStringLiteral("cannot write ") + path;
            }
        }
        QFile verified(folder + QStringLiteral("/verified"));
        if (!verified.open(QIODevice::WriteOnly)) return QStringLiteral("cannot mark the model");
        return {};
    }

    // Fills `setup` for a microphone that plays `text` spoken in German by espeak-ng (written to
    // <folder>/spoken.wav) and one small speech model installed under <folder>/Models/whisper
    // and selected; the engines are the caller's. Empty on success, else what failed.
    static QString prepareSpoken(const QString& folder, const QString& text, Setup& setup) {
        const QString wav = folder + QStringLiteral("/spoken.wav");
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), wav, text});
        if (!espeak.waitForFinished(20'000) || espeak.exitCode() != 0) {
            return QStringLiteral("espeak-ng is not installed (scripts/install-deps)");
        }
        setup.recording = wav;
        setup.model.id = QStringLiteral("e2e-model");
        setup.model.displayName = QStringLiteral("E2E");
        setup.model.fileName = QStringLiteral("ggml-e2e.bin");
        setup.model.fileSize = 4096;
        setup.modelsFolder = folder + QStringLiteral("/Models/whisper");
        return installModel(setup.modelsFolder, setup.model);
    }

    // Builds the program's parts, prepares the voice panel and registers the global keys (the
    // dictation key as kDictationKey). Empty on success, else what failed.
    QString start(Setup setup) {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return QStringLiteral("needs an X display (run through with-xvfb-openbox.sh)");
        }
        if (!m_input.isTrusted()) return QStringLiteral("the X server offers no XTest");
        if (setup.engines == nullptr) return QStringLiteral("no speech engine loader");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        SettingsBackend::setStandard(&m_settings);
        if (!m_audio.loadWav(setup.recording)) {
            return QStringLiteral("cannot read the recording ") + setup.recording;
        }
        m_settings.setValue(VoiceTranscriber::kCleanUpKey, true);
        m_settings.setValue(VoiceTranscriber::kSelectedModelKey, setup.model.id);
        m_settings.setValue(HotKeys::settingsKey(HotKeyNames::voiceDictation),
                            kDictationKey.toString());

        AppEnvironmentParts parts;
        parts.settingsBackend = &m_settings;
        parts.secretStore = &m_secrets;
        parts.clipboard = &m_clipboard;
        parts.windowSystem = &m_windows;
        parts.syntheticInput = &m_input;
        parts.keyWatcher = &m_keys;
        parts.textRecognizer = &m_recognizer;
        parts.scheduler = &m_scheduler;
        parts.taskRunner = &m_taskRunner;
        parts.storage = AppStorage::inMemory();
        parts.writeDiagnostic = setup.writeDiagnostic ? setup.writeDiagnostic
                                                      : [](const QString&) {};
        parts.audioSource = &m_audio;
        parts.speechEngines = setup.engines;
        parts.speechCatalogue = {setup.model};
        parts.speechModelsFolder = setup.modelsFolder;
        parts.programInformation = [] {
            return QVariantMap{{QString(VoiceFeature::kSwitchKey), true}};
        };
        parts.makeVoiceController = [this](AppEnvironment& environment) {
            VoiceSessionController::Parts voice;
            voice.environment = &environment;
            voice.panelHost = &m_host;
            voice.scheduler = &m_scheduler;
            voice.windowSystem = &m_windows;
            auto controller = std::make_unique<VoiceSessionController>(std::move(voice));
            m_host.setController(controller.get());
            m_controller = controller.get();
            return controller;
        };
        m_env = std::make_unique<AppEnvironment>(std::move(parts));
        m_env->start();
        m_env->voiceController();

        m_hotKeys = std::make_unique<XcbHotKeys>(&m_settings);
        m_router = std::make_unique<HotKeyRouter>(*m_hotKeys, m_taskRunner,
                                                  HotKeyRouter::actionsFor(*m_env));
        m_router->registerHotKeys();
        if (!m_hotKeys->isActive(HotKeyNames::voiceDictation) ||
            !m_hotKeys->isActive(HotKeyNames::voicePaste)) {
            return QStringLiteral("the voice keys are taken");
        }
        return {};
    }

    // As the program does a moment after its start, ahead of the first voice key.
    void preparePanel() { m_host.prepare(); }
    // Watches the keys for the Super+Shift dictation gesture, as the program does after its
    // start. Whether the desktop lets it watch them.
    bool installDictationMonitor() {
        return m_router->installDictationMonitor(m_keys, m_scheduler);
    }

    void stop() {
        if (m_target.state() != QProcess::NotRunning) {
            m_target.kill();
            m_target.waitForFinished(3000);
        }
        m_router.reset();
        m_hotKeys.reset();
        m_host.destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_controller = nullptr;
        m_env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // A Tk window of another program with a text field that has the keyboard; it prints its
    // whole text at every change. Its script goes into `folder`. Empty once it is in front, else
    // what failed.
    QString openTargetWindow(const QString& folder) {
        const QString script = folder + QStringLiteral("/ziel.tcl");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + script;
        file.write("wm title . \"Ziel\"\n"
                   "wm geometry . 420x160+40+40\n"
                   "text .t -width 40 -height 6\n"
                   "pack .t\n"
                   "focus .t\n"
                   "bind .t <<Modified>> {puts \"TEXT:[.t get 1.0 end-1c]\"; flush stdout;"
                   " .t edit modified 0}\n"
                   "puts READY\nflush stdout\n");
        file.close();
        m_target.setProcessChannelMode(QProcess::SeparateChannels);
        m_target.start(QStringLiteral("wish"),
                       {script, QStringLiteral("-name"), QStringLiteral("ziel")});
        if (!m_target.waitForStarted(5000)) {
            return QStringLiteral("wish is not installed (scripts/install-deps)");
        }
        const bool inFront = runEventsUntil(
            [&] {
                m_output += m_target.readAllStandardOutput();
                const auto front = m_windows.frontmostApplication();
                return m_output.contains("READY") && front &&
                       front->identifier == QStringLiteral("Ziel");
            },
            10'000);
        if (!inFront) return QStringLiteral("the Tk window did not come to the front");
        m_targetWindow = m_windows.frontmostWindow();
        if (!m_targetWindow) return QStringLiteral("no front window");
        return {};
    }

    // The last text the window reported.
    QString targetText() {
        m_output += m_target.readAllStandardOutput();
        const qsizetype at = m_output.lastIndexOf("TEXT:");
        if (at < 0) return {};
        const qsizetype end = m_output.indexOf('\n', at);
        return QString::fromUtf8(m_output.mid(at + 5, end < 0 ? -1 : end - at - 5));
    }

    // How many texts the window has reported.
    qsizetype targetReports() {
        m_output += m_target.readAllStandardOutput();
        return m_output.count("TEXT:");
    }

    // Runs xdotool with `arguments` and waits for it, running the event loop; whether it ran
    // and succeeded.
    static bool xdotool(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 5000)) {
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool isPanelOnScreen() const {
        return m_host.window() != nullptr && m_host.window()->isExposed();
    }

    AppEnvironment& environment() { return *m_env; }
    FakeSettingsBackend& settings() { return m_settings; }
    FakeSecretStore& secrets() { return m_secrets; }
    VoiceSessionController& controller() { return *m_controller; }
    QmlVoicePanelHost& host() { return m_host; }
    FakeAudioSource& audio() { return m_audio; }
    X11WindowSystem& windows() { return m_windows; }
    const std::optional<WindowSystem::WindowHandle>& targetWindow() const {
        return m_targetWindow;
    }

private:
    FakeSettingsBackend m_settings;
    FakeSecretStore m_secrets;
    QtClipboard m_clipboard;
    X11WindowSystem m_windows;
    XTestSyntheticInput m_input;
    XInput2KeyWatcher m_keys;
    FakeTextRecognizer m_recognizer;
    QtScheduler m_scheduler;
    FakeAudioSource m_audio;
    QtTaskRunner m_taskRunner;
    // Outlives the controller, which the environment owns.
    QmlVoicePanelHost m_host;
    std::unique_ptr<AppEnvironment> m_env;
    VoiceSessionController* m_controller = nullptr;
    std::unique_ptr<XcbHotKeys> m_hotKeys;
    std::unique_ptr<HotKeyRouter> m_router;

    QProcess m_target;
    QByteArray m_output;
    std::optional<WindowSystem::WindowHandle> m_targetWindow;
};
