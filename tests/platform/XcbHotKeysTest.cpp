// Global shortcuts on a real X server (run through tests/scripts/with-xvfb.sh); xdotool types
// the keys through XTest, as a keyboard would.
#include <linux/XcbHotKeys.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class XcbHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
    }

    // Runs the event loop until `done` holds, at most 10 s.
    static bool waitUntil(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10'000);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    void recordTogglePanel(XcbHotKeys& hotKeys) {
        hotKeys.onKeyDown(HotKeyNames::togglePanel, [this] { calls << "down"; });
        hotKeys.onKeyUp(HotKeyNames::togglePanel, [this] { calls << "up"; });
    }

    QStringList calls;
};

// Counts the grabs given back.
class CountingHotKeys : public XcbHotKeys {
public:
    using XcbHotKeys::XcbHotKeys;
    int released = 0;

protected:
    void ungrab(const KeyCombination& combination) override {
        ++released;
        XcbHotKeys::ungrab(combination);
    }
};

TEST_F(XcbHotKeysTest, ctrlAltVReachesItsHandlersOncePerPressWithAndWithoutNumLock) {
    XcbHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel))
        << hotKeys.problem(HotKeyNames::togglePanel)->description().toStdString();

    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");

    calls.clear();
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "ctrl+alt+v"});
    xdotool({"key", "Num_Lock"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");

    // Other combinations of the same key are not taken.
    calls.clear();
    xdotool({"key", "ctrl+v", "alt+v", "ctrl+alt+shift+v", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");
}

// Users switch layouts daily. A switch can move the key that types the shortcut's letter
// (Dvorak puts "v" where "." was); the shortcut follows it, and still works after switching
// back and forth between layouts that leave it in place.
TEST_F(XcbHotKeysTest, theShortcutFollowsItsKeyThroughLayoutChanges) {
    XcbHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    const std::vector<QStringList> layouts = {
        {"de"}, {"us"}, {"us", "-variant", "dvorak"}, {"de"}, {"us"}};
    for (const QStringList& layout : layouts) {
        ASSERT_EQ(QProcess::execute("setxkbmap", layout), 0) << layout.join(' ').toStdString();
        // setxkbmap has ended, so the server has sent the new map's events; they are read here,
        // before the key below is pressed.
        QCoreApplication::processEvents();
        calls.clear();
        xdotool({"key", "ctrl+alt+v"});
        ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }))
            << "after setxkbmap " << layout.join(' ').toStdString();
        EXPECT_EQ(calls.join(',').toStdString(), "down,up") << layout.join(' ').toStdString();
        EXPECT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    }
}

// The server announces a new keyboard whenever keys come from another device than the last
// ones (XTest's after each paste, then the real one again), and desktops set the same layout
// again when a device comes or goes. Such a notice moves no key, so the grabs stay in place: a
// shortcut pressed while they were given back and taken anew would reach the window in front.
TEST_F(XcbHotKeysTest, aNoticeOfTheSameKeyMapKeepsEveryGrabInPlace) {
    CountingHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    // The key events come after the map's notices on the connection: once the shortcut has
    // arrived, the notices have been read.
    const auto setLayoutAndPress = [this](const QString& layout) {
        ASSERT_EQ(QProcess::execute("setxkbmap", {layout}), 0);
        calls.clear();
        xdotool({"key", "ctrl+alt+v"});
        ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }))
            << "after " << layout.toStdString();
        EXPECT_EQ(calls.join(',').toStdString(), "down,up");
    };
    setLayoutAndPress("us");
    hotKeys.released = 0;

    setLayoutAndPress("us");
    EXPECT_EQ(hotKeys.released, 0);

    // A map that changes still renews them.
    setLayoutAndPress("de");
    EXPECT_GT(hotKeys.released, 0);
    setLayoutAndPress("us");
}

TEST_F(XcbHotKeysTest, aHeldKeyGivesOneKeyDownAndOneKeyUp) {
    XcbHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));

    // Held past the server's auto-repeat delay (660 ms by default), V repeats.
    xdotool({"keydown", "ctrl+alt+v", "sleep", "1.2", "keyup", "v", "keyup", "alt", "keyup",
             "ctrl"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");
}

// At a start the program reads the keys pressed while it was busy before it queues the rest of
// its start-up work: the read acts on them without the event loop running.
TEST_F(XcbHotKeysTest, aPendingPressIsActedOnWhenReadWithoutTheEventLoop) {
    XcbHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));

    xdotool({"key", "ctrl+alt+v"});
    // xdotool has ended; the server's events may still be on their way to this client.
    const QDeadlineTimer deadline(10'000);
    while (calls.size() < 2 && !deadline.hasExpired()) {
        hotKeys.readPendingEvents();
        if (calls.size() < 2) QThread::msleep(5);
    }
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");
}

// While the shortcut is held its grab takes every key, so an Escape then reaches no window:
// it is handed to the held shortcut's Escape handlers, between its key-down and key-up.
TEST_F(XcbHotKeysTest, escapeWhileTheShortcutIsHeldReachesItsEscapeHandlers) {
    XcbHotKeys hotKeys(nullptr);
    recordTogglePanel(hotKeys);
    hotKeys.onEscapeWhileHeld(HotKeyNames::togglePanel, [this] { calls << "escape"; });
    ASSERT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));

    xdotool({"keydown", "ctrl+alt+v", "key", "Escape", "keyup", "v", "keyup", "alt", "keyup",
             "ctrl"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 3; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,escape,up");

    // Escape alone is nobody's here.
    calls.clear();
    xdotool({"key", "Escape", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");
}

TEST_F(XcbHotKeysTest, aCombinationHeldByAnotherClientIsReportedTaken) {
    XcbHotKeys first(nullptr);
    recordTogglePanel(first);
    ASSERT_TRUE(first.isActive(HotKeyNames::togglePanel));

    XcbHotKeys second(nullptr);  // its own connection: another client to the server
    second.onKeyUp(HotKeyNames::togglePanel, [] {});
    EXPECT_FALSE(second.isActive(HotKeyNames::togglePanel));
    const std::optional<HotKeys::Error> problem = second.problem(HotKeyNames::togglePanel);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->errorCase(), HotKeys::Error::Case::taken);
    EXPECT_TRUE(problem->description().contains(QStringLiteral("bereits vergeben")));

    // The refused client left the first one's grab intact.
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(waitUntil([this] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.join(',').toStdString(), "down,up");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
