#pragma once

// Store failures for tests of the stores' users (panel actions, windows): a temporary trigger
// on the environment's one database connection makes chosen writes fail, so the real store
// code runs, rolls its transaction back and throws its own typed error, exactly as on a full
// disk or a locked file. Nothing in the stores changes for the test.
//
// Table names, ids and conditions come from the test itself. The triggers live as long as the
// connection or until clear().

#include <AppDatabase.h>
#include <DatabaseConnection.h>
#include <DatabaseQueue.h>

#include <QString>
#include <QStringList>
#include <optional>

class StoreFaults {
public:
    explicit StoreFaults(AppDatabase& database) : m_database(database) {}
    ~StoreFaults() { clear(); }
    StoreFaults(const StoreFaults&) = delete;
    StoreFaults& operator=(const StoreFaults&) = delete;

    // Every insert into `table` fails.
    void failInserts(const QString& table) { add(QStringLiteral("INSERT"), table, std::nullopt); }
    // Updates of `table` fail: of the row with that id, or of every row.
    void failUpdates(const QString& table, std::optional<qint64> rowID = std::nullopt) {
        add(QStringLiteral("UPDATE"), table, rowID);
    }
    // Deletes from `table` fail: of the row with that id, or of every row.
    void failDeletes(const QString& table, std::optional<qint64> rowID = std::nullopt) {
        add(QStringLiteral("DELETE"), table, rowID);
    }
    // Writes of `operation` ("INSERT", "UPDATE" or "DELETE") on `table` fail for the rows
    // `condition` selects: SQL over NEW or OLD, on plain columns (contents are sealed).
    void failWhere(const QString& operation, const QString& table, const QString& condition) {
        add(operation, table, QStringLiteral(" WHEN ") + condition);
    }
    // Every write works again.
    void clear() {
        for (const QString& name : m_triggers) {
            run(QStringLiteral("DROP TRIGGER IF EXISTS temp.\"%1\"").arg(name));
        }
        m_triggers.clear();
    }

private:
    void add(const QString& operation, const QString& table, std::optional<qint64> rowID) {
        add(operation, table,
            rowID ? QStringLiteral(" WHEN OLD.id = %1").arg(*rowID) : QString());
    }
    void add(const QString& operation, const QString& table, const QString& when) {
        const QString name = QStringLiteral("testFault%1").arg(m_triggers.size());
        run(QStringLiteral("CREATE TEMP TRIGGER \"%1\" BEFORE %2 ON \"%3\"%4 BEGIN "
                           "SELECT RAISE(ABORT, 'injected store fault'); END")
                .arg(name, operation, table, when));
        m_triggers.append(name);
    }
    void run(const QString& sql) {
        m_database.dbQueue().writeWithoutTransaction(
            [&](DatabaseConnection& db) { db.execute(sql); });
    }

    AppDatabase& m_database;
    QStringList m_triggers;
};
