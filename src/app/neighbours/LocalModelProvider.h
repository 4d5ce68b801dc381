#pragma once

#include <AIProviding.h>

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <optional>

class SettingsBackend;

// The local language-model provider: the catalogue of models with their download states and
// the selected model. Downloading, loading and generation come with the AI features; so far a
// model's state changes only through setState(). As a provider it is always ready, and every
// request ends with "no model loaded" until the model runtime exists.
//
// Main thread only. The settings backend is not owned and must outlive the provider.
class LocalModelProvider : public AIProviding {
public:
    enum class ModelState { notDownloaded, downloading, downloaded };

    static constexpr QLatin1StringView kSelectedModelKey{"aiSelectedLocalModel"};

    // Takes the selection from "aiSelectedLocalModel" (none when absent) and writes it back.
    LocalModelProvider(SettingsBackend& settings, QStringList catalogueIDs = {});

    const QStringList& catalogueIDs() const { return m_catalogueIDs; }
    // A model without an entry is notDownloaded.
    ModelState state(const QString& modelID) const;
    void setState(const QString& modelID, ModelState state);

    std::optional<QString> selectedModelID() const { return m_selectedModelID; }
    // Stores the id under "aiSelectedLocalModel"; none removes the key.
    void setSelectedModelID(const std::optional<QString>& modelID);

    std::optional<QString> unavailabilityReason() const override { return std::nullopt; }
    std::unique_ptr<TextPieceStream> stream(const QString& system,
                                            const QString& prompt) override;

    // True while any model is downloading. No side effect.
    bool isDownloading() const;

    // After all data was erased: drops the loaded model, clears the selection (the key is
    // removed) and marks every catalogue model notDownloaded; entries outside the catalogue
    // disappear. Touches no file; never fails.
    void resetAfterErasure();

private:
    void persistSelection();

    SettingsBackend& m_settings;
    QStringList m_catalogueIDs;
    QHash<QString, ModelState> m_states;
    std::optional<QString> m_selectedModelID;
};
