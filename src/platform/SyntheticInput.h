#pragma once

// Synthetic key presses sent to whichever window has the keyboard focus.
//
// Used on the main thread only.
class SyntheticInput {
public:
    // The keystrokes with which applications paste. Which one a window wants is the paste
    // area's business; this seam only sends them.
    enum class PasteKeystroke {
        controlV,       // Ctrl+V (the "Command-V" of other systems): most applications
        controlShiftV,  // Ctrl+Shift+V: terminal emulators, which pass Ctrl+V to the terminal
        shiftInsert,    // Shift+Insert: xterm-like terminals without a clipboard keystroke
    };

    virtual ~SyntheticInput();

    // Whether this program may send synthetic key events at all. Asks without prompting the
    // user; cheap enough to be asked every few seconds.
    virtual bool isTrusted() const = 0;

    // Sends one paste keystroke: a press and a release of its key with exactly its modifiers
    // held. Returns whether the events were sent; false when input cannot be sent now, in which
    // case no key event was sent.
    virtual bool postPasteKeystroke(PasteKeystroke keystroke) = 0;
};
