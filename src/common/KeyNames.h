#pragma once

#include "AppLanguage.h"

#include <Qt>
#include <QString>
#include <QStringView>
#include <optional>

// The one table of modifier-key names in texts shown to the user. German "Strg", "Alt",
// "Umschalt", "Super" (the labels of German keyboards, Qt's German key names); English "Ctrl",
// "Alt", "Shift", "Super". Parts are joined by "+" in the order Ctrl, Alt, Shift, Super, then
// the key: "Strg+Umschalt+B". Keys drawn as glyphs (↩ ␣ ⇥ ↑ ↓ ⌫) and "esc" keep their glyph.
//
// These are display texts only: a stored shortcut keeps its language-free form
// (KeyCombination::toString). Without a language the interface language counts
// (AppLanguages::current()). Thread-safe.
namespace KeyNames {

// The name of one modifier (Control, Alt, Shift, Meta as the Super key); empty for any other
// flag (keypad, group switch).
QString modifier(Qt::KeyboardModifier modifier, std::optional<AppLanguage> language = std::nullopt);
// The modifiers held, joined by "+" in table order: "Strg+Umschalt". Empty for none.
QString modifiers(Qt::KeyboardModifiers modifiers,
                  std::optional<AppLanguage> language = std::nullopt);
// The modifiers and then `key` (the key's own text: "B", "F5", "↩", "1"), joined by "+":
// "Strg+Umschalt+B"; `key` alone without modifiers.
QString shortcut(Qt::KeyboardModifiers modifiers, const QString& key,
                 std::optional<AppLanguage> language = std::nullopt);
// A shortcut written with the modifier glyphs in front of the key ("⌘⇧B", "⌥↩"), in any order:
// ⌘ is Strg, ⌥ Alt, ⌃ Super, ⇧ Umschalt; the rest is the key and stays as written.
// "⌘⇧B" -> "Strg+Umschalt+B"; "↩" -> "↩".
QString fromGlyphs(QStringView glyphs, std::optional<AppLanguage> language = std::nullopt);

}  // namespace KeyNames
