// The source application of copies against a real X server with a window manager (run through
// tests/scripts/with-xvfb-openbox.sh): a copy made at once after the user switched windows names
// the window that came to the front, each time, though the front application is followed rather
// than asked for at the copy.
#include "PasteboardWatcher.h"

#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XcbScreen.h>

#include <QtApplicationEnvironment.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("CopySourceOpenboxTest", QtTestPlatform::x11));

class CopySourceOpenboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        const std::optional<XcbScreen> screen = XcbScreen::connect({});
        ASSERT_TRUE(screen.has_value()) << "no X display";
        m_connection = screen->connection;
        m_root = screen->root;
        static constexpr char kActive[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(kActive), kActive),
            nullptr);
        ASSERT_NE(atom, nullptr);
        m_activeAtom = atom->atom;
        std::free(atom);
    }
    void TearDown() override {
        if (m_connection != nullptr) {
            xcb_disconnect(m_connection);
        }
    }

    // A mapped top-level window of an application of class `wmClass`.
    xcb_window_t createWindow(const std::string& wmClass, int x) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, x, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, wmClass.size(), wmClass.data());
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

    // The window the window manager names active now, asked on the test's own connection.
    xcb_window_t activeWindow() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_root, m_activeAtom, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
            std::memcpy(&window, xcb_get_property_value(reply), sizeof window);
        }
        std::free(reply);
        return window;
    }

    // Waits, without running this program's event loop, until the window manager has made
    // `window` the active one.
    bool waitUntilActive(xcb_window_t window) {
        QElapsedTimer clock;
        clock.start();
        while (activeWindow() != window) {
            if (clock.elapsed() > 5000) {
                return false;
            }
            QThread::msleep(1);
        }
        return true;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
};

TEST_F(CopySourceOpenboxTest, CopyRightAfterASwitchNamesTheWindowNowInFront) {
    QtClipboard clipboard;
    X11WindowSystem windows;
    X11WindowSystem switcher;  // the user's clicks, through a connection of their own
    std::vector<CapturedContent> captures;
    PasteboardWatcher watcher(
        clipboard, windows, [] { return SensitiveContentPolicy(); },
        [&](const CapturedContent& content) { captures.push_back(content); });
    watcher.startPolling(0.2);

    const xcb_window_t first = createWindow(std::string("erster\0Erster\0", 14), 0);
    const xcb_window_t second = createWindow(std::string("zweiter\0Zweiter\0", 16), 300);
    ASSERT_TRUE(bringToFront(switcher, {first}));
    ASSERT_TRUE(bringToFront(switcher, {second}));
    runEventsFor(100);

    struct Case {
        xcb_window_t window;
        const char* source;
    };
    const Case cases[] = {{first, "Erster"},  {second, "Zweiter"}, {first, "Erster"},
                          {second, "Zweiter"}, {second, "Zweiter"}, {first, "Erster"}};
    int copy = 0;
    for (const Case& step : cases) {
        ASSERT_TRUE(switcher.activate({step.window}));
        ASSERT_TRUE(waitUntilActive(step.window));
        const QByteArray text = "Kopie " + QByteArray::number(++copy);
        const std::unique_ptr<XclipOwner> owner = XclipOwner::withoutEvents(text);
        ASSERT_TRUE(owner->isReady());
        ASSERT_TRUE(runEventsUntil([&] { return captures.size() == std::size_t(copy); }, 5000))
            << text.constData();
        EXPECT_EQ(captures.back().sourceAppBundleID, QLatin1String(step.source))
            << text.constData();
    }
}

}  // namespace
