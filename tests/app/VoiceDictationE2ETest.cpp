// Dictation on a real desktop (run through tests/scripts/with-xvfb-openbox.sh): a text window of
// another program (a Tk text field) is in front; the dictation key is held and released with
// xdotool while the microphone (a fake that plays a spoken recording) records, the speech engine
// (a fake) hears "Hallo Welt", and the words arrive in the window. The command key shows the
// voice panel.
//
// Built as the program builds itself (VoiceDesktop): the desktop's global keys, window system,
// clipboard and synthetic keys, the session controller with the desktop's voice panel.
//
// Prints the time from the key press to the panel on screen and from the key release to the text
// in the window (not asserted; figures for the closing note; bench_voice_dictation measures them).
#include <FakeSpeechEngine.h>
#include <QtApplicationEnvironment.h>
#include <VoiceDesktop.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("VoiceDictationE2ETest", QtTestPlatform::x11));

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
        ASSERT_TRUE(m_folder.isValid());

        // What the microphone hears: a German sentence from espeak-ng; one installed speech
        // model, selected.
        VoiceDesktop::Setup setup;
        ASSERT_EQ(VoiceDesktop::prepareSpoken(m_folder.path(), kSpoken, setup), QString());
        m_engines.setSegments({QStringLiteral("Hallo Welt")});
        setup.engines = &m_engines;
        setup.writeDiagnostic = [](const QString& line) {
            std::cout << line.toStdString() << std::endl;
        };
        ASSERT_EQ(m_desktop.start(std::move(setup)), QString());
        // As the program does after its start, ahead of the first voice key.
        m_desktop.preparePanel();
        m_voice = &m_desktop.controller();
    }

    void openTargetWindow() {
        ASSERT_EQ(m_desktop.openTargetWindow(m_folder.path()), QString());
        m_targetWindow = m_desktop.targetWindow();
    }

    // Runs xdotool with `arguments` and waits for it.
    static void xdotool(const QStringList& arguments) {
        EXPECT_TRUE(VoiceDesktop::xdotool(arguments)) << "xdotool " << arguments.join(' ').toStdString();
    }

    QString targetText() { return m_desktop.targetText(); }
    bool isPanelOnScreen() const { return m_desktop.isPanelOnScreen(); }

    QTemporaryDir m_folder;
    FakeSpeechEngineLoader m_engines;
    VoiceDesktop m_desktop;
    VoiceSessionController* m_voice = nullptr;
    std::optional<WindowSystem::WindowHandle> m_targetWindow;
};

TEST_F(VoiceDictationE2ETest, HeldDictationKeyWritesTheSpokenWordsIntoTheWindowInFront) {
    openTargetWindow();
    AppEnvironment& env = m_desktop.environment();
    FakeAudioSource& audio = m_desktop.audio();

    xdotool({QStringLiteral("keydown"), QString::fromLatin1(VoiceDesktop::kDictationKeyName)});
    ASSERT_TRUE(runEventsUntil([&] { return env.voiceTranscriber().isRecording(); }, 5000))
        << "the dictation key started no recording";
    EXPECT_EQ(m_voice->mode(), VoiceController::Mode::dictation);
    EXPECT_EQ(m_voice->targetWindow(), m_targetWindow);
    // The user speaks while holding the key.
    const int buffers = audio.playAll();
    const double seconds = double(buffers) * VoiceTranscriber::kBufferFrames /
                           std::max(1, audio.inputFormat().sampleRate);
    runEventsFor(100);
    EXPECT_FALSE(isPanelOnScreen()) << "dictation records without the panel";

    QElapsedTimer sinceRelease;
    sinceRelease.start();
    xdotool({QStringLiteral("keyup"), QString::fromLatin1(VoiceDesktop::kDictationKeyName)});
    const bool arrived = runEventsUntil([&] { return targetText() == QStringLiteral("Hallo Welt"); },
                                        10'000);
    const qint64 releaseToText = sinceRelease.elapsed();
    ASSERT_TRUE(arrived) << "the window holds: " << targetText().toStdString();
    std::cout << "[ timing   ] dictation of " << seconds
              << " s, key release to the text in the window: " << releaseToText << " ms"
              << std::endl;
    EXPECT_EQ(m_desktop.windows().frontmostWindow(), m_targetWindow);
    EXPECT_FALSE(isPanelOnScreen());
    EXPECT_FALSE(env.voiceTranscriber().isRecording()) << "the microphone is off";
    EXPECT_EQ(env.store().clipCount(), 0) << "the dictated text is not kept in the history";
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
        ASSERT_TRUE(runEventsUntil([&] { return !m_desktop.environment().voiceTranscriber().isRecording(); }, 5000));
        m_voice->cancelVoiceSession();
        ASSERT_TRUE(runEventsUntil([&] { return !isPanelOnScreen(); }, 5000));
        runEventsFor(300);
    }
    XCloseDisplay(display);
}

}  // namespace
