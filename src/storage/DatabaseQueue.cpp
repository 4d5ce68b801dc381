#include "DatabaseQueue.h"

#include "DatabaseError.h"

#include <sqlite3.h>

DatabaseQueue::DatabaseQueue(const QString& path)
    : m_connection(std::make_unique<DatabaseConnection>(path)) {}

std::unique_ptr<DatabaseQueue> DatabaseQueue::inMemory() {
    return std::make_unique<DatabaseQueue>(DatabaseConnection::kInMemoryPath);
}

DatabaseQueue::~DatabaseQueue() = default;

// Holds the calling thread's turn from construction to destruction.
class DatabaseQueue::Turn {
public:
    explicit Turn(DatabaseQueue& queue) : m_queue(queue) {
        std::unique_lock lock(queue.m_turnMutex);
        const std::uint64_t ticket = queue.m_nextTicket++;
        queue.m_turnEnded.wait(lock, [&] { return queue.m_serving == ticket; });
    }
    ~Turn() {
        {
            std::lock_guard lock(m_queue.m_turnMutex);
            ++m_queue.m_serving;
        }
        // Every waiter checks whether its number is served; there are only a few.
        m_queue.m_turnEnded.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    DatabaseQueue& m_queue;
};

int DatabaseQueue::waitingCallersForTesting() const {
    std::lock_guard lock(m_turnMutex);
    // Every ticket drawn and not yet done, but the one being served.
    const std::uint64_t unfinished = m_nextTicket - m_serving;
    return int(unfinished > 0 ? unfinished - 1 : 0);
}

namespace {

// Clears the owner mark when the closure ends, however it ends.
struct OwnerMark {
    std::atomic<std::thread::id>& owner;
    ~OwnerMark() { owner.store(std::thread::id()); }
};

void rollbackQuietly(DatabaseConnection& db) {
    if (!db.isInTransaction()) return;
    try {
        db.execute(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // The original failure is the one worth reporting.
    }
}

}  // namespace

void DatabaseQueue::runLocked(Mode mode, const std::function<void(DatabaseConnection&)>& body) {
    if (m_owner.load() == std::this_thread::get_id())
        throw DatabaseError(SQLITE_MISUSE,
                            QStringLiteral("database queue called from inside its own closure"));
    const Turn turn(*this);
    m_owner.store(std::this_thread::get_id());
    OwnerMark mark{m_owner};
    DatabaseConnection& db = *m_connection;

    if (mode != Mode::read) {
        if (m_reopenBeforeWrite || db.isReadOnly()) {
            db.reopen();
            m_reopenBeforeWrite = false;
        }
        try {
            runWriting(mode, db, body);
        } catch (const DatabaseError& error) {
            m_reopenBeforeWrite = error.code() == SQLITE_READONLY;
            throw;
        }
        return;
    }

    db.execute(QStringLiteral("BEGIN DEFERRED TRANSACTION"));
    db.execute(QStringLiteral("PRAGMA query_only = 1"));
    try {
        body(db);
    } catch (...) {
        db.execute(QStringLiteral("PRAGMA query_only = 0"));
        rollbackQuietly(db);
        throw;
    }
    db.execute(QStringLiteral("PRAGMA query_only = 0"));
    // A read changes nothing; ending it with a rollback cannot fail on a constraint.
    rollbackQuietly(db);
}

void DatabaseQueue::runWriting(Mode mode, DatabaseConnection& db,
                               const std::function<void(DatabaseConnection&)>& body) {
    if (mode == Mode::plain) {
        body(db);
        return;
    }
    db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    try {
        body(db);
        // A closure that ended the transaction itself has nothing left to commit.
        if (db.isInTransaction()) db.execute(QStringLiteral("COMMIT TRANSACTION"));
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}
