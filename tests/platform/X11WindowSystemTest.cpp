// The front application as read from a real X server (run through tests/scripts/with-xvfb.sh).
// No window manager runs there, so the test publishes _NET_ACTIVE_WINDOW itself, as one would.
#include <linux/X11WindowSystem.h>
#include <linux/XcbScreen.h>

#include <XCountingProxy.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

class X11WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        const std::optional<XcbScreen> screen = XcbScreen::connect({});
        ASSERT_TRUE(screen.has_value()) << "no X display";
        m_connection = screen->connection;
        m_root = screen->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
    }
    void TearDown() override {
        if (m_connection != nullptr) {
            xcb_delete_property(m_connection, m_root, m_activeAtom);
            syncWithServer();
            xcb_disconnect(m_connection);
        }
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    xcb_window_t createWindow(const std::string* wmClass) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (wmClass != nullptr) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, wmClass->size(), wmClass->data());
        }
        return window;
    }

    // As a window manager does, followed by a request of the user's program (a copy made in
    // the window): the server has sent everyone the change by the time it answers that request.
    void setActive(xcb_window_t window) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_activeAtom,
                            XCB_ATOM_WINDOW, 32, 1, &window);
        syncWithServer();
        syncWithServer();
    }

    // Waits until the server has handled every request sent so far.
    void syncWithServer() { std::free(xcb_get_input_focus_reply(
        m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeAtom = 0;
};

TEST_F(X11WindowSystemTest, ActiveWindowsClassIsTheApplication) {
    const std::string wmClass("keepassxc\0KeePassXC\0", 20);
    setActive(createWindow(&wmClass));

    const X11WindowSystem windows;
    const auto front = windows.frontmostApplication();

    ASSERT_TRUE(front);
    EXPECT_EQ(front->identifier, QStringLiteral("KeePassXC"));
    EXPECT_EQ(front->name, QStringLiteral("KeePassXC"));
}

TEST_F(X11WindowSystemTest, FollowsTheActiveWindow) {
    const std::string first("one\0First\0", 10);
    const std::string second("two\0Second\0", 11);
    const xcb_window_t a = createWindow(&first);
    const xcb_window_t b = createWindow(&second);
    const X11WindowSystem windows;

    setActive(a);
    EXPECT_EQ(windows.frontmostApplication()->identifier, QStringLiteral("First"));
    setActive(b);
    EXPECT_EQ(windows.frontmostApplication()->identifier, QStringLiteral("Second"));
}

// A copy asks for the front application; while the same window stays in front, the answer
// comes from the notices the connection was sent, not from a round trip per copy.
TEST_F(X11WindowSystemTest, QuestionsWhileTheFrontStaysAskTheServerNothing) {
    XCountingProxy display;
    ASSERT_TRUE(display.isListening());
    const std::string first("one\0First\0", 10);
    const std::string second("two\0Second\0", 11);
    const xcb_window_t a = createWindow(&first);
    const xcb_window_t b = createWindow(&second);
    setActive(a);
    const X11WindowSystem windows(display.displayName());
    ASSERT_EQ(windows.frontmostApplication()->identifier, QStringLiteral("First"));

    for (const auto& [window, expected] : {std::pair{a, "First"}, std::pair{b, "Second"},
                                           std::pair{a, "First"}}) {
        setActive(window);
        display.passOnWhatArrived();
        EXPECT_EQ(windows.frontmostApplication()->identifier, QLatin1String(expected));
        const int replies = display.replies();
        for (int copy = 0; copy < 10; ++copy) {
            EXPECT_EQ(windows.frontmostApplication()->identifier, QLatin1String(expected));
        }
        EXPECT_EQ(display.replies() - replies, 0) << "while " << expected << " stays in front";
    }
    EXPECT_EQ(display.connectionsOpened(), 1);
}

// The front window's class as it is at the question: a class set again, and a window destroyed
// while the property still names it.
TEST_F(X11WindowSystemTest, FollowsTheFrontWindowsClassAndItsEnd) {
    const std::string before("early\0Early\0", 12);
    const xcb_window_t window = createWindow(&before);
    setActive(window);
    const X11WindowSystem windows;
    ASSERT_EQ(windows.frontmostApplication()->identifier, QStringLiteral("Early"));

    const std::string after("late\0Late\0", 10);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, after.size(), after.data());
    syncWithServer();
    syncWithServer();
    EXPECT_EQ(windows.frontmostApplication()->identifier, QStringLiteral("Late"));

    xcb_destroy_window(m_connection, window);
    syncWithServer();
    syncWithServer();
    EXPECT_FALSE(windows.frontmostApplication());
}

// The server hands a closed client's window ids to the next client: the property may name a
// window that is gone, and later, by the same id, a new window of another application.
TEST_F(X11WindowSystemTest, WindowIdNamedAgainIsANewApplication) {
    const xcb_window_t id = xcb_generate_id(m_connection);
    setActive(id);  // no window has the id yet
    const X11WindowSystem windows;
    EXPECT_FALSE(windows.frontmostApplication());

    const std::string wmClass("ziel\0Ziel\0", 10);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, wmClass.size(), wmClass.data());
    setActive(id);
    const auto front = windows.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->identifier, QStringLiteral("Ziel"));
}

TEST_F(X11WindowSystemTest, WindowWithoutClassIsAnApplicationWithoutIdentifier) {
    setActive(createWindow(nullptr));
    const auto front = X11WindowSystem().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(*front, WindowSystem::Application{});
}

TEST_F(X11WindowSystemTest, NoActiveWindowMeansNoApplication) {
    const X11WindowSystem windows;
    EXPECT_FALSE(windows.frontmostApplication());  // no window manager: property absent

    setActive(XCB_WINDOW_NONE);
    EXPECT_FALSE(windows.frontmostApplication());

    const std::string wmClass("gone\0Gone\0", 10);
    const xcb_window_t window = createWindow(&wmClass);
    setActive(window);
    xcb_destroy_window(m_connection, window);
    syncWithServer();
    EXPECT_FALSE(windows.frontmostApplication());
}

// The paste target's class decides its paste keystroke before it is in front.
TEST_F(X11WindowSystemTest, ApplicationOfAWindowInTheBackAndOfOneThatIsGone) {
    const std::string terminalClass("xterm\0XTerm\0", 12);
    const std::string editorClass("gedit\0Gedit\0", 12);
    const xcb_window_t terminal = createWindow(&terminalClass);
    const xcb_window_t editor = createWindow(&editorClass);
    const xcb_window_t unnamed = createWindow(nullptr);
    setActive(editor);
    const X11WindowSystem windows;

    EXPECT_EQ(windows.applicationOf({terminal})->identifier, QStringLiteral("XTerm"));
    EXPECT_EQ(windows.applicationOf({unnamed}), WindowSystem::Application{});
    xcb_destroy_window(m_connection, terminal);
    syncWithServer();
    EXPECT_FALSE(windows.applicationOf({terminal}));
    EXPECT_FALSE(windows.applicationOf({0}));
}

TEST(X11WindowSystemNoDisplayTest, UnreachableDisplayMeansNoApplication) {
    const X11WindowSystem windows(QByteArrayLiteral(":4711"));
    EXPECT_FALSE(windows.applicationOf({42}));
    EXPECT_FALSE(windows.frontmostApplication());
    EXPECT_FALSE(windows.frontmostApplication());  // tries again, fails again, no crash
}

}  // namespace
