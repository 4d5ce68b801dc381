// Dictation on a real desktop (run through tests/scripts/with-xvfb-openbox.sh): a text window of
// another program (a Tk text field) is in front; the dictation key is held and released with
// xdotool while the microphone (a fake that plays a spoken recording) records, the speech engine
// (a fake) hears "Hallo Welt", and the words arrive in the window. The command key shows the
// voice panel.
//
// Built as the program builds itself: the desktop's global keys, window system, clipboard and
// synthetic keys, the session controller with the desktop's voice panel.
//
// Prints the time from the key press to the panel on screen and from the key release to the text
// in the window (not asserted; figures for the closing note).
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <ClipStore.h>
#include <HotKeyRouter.h>
#include <QtTaskRunner.h>

#include <FakeAudioSource.h>
#include <FakeSettingsBackend.h>
#include <FakeSpeechEngine.h>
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

#include <QtApplicationEnvironment.h>
#include <X11TestSupport.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>
#include <memory>
#include <optional>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("VoiceDictationE2ETest", QtTestPlatform::x11));

// Free in openbox's default key bindings.
const KeyCombination kDictationKey(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
const char* const kDictationKeyName = "ctrl+alt+y";
const QString kModel = QStringLiteral("e2e-model");
// Spoken for about five seconds.
const QString kSpoken = QStringLiteral(
    "Hallo Welt. Dies ist ein kurzer Satz, gesprochen für den Test der Spracheingabe, "
    "etwa fünf Sekunden lang.");

class VoiceDictationE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        ASSERT_TRUE(m_input.isTrusted()) << "the X server offers no XTest";
        ASSERT_TRUE(m_folder.isValid());
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        SettingsBackend::setStandard(&m_settings);

        // What the microphone hears: a German sentence from espeak-ng.
        const QString wav = m_folder.filePath(QStringLiteral("spoken.wav"));
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), wav, kSpoken});
        ASSERT_TRUE(espeak.waitForFinished(20'000)) << "espeak-ng is not installed (scripts/install-deps)";
        ASSERT_TRUE(m_audio.loadWav(wav));
        m_engines.setSegments({QStringLiteral("Hallo Welt")});

        // One installed speech model, selected.
        WhisperModelInfo row;
        row.id = kModel;
        row.displayName = QStringLiteral("E2E");
        row.fileName = QStringLiteral("ggml-e2e.bin");
        row.fileSize = 4096;
        const QString models = m_folder.filePath(QStringLiteral("Models/whisper"));
        ASSERT_TRUE(QDir().mkpath(models + QLatin1Char('/') + kModel));
        QFile file(models + QLatin1Char('/') + kModel + QLatin1Char('/') + row.fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(row.fileSize));
        QFile verified(models + QLatin1Char('/') + kModel + QStringLiteral("/verified"));
        ASSERT_TRUE(verified.open(QIODevice::WriteOnly));
        m_settings.setValue(VoiceTranscriber::kCleanUpKey, true);
        m_settings.setValue(VoiceTranscriber::kSelectedModelKey, kModel);
        m_settings.setValue(HotKeys::settingsKey(HotKeyNames::voiceDictation),
                            kDictationKey.toString());

        AppEnvironmentParts parts;
        parts.settingsBackend = &m_settings;
        parts.clipboard = &m_clipboard;
        parts.windowSystem = &m_windows;
        parts.syntheticInput = &m_input;
        parts.keyWatcher = &m_keys;
        parts.textRecognizer = &m_recognizer;
        parts.scheduler = &m_scheduler;
        parts.taskRunner = &m_taskRunner;
        parts.storage = AppStorage::inMemory();
        parts.writeDiagnostic = [](const QString& line) {
            std::cout << line.toStdString() << std::endl;
        };
        parts.audioSource = &m_audio;
        parts.speechEngines = &m_engines;
        parts.speechCatalogue = {row};
        parts.speechModelsFolder = models;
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
            m_voice = controller.get();
            return controller;
        };
        m_env = std::make_unique<AppEnvironment>(std::move(parts));
        m_env->start();
        m_env->voiceController();
        // As the program does after its start, ahead of the first voice key.
        m_host.prepare();

        m_hotKeys = std::make_unique<XcbHotKeys>(&m_settings);
        m_router = std::make_unique<HotKeyRouter>(*m_hotKeys, m_taskRunner,
                                                  HotKeyRouter::actionsFor(*m_env));
        m_router->registerHotKeys();
        ASSERT_TRUE(m_hotKeys->isActive(HotKeyNames::voiceDictation));
        ASSERT_TRUE(m_hotKeys->isActive(HotKeyNames::voicePaste));
    }

    void TearDown() override {
        if (m_target.state() != QProcess::NotRunning) {
            m_target.kill();
            m_target.waitForFinished(3000);
        }
        m_router.reset();
        m_hotKeys.reset();
        m_host.destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_voice = nullptr;
        m_env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // A Tk window of another program with a text field that has the keyboard; it prints its
    // whole text at every change.
    void openTargetWindow() {
        const QString script = m_folder.filePath(QStringLiteral("ziel.tcl"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
        m_target.start(QStringLiteral("wish"), {script, QStringLiteral("-name"), QStringLiteral("ziel")});
        ASSERT_TRUE(m_target.waitForStarted(5000)) << "wish is not installed (scripts/install-deps)";
        ASSERT_TRUE(runEventsUntil(
            [&] {
                m_output += m_target.readAllStandardOutput();
                const auto front = m_windows.frontmostApplication();
                return m_output.contains("READY") && front &&
                       front->identifier == QStringLiteral("Ziel");
            },
            10'000))
            << "the Tk window did not come to the front";
        m_targetWindow = m_windows.frontmostWindow();
        ASSERT_TRUE(m_targetWindow.has_value());
    }

    // The last text the window reported.
    QString targetText() {
        m_output += m_target.readAllStandardOutput();
        const qsizetype at = m_output.lastIndexOf("TEXT:");
        if (at < 0) return {};
        const qsizetype end = m_output.indexOf('\n', at);
        return QString::fromUtf8(m_output.mid(at + 5, end < 0 ? -1 : end - at - 5));
    }

    // Runs xdotool with `arguments` and waits for it; the time from the call to its end.
    static qint64 xdotool(const QStringList& arguments) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(process.exitCode(), 0) << "xdotool " << arguments.join(' ').toStdString();
        return clock.elapsed();
    }

    bool isPanelOnScreen() const {
        return m_host.window() != nullptr && m_host.window()->isExposed();
    }

    QTemporaryDir m_folder;
    FakeSettingsBackend m_settings;
    QtClipboard m_clipboard;
    X11WindowSystem m_windows;
    XTestSyntheticInput m_input;
    XInput2KeyWatcher m_keys;
    FakeTextRecognizer m_recognizer;
    QtScheduler m_scheduler;
    FakeAudioSource m_audio;
    FakeSpeechEngineLoader m_engines;
    QtTaskRunner m_taskRunner;
    QmlVoicePanelHost m_host;
    std::unique_ptr<AppEnvironment> m_env;
    VoiceSessionController* m_voice = nullptr;
    std::unique_ptr<XcbHotKeys> m_hotKeys;
    std::unique_ptr<HotKeyRouter> m_router;

    QProcess m_target;
    QByteArray m_output;
    std::optional<WindowSystem::WindowHandle> m_targetWindow;
};

TEST_F(VoiceDictationE2ETest, HeldDictationKeyWritesTheSpokenWordsIntoTheWindowInFront) {
    openTargetWindow();

    xdotool({QStringLiteral("keydown"), QString::fromLatin1(kDictationKeyName)});
    ASSERT_TRUE(runEventsUntil([&] { return m_env->voiceTranscriber().isRecording(); }, 5000))
        << "the dictation key started no recording";
    EXPECT_EQ(m_voice->mode(), VoiceController::Mode::dictation);
    EXPECT_EQ(m_voice->targetWindow(), m_targetWindow);
    // The user speaks while holding the key.
    const int buffers = m_audio.playAll();
    const double seconds = double(buffers) * VoiceTranscriber::kBufferFrames /
                           std::max(1, m_audio.inputFormat().sampleRate);
    runEventsFor(100);
    EXPECT_FALSE(isPanelOnScreen()) << "dictation records without the panel";

    QElapsedTimer sinceRelease;
    sinceRelease.start();
    xdotool({QStringLiteral("keyup"), QString::fromLatin1(kDictationKeyName)});
    const bool arrived = runEventsUntil([&] { return targetText() == QStringLiteral("Hallo Welt"); },
                                        10'000);
    const qint64 releaseToText = sinceRelease.elapsed();
    ASSERT_TRUE(arrived) << "the window holds: " << targetText().toStdString();
    std::cout << "[ timing   ] dictation of " << seconds
              << " s, key release to the text in the window: " << releaseToText << " ms"
              << std::endl;
    EXPECT_EQ(m_windows.frontmostWindow(), m_targetWindow);
    EXPECT_FALSE(isPanelOnScreen());
    EXPECT_FALSE(m_env->voiceTranscriber().isRecording()) << "the microphone is off";
    EXPECT_EQ(m_env->store().clipCount(), 0) << "the dictated text is not kept in the history";
}

// The key is held through the test's own connection, so the moment it goes down is known.
TEST_F(VoiceDictationE2ETest, TheCommandKeyShowsTheVoicePanelAtOnce) {
    openTargetWindow();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode keys[] = {XKeysymToKeycode(display, XK_Alt_L),
                            XKeysymToKeycode(display, XK_Shift_L),
                            XKeysymToKeycode(display, XK_v)};
    const auto sendKeys = [&](bool down) {
        if (down) {
            for (KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
        } else {
            for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
                XTestFakeKeyEvent(display, *key, False, CurrentTime);
            }
        }
        XSync(display, False);
    };
    for (int press = 1; press <= 3; ++press) {
        QElapsedTimer sincePress;
        qint64 shownByController = -1;
        const QMetaObject::Connection visible = QObject::connect(
            m_voice, &VoiceSessionController::panelVisibleChanged, [&] {
                if (shownByController < 0) shownByController = sincePress.elapsed();
            });
        sendKeys(true);
        sincePress.start();
        ASSERT_TRUE(runEventsUntil([&] { return isPanelOnScreen(); }, 5000))
            << "the panel did not come on screen";
        const qint64 onScreen = sincePress.elapsed();
        QObject::disconnect(visible);
        std::cout << "[ timing   ] press " << press << ": key press to the panel shown by the "
                  << "controller " << shownByController << " ms, on screen (mapped, first frame) "
                  << onScreen << " ms" << std::endl;
        EXPECT_EQ(m_voice->phase(), VoicePhase::recording());
        EXPECT_EQ(m_voice->targetWindow(), m_targetWindow) << "the panel is not the target";
        sendKeys(false);
        ASSERT_TRUE(runEventsUntil([&] { return !m_env->voiceTranscriber().isRecording(); }, 5000));
        m_voice->cancelVoiceSession();
        ASSERT_TRUE(runEventsUntil([&] { return !isPanelOnScreen(); }, 5000));
        runEventsFor(300);
    }
    XCloseDisplay(display);
}

}  // namespace
