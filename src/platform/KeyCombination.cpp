/*
 * Converts a shortcut between its key and modifier flags and the text kept in the settings. One
 * table of modifier names serves both writing and reading, so toString() and fromString() agree on
 * names, and its order fixes the order in the text. Validity is checked on both ways: an invalid
 * combination is written as empty text, and text that yields one reads as none.
 */
#include "KeyCombination.h"

#include <KeyNames.h>

#include <QKeySequence>
#include <QStringList>

namespace {

struct ModifierName {
    Qt::KeyboardModifier modifier;
    const char* name;
};

// In display order.
constexpr ModifierName kModifierNames[] = {
    {Qt::ControlModifier, "Ctrl"},
    {Qt::AltModifier, "Alt"},
    {Qt::ShiftModifier, "Shift"},
    {Qt::MetaModifier, "Super"},
};

std::optional<Qt::KeyboardModifier> modifierNamed(QStringView name) {
    for (const ModifierName& entry : kModifierNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            return entry.modifier;
        }
    }
    // Aliases are accepted only when reading: "meta+V" is read as the Super modifier and written
    // back as "Super+V".
    if (name.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0) {
        return Qt::ControlModifier;
    }
    if (name.compare(QLatin1String("Meta"), Qt::CaseInsensitive) == 0) {
        return Qt::MetaModifier;
    }
    return std::nullopt;
}

}  // namespace

bool KeyCombination::isModifierKey(Qt::Key key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool KeyCombination::isValid() const {
    // Zero is tested too, because a key converted from a number may be 0, which is not
    // Key_unknown.
    return key != Qt::Key_unknown && key != 0 && !isModifierKey(key);
}

QString KeyCombination::toString() const {
    if (!isValid()) {
        return {};
    }
    QString text;
    for (const ModifierName& entry : kModifierNames) {
        if (modifiers.testFlag(entry.modifier)) {
            text += QLatin1String(entry.name) + QLatin1Char('+');
        }
    }
    return text + keyName();
}

QString KeyCombination::keyName() const {
    // Portable text does not follow the system's language, so a stored name reads back under
    // another one.
    return isValid() ? QKeySequence(key).toString(QKeySequence::PortableText) : QString();
}

QString KeyCombination::displayText(std::optional<AppLanguage> language) const {
    return isValid() ? KeyNames::shortcut(modifiers, keyName(), language) : QString();
}

std::optional<KeyCombination> KeyCombination::fromString(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The key itself may be "+", so the last part is everything after the last separator
    // that has a modifier before it.
    QStringList parts = trimmed.split(QLatin1Char('+'));
    // A "+" key leaves two empty parts at the end. "Ctrl++" splits into "Ctrl", "", ""; dropping
    // one and replacing the other gives "Ctrl", "+". A lone "+" becomes just "+".
    if (trimmed.endsWith(QLatin1String("++")) || trimmed == QLatin1String("+")) {
        parts.removeLast();
        parts.last() = QStringLiteral("+");
    }
    const QString keyName = parts.takeLast().trimmed();
    Qt::KeyboardModifiers modifiers;
    for (const QString& part : parts) {
        const std::optional<Qt::KeyboardModifier> modifier = modifierNamed(part.trimmed());
        // One unknown part rejects the whole text instead of yielding a shortcut with fewer
        // modifiers. Repeated names merge, so "Ctrl+Control+V" reads as Ctrl+V.
        if (!modifier) {
            return std::nullopt;
        }
        modifiers |= *modifier;
    }
    const QKeySequence sequence = QKeySequence::fromString(keyName, QKeySequence::PortableText);
    // QKeySequence can hold several key strokes: "V, X" counts two and is refused, as is an empty
    // key name, which counts none.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier) {
        return std::nullopt;
    }
    const KeyCombination combination(sequence[0].key(), modifiers);
    if (!combination.isValid()) {
        return std::nullopt;
    }
    return combination;
}
