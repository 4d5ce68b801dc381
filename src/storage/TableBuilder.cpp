/*
 * Collects column definitions and runs them as CREATE TABLE or ALTER TABLE statements on a
 * connection it does not own. Declaring a column only appends to m_columns; the definitions are
 * read when createTable or addColumns runs, so settings made through the returned reference must
 * come before that call.
 */
#include "TableBuilder.h"

TableBuilder::TableBuilder(DatabaseConnection& db, QString table)
    : m_db(db), m_table(std::move(table)) {}

ColumnDefinition& TableBuilder::autoIncrementedPrimaryKey(const QString& name) {
    return column(name, ColumnType::integer).primaryKeyAutoIncrement();
}

ColumnDefinition& TableBuilder::column(const QString& name, ColumnType type) {
    // A deque keeps references to its elements valid while it grows at the end; a vector could
    // move them.
    return m_columns.emplace_back(name, type);
}

void TableBuilder::createTable() {
    QStringList columns;
    for (const ColumnDefinition& column : m_columns) columns.append(column.sql());
    // One arg call fills both markers in a single pass, so a "%2" inside a table name stays as it
    // is.
    m_db.execute(QStringLiteral("CREATE TABLE %1 (%2)")
                     .arg(DatabaseConnection::quotedIdentifier(m_table),
                          columns.join(QStringLiteral(", "))));
    for (const ColumnDefinition& column : m_columns) {
        if (column.isIndexed()) createIndexFor(column);
    }
}

void TableBuilder::addColumns() {
    for (const ColumnDefinition& column : m_columns) {
        m_db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                         .arg(DatabaseConnection::quotedIdentifier(m_table), column.sql()));
        if (column.isIndexed()) createIndexFor(column);
    }
}

void TableBuilder::createIndex(DatabaseConnection& db, const QString& name, const QString& table,
                               const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns) quoted.append(DatabaseConnection::quotedIdentifier(column));
    db.execute(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                   .arg(DatabaseConnection::quotedIdentifier(name),
                        DatabaseConnection::quotedIdentifier(table),
                        quoted.join(QStringLiteral(", "))));
}

QString TableBuilder::indexName(const QString& table, const QString& column) {
    // SQLite index names are shared by all tables of a schema, so the table name keeps equal
    // column names apart.
    return table + QStringLiteral("_on_") + column;
}

void TableBuilder::createIndexFor(const ColumnDefinition& column) {
    createIndex(m_db, indexName(m_table, column.name()), m_table, {column.name()});
}
