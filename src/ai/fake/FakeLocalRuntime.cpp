/*
 * Plays a local model runtime that moves only when told to: load() and generate() merely queue
 * their jobs, and the caller then drives the oldest one by reporting progress, yielding pieces and
 * finishing or failing it. One mutex guards the queues and records. Handlers run after it is
 * released, so they may call back into the runtime. The driving methods assert that a job is
 * waiting.
 */
#include "FakeLocalRuntime.h"

#include <cassert>
#include <utility>

void FakeLocalRuntime::load(const QString& firstFile, std::shared_ptr<CancellationToken> cancel,
                            ProgressHandler progress, LoadHandler done) {
    std::lock_guard lock(m_mutex);
    // A lasting record: the name stays after the job itself has left the queue.
    m_loadedFiles.append(firstFile);
    m_loads.push_back({firstFile, std::move(cancel), std::move(progress), std::move(done)});
}

void FakeLocalRuntime::generate(std::shared_ptr<LocalModel> model, LocalChat chat,
                                LocalGenerationParameters parameters,
                                std::shared_ptr<CancellationToken> cancel, PieceHandler onPiece,
                                FinishHandler done) {
    std::lock_guard lock(m_mutex);
    m_generations.push_back({std::move(model), std::move(chat), parameters, std::move(cancel),
                             std::move(onPiece), std::move(done)});
}

// Only counts the call and returns at once, even while jobs are pending.
void FakeLocalRuntime::waitUntilIdle() {
    std::lock_guard lock(m_mutex);
    ++m_waitCalls;
}

std::size_t FakeLocalRuntime::pendingLoads() const {
    std::lock_guard lock(m_mutex);
    return m_loads.size();
}

std::size_t FakeLocalRuntime::pendingGenerations() const {
    std::lock_guard lock(m_mutex);
    return m_generations.size();
}

QStringList FakeLocalRuntime::loadedFiles() const {
    std::lock_guard lock(m_mutex);
    return m_loadedFiles;
}

int FakeLocalRuntime::waitUntilIdleCalls() const {
    std::lock_guard lock(m_mutex);
    return m_waitCalls;
}

void FakeLocalRuntime::reportLoadProgress(double fraction) {
    ProgressHandler progress;
    {
        std::lock_guard lock(m_mutex);
        assert(!m_loads.empty());
        // Copied, not moved, because the job stays in front and may report again.
        progress = m_loads.front().progress;
    }
    if (progress)
        progress(fraction);
}

std::shared_ptr<LocalModel> FakeLocalRuntime::finishLoad() {
    LoadJob job;
    {
        std::lock_guard lock(m_mutex);
        assert(!m_loads.empty());
        job = std::move(m_loads.front());
        m_loads.pop_front();
    }
    // A cancelled load still answers its handler, with no model and the cancelled error.
    if (job.cancel && job.cancel->isCancelled()) {
        job.done(nullptr, AIError::cancelled());
        return nullptr;
    }
    auto model = std::make_shared<Model>(job.firstFile);
    // The handler and the caller get the same model object.
    job.done(model, std::nullopt);
    return model;
}

void FakeLocalRuntime::failLoad(const AIError& error) {
    LoadJob job;
    {
        std::lock_guard lock(m_mutex);
        assert(!m_loads.empty());
        job = std::move(m_loads.front());
        m_loads.pop_front();
    }
    // The token is not asked here: the given error is passed on even for a cancelled load.
    job.done(nullptr, error);
}

const FakeLocalRuntime::GenerateJob& FakeLocalRuntime::currentGeneration() const {
    std::lock_guard lock(m_mutex);
    assert(!m_generations.empty());
    // The reference outlives the lock and is good only until finishGeneration() takes this job out
    // of the queue.
    return m_generations.front();
}

bool FakeLocalRuntime::yieldPiece(const QString& piece) {
    PieceHandler onPiece;
    std::shared_ptr<CancellationToken> cancel;
    {
        std::lock_guard lock(m_mutex);
        assert(!m_generations.empty());
        onPiece = m_generations.front().onPiece;
        cancel = m_generations.front().cancel;
    }
    // The handler is not called for a cancelled job, which still waits for finishGeneration().
    if (cancel && cancel->isCancelled())
        return false;
    return onPiece(piece);
}

void FakeLocalRuntime::finishGeneration(std::optional<AIError> error) {
    GenerateJob job;
    {
        std::lock_guard lock(m_mutex);
        assert(!m_generations.empty());
        job = std::move(m_generations.front());
        m_generations.pop_front();
    }
    // The handler gets exactly what the caller passed, whatever the token says; no error means a
    // normal end.
    job.done(std::move(error));
}
