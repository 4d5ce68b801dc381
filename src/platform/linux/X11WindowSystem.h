#pragma once

#include "WindowSystem.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

class QSocketNotifier;
class PendingXcbScreen;
struct xcb_connection_t;

// The window system of an X11 display, through its own xcb connection.
//
// The front application is the window named by the root window's _NET_ACTIVE_WINDOW (set by
// every EWMH window manager); its identifier and its name are the class part of its WM_CLASS.
// The window title (_NET_WM_NAME) is not used as the name: it changes with every document and
// can show what the user is working on.
//
// The front application is followed rather than asked for: the connection watches the root's
// _NET_ACTIVE_WINDOW and the named window's WM_CLASS and its destruction, and fetches the new
// value when one of them changes, without waiting for the answer. frontmostApplication() takes
// in the notices that have arrived and answers from them, so it makes no round trip unless a
// fetch it needs is still under way (a change just before the question). A change the server
// made before it handled a request of another client (a copy after a window switch) has reached
// this connection by the time that client hears back, as the server writes out every client's
// notices after each client's turn. The notices are read on the event loop when there is one
// (a QCoreApplication on this thread) and at every question.
//
// Without a reachable display, or without a window manager that publishes the active window,
// there is no front application.
//
// Windows: with a window manager (one that announces itself through _NET_SUPPORTING_WM_CHECK),
// the front window is _NET_ACTIVE_WINDOW and activation is the EWMH _NET_ACTIVE_WINDOW request
// (sent as a pager, i.e. on the user's behalf, so focus-stealing prevention lets it through).
// Without one, the front window is the top-level window holding the input focus, and activation
// raises the window and sets the input focus on it. The connection is opened at the first
// question, or ahead on a worker (openConnectionAhead); a lost one is opened again at the next
// question.
// Main thread only.
class X11WindowSystem : public WindowSystem {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit X11WindowSystem(QByteArray displayName = {});
    ~X11WindowSystem() override;

    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    std::optional<Application> frontmostApplication() const override;
    std::optional<Application> applicationOf(const WindowHandle& window) const override;
    std::optional<WindowHandle> frontmostWindow() const override;
    bool activate(const WindowHandle& window) override;

    // Begins opening the connection on a worker, so that the first question (the panel's first
    // show) does not wait for its set-up. Nothing once a question was asked.
    void openConnectionAhead();

private:
    bool ensureConnection() const;
    void disconnect() const;
    // The window named by the root's _NET_ACTIVE_WINDOW; 0 when none.
    std::uint32_t activeWindow() const;
    // Whether an EWMH window manager runs now (its check window names itself).
    bool windowManagerRuns() const;
    // The application of `window` from its WM_CLASS; none when the window is gone.
    std::optional<Application> applicationOfWindow(std::uint32_t window) const;
    // The child of the root that holds `window`; 0 when `window` is gone.
    std::uint32_t topLevelOf(std::uint32_t window) const;

    // Following the front application: takes in the notices and answers that have arrived and
    // sends the fetches they call for; with `waitForFetches`, also waits for the answers of the
    // fetches under way and of those they lead to.
    void followFront(bool waitForFetches) const;
    // Asks for `longs` 32-bit units of `window`'s `property` without waiting; `fetch` takes the
    // request's number, an earlier answer it waited for is dropped.
    void fetchProperty(std::optional<unsigned int>& fetch, std::uint32_t window,
                       std::uint32_t property, std::uint32_t type, std::uint32_t longs) const;
    void dropFetch(std::optional<unsigned int>& fetch) const;
    void fetchActiveWindow() const;
    void fetchFrontClass() const;
    void takeActiveWindow(std::uint32_t window) const;

    // Whether the front application's fetches are all answered.
    bool frontIsKnown() const { return !m_activeFetch && !m_classFetch; }

    QByteArray m_displayName;
    std::unique_ptr<PendingXcbScreen> m_pendingConnection;
    mutable xcb_connection_t* m_connection = nullptr;
    mutable std::uint32_t m_root = 0;
    mutable std::uint32_t m_netActiveWindowAtom = 0;
    mutable std::uint32_t m_netSupportingWmCheckAtom = 0;

    // The sequence numbers of the fetches under way, each the latest of its kind.
    mutable std::optional<unsigned int> m_activeFetch;
    mutable std::optional<unsigned int> m_classFetch;
    // The window _NET_ACTIVE_WINDOW named at the last answer (its changes are watched) and its
    // application; none when no window is active or the window is gone.
    mutable std::uint32_t m_frontWindow = 0;
    mutable std::optional<Application> m_frontApplication;
    mutable std::unique_ptr<QSocketNotifier> m_notifier;
};
