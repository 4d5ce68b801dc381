#pragma once

#include "XcbScreen.h"

#include <QByteArray>

#include <future>
#include <optional>

// A connection to an X display opened on a thread of its own from construction on, for a part
// whose first use lies on the path of something the user waits for (the panel's first show,
// the start before it): setting up a connection takes a busy X server some milliseconds, and
// the first take() has it at once when it was opened meanwhile. A connection never taken is
// ended with this.
class PendingXcbScreen {
public:
    // `displayName` as for XcbScreen::connect. Nothing is opened when it is empty and $DISPLAY
    // is not set.
    explicit PendingXcbScreen(QByteArray displayName);
    ~PendingXcbScreen();

    PendingXcbScreen(const PendingXcbScreen&) = delete;
    PendingXcbScreen& operator=(const PendingXcbScreen&) = delete;

    // The connection opened ahead (owned by the caller from then on), waited for when it is
    // still being opened; every later call, or one after the first open failed, connects anew.
    std::optional<XcbScreen> take();

private:
    QByteArray m_displayName;
    std::future<std::optional<XcbScreen>> m_opening;
};
