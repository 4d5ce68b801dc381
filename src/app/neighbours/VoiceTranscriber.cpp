/*
 * Keeps the chosen speech model and language in memory and mirrors each change to the settings at
 * once, so the next construction reads the same choice back. Download states live in memory only
 * and start out empty. Setters change the member first and then call a save method, which writes
 * whatever the member holds.
 */
#include "VoiceTranscriber.h"

#include <SettingsBackend.h>

#include <algorithm>

VoiceTranscriber::VoiceTranscriber(SettingsBackend& settings, QStringList catalogueIDs)
    : m_settings(settings), m_catalogueIDs(std::move(catalogueIDs)) {
    // An empty string counts as no stored choice, so the member stays unset.
    const QString model = m_settings.stringValue(kSelectedModelKey);
    if (!model.isEmpty()) {
        m_selectedModelID = model;
    }
    const QString language = m_settings.stringValue(kLanguageKey);
    if (!language.isEmpty() && language != kAutomaticLanguage) {
        m_languageCode = language;
    }
}

VoiceTranscriber::ModelState VoiceTranscriber::state(const QString& modelID) const {
    return m_states.value(modelID, ModelState::notDownloaded);
}

void VoiceTranscriber::setState(const QString& modelID, ModelState state) {
    m_states.insert(modelID, state);
}

void VoiceTranscriber::setSelectedModelID(const std::optional<QString>& modelID) {
    m_selectedModelID = modelID;
    saveSelectedModel();
}

void VoiceTranscriber::setLanguageCode(const std::optional<QString>& code) {
    m_languageCode = code;
    saveLanguage();
}

bool VoiceTranscriber::isDownloading() const {
    return std::any_of(m_states.cbegin(), m_states.cend(),
                       [](ModelState s) { return s == ModelState::downloading; });
}

void VoiceTranscriber::resetAfterErasure() {
    // Each member is reset before its save, because the save methods write from the members.
    m_selectedModelID.reset();
    saveSelectedModel();
    m_languageCode.reset();
    saveLanguage();
    // Clearing first also drops the states of ids outside the catalogue.
    m_states.clear();
    for (const QString& id : std::as_const(m_catalogueIDs)) {
        m_states.insert(id, ModelState::notDownloaded);
    }
}

void VoiceTranscriber::saveSelectedModel() {
    if (m_selectedModelID) {
        m_settings.setValue(kSelectedModelKey, *m_selectedModelID);
    } else {
        m_settings.remove(kSelectedModelKey);
    }
}

void VoiceTranscriber::saveLanguage() {
    // No language is written as "auto", which the constructor turns back into none.
    m_settings.setValue(kLanguageKey, m_languageCode.value_or(QString(kAutomaticLanguage)));
}
