#pragma once

#include "Row.h"
#include "SqlValue.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

struct sqlite3;

// One open SQLite connection. Foreign-key enforcement is switched on at opening and a busy
// timeout of kBusyTimeout is set; nothing else is (the journal mode stays SQLite's default).
// Extended result codes are on, so errors tell a foreign-key failure from other constraint
// failures.
//
// SQL is always one statement with positional "?" parameters bound from `args`; values are
// never spliced into the text. A call with more than one statement, or with a number of
// arguments other than the statement's parameters, throws DatabaseError.
//
// Not thread-safe by itself: the program reaches it only through DatabaseQueue, which runs
// one closure at a time. Not copyable, not movable; closed by the destructor.
class DatabaseConnection {
public:
    // SQLite's name of a private in-memory database.
    static inline const QString kInMemoryPath = QStringLiteral(":memory:");

    // How long a statement waits for another program's lock on the file (a backup or sync tool
    // reading it) before it fails with SQLITE_BUSY. Kept short: the queue's lock is held while
    // waiting and the main thread is among its callers, so a longer wait would freeze the
    // interface. A caller that must not lose a write (capture) keeps it and tries again later.
    static constexpr std::chrono::milliseconds kBusyTimeout{250};

    // Opens read-write, creating the file when missing. Throws DatabaseError. A file that may
    // only be read is opened read-only (SQLite's own fallback); writes then fail with
    // SQLITE_READONLY until reopen() succeeds.
    explicit DatabaseConnection(const QString& path);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Runs a statement to completion; rows it yields (pragmas) are ignored.
    void execute(const QString& sql, const QList<SqlValue>& args = {});
    // All rows of a query.
    QList<Row> query(const QString& sql, const QList<SqlValue>& args = {});
    // The first row, or none; the statement is not run past that row.
    std::optional<Row> queryOne(const QString& sql, const QList<SqlValue>& args = {});
    // The first column of the first row; NULL when there is no row.
    SqlValue queryValue(const QString& sql, const QList<SqlValue>& args = {});

    // Row id of the last successful INSERT on this connection.
    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // True while an explicit transaction is open.
    bool isInTransaction() const;
    // True when the file could only be opened for reading.
    bool isReadOnly() const;

    // Closes the connection and opens the same file again, read-write, without creating it:
    // a file that has become writable again, or was replaced on disk, is written from then on.
    // Keeps the current connection and returns false when the file cannot be opened, or for
    // an in-memory database (which a new connection would lose). Outside any transaction only.
    bool reopen();

    const QString& path() const { return m_path; }

    // `name` in double quotes, for table, column and index names of the program. Only
    // [A-Za-z_][A-Za-z0-9_]* is accepted (std::invalid_argument otherwise): names are never
    // taken from outside input.
    static QString quotedIdentifier(const QString& name);

private:
    class Statement;
    QString m_path;
    sqlite3* m_db = nullptr;
};
