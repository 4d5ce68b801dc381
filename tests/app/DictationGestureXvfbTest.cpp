// The Super+Shift dictation gesture on a real desktop (run through
// tests/scripts/with-xvfb-openbox.sh), with real key events from xdotool: a window-manager
// chord that begins with Super+Shift starts nothing; Super+Shift held alone starts a dictation;
// another key while they are held drops it without a trace; letting them go closes the voice
// bar.
//
// The bar shows while the keys are held when the microphone is refused (its message), so its
// coming and going is seen on screen.
#include <FakeSpeechEngine.h>
#include <QtApplicationEnvironment.h>
#include <VoiceDesktop.h>

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("DictationGestureXvfbTest", QtTestPlatform::x11));

class DictationGestureXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        ASSERT_TRUE(m_folder.isValid());
        VoiceDesktop::Setup setup;
        ASSERT_EQ(VoiceDesktop::prepareSpoken(m_folder.path(), QStringLiteral("Hallo Welt"), setup),
                  QString());
        m_engines.setSegments({QStringLiteral("Hallo Welt")});
        setup.engines = &m_engines;
        ASSERT_EQ(m_desktop.start(std::move(setup)), QString());
        m_desktop.preparePanel();
        ASSERT_TRUE(m_desktop.installDictationMonitor());
        ASSERT_EQ(m_desktop.openTargetWindow(m_folder.path()), QString());
    }

    static void xdotool(const QStringList& arguments) {
        EXPECT_TRUE(VoiceDesktop::xdotool(arguments))
            << "xdotool " << arguments.join(' ').toStdString();
    }
    static void keyDown(const char* keys) { xdotool({QStringLiteral("keydown"), keys}); }
    static void keyUp(const char* keys) { xdotool({QStringLiteral("keyup"), keys}); }

    bool isRecording() { return m_desktop.environment().voiceTranscriber().isRecording(); }
    bool isBarOnScreen() const { return m_desktop.isPanelOnScreen(); }

    QTemporaryDir m_folder;
    FakeSpeechEngineLoader m_engines;
    VoiceDesktop m_desktop;
};

TEST_F(DictationGestureXvfbTest, aChordOpensNothingAHeldGestureOpensTheBarAndReleaseClosesIt) {
    // No microphone: a started dictation shows its message in the bar.
    m_desktop.audio().setOpens(false);
    const quint64 sessions = m_desktop.controller().sessionToken();

    // Super+Shift+Left, as a user moves a window, held a while: one xdotool call, so the
    // arrow follows the modifiers at once however long a busy machine takes to start a process.
    xdotool({QStringLiteral("keydown"), QStringLiteral("super+shift"), QStringLiteral("key"),
             QStringLiteral("Left")});
    runEventsFor(600);
    EXPECT_FALSE(isBarOnScreen()) << "the chord opened the voice bar";
    keyUp("super+shift");
    runEventsFor(200);
    EXPECT_FALSE(isBarOnScreen());
    EXPECT_EQ(m_desktop.controller().sessionToken(), sessions) << "the chord started a session";

    keyDown("super+shift");
    EXPECT_TRUE(runEventsUntil([&] { return isBarOnScreen(); }, 2000))
        << "Super+Shift held alone opened no bar";
    runEventsFor(300);
    keyUp("super+shift");
    EXPECT_TRUE(runEventsUntil([&] { return !isBarOnScreen(); }, 2000))
        << "the bar stayed after the keys were let go";
}

// A window-manager chord completed late (Super+Shift+Up), and Escape, which the user presses to
// call the dictation off.
TEST_F(DictationGestureXvfbTest, anotherKeyWhileDictatingDropsItWithoutATrace) {
    for (const char* key : {"Up", "Escape"}) {
        SCOPED_TRACE(key);
        keyDown("super+shift");
        ASSERT_TRUE(runEventsUntil([&] { return isRecording(); }, 2000))
            << "Super+Shift held alone started no dictation";
        m_desktop.audio().playAll();
        xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
        EXPECT_TRUE(runEventsUntil([&] { return !isRecording(); }, 2000))
            << "the key left the microphone on";
        keyUp("super+shift");
        runEventsFor(800);
        EXPECT_EQ(m_desktop.targetReports(), 0) << "the dropped dictation was inserted";
        EXPECT_FALSE(isBarOnScreen());
    }
}

TEST_F(DictationGestureXvfbTest, aHeldGestureWritesTheWordsIntoTheWindowOnRelease) {
    keyDown("super+shift");
    ASSERT_TRUE(runEventsUntil([&] { return isRecording(); }, 2000));
    m_desktop.audio().playAll();
    keyUp("super+shift");
    EXPECT_TRUE(runEventsUntil(
        [&] { return m_desktop.targetText() == QStringLiteral("Hallo Welt"); }, 10'000))
        << "the window holds: " << m_desktop.targetText().toStdString();
}

}  // namespace
