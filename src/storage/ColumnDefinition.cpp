/*
 * Builds the SQL text of one table column. The chained setters only record settings in the object
 * and return it, so their call order has no effect; sql() later turns the settings into clauses in
 * one fixed order. Names and default values are therefore checked when sql() runs, not when a
 * setter is called.
 */
#include "ColumnDefinition.h"

#include "DatabaseConnection.h"

#include <stdexcept>

namespace {

QString typeName(ColumnType type) {
    switch (type) {
    case ColumnType::integer: return QStringLiteral("INTEGER");
    case ColumnType::real: return QStringLiteral("DOUBLE");
    case ColumnType::text: return QStringLiteral("TEXT");
    case ColumnType::blob: return QStringLiteral("BLOB");
    case ColumnType::boolean: return QStringLiteral("BOOLEAN");
    case ColumnType::datetime: return QStringLiteral("DATETIME");
    }
    return {};
}

QString actionName(ForeignKeyAction action) {
    switch (action) {
    case ForeignKeyAction::cascade: return QStringLiteral("CASCADE");
    case ForeignKeyAction::setNull: return QStringLiteral("SET NULL");
    case ForeignKeyAction::setDefault: return QStringLiteral("SET DEFAULT");
    case ForeignKeyAction::restrict: return QStringLiteral("RESTRICT");
    case ForeignKeyAction::noAction: return QStringLiteral("NO ACTION");
    }
    return {};
}

QString literal(const SqlValue& value) {
    switch (value.type()) {
    case SqlValue::Type::null:
    case SqlValue::Type::integer:
    case SqlValue::Type::text:
        return value.debugText();  // NULL, 42, 'quoted'' text'
    // Parentheses make the DEFAULT an expression instead of a bare number.
    case SqlValue::Type::real:
        return QStringLiteral("(%1)").arg(value.debugText());
    case SqlValue::Type::blob:
        break;
    }
    throw std::invalid_argument("blob defaults are not supported");
}

}  // namespace

ColumnDefinition::ColumnDefinition(QString name, ColumnType type)
    : m_name(std::move(name)), m_type(type) {}

ColumnDefinition& ColumnDefinition::notNull() {
    m_notNull = true;
    return *this;
}

ColumnDefinition& ColumnDefinition::defaults(const SqlValue& value) {
    m_default = value;
    return *this;
}

// SQLite accepts AUTOINCREMENT only on an INTEGER primary key, so the column must be
// ColumnType::integer.
ColumnDefinition& ColumnDefinition::primaryKeyAutoIncrement() {
    m_primaryKey = true;
    return *this;
}

ColumnDefinition& ColumnDefinition::references(const QString& table, const QString& column,
                                               ForeignKeyAction onDelete) {
    m_referencedTable = table;
    m_referencedColumn = column;
    m_onDelete = onDelete;
    return *this;
}

ColumnDefinition& ColumnDefinition::indexed() {
    m_indexed = true;
    return *this;
}

QString ColumnDefinition::sql() const {
    QString sql = DatabaseConnection::quotedIdentifier(m_name) + QLatin1Char(' ') + typeName(m_type);
    if (m_primaryKey) sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (m_notNull) sql += QStringLiteral(" NOT NULL");
    // A stored null value writes DEFAULT NULL, while a column on which defaults() was never called
    // gets no DEFAULT clause.
    if (m_default) sql += QStringLiteral(" DEFAULT ") + literal(*m_default);
    // An empty table name means no foreign key, and m_onDelete is then ignored. The three-argument
    // arg() fills all places in one pass, so a percent sign in a name can't be taken for a
    // placeholder.
    if (!m_referencedTable.isEmpty()) {
        sql += QStringLiteral(" REFERENCES %1(%2) ON DELETE %3")
                   .arg(DatabaseConnection::quotedIdentifier(m_referencedTable),
                        DatabaseConnection::quotedIdentifier(m_referencedColumn),
                        actionName(m_onDelete));
    }
    return sql;
}
