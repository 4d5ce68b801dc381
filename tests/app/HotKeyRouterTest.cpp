// Hot keys and the dictation gesture routed to what they do, over the fake desktop.
#include "AppTestSupport.h"

#include <HotKeyRouter.h>
#include <QtTaskRunner.h>
#include <neighbours/PanelController.h>
#include <neighbours/VoiceController.h>

#include <FakeHotKeys.h>
#include <FakeKeyWatcher.h>
#include <ManualScheduler.h>

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Records every action as a word; the panel's visibility is a plain flag.
struct ActionLog {
    QStringList calls;
    bool panelVisible = false;
    bool gestureEnabled = true;
    bool recording = false;
    bool recordingLost = false;
    QStringList diagnostics;

    HotKeyRouter::Actions actions() {
        HotKeyRouter::Actions a;
        a.isPanelVisible = [this] { return panelVisible; };
        a.showPanel = [this] {
            calls << "showPanel";
            panelVisible = true;
        };
        a.hidePanel = [this] {
            calls << "hidePanel";
            panelVisible = false;
        };
        a.pastePlainLast = [this] { calls << "pastePlainLast"; };
        a.startVoiceSession = [this](VoiceController::Mode mode) {
            calls << (mode == VoiceController::Mode::command ? "start:command"
                                                             : "start:dictation");
        };
        a.finishRecording = [this] { calls << "finishRecording"; };
        a.cancelVoiceSession = [this] { calls << "cancelVoiceSession"; };
        a.isVoiceRecording = [this] { return recording; };
        a.wasVoiceRecordingLost = [this] { return recordingLost; };
        a.dictationGestureEnabled = [this] { return gestureEnabled; };
        a.writeDiagnostic = [this](const QString& line) { diagnostics << line; };
        return a;
    }
};

class HotKeyRouterTest : public ::testing::Test {
protected:
    FakeHotKeys hotKeys;
    ManualTaskRunner taskRunner;
    ActionLog log;
    std::unique_ptr<HotKeyRouter> router;

    void SetUp() override {
        // Every name gets a shortcut, so every handler can fire.
        hotKeys.setShortcut(HotKeyNames::pastePlainLast,
                            KeyCombination(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier));
        hotKeys.setShortcut(HotKeyNames::openPalette,
                            KeyCombination(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
        hotKeys.setShortcut(HotKeyNames::voiceDictation,
                            KeyCombination(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
        router = std::make_unique<HotKeyRouter>(hotKeys, taskRunner, log.actions());
        router->registerHotKeys();
        router->registerOpenPalette();
    }
};

TEST_F(HotKeyRouterTest, eachNameRunsItsBodyLaterOnTheMainQueue) {
    struct Case {
        QString name;
        bool down;
        QStringList calls;
    };
    const Case cases[] = {
        {HotKeyNames::togglePanel, false, {"showPanel"}},
        {HotKeyNames::togglePanel, true, {}},
        {HotKeyNames::pastePlainLast, false, {"pastePlainLast"}},
        {HotKeyNames::pastePlainLast, true, {}},
        {HotKeyNames::voicePaste, true, {"start:command"}},
        {HotKeyNames::voicePaste, false, {"finishRecording"}},
        {HotKeyNames::voiceDictation, true, {"start:dictation"}},
        {HotKeyNames::voiceDictation, false, {"finishRecording"}},
        {HotKeyNames::openPalette, false, {"showPanel"}},
        {HotKeyNames::openPalette, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.down ? " down" : " up"));
        log.calls.clear();
        log.panelVisible = false;
        ASSERT_TRUE(c.down ? hotKeys.press(c.name) : hotKeys.release(c.name));
        EXPECT_TRUE(log.calls.isEmpty()) << "the handler only queues its body";
        taskRunner.runMain();
        EXPECT_EQ(log.calls, c.calls);
    }
}

// The voice key's grab keeps Escape from every window while the key is held: Escape then
// cancels the session through the key, and the release that follows finds no recording.
TEST_F(HotKeyRouterTest, escapeWhileAVoiceKeyIsHeldCancelsItsSession) {
    for (const QString& name : {HotKeyNames::voicePaste, HotKeyNames::voiceDictation}) {
        log.calls.clear();
        ASSERT_TRUE(hotKeys.press(name));
        ASSERT_TRUE(hotKeys.pressEscapeWhileHeld(name));
        ASSERT_TRUE(hotKeys.release(name));
        taskRunner.runAll();
        EXPECT_EQ(log.calls.mid(1), QStringList({"cancelVoiceSession", "finishRecording"}))
            << name.toStdString();
    }
    // The other keys leave Escape alone.
    log.calls.clear();
    hotKeys.pressEscapeWhileHeld(HotKeyNames::togglePanel);
    taskRunner.runAll();
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(HotKeyRouterTest, togglePanelAlternates) {
    for (int i = 0; i < 3; ++i) {
        hotKeys.press(HotKeyNames::togglePanel);
        hotKeys.release(HotKeyNames::togglePanel);
        taskRunner.runMain();
    }
    EXPECT_EQ(log.calls, (QStringList{"showPanel", "hidePanel", "showPanel"}));
}

// The toggle follows what the press found. The key's grab takes the keyboard from the panel
// while the key is down, and a press held longer than the toolkit waits for the focus to come
// back closes the panel before the key is let go.
TEST_F(HotKeyRouterTest, togglePanelDoesWhatItsPressFound) {
    struct Case {
        const char* name;
        bool visibleAtPress;
        bool visibleAtRelease;
        QStringList calls;
    };
    const Case cases[] = {
        {"open panel, still open at the release", true, true, {"hidePanel"}},
        {"open panel, gone before the release", true, false, {}},
        {"hidden panel, still hidden at the release", false, false, {"showPanel"}},
        {"hidden panel, shown before the release", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        log.panelVisible = c.visibleAtPress;
        ASSERT_TRUE(hotKeys.press(HotKeyNames::togglePanel));
        taskRunner.runMain();
        log.panelVisible = c.visibleAtRelease;
        ASSERT_TRUE(hotKeys.release(HotKeyNames::togglePanel));
        taskRunner.runMain();
        EXPECT_EQ(log.calls, c.calls);
    }
}

// Two presses whose events arrive in one go: the second press finds the panel the first one
// showed.
TEST_F(HotKeyRouterTest, twoQuickPressesShowThePanelAndHideItAgain) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(hotKeys.press(HotKeyNames::togglePanel));
        ASSERT_TRUE(hotKeys.release(HotKeyNames::togglePanel));
    }
    taskRunner.runMain();
    EXPECT_EQ(log.calls, (QStringList{"showPanel", "hidePanel"}));
    EXPECT_FALSE(log.panelVisible);
}

TEST_F(HotKeyRouterTest, openPaletteShowsThePanelWhenHiddenThenAsksOneTurnLater) {
    QObject::connect(router.get(), &HotKeyRouter::openPaletteRequested, [this] {
        log.calls << "openPaletteRequested";
    });

    hotKeys.release(HotKeyNames::openPalette);
    EXPECT_EQ(taskRunner.mainCount(), 1);
    taskRunner.runMain();  // the body, then the request it queued behind itself
    EXPECT_EQ(log.calls, (QStringList{"showPanel", "openPaletteRequested"}));

    log.calls.clear();
    hotKeys.release(HotKeyNames::openPalette);
    taskRunner.runMain();
    EXPECT_EQ(log.calls, QStringList{"openPaletteRequested"}) << "a visible panel is not shown again";
}

TEST_F(HotKeyRouterTest, bodiesQueuedBeforeTheRouterWentDoNothing) {
    hotKeys.release(HotKeyNames::togglePanel);
    router.reset();
    taskRunner.runMain();
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_TRUE(hotKeys.grabbedCombinations().isEmpty()) << "the router removed its handlers";
}

// Letting the gesture go ends the recording; when none runs (its start ended in a message in the
// bar, or is still under way) the session is cancelled, so the bar goes with the keys. A
// recording the microphone's loss ended keeps its message.
TEST_F(HotKeyRouterTest, theGestureStartsDictationAndItsReleaseEndsTheSession) {
    struct Case {
        const char* name;
        bool recording;
        bool lost;
        QStringList calls;
    };
    const Case cases[] = {
        {"recording: transcribed", true, false, {"start:dictation", "finishRecording"}},
        {"no recording: cancelled", false, false, {"start:dictation", "cancelVoiceSession"}},
        {"microphone lost: its message stays", false, true,
         {"start:dictation", "finishRecording"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyWatcher keys;
        ManualScheduler scheduler;
        HotKeyRouter gestureRouter(hotKeys, taskRunner, log.actions());
        ASSERT_TRUE(gestureRouter.installDictationMonitor(keys, scheduler));
        log.calls.clear();
        log.recording = c.recording;
        log.recordingLost = c.lost;
        keys.holdKeys(Qt::MetaModifier);
        keys.holdKeys(Qt::MetaModifier | Qt::ShiftModifier);
        scheduler.advance(DictationGesture::kHoldDelay);
        EXPECT_EQ(log.calls, QStringList{"start:dictation"}) << "started directly";
        keys.holdKeys(Qt::MetaModifier);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST(HotKeyRouterReportTest, aTakenShortcutIsWrittenAsADiagnostic) {
    FakeHotKeys hotKeys;
    hotKeys.setTakenByOtherProgram(*HotKeys::defaultShortcut(HotKeyNames::togglePanel));
    ManualTaskRunner taskRunner;
    ActionLog log;
    HotKeyRouter router(hotKeys, taskRunner, log.actions());
    router.registerHotKeys();
    EXPECT_EQ(log.diagnostics,
              QStringList{"Tavrin: Das Tastenkürzel „Strg+Alt+V“ ist bereits vergeben."});
}

TEST(HotKeyRouterThreadTest, bodiesRunOnTheMainThreadFromTheEventLoop) {
    FakeHotKeys hotKeys;
    QtTaskRunner taskRunner;
    ActionLog log;
    QThread* ranOn = nullptr;
    HotKeyRouter::Actions actions = log.actions();
    actions.showPanel = [&ranOn] { ranOn = QThread::currentThread(); };
    HotKeyRouter router(hotKeys, taskRunner, actions);
    router.registerHotKeys();

    ASSERT_TRUE(hotKeys.release(HotKeyNames::togglePanel));
    EXPECT_EQ(ranOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

// The actions on a real environment graph: its panel controller and paste action.
class HotKeyRouterEnvironmentTest : public AppEnvironmentTest {};

TEST_F(HotKeyRouterEnvironmentTest, actsOnTheEnvironmentsPanelAndStopsWhenItIsGone) {
    build();
    FakeHotKeys hotKeys;
    HotKeyRouter router(hotKeys, taskRunner, HotKeyRouter::actionsFor(*env));
    router.registerHotKeys();

    hotKeys.release(HotKeyNames::togglePanel);
    taskRunner.runMain();
    EXPECT_TRUE(env->panelController().isPanelVisible());
    hotKeys.release(HotKeyNames::togglePanel);
    taskRunner.runMain();
    EXPECT_FALSE(env->panelController().isPanelVisible());

    hotKeys.release(HotKeyNames::togglePanel);
    env.reset();
    taskRunner.runMain();  // the body finds no environment and does nothing
    SUCCEED();
}

}  // namespace
