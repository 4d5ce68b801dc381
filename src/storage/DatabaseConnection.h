#pragma once

#include "Row.h"
#include "SqlValue.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// One open SQLite connection. Foreign-key enforcement is switched on at opening and a busy
// timeout of kBusyTimeout is set; nothing else is (the journal mode stays SQLite's default).
// Extended result codes are on, so errors tell a foreign-key failure from other constraint
// failures.
//
// SQL is always one statement with positional "?" parameters bound from `args`; values are
// never spliced into the text. A call with more than one statement, or with a number of
// arguments other than the statement's parameters, throws DatabaseError.
//
// Not thread-safe by itself, and opened without SQLite's own per-connection mutex (every call
// would otherwise take and release it): the program reaches a connection only through
// DatabaseQueue, which runs one closure at a time and hands the connection to nothing that
// outlives the closure, or opens one read-only for a single thread that alone uses and closes
// it (the search index build's readers). Not copyable, not movable; closed by the destructor.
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
    // Opens an existing file for reading only: every write fails with SQLITE_READONLY, and a
    // missing file throws DatabaseError instead of being made.
    enum class ReadOnly { tag };
    DatabaseConnection(const QString& path, ReadOnly);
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

    class RowView;
    // Runs a query and hands each row in turn to `visit`, read in place: no Row or SqlValue is
    // made unless the visitor asks for one, so a large read costs little beyond SQLite's own
    // work. Returns the number of rows visited. An exception from `visit` ends the statement
    // and reaches the caller; no further row is visited.
    qsizetype forEachRow(const QString& sql, const QList<SqlValue>& args,
                         const std::function<void(const RowView&)>& visit);

    // Row id of the last successful INSERT on this connection.
    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // True while an explicit transaction is open.
    bool isInTransaction() const;
    // True when the file could only be opened for reading.
    bool isReadOnly() const;

    // Bytes of heap the connection's page cache holds now.
    qint64 pageCacheBytes() const;
    // Hands the pages of the cache that no statement holds back to the heap. A read of the
    // whole file (the search index's build) leaves the cache at its most; later reads fill it
    // again only as far as they need. An in-memory database keeps its pages: they are its data.
    void releasePageCache();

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

// The current row of DatabaseConnection::forEachRow. What a read returns points into SQLite's
// row and is valid only until the visitor returns: copy what must be kept.
//
// The typed reads are as strict as SqlValue's (the same errors: SQLITE_MISMATCH for another
// storage class or NULL); a column the row does not have throws SQLITE_MISMATCH too.
class DatabaseConnection::RowView {
public:
    int columnCount() const { return m_columnCount; }
    SqlValue::Type type(int column) const;
    bool isNull(int column) const { return type(column) == SqlValue::Type::null; }

    qint64 int64(int column) const;
    bool boolean(int column) const;  // integer: non-zero is true
    // The UTF-8 bytes of a text value.
    QByteArrayView text(int column) const;
    // The bytes of a blob value; an empty blob is an empty view.
    QByteArrayView blob(int column) const;
    // The bytes of a blob value; none for a value of any other type (NULL included).
    std::optional<QByteArrayView> blobIfAny(int column) const;
    // A copy of any value, as DatabaseConnection::query would give it.
    SqlValue value(int column) const;

private:
    friend class DatabaseConnection;
    explicit RowView(sqlite3_stmt* statement);
    int checked(int column) const;
    sqlite3_value* fetch(int column) const;
    static SqlValue::Type typeOf(sqlite3_value* value);

    sqlite3_stmt* m_statement;
    int m_columnCount;
};
