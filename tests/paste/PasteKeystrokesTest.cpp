// The table of paste keystrokes by window class: one row per kind of program, with the class
// spelled as the program sets it in WM_CLASS and in other cases.
#include "PasteKeystrokes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Keystroke = PasteKeystrokes::Keystroke;

TEST(PasteKeystrokesTest, KeystrokePerWindowClass) {
    struct Case {
        std::optional<QString> windowClass;
        Keystroke keystroke;
    };
    const Case cases[] = {
        // Ordinary programs and windows that name no class paste with Ctrl+V.
        {QStringLiteral("Gedit"), Keystroke::controlV},
        {QStringLiteral("firefox"), Keystroke::controlV},
        {QStringLiteral("KeePassXC"), Keystroke::controlV},
        {std::nullopt, Keystroke::controlV},
        {QString(), Keystroke::controlV},
        // A class that only contains a terminal's name is another program.
        {QStringLiteral("xterm-helper"), Keystroke::controlV},
        {QStringLiteral("Stellarium"), Keystroke::controlV},
        // Terminals that paste the clipboard with Ctrl+Shift+V.
        {QStringLiteral("Gnome-terminal"), Keystroke::controlShiftV},
        {QStringLiteral("konsole"), Keystroke::controlShiftV},
        {QStringLiteral("Xfce4-terminal"), Keystroke::controlShiftV},
        {QStringLiteral("Tilix"), Keystroke::controlShiftV},
        {QStringLiteral("Terminator"), Keystroke::controlShiftV},
        {QStringLiteral("kitty"), Keystroke::controlShiftV},
        {QStringLiteral("Alacritty"), Keystroke::controlShiftV},
        {QStringLiteral("org.wezfurlong.wezterm"), Keystroke::controlShiftV},
        {QStringLiteral("qterminal"), Keystroke::controlShiftV},
        {QStringLiteral("Lxterminal"), Keystroke::controlShiftV},
        {QStringLiteral("Mate-terminal"), Keystroke::controlShiftV},
        // Terminals that paste PRIMARY with Shift+Insert.
        {QStringLiteral("XTerm"), Keystroke::shiftInsert},
        {QStringLiteral("UXTerm"), Keystroke::shiftInsert},
        {QStringLiteral("URxvt"), Keystroke::shiftInsert},
        {QStringLiteral("st-256color"), Keystroke::shiftInsert},
        // Case does not matter.
        {QStringLiteral("xterm"), Keystroke::shiftInsert},
        {QStringLiteral("XTERM"), Keystroke::shiftInsert},
        {QStringLiteral("GNOME-TERMINAL"), Keystroke::controlShiftV},
        {QStringLiteral("KITTY"), Keystroke::controlShiftV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(PasteKeystrokes::forWindowClass(c.windowClass), c.keystroke);
    }
}

TEST(PasteKeystrokesTest, OnlyShiftInsertPastesPrimary) {
    EXPECT_FALSE(PasteKeystrokes::pastesPrimarySelection(Keystroke::controlV));
    EXPECT_FALSE(PasteKeystrokes::pastesPrimarySelection(Keystroke::controlShiftV));
    EXPECT_TRUE(PasteKeystrokes::pastesPrimarySelection(Keystroke::shiftInsert));
}

}  // namespace
