/*
 * Finds a value by column name and passes it to the matching strict read of SqlValue. The typed
 * methods share readColumn, which turns a failed conversion into an error that names the column. A
 * missing column and a value of the wrong type thus both surface as DatabaseError, not as a
 * default value.
 */
#include "Row.h"

#include "DatabaseError.h"

#include <sqlite3.h>

// `columns` must not be null, and its indexes must fit the order of `values`, since lookups by
// name go through them to a position.
Row::Row(std::shared_ptr<const Columns> columns, QList<SqlValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values)) {}

const SqlValue& Row::value(const QString& column) const {
    const auto it = m_columns->indexByName.constFind(column);
    if (it == m_columns->indexByName.constEnd())
        throw DatabaseError(SQLITE_MISMATCH,
                            QStringLiteral("no column %1 in the row").arg(column));
    // The reference points into this row and lasts only as long as the row keeps its values.
    return m_values.at(*it);
}

bool Row::hasColumn(const QString& column) const {
    return m_columns->indexByName.contains(column);
}

namespace {

// Returns by value whatever type `read` gives, so plain and optional reads share one path.
template <typename Read>
auto readColumn(const Row& row, const QString& column, Read read) {
    // Outside the try because the error for a missing column already names it; caught below, it
    // would be named twice.
    const SqlValue& value = row.value(column);
    try {
        return read(value);
    } catch (const DatabaseError& error) {
        // The code is passed on unchanged, so callers can still tell errors apart by it.
        throw DatabaseError(error.extendedCode(),
                            QStringLiteral("column %1: %2").arg(column, error.message()));
    }
}

}  // namespace

qint64 Row::int64(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toInt64(); });
}
double Row::real(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toDouble(); });
}
bool Row::boolean(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toBool(); });
}
QString Row::text(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toText(); });
}
QByteArray Row::blob(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toBlob(); });
}
QDateTime Row::dateTime(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.toDateTime(); });
}
// The optional reads are lenient about NULL only: a column the row lacks still throws, so ask
// hasColumn first where it may be absent.
std::optional<qint64> Row::optionalInt64(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.optionalInt64(); });
}
std::optional<bool> Row::optionalBool(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.optionalBool(); });
}
std::optional<QString> Row::optionalText(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.optionalText(); });
}
std::optional<QByteArray> Row::optionalBlob(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.optionalBlob(); });
}
std::optional<QDateTime> Row::optionalDateTime(const QString& column) const {
    return readColumn(*this, column, [](const SqlValue& v) { return v.optionalDateTime(); });
}
