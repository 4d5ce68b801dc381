/*
 * Maps a window class to the keystroke that pastes there, through one hash that is built on first
 * use and only read afterwards. The terminal check asks the same hash, so a class added for its
 * keystroke also gets file clips from PasteService as shell-quoted paths.
 */
#include "PasteKeystrokes.h"

#include <QHash>

namespace {

using Keystroke = PasteKeystrokes::Keystroke;

// Window classes in lower case. Only programs that do not paste with Ctrl+V are listed, all of
// them terminal emulators.
const QHash<QString, Keystroke>& table() {
    static const QHash<QString, Keystroke> kTable = [] {
        QHash<QString, Keystroke> table;
        for (const char* terminal :
             {"gnome-terminal", "gnome-terminal-server", "konsole", "yakuake", "xfce4-terminal",
              "tilix", "terminator", "kitty", "alacritty", "org.wezfurlong.wezterm", "qterminal",
              "lxterminal", "mate-terminal", "terminology", "guake", "tilda", "sakura",
              "termite", "roxterm", "kgx", "org.gnome.console", "org.gnome.ptyxis",
              "io.elementary.terminal", "deepin-terminal", "cool-retro-term",
              "com.mitchellh.ghostty", "tabby", "hyper"}) {
            table.insert(QString::fromLatin1(terminal), Keystroke::controlShiftV);
        }
        // st names its class after its terminal type ("st-256color").
        for (const char* terminal : {"xterm", "uxterm", "urxvt", "rxvt", "st", "st-256color"}) {
            table.insert(QString::fromLatin1(terminal), Keystroke::shiftInsert);
        }
        return table;
    }();
    return kTable;
}

}  // namespace

Keystroke PasteKeystrokes::forWindowClass(const std::optional<QString>& windowClass) {
    if (!windowClass) {
        return Keystroke::controlV;
    }
    // Keys match whole and in lower case, so a key added with a capital would never be found.
    // "XTerm" becomes "xterm" and gives Shift+Insert; "st-16color" is no key and gives Ctrl+V.
    return table().value(windowClass->toLower(), Keystroke::controlV);
}

bool PasteKeystrokes::isTerminal(const std::optional<QString>& windowClass) {
    // The empty check must come first, since the right side dereferences the optional.
    return windowClass && table().contains(windowClass->toLower());
}

bool PasteKeystrokes::pastesPrimarySelection(Keystroke keystroke) {
    return keystroke == Keystroke::shiftInsert;
}

bool PasteKeystrokes::isPasteKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Tested before the key, so Ctrl+Alt+V is refused although Ctrl is held.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (key == Qt::Key_V) {
        return modifiers.testFlag(Qt::ControlModifier);  // Ctrl+V and Ctrl+Shift+V
    }
    if (key == Qt::Key_Insert) {
        // Equality, unlike testFlag() above, refuses further modifiers: Ctrl+Shift+Insert gives
        // false.
        return modifiers == Qt::ShiftModifier;  // Ctrl+Insert copies
    }
    return false;
}
