#pragma once

#include "XcbScreen.h"

#include <QByteArray>

#include <future>
#include <optional>

// A connection to an X display that can be opened ahead on a thread of its own, for a part whose
// first use lies on the path of something the user waits for (the panel's first show, the
// launch before it): setting up a connection takes a busy X server some milliseconds, and the
// first take() has it at once when it was opened meanwhile. A connection never taken is ended
// with this.
class PendingXcbScreen {
public:
    // `displayName` as for XcbScreen::connect.
    explicit PendingXcbScreen(QByteArray displayName);
    ~PendingXcbScreen();

    PendingXcbScreen(const PendingXcbScreen&) = delete;
    PendingXcbScreen& operator=(const PendingXcbScreen&) = delete;

    // Begins opening the connection on a worker; nothing after the first call, and nothing when
    // the name is empty and $DISPLAY is not set.
    void openAhead();
    // The connection opened ahead (owned by the caller from then on), waited for when it is
    // still being opened; without one opened ahead, or after the first take() or a failed open,
    // it connects now.
    std::optional<XcbScreen> take();

private:
    QByteArray m_displayName;
    bool m_openedAhead = false;
    std::future<std::optional<XcbScreen>> m_opening;
};
