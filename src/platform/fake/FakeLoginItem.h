#pragma once

#include "LoginItem.h"

// A login item in memory: the test sets whether the program is registered and whether the
// next calls fail.
class FakeLoginItem : public LoginItem {
public:
    bool isEnabled() const override { return m_enabled; }
    // Registers, or throws Error(cannotRegister) and changes nothing while failing.
    void registerItem() override;
    // Unregisters, or throws Error(cannotUnregister) and changes nothing while failing.
    void unregister() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setFailing(bool failing) { m_failing = failing; }

private:
    bool m_enabled = false;
    bool m_failing = false;
};
