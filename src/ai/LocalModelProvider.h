#pragma once

#include "AIProviding.h"
#include "LocalModelInfo.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class CancellationToken;
class LocalModel;
class LocalRuntime;
class ModelHubClient;
class SettingsBackend;
class TaskRunner;

// The local language-model provider: the download state of every catalogue model, the model
// selected for answers ("aiSelectedLocalModel") and the one model held in memory. It downloads
// (through the model-hub client), deletes and selects catalogue models, and answers requests by
// generating with the selected model in the local runtime, handing out the visible text as it
// grows (think blocks removed).
//
// Only what is verified counts: a model is downloaded when every one of its files lies in its
// folder at the pinned size and digest and the completion manifest exists; a file changed since
// is hashed again before it is loaded. Only download() uses
// the network; an answer loads verified files from disk or fails. Only catalogue rows are ever
// downloaded, loaded or deleted, and their folders come from the catalogue, never from an id.
//
// Main thread only; `changed` follows every change of a state, a progress or the selection.
// Downloads and loads run off the main thread (the task runner's background, the runtime's
// worker) and hand their results back through the task runner. The settings, the task runner
// and the runtime must outlive the provider.
class LocalModelProvider : public QObject, public AIProviding {
    Q_OBJECT

public:
    enum class ModelState { notDownloaded, downloading, downloaded };

    static constexpr QLatin1StringView kSelectedModelKey{"aiSelectedLocalModel"};
    // Not looked up: it reaches the user in German in both interface languages.
    static inline const QString kNotInCatalogueText =
        QStringLiteral("Dieses lokale Modell gehört nicht zum geprüften Tavrin-Katalog.");
    // Where the models live: the application-support folder followed by this.
    static inline const QString kModelsFolderName = QStringLiteral("Models");

    struct Setup {
        QList<LocalModelInfo> catalogue = LocalModelInfo::catalog();
        QUrl hubBase;
        // The "Models" folder in the application-support folder. Empty: nothing counts as
        // downloaded and nothing can be downloaded.
        QString modelsFolder;
        // Without a runtime nothing can be loaded: a download ends after the verified files
        // are in place, and every answer fails with a clear text.
        LocalRuntime* runtime = nullptr;
        // Required.
        TaskRunner* tasks = nullptr;
    };

    // Restores the selection from "aiSelectedLocalModel" and reads every row's state from
    // disk; a selection that is not downloaded becomes the first downloaded row, or none. The
    // result is stored.
    LocalModelProvider(SettingsBackend& settings, Setup setup, QObject* parent = nullptr);
    // Cancels running downloads, loads and generations; their late results are dropped.
    ~LocalModelProvider() override;

    const QList<LocalModelInfo>& catalogue() const { return m_catalogue; }
    const QString& modelsFolder() const { return m_modelsFolder; }

    // A model without an entry is notDownloaded.
    ModelState state(const QString& modelID) const;
    // From 0 to 1 while downloading; 0 otherwise.
    double progress(const QString& modelID) const;
    // A write without side effect, as a view's binding writes the table.
    void setState(const QString& modelID, ModelState state);

    std::optional<QString> selectedModelID() const { return m_selectedModelID; }
    // Stores the id under "aiSelectedLocalModel"; none removes the key. No check: the binding
    // write of the settings window. selectModel() is the checked way.
    void setSelectedModelID(const std::optional<QString>& modelID);

    // For every catalogue row that is not downloading: downloaded when verified on disk, else
    // notDownloaded. Entries outside the catalogue stay as they are.
    void refreshModelStates();
    // True when `modelID` is a catalogue row whose files and manifest are verified on disk.
    bool isModelDownloaded(const QString& modelID) const;

    // Fetches the row's files (resuming what an earlier run left), verifies them and loads the
    // model, which stays in memory. Returns at once; `done` runs on the main thread with none on
    // success or the error's description. The row reads downloading from the start until the
    // end; a model that was not selected before becomes the selection when none was. A failure
    // leaves downloaded only when the verified model is on disk. An id outside the catalogue,
    // or a row that is downloading already, fails without touching anything.
    void download(const QString& modelID, std::function<void(std::optional<QString>)> done = {});
    // True when the row's files are on disk but did not load or no longer match their
    // digests: the row is shown without "Aktiv" and answers fail with a text that says to
    // delete and download it again. Cleared by deleteModel() and resetAfterErasure().
    bool isModelDamaged(const QString& modelID) const;
    // Selects a downloaded model that is not damaged; nothing for any other.
    void selectModel(const QString& modelID);
    // Removes a catalogue model's files (a failure is ignored) after any generation or load of
    // it has been cancelled and has ended; a selected model gives way to the first other
    // downloaded row, or none. Ids outside the catalogue and models that are downloading are
    // left alone.
    void deleteModel(const QString& modelID);

    // True while any model is downloading. No side effect.
    bool isDownloading() const;

    // After all data was erased: cancels and waits for running loads and generations, drops
    // the loaded model, clears the selection (the key is removed) and marks every catalogue
    // model notDownloaded; entries outside the catalogue disappear. Touches no file.
    void resetAfterErasure();

    std::optional<QString> unavailabilityReason() const override { return std::nullopt; }
    std::unique_ptr<TextPieceStream> stream(const QString& system,
                                            const QString& prompt) override;

signals:
    void changed();

private:
    struct Entry {
        ModelState state = ModelState::notDownloaded;
        double progress = 0;
    };
    struct Loading;
    struct Generation;
    using Loaded = std::function<void(std::shared_ptr<LocalModel>, std::optional<AIError>)>;

    const LocalModelInfo* row(const QString& modelID) const;
    void persistSelection();
    void setEntry(const QString& modelID, Entry entry);
    std::optional<QString> firstDownloaded(const QString& except = QString()) const;
    // The loaded model for `modelID`, from verified files only; `loaded` on the main thread.
    // A file whose modification time differs from the manifest's record is hashed again first.
    void ensureLoaded(const QString& modelID, Loaded loaded);
    void startLoad(const std::shared_ptr<Loading>& job, const QString& file);
    // Ends `job` on the main thread: a load without a model that was not cancelled marks the
    // row damaged.
    void finishLoading(const std::shared_ptr<Loading>& job, std::shared_ptr<LocalModel> model,
                       std::optional<AIError> error);
    void finishDownload(const QString& modelID, std::optional<QString> error,
                        const std::function<void(std::optional<QString>)>& done);
    // Cancels what runs with the model of `modelID` (every model when empty) and waits for the
    // runtime to end it.
    void stopWork(const QString& modelID);

    SettingsBackend& m_settings;
    TaskRunner& m_tasks;
    LocalRuntime* m_runtime;
    QList<LocalModelInfo> m_catalogue;
    QString m_modelsFolder;
    std::shared_ptr<ModelHubClient> m_hub;

    QHash<QString, Entry> m_states;
    QSet<QString> m_damaged;
    std::optional<QString> m_selectedModelID;
    std::shared_ptr<LocalModel> m_model;
    std::optional<QString> m_loadedModelID;
    std::shared_ptr<Loading> m_loading;
    QList<std::shared_ptr<Generation>> m_generations;
    QHash<QString, std::shared_ptr<CancellationToken>> m_downloads;
};
