#pragma once

#include "SyntheticInput.h"

#include <functional>

// Synthetic input that only counts: the test sets whether it is trusted and whether sending
// works, and reads how many paste keystrokes were sent.
class FakeSyntheticInput : public SyntheticInput {
public:
    bool isTrusted() const override { return m_trusted; }
    // Counts a keystroke and runs the observer when trusted and sending works; otherwise false.
    bool postCommandV() override;

    void setTrusted(bool trusted) { m_trusted = trusted; }
    // Makes postCommandV() fail although trusted (the display went away).
    void setSendingFails(bool fails) { m_sendingFails = fails; }
    // Runs at every keystroke sent, e.g. to read what the target would paste.
    void setOnCommandV(std::function<void()> observer) { m_onCommandV = std::move(observer); }

    int commandVCount() const { return m_commandVCount; }

private:
    bool m_trusted = true;
    bool m_sendingFails = false;
    int m_commandVCount = 0;
    std::function<void()> m_onCommandV;
};
