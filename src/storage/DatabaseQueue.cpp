#include "DatabaseQueue.h"

#include "DatabaseError.h"

#include <sqlite3.h>

DatabaseQueue::DatabaseQueue(const QString& path)
    : m_connection(std::make_unique<DatabaseConnection>(path)) {}

std::unique_ptr<DatabaseQueue> DatabaseQueue::inMemory() {
    return std::make_unique<DatabaseQueue>(DatabaseConnection::kInMemoryPath);
}

DatabaseQueue::~DatabaseQueue() = default;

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
    std::lock_guard lock(m_mutex);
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
