/*
 * Records speech, turns it into text with the selected Whisper model, and tracks which models are
 * installed, selected and loaded. Audio is resampled on the audio thread, collected in a tap and
 * drained on the main thread. A finished recording then waits for the model load and is
 * transcribed, both as jobs on one serial queue. Results come back through the task runner's
 * main-thread calls, which check a QPointer first because the transcriber may be gone by then.
 * Cancellation tokens drop unwanted answers, and a generation number keeps a dropped engine from
 * coming back.
 */
#include "VoiceTranscriber.h"

#include "SerialTaskQueue.h"
#include "SpeechEngine.h"
#include "StreamResampler.h"
#include "VoiceError.h"
#include "VoiceFeature.h"
#include "VoiceLevel.h"

#include <AudioSource.h>
#include <CancellationToken.h>
#include <ModelHubClient.h>
#include <SettingsBackend.h>
#include <TaskRunner.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>

// One recording's buffers on their way from the audio thread to the main thread. The audio
// thread alone feeds the resampler until the source has stopped; the main thread then finishes
// it. What waits for the main thread is guarded by the mutex.
struct VoiceTranscriber::RecordingTap {
    RecordingTap(quint64 recording, int rate, int channels)
        : number(recording), resampler(rate, channels) {}

    // Lets callbacks queued for the main thread tell which recording they belong to, so late ones
    // from an earlier recording are ignored.
    const quint64 number;
    StreamResampler resampler;
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<float> levels;  // the RMS of each buffer, in order
};

// The engine as the speech queue sees it: a job asking for the file loaded last reuses it.
// `generation` moves on whenever the main thread drops the engine, so a load that finishes
// afterwards is not kept.
struct VoiceTranscriber::EngineSlot {
    // Guards the fields below. It is not held while a model loads, so the main thread does not
    // wait for a load.
    std::mutex mutex;
    QString file;
    std::shared_ptr<SpeechEngine> engine;
    quint64 generation = 0;
};

namespace {

// Names become path parts below the models folder, and such a folder may be deleted recursively,
// so separators and the two dot names are refused: "base.en" passes, "../x" and ".." do not.
bool isPlainFolderName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return plain.match(name).hasMatch() && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

}  // namespace

// Only settings and task runner are required. The stored selection and language are read, then
// written back in normal form: an empty language becomes the automatic one, and an empty selection
// removes its key.
VoiceTranscriber::VoiceTranscriber(Parts parts, QObject* parent)
    : QObject(parent),
      m_parts(std::move(parts)),
      m_engineSlot(std::make_shared<EngineSlot>()),
      m_cancel(std::make_shared<CancellationToken>()),
      m_transcriptions(std::make_shared<CancellationToken>()) {
    if (m_parts.settings == nullptr || m_parts.tasks == nullptr) {
        throw std::invalid_argument("VoiceTranscriber: missing settings or task runner");
    }
    m_catalog = m_parts.catalog.isEmpty() ? WhisperModelInfo::catalog() : m_parts.catalog;
    m_hubBase = m_parts.hubBase.isEmpty() ? ModelHubClient::defaultHubBase()
                                          : m_parts.hubBase;
    m_speechQueue = std::make_unique<SerialTaskQueue>(*m_parts.tasks);

    const QString model = m_parts.settings->stringValue(kSelectedModelKey);
    if (!model.isEmpty()) m_selectedModelID = model;
    saveSelectedModel();
    const QString language = m_parts.settings->stringValue(kLanguageKey);
    if (!language.isEmpty() && language != kAutomaticLanguage) m_languageCode = language;
    saveLanguage();

    // The clean-up comes before the scan, since it may delete the folder the scan looks at. After
    // the scan, a selection that is not installed moves to the first installed catalogue row, or
    // to none.
    removeOldVoiceModels();
    refreshModelStates();
    if (m_selectedModelID && !isModelDownloaded(*m_selectedModelID)) {
        firstInstalledSelection(QString());
    }
}

VoiceTranscriber::~VoiceTranscriber() {
    // Work under way stops at its next check; its results find no transcriber.
    m_cancel->cancel();
    m_transcriptions->cancel();
    if (m_isRecording && m_parts.audio != nullptr) m_parts.audio->stop();
}

void VoiceTranscriber::writeDiagnostic(const QString& line) const {
    if (m_parts.writeDiagnostic) {
        m_parts.writeDiagnostic(line);
    } else {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

// --- Feature switch, microphone, recording --------------------------------------------------

bool VoiceTranscriber::isFeatureEnabled() const {
    return isVoiceFeatureEnabled(m_parts.information ? m_parts.information()
                                                     : VoiceFeature::programInformation());
}

// Probes the input on a background thread and answers on the main thread; a missing audio source
// answers false. The pointers are copied so that the probe does not touch the transcriber, which
// may be destroyed meanwhile; then no answer is given.
void VoiceTranscriber::requestMicrophoneAccess(std::function<void(bool)> answer) {
    AudioSource* audio = m_parts.audio;
    TaskRunner* tasks = m_parts.tasks;
    QPointer<VoiceTranscriber> self(this);
    tasks->runInBackground([audio, tasks, self, answer = std::move(answer)] {
        const bool granted = audio != nullptr && audio->canOpenInput();
        tasks->runOnMain([self, answer, granted] {
            if (self && answer) answer(granted);
        });
    });
}

bool VoiceTranscriber::isReady() const {
    return isFeatureEnabled() && m_selectedModelID && isModelDownloaded(*m_selectedModelID);
}

// With the feature on, a call during a recording does nothing. The format is read first because
// the tap's resampler needs its rate and channel count. The tap and the flag are stored only after
// start() returns, so an exception from it leaves the transcriber not recording.
void VoiceTranscriber::startRecording() {
    if (!isFeatureEnabled()) throw VoiceError(VoiceError::Case::featureUnavailable);
    if (m_isRecording) return;
    m_sampleBuffer.clear();
    const AudioSource::Format format =
        m_parts.audio != nullptr ? m_parts.audio->inputFormat() : AudioSource::Format{};
    if (format.sampleRate <= 0) throw VoiceError(VoiceError::Case::micDenied);

    auto tap = std::make_shared<RecordingTap>(++m_recordings, format.sampleRate,
                                              format.channelCount);
    TaskRunner* tasks = m_parts.tasks;
    QPointer<VoiceTranscriber> self(this);
    // On the audio thread: resample and measure there, hand over under the tap's lock, and
    // wake the main thread once per batch.
    m_parts.audio->start(kBufferFrames, [tap, tasks, self](const float* data, qsizetype frames) {
        std::vector<float> converted;
        // Room for the converted frames plus a margin of 16: 4800 frames at 48000 Hz reserve 1600
        // + 16. The max keeps the divisor at 1 or more.
        converted.reserve(std::size_t(frames * StreamResampler::kOutputRate /
                                      std::max(1, tap->resampler.inputRate())) + 16);
        tap->resampler.process(data, frames, converted);
        if (converted.empty()) return;
        const float rms = VoiceLevel::rootMeanSquare(converted);
        bool wake = false;
        {
            const std::lock_guard lock(tap->mutex);
            // An empty level list means no hand-over is pending, so one must be queued; otherwise
            // the one already queued picks this buffer up too.
            wake = tap->levels.empty();
            tap->samples.insert(tap->samples.end(), converted.begin(), converted.end());
            tap->levels.push_back(rms);
        }
        if (wake) {
            tasks->runOnMain([self, recording = tap->number] {
                if (self) self->drainTap(recording);
            });
        }
    }, [tasks, self, recording = tap->number](const QString& cause) {
        tasks->runOnMain([self, recording, cause] {
            if (self) self->loseRecording(recording, cause);
        });
    });
    m_tap = std::move(tap);
    m_isRecording = true;
    emit recordingChanged();
}

// Main-thread half of the hand-over: takes the whole batch, feeds each buffer's RMS to the meter
// in order, and emits at most one level change for the batch.
void VoiceTranscriber::drainTap(quint64 recording) {
    // A hand-over of an earlier recording finds another tap (or none) and is dropped.
    if (!m_isRecording || !m_tap || m_tap->number != recording) return;
    std::vector<float> samples;
    std::vector<float> levels;
    {
        const std::lock_guard lock(m_tap->mutex);
        // Swapping keeps the lock only for an exchange of pointers, so the audio thread is hardly
        // delayed. It also leaves the level list empty, which makes the next buffer wake the main
        // thread again.
        samples.swap(m_tap->samples);
        levels.swap(m_tap->levels);
    }
    m_sampleBuffer.insert(m_sampleBuffer.end(), samples.begin(), samples.end());
    const double before = m_level;
    for (float rms : levels) m_level = VoiceLevel::next(m_level, rms);
    if (m_level != before) emit levelChanged();
}

void VoiceTranscriber::loseRecording(quint64 recording, const QString& cause) {
    // A failure of an earlier recording, or one that arrives after the recording ended anyway,
    // changes nothing.
    if (!m_isRecording || !m_tap || m_tap->number != recording) return;
    finishTap(nullptr);
    writeDiagnostic(
        QStringLiteral("Tavrin: Mikrofon während der Aufnahme ausgefallen, Aufnahme verworfen: ") +
        cause);
    emit recordingLost();
}

// Shared end of a recording, however it ends: with a target, the remaining samples are collected
// into it; with null, everything is discarded. Requires a recording under way, which implies an
// audio source.
void VoiceTranscriber::finishTap(std::vector<float>* samples) {
    m_parts.audio->stop();
    // The source has stopped: what is still on its way belongs to this recording, and the
    // filter's look-ahead holds its last moments.
    if (m_tap && samples != nullptr) {
        {
            const std::lock_guard lock(m_tap->mutex);
            m_sampleBuffer.insert(m_sampleBuffer.end(), m_tap->samples.begin(),
                                  m_tap->samples.end());
            m_tap->samples.clear();
            m_tap->levels.clear();
        }
        m_tap->resampler.finish(m_sampleBuffer);
        *samples = m_sampleBuffer;
    }
    m_sampleBuffer.clear();
    // Without a tap, hand-overs and failure reports still queued are ignored by drainTap() and
    // loseRecording().
    m_tap.reset();
    m_isRecording = false;
    const bool levelMoved = m_level != 0.0;
    m_level = 0.0;
    // Emitted after the fields are reset, so handlers see an idle transcriber with level 0.
    emit recordingChanged();
    if (levelMoved) emit levelChanged();
}

// Answers with the text or a failure. Without a recording the sample list stays empty, so the
// answer is tooShort. The token is captured here because cancelTranscription() replaces the
// member, and this job must still see its own cancellation.
void VoiceTranscriber::stopAndTranscribe(TranscriptHandler handler) {
    std::vector<float> samples;
    if (m_isRecording) finishTap(&samples);
    // Every answer below is dropped once the transcription was cancelled.
    std::shared_ptr<CancellationToken> job = m_transcriptions;
    TranscriptHandler answer = [job, handler = std::move(handler)](const QString& text,
                                                                   std::exception_ptr failure) {
        if (!job->isCancelled()) handler(text, failure);
    };
    if (qsizetype(samples.size()) <= kShortestSamples) {
        fail([answer](std::exception_ptr failure) { answer(QString(), failure); },
             std::make_exception_ptr(VoiceError(VoiceError::Case::tooShort)));
        return;
    }
    QPointer<VoiceTranscriber> self(this);
    // The samples travel inside the completion, so a new recording can begin while the model
    // loads.
    loadSelectedModel([self, samples = std::move(samples), answer,
                       job](std::exception_ptr failure) mutable {
        // Loading may take seconds, so a job cancelled meanwhile ends here without being queued
        // for the engine.
        if (!self || job->isCancelled()) return;
        if (failure) {
            answer(QString(), failure);
            return;
        }
        self->transcribe(std::move(samples), answer, job);
    });
}

// The queued job holds its own reference to the engine, so dropEngine() cannot free it in the
// middle of a transcription. The language is read now; a later change does not affect this job.
void VoiceTranscriber::transcribe(std::vector<float> samples, TranscriptHandler handler,
                                  std::shared_ptr<CancellationToken> job) {
    // Possible even after a load without failure, when dropEngine() ran before the engine was
    // taken over.
    if (!m_engine) {
        fail([handler](std::exception_ptr failure) { handler(QString(), failure); },
             std::make_exception_ptr(VoiceError(VoiceError::Case::noModel)));
        return;
    }
    TaskRunner* tasks = m_parts.tasks;
    QPointer<VoiceTranscriber> self(this);
    m_speechQueue->post([engine = m_engine, samples = std::move(samples),
                         options = SpeechDecodingOptions::forLanguage(m_languageCode),
                         job = std::move(job), tasks, self, handler] {
        // Cancelled while it waited for the engine: the engine never sees it.
        if (job->isCancelled()) return;
        QString text;
        std::exception_ptr failure;
        try {
            text = joinedTranscript(engine->transcribe(samples, options, *job));
        } catch (...) {
            // Whatever the engine throws, its cancellation included, is carried to the main
            // thread; for a cancelled job the wrapped handler then drops it.
            failure = std::current_exception();
        }
        tasks->runOnMain([self, handler, text, failure] {
            if (self) handler(text, failure);
        });
    });
}

void VoiceTranscriber::cancelRecording() {
    if (!m_isRecording) return;
    finishTap(nullptr);
}

// The old token stays cancelled for the jobs that hold it, and the fresh one lets the next
// transcription run. A model load already queued is not stopped.
void VoiceTranscriber::cancelTranscription() {
    m_transcriptions->cancel();
    m_transcriptions = std::make_shared<CancellationToken>();
}

// Sends an outcome known at once through the main-thread call too, so it arrives the same way as
// one from the queue. A null failure means success, as for a model already loaded.
void VoiceTranscriber::fail(const Completion& done, std::exception_ptr failure) {
    QPointer<VoiceTranscriber> self(this);
    m_parts.tasks->runOnMain([self, done, failure] {
        if (self && done) done(failure);
    });
}

// Checks on the main thread, loads on the speech queue, and takes the engine over back on the main
// thread. A call made during a load queues a second job, which normally finds the finished engine
// in the slot instead of loading the file again.
void VoiceTranscriber::loadSelectedModel(Completion done) {
    if (!isFeatureEnabled()) {
        fail(done, std::make_exception_ptr(VoiceError(VoiceError::Case::featureUnavailable)));
        return;
    }
    const std::optional<QString> id = m_selectedModelID;
    // State and disk must agree: the state keeps out a model still downloading, and the folder
    // check catches files removed since the last refresh.
    const std::optional<QString> folder =
        id && isModelDownloaded(*id) ? installedModelFolder(*id) : std::nullopt;
    const std::optional<WhisperModelInfo> row = id ? catalogRow(*id) : std::nullopt;
    if (!folder || !row) {
        fail(done, std::make_exception_ptr(VoiceError(VoiceError::Case::noModel)));
        return;
    }
    if (m_engine && m_loadedModelID == id) {
        fail(done, nullptr);
        return;
    }
    if (m_parts.engines == nullptr) {
        fail(done, std::make_exception_ptr(VoiceError(VoiceError::Case::noModel)));
        return;
    }
    const QString file = *folder + QLatin1Char('/') + row->fileName;
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_engineSlot->mutex);
        // Noted before queuing, so a dropEngine() during the wait or the load shows as a different
        // number: noted 3, now 4, and the engine is not kept.
        generation = m_engineSlot->generation;
    }
    TaskRunner* tasks = m_parts.tasks;
    QPointer<VoiceTranscriber> self(this);
    m_speechQueue->post([slot = m_engineSlot, loader = m_parts.engines, file, generation, tasks,
                         self, modelID = *id, done] {
        std::shared_ptr<SpeechEngine> engine;
        std::exception_ptr failure;
        {
            const std::lock_guard lock(slot->mutex);
            // The file must match too, since a new selection alone does not move the generation:
            // the slot may still hold the previous model's engine.
            if (slot->generation == generation && slot->file == file) engine = slot->engine;
        }
        if (!engine) {
            try {
                engine = loader->load(file);
            } catch (...) {
                failure = std::current_exception();
            }
            if (engine) {
                const std::lock_guard lock(slot->mutex);
                if (slot->generation == generation) {
                    slot->file = file;
                    slot->engine = engine;
                }
            }
        }
        tasks->runOnMain([self, slot, engine, failure, generation, modelID, done] {
            if (!self) return;
            bool current = false;
            {
                const std::lock_guard lock(slot->mutex);
                // Read again here, because dropEngine() may have run after the job stored its
                // engine.
                current = slot->generation == generation;
            }
            if (engine && current) {
                self->m_engine = engine;
                self->m_loadedModelID = modelID;
            }
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const VoiceError& error) {
                    // Only a load of the present generation may mark the model damaged. Other
                    // failures leave no mark, so selectModel() still accepts the model.
                    if (current && error.errorCase() == VoiceError::Case::modelUnusable) {
                        self->m_damaged.insert(modelID);
                        emit self->statesChanged();
                    }
                    self->writeDiagnostic(QStringLiteral("Tavrin: Whisper-Modell nicht geladen: ") +
                                          QString::fromUtf8(error.what()));
                } catch (const std::exception& error) {
                    self->writeDiagnostic(QStringLiteral("Tavrin: Whisper-Modell nicht geladen: ") +
                                          QString::fromUtf8(error.what()));
                } catch (...) {
                }
            }
            if (done) done(failure);
        });
    });
}

void VoiceTranscriber::preloadSelectedModel() {
    if (!isReady()) return;
    loadSelectedModel({});
}

// Forgets the engine in the slot and in the main thread's own copy. Raising the generation makes
// loads under way discard their result; a running transcription keeps its own reference until it
// ends.
void VoiceTranscriber::dropEngine() {
    {
        const std::lock_guard lock(m_engineSlot->mutex);
        ++m_engineSlot->generation;
        m_engineSlot->engine.reset();
        m_engineSlot->file.clear();
    }
    m_engine.reset();
    m_loadedModelID.reset();
}

// --- Catalogue, states, selection, language ------------------------------------------------

QStringList VoiceTranscriber::catalogueIDs() const {
    QStringList ids;
    for (const WhisperModelInfo& row : m_catalog) ids.append(row.id);
    return ids;
}

std::optional<WhisperModelInfo> VoiceTranscriber::catalogRow(const QString& modelID) const {
    for (const WhisperModelInfo& row : m_catalog) {
        if (row.id == modelID) return row;
    }
    return std::nullopt;
}

VoiceTranscriber::ModelState VoiceTranscriber::state(const QString& modelID) const {
    return m_states.value(modelID, ModelState::notDownloaded);
}

double VoiceTranscriber::progress(const QString& modelID) const {
    return state(modelID) == ModelState::downloading ? m_progress.value(modelID, 0.0) : 0.0;
}

void VoiceTranscriber::setState(const QString& modelID, ModelState state) {
    m_states.insert(modelID, state);
    // A file downloaded anew, or gone, is not the damaged one.
    if (state != ModelState::downloaded) m_damaged.remove(modelID);
    m_progress.remove(modelID);
    emit statesChanged();
}

// Saves even when nothing changed, but signals only a real change.
void VoiceTranscriber::setSelectedModelID(const std::optional<QString>& modelID) {
    const bool changed = m_selectedModelID != modelID;
    m_selectedModelID = modelID;
    saveSelectedModel();
    if (changed) emit selectedModelChanged();
}

void VoiceTranscriber::setLanguageCode(const std::optional<QString>& code) {
    const bool changed = m_languageCode != code;
    m_languageCode = code;
    saveLanguage();
    if (changed) emit languageChanged();
}

void VoiceTranscriber::saveSelectedModel() {
    if (m_selectedModelID) {
        m_parts.settings->setValue(kSelectedModelKey, *m_selectedModelID);
    } else {
        m_parts.settings->remove(kSelectedModelKey);
    }
}

void VoiceTranscriber::saveLanguage() {
    m_parts.settings->setValue(kLanguageKey,
                               m_languageCode.value_or(QString(kAutomaticLanguage)));
}

void VoiceTranscriber::refreshModelStates() {
    bool changed = false;
    for (const WhisperModelInfo& row : std::as_const(m_catalog)) {
        // A scan would overwrite the downloading state with what is on disk so far, and the
        // progress would then read 0.
        if (state(row.id) == ModelState::downloading) continue;
        const ModelState found =
            isModelInstalled(row.id) ? ModelState::downloaded : ModelState::notDownloaded;
        // A row not yet in the map counts as changed, although state() already reads it as
        // notDownloaded.
        if (!m_states.contains(row.id) || m_states.value(row.id) != found) {
            m_states.insert(row.id, found);
            if (found != ModelState::downloaded) m_damaged.remove(row.id);
            changed = true;
        }
    }
    if (changed) emit statesChanged();
}

bool VoiceTranscriber::isModelDownloaded(const QString& modelID) const {
    return state(modelID) == ModelState::downloaded;
}

// Empty when no models folder is set, the id is not in the catalogue, or it is not a plain name.
// deleteModel() relies on this, since it deletes the result recursively.
QString VoiceTranscriber::ownModelFolder(const QString& modelID) const {
    if (m_parts.modelsFolder.isEmpty() || !catalogRow(modelID) || !isPlainFolderName(modelID)) {
        return {};
    }
    return m_parts.modelsFolder + QLatin1Char('/') + modelID;
}

QStringList VoiceTranscriber::candidateModelFolders(const QString& modelID) const {
    const QString own = ownModelFolder(modelID);
    return own.isEmpty() ? QStringList() : QStringList{own};
}

std::optional<QString> VoiceTranscriber::installedModelFolder(const QString& modelID) const {
    const std::optional<WhisperModelInfo> row = catalogRow(modelID);
    if (!row) return std::nullopt;
    for (const QString& folder : candidateModelFolders(modelID)) {
        if (isModelFolder(folder, *row)) return folder;
    }
    return std::nullopt;
}

bool VoiceTranscriber::isModelInstalled(const QString& modelID) const {
    return installedModelFolder(modelID).has_value();
}

// Installed means a regular file of exactly the catalogue's size, not a symbolic link, beside the
// marker file. The contents are not read here; a damaged file of the right size shows up when the
// engine loads it.
bool VoiceTranscriber::isModelFolder(const QString& folder, const WhisperModelInfo& row) {
    if (folder.isEmpty() || !isPlainFolderName(row.fileName)) return false;
    const QFileInfo file(folder + QLatin1Char('/') + row.fileName);
    const QFileInfo marker(folder + QLatin1Char('/') + QString(kVerifiedMarker));
    return file.isFile() && !file.isSymLink() && file.size() == row.fileSize && marker.isFile();
}

// Catalogue order decides. The model named by `except` is passed over even if some of its files
// could not be deleted.
void VoiceTranscriber::firstInstalledSelection(const QString& except) {
    std::optional<QString> next;
    for (const WhisperModelInfo& row : std::as_const(m_catalog)) {
        if (row.id != except && isModelInstalled(row.id)) {
            next = row.id;
            break;
        }
    }
    setSelectedModelID(next);
}

void VoiceTranscriber::selectModel(const QString& modelID) {
    if (!isModelDownloaded(modelID) || isModelDamaged(modelID)) return;
    setSelectedModelID(modelID);
    preloadSelectedModel();
}

// Does nothing during a download. The engine is dropped and the selection moved before the states
// are refreshed, so handlers of statesChanged no longer find the deleted model selected.
void VoiceTranscriber::deleteModel(const QString& modelID) {
    if (state(modelID) == ModelState::downloading) return;
    const QString folder = ownModelFolder(modelID);
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    if (m_loadedModelID == modelID) dropEngine();
    if (m_selectedModelID == modelID) firstInstalledSelection(modelID);
    refreshModelStates();
}

bool VoiceTranscriber::isDownloading() const {
    return std::any_of(m_states.cbegin(), m_states.cend(),
                       [](ModelState s) { return s == ModelState::downloading; });
}

// Returns selection, language and states to their starting values without touching model files.
// The states are set directly because refreshModelStates() would leave downloading rows alone.
void VoiceTranscriber::resetAfterErasure() {
    cancelRecording();
    dropEngine();
    setSelectedModelID(std::nullopt);
    m_languageCode.reset();
    saveLanguage();
    emit languageChanged();
    m_states.clear();
    m_progress.clear();
    m_damaged.clear();
    for (const WhisperModelInfo& row : std::as_const(m_catalog)) {
        m_states.insert(row.id, ModelState::notDownloaded);
    }
    emit statesChanged();
}

// Empties the models folder once per settings store. The flag is set after the deletion, so an
// interrupted run is repeated, while later starts keep what was downloaded since.
void VoiceTranscriber::removeOldVoiceModels() {
    if (m_parts.settings->boolValue(kCleanUpKey)) return;
    if (!m_parts.modelsFolder.isEmpty()) QDir(m_parts.modelsFolder).removeRecursively();
    m_parts.settings->setValue(kCleanUpKey, true);
}
