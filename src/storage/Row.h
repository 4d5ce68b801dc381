#pragma once

#include "SqlValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One result row, read by column name. All rows of one query share their column names.
//
// `value` throws DatabaseError (SQLITE_MISMATCH) for a column the row does not have; the typed
// shortcuts apply the strict reads of SqlValue, so `row.text("kind")` throws for NULL and
// `row.optionalText("sourceAppName")` returns none for it.
class Row {
public:
    struct Columns {
        QStringList names;
        QHash<QString, int> indexByName;
    };

    Row(std::shared_ptr<const Columns> columns, QList<SqlValue> values);

    const SqlValue& value(const QString& column) const;
    const SqlValue& value(int index) const { return m_values.at(index); }
    bool hasColumn(const QString& column) const;
    int columnCount() const { return int(m_values.size()); }
    const QStringList& columnNames() const { return m_columns->names; }

    // Typed reads; a mismatch error names the column.
    qint64 int64(const QString& column) const;
    double real(const QString& column) const;
    bool boolean(const QString& column) const;
    QString text(const QString& column) const;
    QByteArray blob(const QString& column) const;
    QDateTime dateTime(const QString& column) const;

    std::optional<qint64> optionalInt64(const QString& column) const;
    std::optional<bool> optionalBool(const QString& column) const;
    std::optional<QString> optionalText(const QString& column) const;
    std::optional<QByteArray> optionalBlob(const QString& column) const;
    std::optional<QDateTime> optionalDateTime(const QString& column) const;

private:
    std::shared_ptr<const Columns> m_columns;
    QList<SqlValue> m_values;
};
