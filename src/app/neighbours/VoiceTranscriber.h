#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <optional>

class SettingsBackend;

// The voice transcriber: the catalogue of speech models with their download states, the
// selected model and the spoken language. Recording, downloads and transcription come with
// voice input; so far a model's state changes only through setState().
//
// Main thread only. The settings backend is not owned and must outlive the transcriber.
class VoiceTranscriber {
public:
    enum class ModelState { notDownloaded, downloading, downloaded };

    static constexpr QLatin1StringView kSelectedModelKey{"voiceSelectedWhisperModel"};
    static constexpr QLatin1StringView kLanguageKey{"voiceLanguage"};
    // Stored for "no language chosen": the model detects it.
    static constexpr QLatin1StringView kAutomaticLanguage{"auto"};

    // Reads the selection from "voiceSelectedWhisperModel" and the language from "voiceLanguage"
    // (none when absent or "auto"); writes nothing.
    VoiceTranscriber(SettingsBackend& settings, QStringList catalogueIDs = {});

    const QStringList& catalogueIDs() const { return m_catalogueIDs; }
    // A model without an entry is notDownloaded.
    ModelState state(const QString& modelID) const;
    void setState(const QString& modelID, ModelState state);

    std::optional<QString> selectedModelID() const { return m_selectedModelID; }
    // Stores the id under "voiceSelectedWhisperModel"; none removes the key.
    void setSelectedModelID(const std::optional<QString>& modelID);
    std::optional<QString> languageCode() const { return m_languageCode; }
    // Stores the code under "voiceLanguage"; none stores "auto".
    void setLanguageCode(const std::optional<QString>& code);

    // True while any speech model is downloading. No side effect.
    bool isDownloading() const;

    // After all data was erased: stops a recording, drops the loaded model, clears the
    // selection (the key is removed) and the language ("auto" is written), and marks every
    // catalogue model notDownloaded without looking at the disk. Never fails.
    void resetAfterErasure();

private:
    void saveSelectedModel();
    void saveLanguage();

    SettingsBackend& m_settings;
    QStringList m_catalogueIDs;
    QHash<QString, ModelState> m_states;
    std::optional<QString> m_selectedModelID;
    std::optional<QString> m_languageCode;
};
