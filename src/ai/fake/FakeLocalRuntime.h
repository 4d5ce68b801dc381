#pragma once

#include <LocalRuntime.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>

// A LocalRuntime driven by the test: jobs are only recorded when asked for, and the test decides
// when they progress, succeed, fail or yield pieces. Handlers run on the thread of the finishing
// call (the test's), like on a worker thread the owner does not control.
class FakeLocalRuntime : public LocalRuntime {
public:
    // The model a successful fake load hands back.
    class Model : public LocalModel {
    public:
        explicit Model(QString file) : file(std::move(file)) {}
        const QString file;
    };

    struct LoadJob {
        QString firstFile;
        std::shared_ptr<CancellationToken> cancel;
        ProgressHandler progress;
        LoadHandler done;
    };
    struct GenerateJob {
        std::shared_ptr<LocalModel> model;
        LocalChat chat;
        LocalGenerationParameters parameters;
        std::shared_ptr<CancellationToken> cancel;
        PieceHandler onPiece;
        FinishHandler done;
    };

    void load(const QString& firstFile, std::shared_ptr<CancellationToken> cancel,
              ProgressHandler progress, LoadHandler done) override;
    void generate(std::shared_ptr<LocalModel> model, LocalChat chat,
                  LocalGenerationParameters parameters, std::shared_ptr<CancellationToken> cancel,
                  PieceHandler onPiece, FinishHandler done) override;
    // Counts the calls; the jobs themselves stay until the test ends them.
    void waitUntilIdle() override;

    // Jobs asked for and not yet ended, oldest first.
    std::size_t pendingLoads() const;
    std::size_t pendingGenerations() const;
    // The file of every load asked for so far, ended or not.
    QStringList loadedFiles() const;
    int waitUntilIdleCalls() const;

    // Reports progress of the oldest pending load.
    void reportLoadProgress(double fraction);
    // Ends the oldest pending load with a new Model of its file, or with `error`.
    std::shared_ptr<LocalModel> finishLoad();
    void failLoad(const AIError& error);

    // The oldest pending generation (asserting there is one).
    const GenerateJob& currentGeneration() const;
    // Hands `piece` to the oldest pending generation; false when it wants no more (its handler
    // said so or its token was cancelled).
    bool yieldPiece(const QString& piece);
    // Ends the oldest pending generation normally or with `error`.
    void finishGeneration(std::optional<AIError> error = std::nullopt);

private:
    mutable std::mutex m_mutex;
    std::deque<LoadJob> m_loads;
    std::deque<GenerateJob> m_generations;
    QStringList m_loadedFiles;
    int m_waitCalls = 0;
};
