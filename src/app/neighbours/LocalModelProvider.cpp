/*
 * Keeps the selected model and the per-model states. The selection is mirrored to the settings
 * through persistSelection() after each change, while the states live in memory only and start
 * empty with each new object.
 */
#include "LocalModelProvider.h"

#include <SettingsBackend.h>

#include <algorithm>

LocalModelProvider::LocalModelProvider(SettingsBackend& settings, QStringList catalogueIDs)
    : m_settings(settings), m_catalogueIDs(std::move(catalogueIDs)) {
    if (m_settings.hasStoredValue(kSelectedModelKey)) {
        const QString stored = m_settings.stringValue(kSelectedModelKey);
        // A stored empty string counts as no selection, so the write-back below removes its key.
        if (!stored.isEmpty()) {
            m_selectedModelID = stored;
        }
    }
    persistSelection();
}

LocalModelProvider::ModelState LocalModelProvider::state(const QString& modelID) const {
    return m_states.value(modelID, ModelState::notDownloaded);
}

void LocalModelProvider::setState(const QString& modelID, ModelState state) {
    m_states.insert(modelID, state);
}

void LocalModelProvider::setSelectedModelID(const std::optional<QString>& modelID) {
    m_selectedModelID = modelID;
    persistSelection();
}

bool LocalModelProvider::isDownloading() const {
    return std::any_of(m_states.cbegin(), m_states.cend(),
                       [](ModelState s) { return s == ModelState::downloading; });
}

void LocalModelProvider::resetAfterErasure() {
    // The selection must be cleared before persistSelection(), which removes the key only when
    // none is set.
    m_selectedModelID.reset();
    persistSelection();
    // Clearing first drops entries outside the catalogue: with catalogue {a} and states {a, b},
    // only a remains, as notDownloaded.
    m_states.clear();
    for (const QString& id : std::as_const(m_catalogueIDs)) {
        m_states.insert(id, ModelState::notDownloaded);
    }
}

void LocalModelProvider::persistSelection() {
    if (m_selectedModelID) {
        m_settings.setValue(kSelectedModelKey, *m_selectedModelID);
    } else {
        m_settings.remove(kSelectedModelKey);
    }
}

// Both arguments are ignored, and the error arrives through the returned stream, even when a model
// is selected.
std::unique_ptr<TextPieceStream> LocalModelProvider::stream(const QString&, const QString&) {
    return TextPieceStream::failing(AIError::noModelSelected());
}
