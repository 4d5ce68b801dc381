/*
 * Keeps a snapshot of the stored preset table plus the text of two input fields, and turns both
 * into localized texts and row maps for the view. An add or remove changes the table through
 * VoicePresetTable and then runs load(), which replaces the snapshot. One signal, changed(),
 * serves every property that can notify, so a single emit makes the view read them all again.
 */
#include "VoicePresetsSection.h"

#include <QVariantMap>

// Nothing is read from the settings here: the list stays empty until load() runs.
VoicePresetsSection::VoicePresetsSection(SettingsBackend& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_language(AppLanguages::current()) {}

void VoicePresetsSection::setLanguage(AppLanguage language) {
    m_language = language;
    // Texts are looked up on each read and not cached, so the signal alone is enough to switch the
    // language.
    emit changed();
}

void VoicePresetsSection::load() {
    m_presets = VoicePresetTable::load(m_settings);
    emit changed();
}

QString VoicePresetsSection::text(const QString& key) const { return localized(key, m_language); }

QString VoicePresetsSection::header() const {
    return text(QStringLiteral("Voice-Presets – nur wenn du den Namen SPRICHST"));
}

QString VoicePresetsSection::intro() const {
    return text(QStringLiteral(
        "Abkürzungen für Voice Paste: Sprich den Namen („Support-Antwort“), Tavrin nutzt die "
        "hinterlegte Anweisung. Anders als Stil-Regeln nur auf Abruf – nicht automatisch."));
}

QVariantList VoicePresetsSection::rows() const {
    QVariantList rows;
    for (const VoicePreset& preset : m_presets) {
        rows.append(QVariantMap{
            {QStringLiteral("name"), preset.name},
            {QStringLiteral("quotedName"), QStringLiteral("„") + preset.name + QStringLiteral("“")},
            {QStringLiteral("instruction"), preset.instruction},
        });
    }
    return rows;
}

QString VoicePresetsSection::namePrompt() const {
    return text(QStringLiteral("Name (z. B. Support-Antwort)"));
}

QString VoicePresetsSection::instructionPrompt() const {
    return text(QStringLiteral("Anweisung (z. B. Antworte freundlich, max. 120 Wörter)"));
}

QString VoicePresetsSection::addText() const { return text(QStringLiteral("Hinzufügen")); }

void VoicePresetsSection::setNewPresetName(const QString& text) {
    // Unchanged text sends no signal, so a field bound in both directions does not set off another
    // round of updates.
    if (text == m_newPresetName) return;
    m_newPresetName = text;
    emit changed();
}

void VoicePresetsSection::setNewPresetInstruction(const QString& text) {
    if (text == m_newPresetInstruction) return;
    m_newPresetInstruction = text;
    emit changed();
}

bool VoicePresetsSection::canAdd() const {
    return !VoicePresetTable::trimmed(m_newPresetName).isEmpty() &&
           !VoicePresetTable::trimmed(m_newPresetInstruction).isEmpty();
}

void VoicePresetsSection::add() {
    // On false both fields keep their text and no signal is sent.
    if (!VoicePresetTable::add(m_settings, m_newPresetName, m_newPresetInstruction)) return;
    // Cleared without the setters: the one changed() from load() then announces the empty fields,
    // canAdd and the new list together.
    m_newPresetName.clear();
    m_newPresetInstruction.clear();
    load();
}

void VoicePresetsSection::remove(const QString& name) {
    VoicePresetTable::remove(m_settings, name);
    load();
}
