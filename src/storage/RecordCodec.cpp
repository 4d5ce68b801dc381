/*
 * Builds parameterised statements from pairs of column and value, and addresses single rows by id.
 * Names are quoted into the text and values are bound; one loop appends both, so the nth
 * placeholder meets the nth value. The record templates in the header call these functions with
 * the result of encode() and pass a fetched row to decode().
 */
#include "RecordCodec.h"

#include <QStringList>

qint64 RecordCodec::insert(DatabaseConnection& db, const QString& table,
                           const ColumnValues& values) {
    QStringList columns;
    QStringList placeholders;
    QList<SqlValue> args;
    for (const auto& [column, value] : values) {
        columns.append(DatabaseConnection::quotedIdentifier(column));
        placeholders.append(QStringLiteral("?"));
        args.append(value);
    }
    const QString quotedTable = DatabaseConnection::quotedIdentifier(table);
    // SQL has no INSERT with an empty column list in SQLite, so a record without columns needs the
    // DEFAULT VALUES form.
    if (columns.isEmpty()) {
        db.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable));
    } else {
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quotedTable, columns.join(QStringLiteral(", ")),
                            placeholders.join(QStringLiteral(", "))),
                   args);
    }
    return db.lastInsertRowId();
}

bool RecordCodec::update(DatabaseConnection& db, const QString& table, const ColumnValues& values,
                         qint64 id) {
    QStringList assignments;
    QList<SqlValue> args;
    for (const auto& [column, value] : values) {
        if (column == kIdColumn) continue;
        assignments.append(DatabaseConnection::quotedIdentifier(column) + QStringLiteral(" = ?"));
        args.append(value);
    }
    // An UPDATE with nothing to set is not valid SQL; no statement runs, and the answer is false
    // even if the row exists.
    if (assignments.isEmpty()) return false;
    // Last, because the placeholder of the WHERE clause follows those of SET: two columns make
    // three values.
    args.append(id);
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?")
                   .arg(DatabaseConnection::quotedIdentifier(table),
                        assignments.join(QStringLiteral(", "))),
               args);
    // SQLite counts a matched row even when the new values equal the old ones.
    return db.changes() > 0;
}

bool RecordCodec::deleteById(DatabaseConnection& db, const QString& table, qint64 id) {
    db.execute(QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?")
                   .arg(DatabaseConnection::quotedIdentifier(table)),
               {id});
    return db.changes() > 0;
}

std::optional<Row> RecordCodec::fetchRowById(DatabaseConnection& db, const QString& table,
                                             qint64 id) {
    return db.queryOne(QStringLiteral("SELECT * FROM %1 WHERE \"id\" = ?")
                           .arg(DatabaseConnection::quotedIdentifier(table)),
                       {id});
}
