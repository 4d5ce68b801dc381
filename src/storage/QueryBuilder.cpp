/*
 * Collects the parts of a statement and joins them into SQL only when a fetch, a count or a delete
 * asks for it. Values stay out of the text in m_args and meet the placeholders by position.
 * Running a query leaves the builder unchanged, so one builder can give both a count and a page of
 * the same rows.
 */
#include "QueryBuilder.h"

#include <stdexcept>

QueryBuilder::QueryBuilder(QString table) : m_table(std::move(table)) {
    DatabaseConnection::quotedIdentifier(m_table);  // checks the name early
}

QueryBuilder& QueryBuilder::select(const QStringList& columns) {
    // A second call replaces the columns, while where and orderBy add to what is there.
    m_columns.clear();
    for (const QString& column : columns) m_columns.append(DatabaseConnection::quotedIdentifier(column));
    return *this;
}

QueryBuilder& QueryBuilder::where(const QString& condition, const QList<SqlValue>& args) {
    // The parentheses keep an OR inside its own condition: "a = ? OR b = ?" and then "c = ?" give
    // (a = ? OR b = ?) AND (c = ?).
    m_conditions.append(QLatin1Char('(') + condition + QLatin1Char(')'));
    // Appended in the order of the conditions, which is the order of the placeholders in the
    // joined text.
    m_args.append(args);
    return *this;
}

QueryBuilder& QueryBuilder::orderBy(const QString& column, Order order) {
    m_orderings.append(DatabaseConnection::quotedIdentifier(column) +
                       (order == Order::ascending ? QStringLiteral(" ASC")
                                                  : QStringLiteral(" DESC")));
    return *this;
}

QueryBuilder& QueryBuilder::limit(qint64 count, qint64 offset) {
    if (count < 0 || offset < 0) throw std::invalid_argument("negative limit or offset");
    m_limit = count;
    m_offset = offset;
    return *this;
}

QString QueryBuilder::whereSql() const {
    if (m_conditions.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
}

QString QueryBuilder::selectSql() const {
    QString sql = QStringLiteral("SELECT ") +
                  (m_columns.isEmpty() ? QStringLiteral("*") : m_columns.join(QStringLiteral(", "))) +
                  QStringLiteral(" FROM ") + DatabaseConnection::quotedIdentifier(m_table) +
                  whereSql();
    if (!m_orderings.isEmpty()) sql += QStringLiteral(" ORDER BY ") + m_orderings.join(QStringLiteral(", "));
    if (m_limit) {
        sql += QStringLiteral(" LIMIT %1").arg(*m_limit);
        // SQLite takes OFFSET only after LIMIT; limit() sets both, so an offset never stands
        // alone.
        if (m_offset > 0) sql += QStringLiteral(" OFFSET %1").arg(m_offset);
    }
    return sql;
}

QList<Row> QueryBuilder::fetchAll(DatabaseConnection& db) const {
    return db.query(selectSql(), m_args);
}

std::optional<Row> QueryBuilder::fetchOne(DatabaseConnection& db) const {
    // Works on a copy so that the caller's limit survives. The offset is kept: after limit(20, 40)
    // this reads the 41st matching row.
    QueryBuilder first = *this;
    first.m_limit = 1;
    return db.queryOne(first.selectSql(), m_args);
}

qint64 QueryBuilder::fetchCount(DatabaseConnection& db) const {
    return db
        .queryValue(QStringLiteral("SELECT COUNT(*) FROM ") +
                        DatabaseConnection::quotedIdentifier(m_table) + whereSql(),
                    m_args)
        .toInt64();
}

// Without any where call the condition is empty and all rows of the table go.
int QueryBuilder::deleteAll(DatabaseConnection& db) const {
    db.execute(QStringLiteral("DELETE FROM ") + DatabaseConnection::quotedIdentifier(m_table) +
                   whereSql(),
               m_args);
    return db.changes();
}
