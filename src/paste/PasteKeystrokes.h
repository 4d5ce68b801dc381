#pragma once

#include <SyntheticInput.h>

#include <QString>
#include <Qt>
#include <optional>

// The one table of which keystroke makes a window paste, by its window class (on X11 the class
// part of WM_CLASS, as WindowSystem::Application::identifier gives it), compared without
// regard to case. Every synthetic paste asks it, and the paste stack counts the keystrokes it
// knows.
//
// Most programs paste the clipboard with Ctrl+V. Terminal emulators pass Ctrl+V on to the
// program in the terminal (as ^V), so they paste the clipboard with Ctrl+Shift+V; xterm,
// rxvt-unicode and st have no clipboard keystroke by default and paste the PRIMARY selection
// with Shift+Insert, so a paste there must put the clip on PRIMARY as well.
class PasteKeystrokes {
public:
    using Keystroke = SyntheticInput::PasteKeystroke;

    // The keystroke that pastes in a window of `windowClass`; Ctrl+V for a class not in the
    // table and for a window without a class.
    static Keystroke forWindowClass(const std::optional<QString>& windowClass);

    // Whether a window of `windowClass` is a terminal emulator: every class of the table is one.
    // A terminal hands what is pasted to the program running in it as typed text.
    static bool isTerminal(const std::optional<QString>& windowClass);

    // Whether `keystroke` pastes the PRIMARY selection rather than the clipboard.
    static bool pastesPrimarySelection(Keystroke keystroke);

    // Whether a key press with `modifiers` held pastes in one window or another: Ctrl+V (with
    // or without Shift) or Shift+Insert, never with Alt or Super.
    static bool isPasteKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers);
};
