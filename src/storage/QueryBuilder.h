#pragma once

#include "DatabaseConnection.h"
#include "Row.h"
#include "SqlValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A small SELECT/DELETE over one table, for the stores:
//
//   auto rows = QueryBuilder(ClipItemRecord::kTableName)
//       .where("isPinned = ? AND createdAt < ?", {false, cutoff})
//       .orderBy(ClipItemRecord::Columns::createdAt, QueryBuilder::Order::descending)
//       .limit(20)
//       .fetchAll(db);
//
// Table and column names are identifiers of the program and are checked
// ([A-Za-z_][A-Za-z0-9_]*, std::invalid_argument otherwise). `where` takes an SQL condition
// written in the program with "?" placeholders; values always go in `args`. Several `where`
// calls are joined with AND.
class QueryBuilder {
public:
    enum class Order { ascending, descending };

    explicit QueryBuilder(QString table);

    // The columns to read; all columns ("*") when never called.
    QueryBuilder& select(const QStringList& columns);
    QueryBuilder& where(const QString& condition, const QList<SqlValue>& args = {});
    QueryBuilder& orderBy(const QString& column, Order order = Order::ascending);
    QueryBuilder& limit(qint64 count, qint64 offset = 0);

    QString selectSql() const;
    QList<SqlValue> arguments() const { return m_args; }

    QList<Row> fetchAll(DatabaseConnection& db) const;
    std::optional<Row> fetchOne(DatabaseConnection& db) const;
    // COUNT(*) of the matching rows (order and limit ignored).
    qint64 fetchCount(DatabaseConnection& db) const;
    // Deletes the matching rows (order and limit ignored); returns how many.
    int deleteAll(DatabaseConnection& db) const;

private:
    QString whereSql() const;

    QString m_table;
    QStringList m_columns;
    QStringList m_conditions;
    QList<SqlValue> m_args;
    QStringList m_orderings;
    std::optional<qint64> m_limit;
    qint64 m_offset = 0;
};
