#pragma once

#include "SqlValue.h"

#include <QString>
#include <optional>

// Declared SQL types of the schema. BOOLEAN holds 0/1 and DATETIME the text of DateTimeText.
enum class ColumnType { integer, real, text, blob, boolean, datetime };

enum class ForeignKeyAction { cascade, setNull, setDefault, restrict, noAction };

// One column for TableBuilder: type and constraints, chained:
//   table.column("createdAt", ColumnType::datetime).notNull().indexed();
// Names are identifiers of the program ([A-Za-z_][A-Za-z0-9_]*); anything else throws
// std::invalid_argument when the SQL is made.
class ColumnDefinition {
public:
    ColumnDefinition(QString name, ColumnType type);

    ColumnDefinition& notNull();
    // DEFAULT <literal>: NULL, an integer, a real or a text (quoted).
    ColumnDefinition& defaults(const SqlValue& value);
    ColumnDefinition& primaryKeyAutoIncrement();
    ColumnDefinition& references(const QString& table, const QString& column,
                                 ForeignKeyAction onDelete);
    // Creates the plain index "<table>_on_<column>" together with the column.
    ColumnDefinition& indexed();

    const QString& name() const { return m_name; }
    bool isIndexed() const { return m_indexed; }
    // The column's part of CREATE TABLE / ALTER TABLE ADD COLUMN.
    QString sql() const;

private:
    QString m_name;
    ColumnType m_type;
    bool m_notNull = false;
    bool m_primaryKey = false;
    bool m_indexed = false;
    std::optional<SqlValue> m_default;
    QString m_referencedTable;
    QString m_referencedColumn;
    ForeignKeyAction m_onDelete = ForeignKeyAction::noAction;
};
