#pragma once

#include <AppLanguage.h>

#include <Qt>
#include <QString>
#include <QStringView>
#include <optional>

// One global shortcut: a key and the modifier keys held with it. The value the shortcut
// recorder stores and the hot-key service grabs.
//
// Only Control, Alt, Shift and Meta (the Super key) count as modifiers; keypad and lock
// states are not part of a combination.
struct KeyCombination {
    static constexpr Qt::KeyboardModifiers kModifierMask{Qt::ControlModifier | Qt::AltModifier |
                                                         Qt::ShiftModifier | Qt::MetaModifier};

    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;

    KeyCombination() = default;
    KeyCombination(Qt::Key keyValue, Qt::KeyboardModifiers modifierValue)
        : key(keyValue), modifiers(modifierValue & kModifierMask) {}

    // A real key that is not itself a modifier key.
    bool isValid() const;
    // Keys that only change others: Ctrl, Alt, AltGr, Shift, Meta, Super, Hyper and the locks.
    // None of them makes a combination on its own.
    static bool isModifierKey(Qt::Key key);

    // "Ctrl+Alt+V": modifiers in the order Ctrl, Alt, Shift, Super, then the key. The same
    // text is shown to the user and stored in the settings; it does not depend on the
    // interface language. Empty for an invalid combination.
    QString toString() const;
    // The key's own part of toString() ("V", "F5", "Space"), empty for an invalid combination.
    QString keyName() const;
    // What the user reads: the modifiers named in the interface language (or `language`)
    // through KeyNames, then keyName(): "Strg+Alt+V", "Ctrl+Alt+V". Never stored or parsed.
    QString displayText(std::optional<AppLanguage> language = std::nullopt) const;
    // Reads toString()'s form. Modifier names are matched without regard to case, "Meta" and
    // "Control" are accepted as well. None for anything else, including a key alone that is
    // a modifier.
    static std::optional<KeyCombination> fromString(QStringView text);

    bool operator==(const KeyCombination& other) const {
        return key == other.key && modifiers == other.modifiers;
    }
};
