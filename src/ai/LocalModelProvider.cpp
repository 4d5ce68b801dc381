/*
 * Keeps a table of model states, one selection and at most one loaded model, and turns a request
 * into a stream of text. A download runs in the background, returns to the main thread in
 * finishDownload() and goes on into ensureLoaded(), the same way an answer takes. ensureLoaded()
 * gathers everyone waiting for a model in one Loading job, which finishLoading() ends for all of
 * them. All members are touched on the main thread only; work elsewhere holds copies, shared
 * pointers and a QPointer that is looked at only after the return to the main thread. Each piece
 * of work has a token, through which deletion, erasure and destruction stop it.
 */
#include "LocalModelProvider.h"

#include "CancellationToken.h"
#include "LocalRuntime.h"
#include "ModelHubClient.h"
#include "ModelHubError.h"
#include "ThinkingFilter.h"

#include <AppLanguage.h>
#include <SettingsBackend.h>
#include <TaskRunner.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

// A load under way, with everyone waiting for its model.
struct LocalModelProvider::Loading {
    QString modelID;
    std::shared_ptr<CancellationToken> cancel = std::make_shared<CancellationToken>();
    // Called in the order they came, with the same model or the same error.
    QList<Loaded> waiting;
};

// A generation under way: what to cancel when its model is deleted or everything is erased.
struct LocalModelProvider::Generation {
    QString modelID;
    // The token of the answer's own stream, so cancelling here and cancelling the stream are one
    // and the same.
    std::shared_ptr<CancellationToken> cancel;
};

namespace {

QString notVerifiedText() {
    return localized(QStringLiteral(
        "Das gewählte lokale Modell ist nicht vollständig heruntergeladen und geprüft – lade es "
        "in den Einstellungen → KI herunter."));
}

QString damagedText() {
    return localized(QStringLiteral("Das lokale Modell ist beschädigt – lösche es und lade es neu."));
}

QString noRuntimeText() {
    return localized(QStringLiteral("Lokale Modelle können in dieser Ausgabe nicht geladen werden."));
}

}  // namespace

// The hub client is given `m_modelsFolder`, not the setup's folder, which has been moved from by
// then. This relies on `m_modelsFolder` being declared before `m_hub`, since members are
// initialised in the order of their declaration.
LocalModelProvider::LocalModelProvider(SettingsBackend& settings, Setup setup, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_tasks(*setup.tasks),
      m_runtime(setup.runtime),
      m_catalogue(std::move(setup.catalogue)),
      m_modelsFolder(std::move(setup.modelsFolder)),
      m_hub(std::make_shared<ModelHubClient>(
          setup.hubBase.isEmpty() ? ModelHubClient::defaultHubBase() : setup.hubBase,
          m_modelsFolder)) {
    if (setup.tasks == nullptr) {
        throw std::invalid_argument("LocalModelProvider: missing task runner");
    }
    // An empty stored id counts as no selection.
    if (m_settings.hasStoredValue(kSelectedModelKey)) {
        const QString stored = m_settings.stringValue(kSelectedModelKey);
        if (!stored.isEmpty()) {
            m_selectedModelID = stored;
        }
    }
    // Must come before the check of the selection: without entries each model reads notDownloaded,
    // and any stored selection would be given up.
    refreshModelStates();
    if (m_selectedModelID && state(*m_selectedModelID) != ModelState::downloaded) {
        m_selectedModelID = firstDownloaded();
    }
    persistSelection();
}

// Only cancels and does not wait. Background tasks keep the hub client and their tokens alive
// through shared pointers, and what they post to the main thread finds its QPointer empty.
LocalModelProvider::~LocalModelProvider() {
    for (const std::shared_ptr<CancellationToken>& token : std::as_const(m_downloads)) {
        token->cancel();
    }
    if (m_loading) {
        m_loading->cancel->cancel();
    }
    for (const std::shared_ptr<Generation>& generation : std::as_const(m_generations)) {
        generation->cancel->cancel();
    }
}

const LocalModelInfo* LocalModelProvider::row(const QString& modelID) const {
    return LocalModelInfo::find(m_catalogue, modelID);
}

LocalModelProvider::ModelState LocalModelProvider::state(const QString& modelID) const {
    return m_states.value(modelID).state;
}

double LocalModelProvider::progress(const QString& modelID) const {
    const Entry entry = m_states.value(modelID);
    return entry.state == ModelState::downloading ? entry.progress : 0.0;
}

// Signals only a real difference, so refreshing an unchanged folder stays silent. A first entry
// for an id counts as a difference, even one equal to the default.
void LocalModelProvider::setEntry(const QString& modelID, Entry entry) {
    const auto found = m_states.constFind(modelID);
    if (found != m_states.cend() && found->state == entry.state &&
        found->progress == entry.progress) {
        return;
    }
    m_states.insert(modelID, entry);
    emit changed();
}

void LocalModelProvider::setState(const QString& modelID, ModelState state) {
    setEntry(modelID, Entry{state, 0});
}

// The value is stored even when it is the same, but signalled only when it differs. Member and
// settings are written before the signal, so a listener reads the new selection from both.
void LocalModelProvider::setSelectedModelID(const std::optional<QString>& modelID) {
    const bool differs = m_selectedModelID != modelID;
    m_selectedModelID = modelID;
    persistSelection();
    if (differs) {
        emit changed();
    }
}

void LocalModelProvider::persistSelection() {
    if (m_selectedModelID) {
        m_settings.setValue(kSelectedModelKey, *m_selectedModelID);
    } else {
        m_settings.remove(kSelectedModelKey);
    }
}

// An empty folder answers no before the hub client is asked.
bool LocalModelProvider::isModelDownloaded(const QString& modelID) const {
    const LocalModelInfo* info = row(modelID);
    return info != nullptr && !m_modelsFolder.isEmpty() && m_hub->isComplete(info->fileSet());
}

void LocalModelProvider::refreshModelStates() {
    for (const LocalModelInfo& info : std::as_const(m_catalogue)) {
        // A running download keeps its progress; finishDownload() settles the row when it ends.
        if (state(info.id) == ModelState::downloading) {
            continue;
        }
        setEntry(info.id, Entry{isModelDownloaded(info.id) ? ModelState::downloaded
                                                           : ModelState::notDownloaded,
                                0});
    }
}

// Asks the disk, not the table, so the answer is right even before the states are refreshed. With
// the default `except`, an empty id, no catalogue row is left out.
std::optional<QString> LocalModelProvider::firstDownloaded(const QString& except) const {
    for (const LocalModelInfo& info : m_catalogue) {
        if (info.id != except && isModelDownloaded(info.id)) {
            return info.id;
        }
    }
    return std::nullopt;
}

bool LocalModelProvider::isDownloading() const {
    return std::any_of(m_states.cbegin(), m_states.cend(),
                       [](const Entry& e) { return e.state == ModelState::downloading; });
}

void LocalModelProvider::download(const QString& modelID,
                                  std::function<void(std::optional<QString>)> done) {
    // Captures by reference because it is used only within this call; the posted function outlives
    // the call and therefore copies both.
    const auto fail = [&](const QString& text) {
        if (done) {
            m_tasks.runOnMain([done, text] { done(text); });
        }
    };
    const LocalModelInfo* info = row(modelID);
    if (info == nullptr) {
        fail(kNotInCatalogueText);
        return;
    }
    // Both checks are needed. After resetAfterErasure() the state reads notDownloaded while the
    // cancelled download is still winding down, and only its token in `m_downloads` shows that.
    // The state in turn covers a row set to downloading through setState().
    if (m_downloads.contains(modelID) || state(modelID) == ModelState::downloading) {
        fail(ModelHubError::alreadyDownloading(modelID).description());
        return;
    }
    if (m_modelsFolder.isEmpty()) {
        fail(ModelHubError::fileSystem(QString()).description());
        return;
    }
    // Set before the task starts, because progress reports are dropped unless the row reads
    // downloading.
    setEntry(modelID, Entry{ModelState::downloading, 0});

    auto cancel = std::make_shared<CancellationToken>();
    m_downloads.insert(modelID, cancel);
    QPointer<LocalModelProvider> self(this);
    TaskRunner* tasks = &m_tasks;
    std::shared_ptr<ModelHubClient> hub = m_hub;
    const ModelFileSet set = info->fileSet();
    // Runs off the main thread, so it works on copies and never uses the provider directly. The
    // task runner is held as a pointer of its own because it outlives the provider.
    m_tasks.runInBackground([self, tasks, hub, set, cancel, modelID, done] {
        // Reports go over only when the shown tenth of a percent changes.
        auto lastShown = std::make_shared<std::atomic<int>>(-1);
        // A fraction of 0.4562 gives 456 and is reported; 0.4568 gives 456 again and is dropped;
        // 0.4575 gives 457 and goes over. The start value of -1 lets the first report through. The
        // counter is shared, so copies of this function count together.
        const auto progress = [self, tasks, modelID, lastShown](double fraction) {
            const int shown = int(fraction * 1000);
            if (lastShown->exchange(shown) == shown) {
                return;
            }
            tasks->runOnMain([self, modelID, fraction] {
                // A late report must not undo the end of the download.
                if (self && self->state(modelID) == ModelState::downloading) {
                    self->setEntry(modelID, Entry{ModelState::downloading, fraction});
                }
            });
        };
        // Failures are turned into text here, because an exception cannot travel to the main
        // thread by itself. No text means success.
        std::optional<QString> error;
        try {
            hub->download(set, progress, *cancel);
        } catch (const TavrinError& e) {
            error = e.description();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        tasks->runOnMain([self, modelID, error, done] {
            if (self) {
                self->finishDownload(modelID, error, done);
            }
        });
    });
}

void LocalModelProvider::finishDownload(const QString& modelID, std::optional<QString> error,
                                        const std::function<void(std::optional<QString>)>& done) {
    // Ends the download in each case, either at once or after the load. It holds a plain `this`,
    // so a delayed caller must first check that the provider still exists.
    const auto end = [this, modelID, done](std::optional<QString> failure) {
        // The token goes before `done` runs, so `done` may start the same download again.
        m_downloads.remove(modelID);
        if (failure) {
            // The load after a complete download can fail or be cancelled while the verified files
            // stay in place, so the disk decides the state, not the error.
            setEntry(modelID, Entry{isModelDownloaded(modelID) ? ModelState::downloaded
                                                                : ModelState::notDownloaded,
                                    0});
        } else {
            setEntry(modelID, Entry{ModelState::downloaded, 0});
            // Only an absent selection is filled; a download never replaces a choice already made.
            if (!m_selectedModelID) {
                setSelectedModelID(modelID);
            }
        }
        if (done) {
            done(failure);
        }
    };
    if (error) {
        end(error);
        return;
    }
    if (m_runtime == nullptr) {
        end(std::nullopt);
        return;
    }
    // The download leaves the model loaded, so the first answer starts without a load.
    QPointer<LocalModelProvider> self(this);
    // Until the load ends the row still reads downloading and its token stays in `m_downloads`, so
    // deleteModel() leaves the files alone meanwhile.
    ensureLoaded(modelID, [self, end](std::shared_ptr<LocalModel>, std::optional<AIError> failure) {
        if (self) {
            end(failure ? std::optional<QString>(failure->description()) : std::nullopt);
        }
    });
}

bool LocalModelProvider::isModelDamaged(const QString& modelID) const {
    return m_damaged.contains(modelID);
}

void LocalModelProvider::selectModel(const QString& modelID) {
    if (state(modelID) == ModelState::downloaded && !isModelDamaged(modelID)) {
        setSelectedModelID(modelID);
    }
}

void LocalModelProvider::deleteModel(const QString& modelID) {
    const LocalModelInfo* info = row(modelID);
    if (info == nullptr || state(modelID) == ModelState::downloading ||
        m_downloads.contains(modelID)) {
        return;
    }
    // Nothing of this model may still run while its files go.
    stopWork(modelID);
    // The provider's hold on the model is given up before the files are removed. Generations share
    // the model too, which is why stopWork() had to end them first.
    if (m_loadedModelID == modelID) {
        m_model.reset();
        m_loadedModelID.reset();
    }
    if (!m_modelsFolder.isEmpty()) {
        m_hub->remove(info->fileSet());
    }
    // Without this a fresh download of the model would still be refused as damaged.
    m_damaged.remove(modelID);
    // The id is excluded explicitly, because its files may still be there if the removal failed.
    if (m_selectedModelID == modelID) {
        setSelectedModelID(firstDownloaded(modelID));
    }
    // Comes last and reads the disk, so a model whose files could not be removed shows as
    // downloaded again.
    refreshModelStates();
}

// Cancels everything concerned first and waits once afterwards. The list of generations does not
// shrink here: each entry is removed by a function posted to the main thread.
void LocalModelProvider::stopWork(const QString& modelID) {
    bool cancelled = false;
    for (const std::shared_ptr<Generation>& generation : std::as_const(m_generations)) {
        if (modelID.isEmpty() || generation->modelID == modelID) {
            generation->cancel->cancel();
            cancelled = true;
        }
    }
    if (m_loading && (modelID.isEmpty() || m_loading->modelID == modelID)) {
        m_loading->cancel->cancel();
        cancelled = true;
    }
    // The wait blocks the main thread, so it is skipped when the runtime has nothing to do with
    // this model: deleting one that is neither loaded, loading nor generating does not hold up an
    // answer from another.
    if ((cancelled || m_loadedModelID == modelID || modelID.isEmpty()) && m_runtime != nullptr) {
        m_runtime->waitUntilIdle();
    }
}

void LocalModelProvider::resetAfterErasure() {
    // The tokens stay in `m_downloads` until finishDownload() removes them, which keeps a new
    // download of the same row from starting beside the old one.
    for (const std::shared_ptr<CancellationToken>& token : std::as_const(m_downloads)) {
        token->cancel();
    }
    stopWork(QString());
    m_model.reset();
    m_loadedModelID.reset();
    setSelectedModelID(std::nullopt);
    m_damaged.clear();
    // The table is rebuilt directly, not through setEntry(), so listeners get one signal for the
    // whole table instead of one per row. Late progress reports find their row no longer
    // downloading and are dropped.
    m_states.clear();
    for (const LocalModelInfo& info : std::as_const(m_catalogue)) {
        m_states.insert(info.id, Entry{});
    }
    emit changed();
}

// `loaded` may run before this returns, when the model is already held or the request fails at
// once; otherwise it runs when the job ends. Callers must have set up everything it uses
// beforehand.
void LocalModelProvider::ensureLoaded(const QString& modelID, Loaded loaded) {
    if (m_model && m_loadedModelID == modelID) {
        loaded(m_model, std::nullopt);
        return;
    }
    // A second request for the same model joins the running job instead of starting another.
    if (m_loading && m_loading->modelID == modelID) {
        m_loading->waiting.append(std::move(loaded));
        return;
    }
    // The model held before goes first: at most one model is kept in memory.
    m_model.reset();
    m_loadedModelID.reset();
    // Those waiting for the replaced model are not told here; their own job tells them they were
    // cancelled when it reaches finishLoading().
    if (m_loading) {
        m_loading->cancel->cancel();
    }
    const LocalModelInfo* info = row(modelID);
    if (info == nullptr) {
        loaded(nullptr, AIError::providerUnavailable(kNotInCatalogueText));
        return;
    }
    if (m_runtime == nullptr) {
        loaded(nullptr, AIError::providerUnavailable(noRuntimeText()));
        return;
    }
    // An answer never downloads: only files verified on disk are loaded.
    if (!isModelDownloaded(modelID)) {
        loaded(nullptr, AIError::providerUnavailable(notVerifiedText()));
        return;
    }
    if (isModelDamaged(modelID)) {
        loaded(nullptr, AIError::providerUnavailable(damagedText()));
        return;
    }
    auto job = std::make_shared<Loading>();
    job->modelID = modelID;
    job->waiting.append(std::move(loaded));
    m_loading = job;

    const ModelFileSet set = info->fileSet();
    // The list of files must not be empty; first() has no value to return otherwise.
    const QString file = m_hub->filePath(set, set.files.first());
    if (m_hub->isUnchanged(set)) {
        startLoad(job, file);
        return;
    }
    // A file changed since its digest was checked: it is hashed again before it is used.
    QPointer<LocalModelProvider> self(this);
    TaskRunner* tasks = &m_tasks;
    m_tasks.runInBackground([self, tasks, hub = m_hub, set, file, job] {
        bool intact = false;
        try {
            intact = hub->checkIntegrity(set, *job->cancel) == ModelHubClient::Integrity::intact;
        } catch (const ModelHubError&) {
            // Cancelled: the end below finds the token cancelled.
        }
        tasks->runOnMain([self, job, file, intact] {
            if (!self) {
                return;
            }
            if (intact && !job->cancel->isCancelled()) {
                self->startLoad(job, file);
            } else {
                if (!job->cancel->isCancelled()) {
                    std::fprintf(stderr, "Tavrin: %s does not match its verified digest\n",
                                 qPrintable(file));
                }
                // Passing neither model nor error lets finishLoading() decide by the token:
                // cancelled, or else damaged.
                self->finishLoading(job, nullptr, std::nullopt);
            }
        });
    });
}

void LocalModelProvider::startLoad(const std::shared_ptr<Loading>& job, const QString& file) {
    QPointer<LocalModelProvider> self(this);
    TaskRunner* tasks = &m_tasks;
    // Load progress is ignored. The result is posted to the main thread, since finishLoading()
    // changes members.
    m_runtime->load(
        file, job->cancel, [](double) {},
        [self, tasks, job](std::shared_ptr<LocalModel> model, std::optional<AIError> error) {
            tasks->runOnMain([self, job, model, error] {
                if (self) {
                    self->finishLoading(job, model, error);
                }
            });
        });
}

void LocalModelProvider::finishLoading(const std::shared_ptr<Loading>& job,
                                       std::shared_ptr<LocalModel> model,
                                       std::optional<AIError> error) {
    // A job that was replaced meanwhile must touch neither the newer job nor the model held now.
    if (m_loading == job) {
        m_loading.reset();
        if (model && !job->cancel->isCancelled()) {
            m_model = model;
            m_loadedModelID = job->modelID;
        }
    }
    // Checked before the missing model, so that a cancelled load never marks the row damaged. A
    // model that was finished in spite of the cancellation is dropped as well.
    if (job->cancel->isCancelled() || (error && error->kind() == AIError::Kind::cancelled)) {
        // Replaced by another load, deleted or erased: nobody gets this model.
        model.reset();
        error = AIError::cancelled();
    } else if (!model) {
        // Files that matched their pinned digests load; one that does not is not what was
        // verified, whatever the runtime found in it. It stays unused until it is deleted.
        m_damaged.insert(job->modelID);
        error = AIError::providerUnavailable(damagedText());
        emit changed();
    }
    // The job is no longer `m_loading` here, so a callback that asks for a model again cannot
    // append to the list being walked; it finds the held model or starts a new job.
    for (const Loaded& waiting : std::as_const(job->waiting)) {
        waiting(model, error);
    }
}

// Returns without waiting for the model: a failed load, like a failed generation, reaches the
// reader through the stream.
std::unique_ptr<TextPieceStream> LocalModelProvider::stream(const QString& system,
                                                            const QString& prompt) {
    if (!m_selectedModelID) {
        return TextPieceStream::failing(AIError::noModelSelected());
    }
    // Named, not a structured binding: the lambdas below capture the producer, which clang
    // before 16 refuses for a binding.
    auto created = TextPieceStream::create();
    std::unique_ptr<TextPieceStream> stream = std::move(created.first);
    TextPieceProducer producer = std::move(created.second);
    // Copied, so a later change of the selection does not affect this answer.
    const QString modelID = *m_selectedModelID;
    QPointer<LocalModelProvider> self(this);
    ensureLoaded(modelID, [self, producer, modelID, system,
                           prompt](std::shared_ptr<LocalModel> model, std::optional<AIError> error) {
        if (error || !model) {
            producer.fail(error.value_or(AIError::cancelled()));
            return;
        }
        // The reader may have cancelled while the model was loading; then no generation starts.
        if (!self || producer.isCancelled()) {
            return;
        }
        auto generation = std::make_shared<Generation>();
        generation->modelID = modelID;
        generation->cancel = producer.cancellationToken();
        // Registered before the runtime starts, so stopWork() can find and cancel it from the
        // beginning.
        self->m_generations.append(generation);

        LocalGenerationParameters parameters;
        parameters.maxTokens = 1200;
        parameters.temperature = 0.4f;
        parameters.topP = 0.9f;
        parameters.repetitionPenalty = 1.12f;
        parameters.repetitionContext = 20;
        // Pieces come on the runtime's worker, one after another: the filter is theirs alone.
        auto filter = std::make_shared<ThinkingFilter>();
        TaskRunner* tasks = &self->m_tasks;
        self->m_runtime->generate(
            std::move(model), LocalChat{system, prompt, false}, parameters, generation->cancel,
            [producer, filter](const QString& piece) {
                // The filter can hold a piece back entirely. Nothing is sent then, and the result
                // says only whether the reader is still there.
                const QString visible = filter->append(piece);
                return visible.isEmpty() ? !producer.isCancelled() : producer.yield(visible);
            },
            [producer, filter, self, tasks, generation](std::optional<AIError> failure) {
                // On a failure, text still held by the filter is dropped; pieces already sent
                // remain with the reader.
                if (failure) {
                    producer.fail(*failure);
                } else {
                    // The end of the answer settles what the filter still held back.
                    const QString rest = filter->finish();
                    if (!rest.isEmpty()) {
                        producer.yield(rest);
                    }
                    producer.finish();
                }
                // The list belongs to the main thread, so the entry is removed there and not on
                // the runtime's worker.
                tasks->runOnMain([self, generation] {
                    if (self) {
                        self->m_generations.removeOne(generation);
                    }
                });
            });
    });
    return stream;
}
