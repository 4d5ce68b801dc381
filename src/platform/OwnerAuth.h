#pragma once

#include <QString>
#include <functional>

// Asks the device's owner to prove who they are (password or another factor the system
// offers).
//
// Main thread only.
class OwnerAuth {
public:
    virtual ~OwnerAuth();

    // Shows the system's authentication and calls `reply` once, on the main thread, with true
    // when the owner authenticated; false when authentication failed, was cancelled or is not
    // available. `reason` says what the authentication is for; a system that shows a fixed
    // message of its own may not show it. May reply before returning.
    virtual void authenticate(const QString& reason, std::function<void(bool)> reply) = 0;
};
