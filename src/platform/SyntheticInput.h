#pragma once

// Synthetic key presses sent to whichever window has the keyboard focus.
//
// Used on the main thread only.
class SyntheticInput {
public:
    virtual ~SyntheticInput();

    // Whether this program may send synthetic key events at all. Asks without prompting the
    // user; cheap enough to be asked every few seconds.
    virtual bool isTrusted() const = 0;

    // Sends one paste keystroke, Ctrl+V (the "Command-V" of other systems): a press and a
    // release of V with Control as the only modifier. Returns whether the events were sent;
    // false when input cannot be sent now, in which case no key event was sent.
    virtual bool postCommandV() = 0;
};
