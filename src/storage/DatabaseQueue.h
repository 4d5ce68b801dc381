#pragma once

#include "DatabaseConnection.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// The serial database queue: one connection, one closure at a time, first come first served.
// The calling thread runs its closure itself and waits for its turn; the result (or the
// exception) of the closure is handed back to the caller. Turns are strictly in arrival
// order: a thread that runs a long series of transactions (a clean-up in batches) and asks
// again the moment one ends queues behind those already waiting, so a caller on the main
// thread waits for the transaction in progress, not for the whole series.
//
// - `read`: the closure runs inside a deferred transaction with the connection set to
//   query-only, so an accidental write fails instead of slipping through.
// - `write`: the closure runs inside one transaction, committed when it returns and rolled
//   back when it throws (the exception is rethrown). A failed COMMIT (a deferred constraint)
//   is rolled back and thrown as DatabaseError.
// - `writeWithoutTransaction`: the closure runs with no transaction around it (VACUUM,
//   statements that manage their own transactions).
//
// Calling the queue again from inside one of its own closures would deadlock; it throws
// DatabaseError (SQLITE_MISUSE) instead. Use the connection you were given.
//
// A write (either kind) on a connection that is read-only, or whose last write failed as
// read-only (SQLITE_READONLY: a file opened read-only, moved away or replaced), first opens
// the file again, so that writes work again once the file does, without a restart.
class DatabaseQueue {
public:
    // Throws DatabaseError when the file cannot be opened.
    explicit DatabaseQueue(const QString& path);
    static std::unique_ptr<DatabaseQueue> inMemory();
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    template <typename F>
    auto read(F&& fn) -> std::invoke_result_t<F&, DatabaseConnection&> {
        return run(Mode::read, std::forward<F>(fn));
    }
    template <typename F>
    auto write(F&& fn) -> std::invoke_result_t<F&, DatabaseConnection&> {
        return run(Mode::write, std::forward<F>(fn));
    }
    template <typename F>
    auto writeWithoutTransaction(F&& fn) -> std::invoke_result_t<F&, DatabaseConnection&> {
        return run(Mode::plain, std::forward<F>(fn));
    }

    const QString& path() const { return m_connection->path(); }

    // Callers waiting for their turn at this moment.
    int waitingCallersForTesting() const;

private:
    enum class Mode { read, write, plain };

    template <typename F>
    auto run(Mode mode, F&& fn) -> std::invoke_result_t<F&, DatabaseConnection&> {
        using Result = std::invoke_result_t<F&, DatabaseConnection&>;
        if constexpr (std::is_void_v<Result>) {
            runLocked(mode, [&](DatabaseConnection& db) { fn(db); });
        } else {
            std::optional<Result> result;
            runLocked(mode, [&](DatabaseConnection& db) { result.emplace(fn(db)); });
            return std::move(*result);
        }
    }
    void runLocked(Mode mode, const std::function<void(DatabaseConnection&)>& body);
    // The write and plain modes of runLocked, with the lock held.
    static void runWriting(Mode mode, DatabaseConnection& db,
                           const std::function<void(DatabaseConnection&)>& body);

    // A ticket lock: each caller draws the next number and runs when it is served.
    class Turn;

    std::unique_ptr<DatabaseConnection> m_connection;
    mutable std::mutex m_turnMutex;
    std::condition_variable m_turnEnded;
    // Guarded by m_turnMutex.
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    // Used only during a turn.
    bool m_reopenBeforeWrite = false;
    std::atomic<std::thread::id> m_owner{};
};
