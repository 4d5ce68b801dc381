#pragma once

#include "ColumnDefinition.h"
#include "DatabaseConnection.h"

#include <QString>
#include <QStringList>
#include <deque>

// Creates a table or adds columns to one, from column definitions:
//
//   TableBuilder t(db, "clipItem");
//   t.autoIncrementedPrimaryKey("id");
//   t.column("kind", ColumnType::text).notNull();
//   t.column("createdAt", ColumnType::datetime).notNull().indexed();
//   t.createTable();
//
//   TableBuilder alter(db, "clipItem");
//   alter.column("encTitle", ColumnType::blob);
//   alter.addColumns();
//
// Columns keep their order. Indexed columns get a plain index named "<table>_on_<column>".
// Errors of SQLite are thrown as DatabaseError; a bad identifier as std::invalid_argument.
class TableBuilder {
public:
    TableBuilder(DatabaseConnection& db, QString table);

    // INTEGER PRIMARY KEY AUTOINCREMENT.
    ColumnDefinition& autoIncrementedPrimaryKey(const QString& name);
    // The returned reference stays valid while the builder lives.
    ColumnDefinition& column(const QString& name, ColumnType type);

    // CREATE TABLE with the columns, then their indexes.
    void createTable();
    // ALTER TABLE ... ADD COLUMN for each column in order, each followed by its index.
    void addColumns();

    // CREATE INDEX <name> ON <table>(<columns>), plain (not unique).
    static void createIndex(DatabaseConnection& db, const QString& name, const QString& table,
                            const QStringList& columns);
    // "<table>_on_<column>".
    static QString indexName(const QString& table, const QString& column);

private:
    void createIndexFor(const ColumnDefinition& column);

    DatabaseConnection& m_db;
    QString m_table;
    std::deque<ColumnDefinition> m_columns;
};
