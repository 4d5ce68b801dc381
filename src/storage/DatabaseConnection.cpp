/*
 * Wraps one SQLite connection: it opens and configures the handle, runs SQL with bound arguments
 * and turns SQLite's failures into DatabaseError. Every call that runs caller-given SQL builds a
 * local Statement, which prepares and binds, steps it, and lets the destructor finalize it.
 * Results leave either as copied values in Row objects or, in forEachRow, through a RowView that
 * reads straight from the statement. Handles are opened without SQLite's own mutex, so the caller
 * must keep two threads from using one connection at the same time.
 */
#include "DatabaseConnection.h"

#include "DatabaseError.h"

#include <QRegularExpression>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Call it directly after the failing SQLite call: the code and message are read from the
// connection, and another call in between could replace them. With rc 19 and extended code 2067
// the low bytes agree (2067 = 8 * 256 + 19), so 2067 is reported; if they differed, plain rc would
// be.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& sql = QString()) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // sqlite3_extended_errcode reflects the latest call on the connection; prefer it only
    // when it agrees with the result we got.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                               : QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(code, message, sql);
}

// Copies one column of the current row into a value of the type SQLite stored, without converting.
// The type is asked first because it is no longer dependable once a conversion has taken place.
SqlValue columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SqlValue(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The explicit length keeps text with embedded NUL characters whole.
        return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        // SQLite returns a null pointer for a zero-length blob; the empty literal yields an array
        // that is empty but not null, so it stays distinct from SQL NULL.
        return SqlValue(size > 0 ? QByteArray(static_cast<const char*>(blob), size)
                                 : QByteArray(""));
    }
    default:
        return SqlValue();
    }
}

}  // namespace

// A prepared statement with its arguments bound; finalized by the destructor.
class DatabaseConnection::Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QList<SqlValue>& args) : m_db(db), m_sql(sql) {
        // Must live until the second prepare below, since tail points into this buffer.
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK) throwSqlite(db, rc, sql);
        // Text holding only white space or comments prepares without error but yields no
        // statement.
        if (!m_stmt) throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
        // Whatever follows the first statement may only be white space or comments.
        sqlite3_stmt* next = nullptr;
        // Compiles the rest of the text without running it. "SELECT 1; -- done" leaves next null
        // and passes; "SELECT 1; SELECT 2" sets it and is refused, as is a rest that does not
        // compile.
        const int restRc = sqlite3_prepare_v2(
            db, tail, int(utf8.constData() + utf8.size() - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (restRc != SQLITE_OK || next)
            throw DatabaseError(SQLITE_MISUSE,
                                QStringLiteral("more than one statement in one call"), sql);
        // This is the highest parameter index, not the number of places used: a named parameter
        // written twice counts once, and a lone ?3 counts as three.
        const int parameters = sqlite3_bind_parameter_count(m_stmt);
        if (parameters != args.size())
            throw DatabaseError(SQLITE_RANGE,
                                QStringLiteral("statement takes %1 arguments, %2 given")
                                    .arg(parameters)
                                    .arg(args.size()),
                                sql);
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < parameters; ++i) bind(i + 1, args.at(i));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True when a row is ready; false when done.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throwSqlite(m_db, rc, m_sql);
    }

    // Builds the names and the name lookup once per result, so that the rows can share them
    // through the pointer.
    std::shared_ptr<const Row::Columns> columns() {
        auto columns = std::make_shared<Row::Columns>();
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            columns->names.append(name);
            // The first of two equal names wins, as in SQL's own lookup order.
            if (!columns->indexByName.contains(name)) columns->indexByName.insert(name, i);
        }
        return columns;
    }

    // Copies the whole current row, so the values outlive the next step. Call it only after step()
    // returned true.
    QList<SqlValue> values() {
        const int count = sqlite3_column_count(m_stmt);
        QList<SqlValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) values.append(columnValue(m_stmt, i));
        return values;
    }

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void bind(int index, const SqlValue& value) {
        int rc = SQLITE_OK;
        switch (value.type()) {
        case SqlValue::Type::null:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case SqlValue::Type::integer:
            rc = sqlite3_bind_int64(m_stmt, index, value.toInt64());
            break;
        case SqlValue::Type::real:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case SqlValue::Type::text: {
            const QByteArray utf8 = value.toText().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because utf8 is gone
            // at the end of this case, before the first step.
            rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case SqlValue::Type::blob: {
            const QByteArray bytes = value.toBlob();
            // A zero-length blob bound from a null pointer would turn into NULL.
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                 : sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                                       sqlite3_uint64(bytes.size()),
                                                       SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) throwSqlite(m_db, rc, m_sql);
    }

    sqlite3* m_db;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
};

namespace {

// Opens `path` with `flags` and the connection settings of the program. Throws DatabaseError.
sqlite3* openHandle(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message belongs to it, so
        // it is copied before the handle is closed.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(rc, QStringLiteral("%1 (%2)").arg(message, path));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, int(DatabaseConnection::kBusyTimeout.count()));
    // Foreign key enforcement is a setting of the connection, not of the file, so each new handle
    // needs it, including the one made by reopen().
    const int pragmaRc = sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    if (pragmaRc != SQLITE_OK) {
        // The error is built before the close, which would take the code and message with it.
        const DatabaseError error(sqlite3_extended_errcode(db),
                                  QString::fromUtf8(sqlite3_errmsg(db)),
                                  QStringLiteral("PRAGMA foreign_keys = ON"));
        sqlite3_close_v2(db);
        throw error;
    }
    return db;
}

}  // namespace

DatabaseConnection::DatabaseConnection(const QString& path)
    : m_path(path),
      m_db(openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX)) {}

// Without the create flag a missing file is an error here rather than a new empty database.
DatabaseConnection::DatabaseConnection(const QString& path, ReadOnly)
    : m_path(path), m_db(openHandle(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)) {}

DatabaseConnection::~DatabaseConnection() {
    // The v2 close puts off the real release until any statement still open on the handle is
    // finalized.
    sqlite3_close_v2(m_db);
}

void DatabaseConnection::execute(const QString& sql, const QList<SqlValue>& args) {
    Statement statement(m_db, sql, args);
    while (statement.step()) {
    }
}

QList<Row> DatabaseConnection::query(const QString& sql, const QList<SqlValue>& args) {
    Statement statement(m_db, sql, args);
    QList<Row> rows;
    std::shared_ptr<const Row::Columns> columns;
    while (statement.step()) {
        // Taken after the first step, because SQLite may recompile a statement there when the
        // schema has changed. An empty result never builds the names.
        if (!columns) columns = statement.columns();
        rows.append(Row(columns, statement.values()));
    }
    return rows;
}

std::optional<Row> DatabaseConnection::queryOne(const QString& sql, const QList<SqlValue>& args) {
    Statement statement(m_db, sql, args);
    // Steps once only: further rows are neither read nor reported.
    if (!statement.step()) return std::nullopt;
    return Row(statement.columns(), statement.values());
}

SqlValue DatabaseConnection::queryValue(const QString& sql, const QList<SqlValue>& args) {
    const auto row = queryOne(sql, args);
    // No row and a stored NULL give the same null value; use queryOne() where the difference
    // matters.
    if (!row || row->columnCount() == 0) return SqlValue();
    return row->value(0);
}

qsizetype DatabaseConnection::forEachRow(const QString& sql, const QList<SqlValue>& args,
                                         const std::function<void(const RowView&)>& visit) {
    Statement statement(m_db, sql, args);
    // One view serves all rows, since it reads whatever row the statement stands on. What visit
    // takes from it as a byte view must be copied if it is to last beyond that call. An exception
    // from visit ends the read and passes to the caller.
    const RowView row(statement.handle());
    qsizetype count = 0;
    while (statement.step()) {
        visit(row);
        ++count;
    }
    return count;
}

// --- RowView ---------------------------------------------------------------------------

DatabaseConnection::RowView::RowView(sqlite3_stmt* statement)
    : m_statement(statement), m_columnCount(sqlite3_column_count(statement)) {}

// SQLite leaves reads outside the row undefined, so the index is tested before any accessor uses
// it: a row of 3 takes 0 to 2.
int DatabaseConnection::RowView::checked(int column) const {
    if (column < 0 || column >= m_columnCount)
        throw DatabaseError(SQLITE_MISMATCH, QStringLiteral("no column %1 in a row of %2")
                                                 .arg(column)
                                                 .arg(m_columnCount));
    return column;
}

// The accessors take the column's value once and read it through sqlite3_value_*: each
// sqlite3_column_* call looks the column up again, and the index build reads seven columns of
// every clip. The value is used only before the next step, on the thread that holds the
// connection (the queue's), as sqlite3_column_value asks.
sqlite3_value* DatabaseConnection::RowView::fetch(int column) const {
    return sqlite3_column_value(m_statement, checked(column));
}

SqlValue::Type DatabaseConnection::RowView::type(int column) const {
    return typeOf(fetch(column));
}

SqlValue::Type DatabaseConnection::RowView::typeOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return SqlValue::Type::integer;
    case SQLITE_FLOAT: return SqlValue::Type::real;
    case SQLITE_TEXT: return SqlValue::Type::text;
    case SQLITE_BLOB: return SqlValue::Type::blob;
    default: return SqlValue::Type::null;
    }
}

// A mismatch is thrown by the copied value's own read, so the error is SqlValue's.
qint64 DatabaseConnection::RowView::int64(int column) const {
    sqlite3_value* value = fetch(column);
    if (typeOf(value) != SqlValue::Type::integer) return this->value(column).toInt64();
    return sqlite3_value_int64(value);
}

bool DatabaseConnection::RowView::boolean(int column) const {
    sqlite3_value* value = fetch(column);
    if (typeOf(value) != SqlValue::Type::integer) return this->value(column).toBool();
    return sqlite3_value_int64(value) != 0;
}

QByteArrayView DatabaseConnection::RowView::text(int column) const {
    sqlite3_value* value = fetch(column);
    // The read is made only for the exception it raises on a mismatch; its result is not used.
    if (typeOf(value) != SqlValue::Type::text) (void)this->value(column).toText();
    // The pointer is fetched before the length, the order in which SQLite keeps the two in
    // agreement. The view is raw UTF-8 in SQLite's memory.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

QByteArrayView DatabaseConnection::RowView::blob(int column) const {
    sqlite3_value* value = fetch(column);
    if (typeOf(value) != SqlValue::Type::blob) (void)this->value(column).toBlob();
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

std::optional<QByteArrayView> DatabaseConnection::RowView::blobIfAny(int column) const {
    sqlite3_value* value = fetch(column);
    // Every type but blob gives none, so a text or integer column is not reported as a mismatch
    // here. A zero-length blob gives a view that is present and empty.
    if (typeOf(value) != SqlValue::Type::blob) return std::nullopt;
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

SqlValue DatabaseConnection::RowView::value(int column) const {
    return columnValue(m_statement, checked(column));
}

// --- Connection state ------------------------------------------------------------------

qint64 DatabaseConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int DatabaseConnection::changes() const {
    return sqlite3_changes(m_db);
}

bool DatabaseConnection::isInTransaction() const {
    // Autocommit is off between BEGIN and its COMMIT or ROLLBACK, so a lone statement's implicit
    // transaction does not count.
    return sqlite3_get_autocommit(m_db) == 0;
}

bool DatabaseConnection::isReadOnly() const {
    // SQLite answers -1 when there is no database of that name, hence the comparison with 1.
    return sqlite3_db_readonly(m_db, "main") == 1;
}

qint64 DatabaseConnection::pageCacheBytes() const {
    int current = 0;
    int highest = 0;
    if (sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK)
        return 0;
    return current;
}

void DatabaseConnection::releasePageCache() {
    // Frees what SQLite can spare; pages in use stay, and the connection remains usable.
    sqlite3_db_release_memory(m_db);
}

bool DatabaseConnection::reopen() {
    // An in-memory database, or the temporary one that an empty path opens, would vanish with its
    // handle, and closing during a transaction would roll it back.
    if (m_path == kInMemoryPath || m_path.isEmpty() || isInTransaction()) return false;
    sqlite3* fresh = nullptr;
    try {
        // Opened without the create flag, so a file that has gone gives false instead of an empty
        // database in its place. The old handle is closed only once the new one is ready, so a
        // failure leaves the connection as it was.
        fresh = openHandle(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    } catch (const DatabaseError&) {
        return false;
    }
    sqlite3_close_v2(m_db);
    // State tied to the old handle, such as lastInsertRowId() and changes(), starts afresh.
    m_db = fresh;
    return true;
}

// For table and column names, which cannot be bound as arguments and must go into the SQL text.
// clip_id comes back in double quotes, which also lets a keyword such as order serve as a name;
// clip-id, 2nd and an empty name throw. No accepted name holds a quote, so none needs doubling.
QString DatabaseConnection::quotedIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!pattern.match(name).hasMatch())
        throw std::invalid_argument("not an SQL identifier: " + name.toStdString());
    return QLatin1Char('"') + name + QLatin1Char('"');
}
