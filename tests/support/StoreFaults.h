#pragma once

// Failures of chosen store writes for tests of the stores' users. A trigger on a table aborts
// the statement whenever a condition over the row holds, so the store call throws its own
// DatabaseError and rolls its transaction back, exactly as a real failing write would; every
// other write goes through. Rows are chosen by plain columns (ids, times, the source
// application's name, the board id), since the contents are sealed.
//
//   StoreFaults faults([&](const QString& sql) { executeSql(sql); });
//   faults.failDeletes(QStringLiteral("clipItem"), QStringLiteral("OLD.id = 7"));
//   faults.failInserts(QStringLiteral("boardItem"), QStringLiteral("NEW.boardID = 2"));
//
// `condition` and `table` are the test's own fixed SQL.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class StoreFaults {
public:
    using ExecuteSql = std::function<void(const QString& sql)>;

    // Runs its SQL through `executeSql`, on the connection the stores use.
    explicit StoreFaults(ExecuteSql executeSql) : m_execute(std::move(executeSql)) {}
    StoreFaults(const StoreFaults&) = delete;
    StoreFaults& operator=(const StoreFaults&) = delete;

    // New rows of `table` for which `condition` (over NEW) holds are refused.
    void failInserts(const QString& table, const QString& condition) {
        add(QStringLiteral("INSERT"), table, condition);
    }
    // Changes of rows of `table` for which `condition` (over OLD and NEW) holds are refused.
    void failUpdates(const QString& table, const QString& condition) {
        add(QStringLiteral("UPDATE"), table, condition);
    }
    // Deletions of rows of `table` for which `condition` (over OLD) holds are refused.
    void failDeletes(const QString& table, const QString& condition) {
        add(QStringLiteral("DELETE"), table, condition);
    }
    // Every write goes through again.
    void clear() {
        for (const QString& name : std::as_const(m_triggers)) {
            m_execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
        }
        m_triggers.clear();
    }

private:
    void add(const QString& event, const QString& table, const QString& condition) {
        const QString name = QStringLiteral("injectedFault%1").arg(m_triggers.size() + 1);
        m_execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN "
                                 "SELECT RAISE(ABORT, 'injected fault'); END")
                      .arg(name, event, table, condition));
        m_triggers.append(name);
    }

    ExecuteSql m_execute;
    QStringList m_triggers;
};
