// Key presses as the XInput2 watcher sees them on a real X server (run through
// tests/scripts/with-xvfb.sh); xdotool types the keys through XTest, as a keyboard would.
#include <linux/XInput2KeyWatcher.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

#include <vector>

namespace {

using KeyPress = KeyWatcher::KeyPress;

class XInput2KeyWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }

    KeyWatcher::Handler recorder() {
        return [this](const KeyPress& press) { m_presses.push_back(press); };
    }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
    }

    // Runs the event loop until a press of `key` arrived (the test's end marker), at most 10 s.
    bool waitForPressOf(Qt::Key key) {
        const QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired()) {
            for (const KeyPress& press : m_presses) {
                if (press.key == key) {
                    return true;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }

    std::vector<KeyPress> pressesOf(Qt::Key key) const {
        std::vector<KeyPress> result;
        for (const KeyPress& press : m_presses) {
            if (press.key == key) {
                result.push_back(press);
            }
        }
        return result;
    }

    std::vector<KeyPress> m_presses;
};

TEST_F(XInput2KeyWatcherTest, reportsEachPressOnceWithTheModifiersHeld) {
    XInput2KeyWatcher watcher;
    watcher.openConnectionAhead();  // as the program does: the watch takes that connection
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);
    EXPECT_TRUE(watcher.isWatching());

    // "1" marks the end: once it arrived, every earlier key has been read.
    xdotool({"key", "ctrl+v", "ctrl+shift+v", "alt+ctrl+v", "super+ctrl+v", "v", "1"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_1));

    const std::vector<KeyPress> expected = {
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier},
        {Qt::Key_V, Qt::NoModifier},  // modifiers released by then are not carried over
    };
    EXPECT_EQ(pressesOf(Qt::Key_V), expected);
}

// Shift+Insert is the paste keystroke of xterm-like terminals; the paste stack counts it.
TEST_F(XInput2KeyWatcherTest, namesTheInsertKey) {
    XInput2KeyWatcher watcher;
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);
    xdotool({"key", "shift+Insert", "ctrl+Insert", "1"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_1));

    EXPECT_EQ(pressesOf(Qt::Key_Insert), (std::vector<KeyPress>{
                                             {Qt::Key_Insert, Qt::ShiftModifier},
                                             {Qt::Key_Insert, Qt::ControlModifier},
                                         }));
}

TEST_F(XInput2KeyWatcherTest, modifierHeldSinceBeforeStartCounts) {
    // Held through the test's own connection: the server lets go of the keys of an XTest
    // client when it disconnects, so a separate xdotool cannot hold a key across calls.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XSync(display, False);

    XInput2KeyWatcher watcher;
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);
    xdotool({"key", "v"});
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    xdotool({"key", "1"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_1));

    EXPECT_EQ(pressesOf(Qt::Key_V), (std::vector<KeyPress>{{Qt::Key_V, Qt::ControlModifier}}));
}

TEST_F(XInput2KeyWatcherTest, stoppedWatcherReportsNothingAndCanStartAgain) {
    XInput2KeyWatcher watcher;
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);
    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());

    xdotool({"key", "ctrl+v"});
    QCoreApplication::processEvents();
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);
    xdotool({"key", "1"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_1));

    EXPECT_TRUE(pressesOf(Qt::Key_V).empty());
}

TEST_F(XInput2KeyWatcherTest, handlerMayStopTheWatch) {
    XInput2KeyWatcher watcher;
    ASSERT_EQ(watcher.start([&](const KeyPress& press) {
                  m_presses.push_back(press);
                  if (press.key == Qt::Key_V) {
                      watcher.stop();
                  }
              }),
              KeyWatcher::StartResult::watching);
    xdotool({"key", "v", "v", "v"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_V));
    // Events already read with the first V must not reach anyone after the stop.
    QCoreApplication::processEvents();
    EXPECT_EQ(pressesOf(Qt::Key_V).size(), 1u);
    EXPECT_FALSE(watcher.isWatching());
}

// The dictation gesture reads the held keys: every press and release in order, a key tapped
// among held modifiers included, and the server's own answer when asked.
TEST_F(XInput2KeyWatcherTest, reportsTheHeldKeysAtEveryPressAndReleaseAndWhenAsked) {
    using HeldKeys = KeyWatcher::HeldKeys;
    constexpr Qt::KeyboardModifiers superShift{Qt::MetaModifier | Qt::ShiftModifier};
    XInput2KeyWatcher watcher;
    std::vector<HeldKeys> reports;
    ASSERT_TRUE(watcher.watchHeldKeys([&](const HeldKeys& keys) { reports.push_back(keys); }));
    // The paste stack's watch runs alongside on the same watcher.
    ASSERT_EQ(watcher.start(recorder()), KeyWatcher::StartResult::watching);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto send = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
        XSync(display, False);
    };
    send(XK_Super_L, true);
    send(XK_Shift_L, true);
    EXPECT_EQ(watcher.heldKeysNow(), (HeldKeys{superShift, false}));
    send(XK_Left, true);
    EXPECT_EQ(watcher.heldKeysNow(), (HeldKeys{superShift, true}));
    send(XK_Left, false);
    send(XK_Shift_L, false);
    send(XK_Super_L, false);
    XCloseDisplay(display);

    const std::vector<HeldKeys> expected = {
        {Qt::MetaModifier, false}, {superShift, false}, {superShift, true},
        {superShift, false},       {Qt::MetaModifier, false}, {Qt::NoModifier, false},
    };
    const QDeadlineTimer deadline(10'000);
    while (reports.size() < expected.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(watcher.heldKeysNow(), (HeldKeys{Qt::NoModifier, false}));

    watcher.stopWatchingHeldKeys();
    xdotool({"key", "v", "1"});
    ASSERT_TRUE(waitForPressOf(Qt::Key_1)) << "the other watch goes on";
    EXPECT_EQ(reports.size(), expected.size()) << "nothing reported once stopped";
}

TEST(XInput2KeyWatcherNoDisplayTest, unreachableDisplayIsReportedAndNothingWatched) {
    XInput2KeyWatcher watcher(":4711");
    EXPECT_EQ(watcher.start([](const KeyPress&) {}), KeyWatcher::StartResult::noDisplay);
    EXPECT_FALSE(watcher.isWatching());
    watcher.stop();  // harmless
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The X server resets itself whenever its last client leaves, and refuses connections
    // while it does; between two tests that would be every watcher's own connection. One
    // connection held for the whole run keeps the server up.
    Display* keepServerUp =
        qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr);
    const int status = RUN_ALL_TESTS();
    if (keepServerUp) {
        XCloseDisplay(keepServerUp);
    }
    return status;
}
