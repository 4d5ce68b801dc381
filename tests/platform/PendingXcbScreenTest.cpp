// The connection opened ahead, against a real X server (run through tests/scripts/with-xvfb.sh)
// through a proxy display that counts the connections opened.
#include <linux/PendingXcbScreen.h>

#include <XCountingProxy.h>

#include <QDeadlineTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Drives PendingXcbScreen through a proxy in front of the X server, whose count of connections
// shows when one is really made. The fixture's tests compare that count before and after take(),
// then send a request over what they got to see that it is alive. A taken connection belongs to
// the test, which disconnects it itself. The last test stands apart from the fixture and names a
// display where no server is expected.
class PendingXcbScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        ASSERT_TRUE(m_display.isListening());
    }

    // Whether the server answers a question on `connection`.
    static bool answers(xcb_connection_t* connection) {
        // The request takes no arguments, so a null reply points to a broken connection and not to
        // a badly formed question. Waiting for the reply forces a full round trip to the server.
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        std::free(reply);
        return reply != nullptr;
    }

    XCountingProxy m_display;
};

TEST_F(PendingXcbScreenTest, TheConnectionOpenedAheadIsTheOneTakenAndThenTheCallersOwn) {
    PendingXcbScreen pending(m_display.displayName());
    pending.openAhead();
    pending.openAhead();  // once
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    // Polls before take() is called, so a connection counted here can only come from openAhead().
    while (m_display.connectionsOpened() == 0 && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_display.connectionsOpened(), 1) << "opened without being asked for";

    const std::optional<XcbScreen> first = pending.take();
    ASSERT_TRUE(first.has_value());
    // Had take() connected by itself, the count would now be 2.
    EXPECT_EQ(m_display.connectionsOpened(), 1) << "the one opened ahead";
    EXPECT_TRUE(answers(first->connection));
    EXPECT_NE(first->root, XCB_WINDOW_NONE);

    // A later take (a connection lost and opened again) connects anew.
    const std::optional<XcbScreen> second = pending.take();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(m_display.connectionsOpened(), 2);
    EXPECT_TRUE(answers(second->connection));
    // Asked while both are open, which shows that the second take neither closed nor replaced the
    // first.
    EXPECT_TRUE(answers(first->connection)) << "the first is still the caller's";
    xcb_disconnect(second->connection);
    xcb_disconnect(first->connection);
}

TEST_F(PendingXcbScreenTest, WithoutOpeningAheadTheConnectionIsOpenedWhenTaken) {
    PendingXcbScreen pending(m_display.displayName());
    // Leaves time for a connection opened unasked to reach the proxy; checking at once could miss
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_display.connectionsOpened(), 0);
    const std::optional<XcbScreen> screen = pending.take();
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(m_display.connectionsOpened(), 1);
    EXPECT_TRUE(answers(screen->connection));
    pending.openAhead();  // too late: nothing more is opened
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_display.connectionsOpened(), 1);
    xcb_disconnect(screen->connection);
}

TEST(PendingXcbScreenNoDisplayTest, AnUnreachableDisplayGivesNoneEachTime) {
    PendingXcbScreen pending(QByteArrayLiteral(":4711"));
    pending.openAhead();
    EXPECT_FALSE(pending.take().has_value());
    EXPECT_FALSE(pending.take().has_value());
}

}  // namespace
