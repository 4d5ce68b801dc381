/*
 * Turns modifier flags, or shortcuts written with glyphs, into readable key names. One table
 * drives both: its row order sets the order of the output, its glyph column lets fromGlyphs() turn
 * symbols back into flags, and its name columns serve the two languages. fromGlyphs() hands its
 * flags to shortcut(), which takes the names from modifiers().
 */
#include "KeyNames.h"

#include <QStringList>

namespace {

struct ModifierName {
    Qt::KeyboardModifier modifier;
    char16_t glyph;
    const char* german;
    const char* english;
};

// In display order.
constexpr ModifierName kModifierNames[] = {
    {Qt::ControlModifier, u'⌘', "Strg", "Ctrl"},
    {Qt::AltModifier, u'⌥', "Alt", "Alt"},
    {Qt::ShiftModifier, u'⇧', "Umschalt", "Shift"},
    {Qt::MetaModifier, u'⌃', "Super", "Super"},
};

AppLanguage resolved(std::optional<AppLanguage> language) {
    return language.value_or(AppLanguages::current());
}

QString nameOf(const ModifierName& entry, AppLanguage language) {
    return QString::fromLatin1(language == AppLanguage::english ? entry.english : entry.german);
}

}  // namespace

namespace KeyNames {

QString modifier(Qt::KeyboardModifier modifier, std::optional<AppLanguage> language) {
    for (const ModifierName& entry : kModifierNames) {
        if (entry.modifier == modifier) {
            return nameOf(entry, resolved(language));
        }
    }
    return {};
}

QString modifiers(Qt::KeyboardModifiers modifiers, std::optional<AppLanguage> language) {
    // Resolved once before the loop, so a change of the interface language in between cannot mix
    // two languages in one text.
    const AppLanguage chosen = resolved(language);
    QStringList parts;
    for (const ModifierName& entry : kModifierNames) {
        if (modifiers.testFlag(entry.modifier)) {
            parts.append(nameOf(entry, chosen));
        }
    }
    return parts.join(QLatin1Char('+'));
}

QString shortcut(Qt::KeyboardModifiers held, const QString& key,
                 std::optional<AppLanguage> language) {
    const QString names = modifiers(held, language);
    return names.isEmpty() ? key : names + QLatin1Char('+') + key;
}

// For "⇧⌘B" the first two glyphs set Shift and Control, "B" matches no row and ends the loop at
// index 2, and mid(2) is the key. The flags keep no order, so the result is "Strg+Umschalt+B" in
// table order, and a glyph written twice is named once.
QString fromGlyphs(QStringView glyphs, std::optional<AppLanguage> language) {
    Qt::KeyboardModifiers held;
    qsizetype index = 0;
    for (; index < glyphs.size(); ++index) {
        const ModifierName* found = nullptr;
        for (const ModifierName& entry : kModifierNames) {
            if (glyphs[index] == QChar(entry.glyph)) {
                found = &entry;
            }
        }
        if (found == nullptr) {
            break;
        }
        held |= found->modifier;
    }
    return shortcut(held, glyphs.mid(index).toString(), language);
}

}  // namespace KeyNames
