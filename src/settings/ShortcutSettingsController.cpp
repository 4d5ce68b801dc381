/*
 * Backs the shortcuts tab with the stored dictation choice and with texts about the panel's keys.
 * The choice is a cached copy, filled by loadSettings() and written through by
 * chooseDictationUsesFnShift(). The legend is constant data in key glyphs; each call turns it into
 * key names and meanings for the language passed in, so no language is kept here.
 */
#include "ShortcutSettingsController.h"

#include <KeyNames.h>
#include <SettingsStore.h>

#include <QStringList>

namespace {

const QString kAlternativeSeparator = QStringLiteral(" / ");

// The view passes the language as a plain number. Only the value of english gives English; every
// other number, even one outside the enum, gives German.
AppLanguage languageFrom(int value) {
    return value == int(AppLanguage::english) ? AppLanguage::english : AppLanguage::german;
}

}  // namespace

ShortcutSettingsController::ShortcutSettingsController(SettingsStore& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {}

void ShortcutSettingsController::loadSettings() {
    m_dictationUsesFnShift = m_settings.dictationUsesFnShift();
    emit changed();
}

void ShortcutSettingsController::chooseDictationUsesFnShift(bool on) {
    // Picking the option already shown neither writes to the store nor signals a change.
    if (on == m_dictationUsesFnShift) {
        return;
    }
    m_dictationUsesFnShift = on;
    // The dictation gesture reads the setting at every modifier change: it applies at once.
    m_settings.setDictationUsesFnShift(on);
    emit changed();
}

const QList<ShortcutSettingsController::LegendEntry>& ShortcutSettingsController::legend() {
    static const QList<LegendEntry> entries = {
        {QStringLiteral("↩ / ⇧↩"), QStringLiteral("Einfügen / als reiner Text")},
        {QStringLiteral("⌘1–9"), QStringLiteral("Schnell einfügen")},
        {QStringLiteral("⌘K"), QStringLiteral("Aktionen-Palette")},
        {QStringLiteral("⌘B"), QStringLiteral("In Board speichern/verschieben")},
        {QStringLiteral("␣ / ⌘␣ / ⌥↩"),
         QStringLiteral("Quick Look / Stapel wählen / Stapel starten")},
        {QStringLiteral("⇧↑↓"), QStringLiteral("Mehrfachauswahl")},
        {QStringLiteral("⇥ / ⌃1–9"), QStringLiteral("Board wechseln")},
        {QStringLiteral("⌘P / ⌘⌫ / ⌘Z"), QStringLiteral("Pinnen / Löschen / Rückgängig")},
    };
    return entries;
}

QString ShortcutSettingsController::keysText(const QString& glyphs, AppLanguage language) {
    QStringList alternatives;
    // Each alternative is translated by itself, so its modifiers stay with its own key: "⌘P / ⌘⌫"
    // is split into "⌘P" and "⌘⌫", the second becomes "Strg+⌫" in German, and the same separator
    // joins them again.
    for (const QString& part : glyphs.split(kAlternativeSeparator)) {
        alternatives.append(KeyNames::fromGlyphs(part, language));
    }
    return alternatives.join(kAlternativeSeparator);
}

QVariantList ShortcutSettingsController::legendRows(int language) const {
    const AppLanguage chosen = languageFrom(language);
    QVariantList rows;
    for (const LegendEntry& entry : legend()) {
        rows.append(QVariantMap{{QStringLiteral("keys"), keysText(entry.glyphs, chosen)},
                                {QStringLiteral("meaning"), localized(entry.meaningKey, chosen)}});
    }
    return rows;
}

QString ShortcutSettingsController::voicePasteNote(int language) const {
    const AppLanguage chosen = languageFrom(language);
    // The key text is filled in after the lookup, since the string with its %1 is the key; a
    // translation has to keep the %1.
    return localized(QStringLiteral("Halten, Anweisung sprechen („mach eine Liste daraus“, "
                                    "„antworte freundlich …“), loslassen – wirkt auf die letzte "
                                    "Kopie. Im Panel: %1 auf der Auswahl."),
                     chosen)
        .arg(keysText(QStringLiteral("⌃␣"), chosen));
}
