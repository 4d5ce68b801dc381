#pragma once

#include "WhisperModelInfo.h"

#include <QHash>
#include <QSet>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioSource;
class CancellationToken;
class SerialTaskQueue;
class SettingsBackend;
class SpeechEngine;
class SpeechEngineLoader;
class TaskRunner;

// Speech input on the computer: records the default microphone while a voice key is held,
// turns the recording into text with the selected Whisper model, and keeps the catalogue of
// speech models with their install states, the selected model and the spoken language.
//
// Recording: the audio source's buffers are resampled to 16 kHz mono on the audio thread and
// handed to the main thread tagged with the number of their recording; stopping drains the
// recording's own buffers (its tail included), so a late buffer never lands in the next one.
//
// Models lie in their own folder each, <models folder>/<id>/, holding the model file and a
// "verified" marker written once its size, SHA-256 and ggml magic were checked. Downloads go to
// a temporary folder first and are renamed into place only once verified; a model downloads
// once at a time, and is not deleted while it downloads.
//
// Loading and transcription run one at a time on a speech queue of their own, never on the
// main thread; each job holds its own reference to the engine, so dropping the engine (a
// deletion, an erasure) never frees it under a running job.
//
// Main thread only (the audio source's thread only enters through the tap). The parts must
// outlive the transcriber and the work it started.
class VoiceTranscriber : public QObject {
    Q_OBJECT

public:
    enum class ModelState { notDownloaded, downloading, downloaded };

    static constexpr QLatin1StringView kSelectedModelKey{"voiceSelectedWhisperModel"};
    static constexpr QLatin1StringView kLanguageKey{"voiceLanguage"};
    // Stored for "no language chosen": the model detects it.
    static constexpr QLatin1StringView kAutomaticLanguage{"auto"};
    // True once the one-time clean-up of the speech-model folder has run.
    static constexpr QLatin1StringView kCleanUpKey{"voiceModelsCleanV2"};
    // The marker of a verified model file.
    static constexpr QLatin1StringView kVerifiedMarker{"verified"};
    // Input frames per audio buffer.
    static constexpr qsizetype kBufferFrames = 2048;
    // A recording of this many samples (0.4 s) or fewer is too short.
    static constexpr qsizetype kShortestSamples = 6400;

    struct Parts {
        // Required.
        SettingsBackend* settings = nullptr;
        TaskRunner* tasks = nullptr;
        // Without an audio source there is no input: a start fails with micDenied.
        AudioSource* audio = nullptr;
        // Without a loader no model loads: a transcription fails with noModel.
        SpeechEngineLoader* engines = nullptr;
        // The offered models; empty for WhisperModelInfo::catalog().
        QList<WhisperModelInfo> catalog;
        // Where the models lie; empty: none is ever installed and downloads fail.
        QString modelsFolder;
        // The model hub downloads come from; empty for the public hub.
        QUrl hubBase;
        // The program's information dictionary, read anew for each use of the feature switch;
        // empty for VoiceFeature::programInformation().
        std::function<std::optional<QVariantMap>()> information;
        // Diagnostic lines ("Tavrin: ..."); stderr when empty.
        std::function<void(const QString&)> writeDiagnostic;
    };

    // Called on the main thread, later (never inside the call that started the work), with
    // no failure on success.
    using Completion = std::function<void(std::exception_ptr failure)>;
    using TranscriptHandler = std::function<void(const QString& text, std::exception_ptr failure)>;

    // Reads the selection ("voiceSelectedWhisperModel") and language ("voiceLanguage", none for
    // absent or "auto") and writes both back; runs the one-time clean-up; reads the install
    // states from disk; replaces a stored selection that is not installed by the first
    // installed model, or none. Throws std::invalid_argument without settings or task runner.
    explicit VoiceTranscriber(Parts parts, QObject* parent = nullptr);
    ~VoiceTranscriber() override;

    // --- Feature switch, microphone, recording --------------------------------------------
    bool isFeatureEnabled() const;
    // Whether a default input exists and opens; answered on the main thread, later.
    void requestMicrophoneAccess(std::function<void(bool granted)> answer);
    // The feature is on and the selected model is downloaded.
    bool isReady() const;
    // Starts recording the default input. Throws VoiceError (featureUnavailable, micDenied) or
    // the audio source's error; then nothing stays installed. Does nothing while recording.
    void startRecording();
    // Stops the recording and transcribes it with the selected model, loading it first when
    // needed. The handler gets the text (maybe empty) or the failure: tooShort (no recording,
    // or kShortestSamples or fewer), the load's failures, the engine's.
    void stopAndTranscribe(TranscriptHandler handler);
    // Stops the recording and drops what it recorded. Nothing when not recording.
    void cancelRecording();
    // (When the input fails while recording, the recording ends on its own: what it recorded
    // is dropped, the level falls to 0, the cause is logged once and recordingLost() tells the
    // recording's owner, which shows VoiceError::Case::micLost.)
    // Drops every transcription stopAndTranscribe() started that has not answered yet: one
    // still waiting for its model or for the engine never runs, a running one is told to stop
    // (the engine's job is aborted), and none of their handlers is ever called. Loading the
    // model goes on; a recording is not touched.
    void cancelTranscription();
    // Loads the selected model unless it is the loaded one. Fails with featureUnavailable,
    // noModel (none selected, not downloaded, or its folder gone) or the loader's failure; an
    // engine loaded before stays on failure.
    void loadSelectedModel(Completion done);
    // Starts loading the selected model when the feature is on and it is ready; returns at
    // once and ignores every failure.
    void preloadSelectedModel();
    bool isRecording() const { return m_isRecording; }
    // Smoothed input level, 0 to 1.
    double level() const { return m_level; }
    // The id of the model the engine holds; none before the first load.
    std::optional<QString> loadedModelID() const { return m_loadedModelID; }

    // --- Catalogue, states, selection, language --------------------------------------------
    const QList<WhisperModelInfo>& catalog() const { return m_catalog; }
    QStringList catalogueIDs() const;
    std::optional<WhisperModelInfo> catalogRow(const QString& modelID) const;
    const QUrl& hubBase() const { return m_hubBase; }
    // A model without an entry is notDownloaded.
    ModelState state(const QString& modelID) const;
    // The fraction downloaded while the state is downloading; 0 otherwise.
    double progress(const QString& modelID) const;
    // Sets a state as it stands (progress 0); used by the downloads, and by tests.
    void setState(const QString& modelID, ModelState state);
    std::optional<QString> selectedModelID() const { return m_selectedModelID; }
    // Stores the id under "voiceSelectedWhisperModel" as it is; none removes the key. The
    // user's choice goes through selectModel().
    void setSelectedModelID(const std::optional<QString>& modelID);
    std::optional<QString> languageCode() const { return m_languageCode; }
    // Stores the code under "voiceLanguage"; none stores "auto".
    void setLanguageCode(const std::optional<QString>& code);

    // Recomputes the states from the disk; a model downloading keeps its state and progress.
    // Reads no file content.
    void refreshModelStates();
    bool isModelDownloaded(const QString& modelID) const;
    // The model's file failed to load (VoiceError::modelUnusable). It stays so until the file
    // goes or is downloaded again; "Verwenden" cannot make it the model in use.
    bool isModelDamaged(const QString& modelID) const { return m_damaged.contains(modelID); }
    // The folders a model may lie in: only the program's own.
    QStringList candidateModelFolders(const QString& modelID) const;
    // The own folder of a model; empty without a models folder or for an unknown id.
    QString ownModelFolder(const QString& modelID) const;
    std::optional<QString> installedModelFolder(const QString& modelID) const;
    bool isModelInstalled(const QString& modelID) const;
    // The folder holds the row's file at its pinned size and the verified marker. Reads no
    // file content.
    static bool isModelFolder(const QString& folder, const WhisperModelInfo& row);

    // Selects a downloaded model and starts loading it; any other id is ignored.
    void selectModel(const QString& modelID);
    // Removes the model's own folder, drops its engine when loaded, and moves the selection to
    // the first other installed model (or none) when it was selected. Ignored while it
    // downloads.
    void deleteModel(const QString& modelID);
    // Downloads and verifies the row's file into its own folder. On success the model becomes
    // downloaded, selected when none is, and is loaded. Fails with featureUnavailable before
    // anything changes, with downloadRunning while the same model downloads, with the hub
    // client's error or with downloadedModelUnusable (no ggml magic); the state then follows
    // the disk.
    void downloadWhisperModel(const WhisperModelInfo& row, Completion done);
    // True while any speech model is downloading. No side effect.
    bool isDownloading() const;

    // After all data was erased: stops a recording, drops the loaded model, clears the
    // selection (the key is removed) and the language ("auto" is written), and marks every
    // catalogue model notDownloaded without looking at the disk. Never fails.
    void resetAfterErasure();
    // Once per installation ("voiceModelsCleanV2"): removes the models folder with everything
    // in it.
    void removeOldVoiceModels();

signals:
    void statesChanged();
    void selectedModelChanged();
    void languageChanged();
    void recordingChanged();
    void levelChanged();
    // The input failed while recording; emitted after the recording has ended (isRecording()
    // is false).
    void recordingLost();

private:
    struct RecordingTap;
    struct EngineSlot;

    void saveSelectedModel();
    void saveLanguage();
    void writeDiagnostic(const QString& line) const;
    void finishTap(std::vector<float>* samples);
    void drainTap(quint64 recording);
    void loseRecording(quint64 recording, const QString& cause);
    void dropEngine();
    void firstInstalledSelection(const QString& except);
    void fail(const Completion& done, std::exception_ptr failure);
    void transcribe(std::vector<float> samples, TranscriptHandler handler,
                    std::shared_ptr<CancellationToken> job);

    Parts m_parts;
    QList<WhisperModelInfo> m_catalog;
    QUrl m_hubBase;
    std::unique_ptr<SerialTaskQueue> m_speechQueue;
    std::shared_ptr<EngineSlot> m_engineSlot;
    std::shared_ptr<CancellationToken> m_cancel;
    // Shared by the transcriptions started since the last cancelTranscription().
    std::shared_ptr<CancellationToken> m_transcriptions;

    QHash<QString, ModelState> m_states;
    QHash<QString, double> m_progress;
    QSet<QString> m_damaged;
    std::optional<QString> m_selectedModelID;
    std::optional<QString> m_languageCode;
    bool m_isRecording = false;
    double m_level = 0.0;
    std::shared_ptr<SpeechEngine> m_engine;
    std::optional<QString> m_loadedModelID;
    std::vector<float> m_sampleBuffer;
    std::shared_ptr<RecordingTap> m_tap;
    quint64 m_recordings = 0;
};
