#pragma once

#include <QString>
#include <functional>
#include <optional>

// Asks the device's owner to prove who they are (password or another factor the system
// offers).
//
// Main thread only.
class OwnerAuth {
public:
    // What keeps authentication from working on this system now.
    enum class Unavailable {
        noPolkit,            // the system's authentication service is not installed
        actionNotInstalled,  // the program's own action is not known to it
        polkitNotAnswering,  // it is installed but does not answer
        noAgent,             // nothing in the session can ask for the password
    };

    virtual ~OwnerAuth();

    // Shows the system's authentication and calls `reply` once, on the main thread, with true
    // when the owner authenticated; false when authentication failed, was cancelled or is not
    // available. `reason` says what the authentication is for; a system that shows a fixed
    // message of its own may not show it. May reply before returning.
    virtual void authenticate(const QString& reason, std::function<void(bool)> reply) = 0;

    // Why authentication cannot work now, as far as that is known without asking the owner:
    // some causes show only in the answer to an authenticate(), and stay reported until a
    // later answer shows them gone. None promises nothing. Cheap enough to ask before each
    // action that depends on it.
    virtual std::optional<Unavailable> unavailability() const = 0;
};
