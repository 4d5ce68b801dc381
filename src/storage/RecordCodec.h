#pragma once

#include "DatabaseConnection.h"
#include "Row.h"
#include "SqlValue.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// A record as columns: (column name, value) pairs in the record's field order.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;

// Writes records to rows and reads them back by column name. A record type R provides
//   static const QString kTableName;
//   ColumnValues encode() const;          // without "id" while the record has none
//   static R decode(const Row& row);      // throws DatabaseError for a missing/mistyped column
// Rows are inserted, updated and deleted by their integer "id" with SQLite's default conflict
// handling (abort). Table and column names are checked identifiers (std::invalid_argument).
class RecordCodec {
public:
    static inline const QString kIdColumn = QStringLiteral("id");

    // INSERT of the given columns; returns the new row id.
    static qint64 insert(DatabaseConnection& db, const QString& table, const ColumnValues& values);
    // UPDATE of the given columns (an "id" among them is not changed) of row `id`; returns
    // whether a row was changed.
    static bool update(DatabaseConnection& db, const QString& table, const ColumnValues& values,
                       qint64 id);
    static bool deleteById(DatabaseConnection& db, const QString& table, qint64 id);
    static std::optional<Row> fetchRowById(DatabaseConnection& db, const QString& table,
                                           qint64 id);

    template <typename R>
    static qint64 insert(DatabaseConnection& db, const R& record) {
        return insert(db, R::kTableName, record.encode());
    }
    template <typename R>
    static bool update(DatabaseConnection& db, const R& record, qint64 id) {
        return update(db, R::kTableName, record.encode(), id);
    }
    template <typename R>
    static std::optional<R> fetchById(DatabaseConnection& db, qint64 id) {
        auto row = fetchRowById(db, R::kTableName, id);
        if (!row) return std::nullopt;
        return R::decode(*row);
    }
    template <typename R>
    static QList<R> decodeAll(const QList<Row>& rows) {
        QList<R> records;
        records.reserve(rows.size());
        for (const Row& row : rows) records.append(R::decode(row));
        return records;
    }
};
