// The compositing manager on a real X server (run through tests/scripts/with-xvfb.sh): the test
// plays the compositor by owning the selection _NET_WM_CM_S0 from its own connection, as a
// compositing manager does, and lets go of it in each way a compositor can stop.
#include <linux/XcbCompositorWatch.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

// A client holding the compositor selection of screen 0 through a window of its own.
class FakeCompositorClient {
public:
    // Connects to the display named by DISPLAY and takes the first screen's root as parent.
    // Nothing is owned yet: the client counts as a compositor from takeSelection on. The wait for
    // the atom's reply also means the server has handled the window's creation by the time the
    // constructor returns.
    FakeCompositorClient() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A selection needs a window as its owner, but this one is never mapped or drawn, so
        // input-only is enough.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S0";
        // The 0 (only_if_exists) has the server create the atom if no client has named it yet. The
        // reply is allocated by xcb and has to be freed here.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<quint16>(name.size()), name.constData()),
            nullptr);
        m_selection = atom->atom;
        std::free(atom);
    }
    ~FakeCompositorClient() { disconnect(); }

    void takeSelection() {
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        // xcb buffers requests and nothing here waits for a reply: unflushed, the request could
        // stay in this process while the test waits for its effect.
        xcb_flush(m_connection);
    }
    void releaseSelection() {
        xcb_set_selection_owner(m_connection, XCB_WINDOW_NONE, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    // The server sets a selection's owner to none when the owning window is destroyed, even though
    // the connection stays open.
    void destroyWindow() {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    // As a compositor that crashes: the server drops its selections with the connection.
    void disconnect() {
        // The null check lets a test disconnect first and the destructor call this again without
        // closing twice.
        if (m_connection != nullptr) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

class XcbCompositorWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }

    // Runs the event loop until `done` holds, at most 5 s.
    static bool waitUntil(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(5'000);
        // The condition comes before the deadline, so one that already holds returns true without
        // running the event loop.
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

TEST_F(XcbCompositorWatchTest, FollowsACompositorThatStartsAndStopsInEachWay) {
    XcbCompositorWatch watch;
    QSignalSpy changes(&watch, &CompositorWatch::compositingChanged);
    EXPECT_FALSE(watch.isCompositing()) << "no compositor at the start";

    struct Case {
        const char* name;
        std::function<void(FakeCompositorClient&)> stop;
    } cases[] = {
        {"gives the selection up", [](FakeCompositorClient& c) { c.releaseSelection(); }},
        {"destroys its selection window", [](FakeCompositorClient& c) { c.destroyWindow(); }},
        {"ends its connection", [](FakeCompositorClient& c) { c.disconnect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy lives across all cases; without this the second case would count 4 changes
        // instead of 2.
        changes.clear();
        FakeCompositorClient compositor;
        compositor.takeSelection();
        ASSERT_TRUE(waitUntil([&] { return watch.isCompositing(); }));
        c.stop(compositor);
        ASSERT_TRUE(waitUntil([&] { return !watch.isCompositing(); }));
        // Exactly one change on and one off; a repeated notice would make it more. Asserted, since
        // the lines below index both entries.
        ASSERT_EQ(changes.count(), 2);
        EXPECT_EQ(changes.at(0).at(0).toBool(), true);
        EXPECT_EQ(changes.at(1).at(0).toBool(), false);
    }
}

TEST_F(XcbCompositorWatchTest, ACompositorRunningBeforehandIsSeenAtOnce) {
    FakeCompositorClient compositor;
    compositor.takeSelection();
    XcbCompositorWatch watch;
    // Asked without running the event loop, so the answer cannot depend on a change delivered
    // later.
    EXPECT_TRUE(watch.isCompositing());
}

TEST_F(XcbCompositorWatchTest, WithoutADisplayThereIsNoCompositor) {
    XcbCompositorWatch watch(QByteArray(":9999"));
    EXPECT_FALSE(watch.isCompositing());
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    // The tests' processEvents calls need the application object, so it exists before any test
    // runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
