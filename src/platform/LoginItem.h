#pragma once

#include "TavrinError.h"

#include <QString>

// The program's entry among the programs the desktop starts at login.
//
// Main thread only.
class LoginItem {
public:
    // Why registering or unregistering failed; the registration is then as it was.
    class Error : public TavrinError {
    public:
        enum class Case { cannotRegister, cannotUnregister };
        Error(Case errorCase, const QString& detail);
        Case errorCase() const noexcept { return m_case; }

    private:
        Case m_case;
    };

    virtual ~LoginItem();

    // Whether the desktop starts this program (this executable) at login.
    virtual bool isEnabled() const = 0;
    // Makes the desktop start this program at login. Throws Error.
    virtual void registerItem() = 0;
    // Removes the registration; nothing when the program is not registered. Throws Error.
    virtual void unregister() = 0;
};
