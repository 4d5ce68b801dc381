/*
 * Runs registered schema steps against a database and keeps a table of those done. Both migrate
 * overloads reduce to a count of leading entries in the registered list, which migrateUpTo walks
 * inside a single queue closure: it creates the bookkeeping table if needed, reads the recorded
 * identifiers once and skips the entries found there. Each remaining entry commits or rolls back
 * by itself.
 */
#include "DatabaseMigrator.h"

#include "DatabaseError.h"

#include <QSet>
#include <sqlite3.h>
#include <stdexcept>

void DatabaseMigrator::registerMigration(const QString& identifier, Migration migration) {
    if (identifier.isEmpty()) throw std::invalid_argument("empty migration identifier");
    for (const auto& [known, unused] : m_migrations) {
        if (known == identifier)
            throw std::invalid_argument("migration registered twice: " + identifier.toStdString());
    }
    m_migrations.emplace_back(identifier, std::move(migration));
}

QStringList DatabaseMigrator::migrationIdentifiers() const {
    QStringList identifiers;
    for (const auto& [identifier, unused] : m_migrations) identifiers.append(identifier);
    return identifiers;
}

QStringList DatabaseMigrator::appliedIdentifiers(DatabaseConnection& db) {
    const bool exists =
        db.queryValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                     "name = ?"),
                      {kMigrationsTable})
            .toInt64() > 0;
    // On a database that was never migrated the SELECT below would fail for want of the table, so
    // its absence counts as an empty list.
    if (!exists) return {};
    QStringList identifiers;
    const auto rows = db.query(QStringLiteral("SELECT identifier FROM %1 ORDER BY rowid")
                                   .arg(DatabaseConnection::quotedIdentifier(kMigrationsTable)));
    for (const Row& row : rows) identifiers.append(row.text(QStringLiteral("identifier")));
    return identifiers;
}

void DatabaseMigrator::migrate(DatabaseQueue& queue) const {
    migrateUpTo(queue, qsizetype(m_migrations.size()));
}

void DatabaseMigrator::migrate(DatabaseQueue& queue, const QString& lastIdentifier) const {
    for (size_t i = 0; i < m_migrations.size(); ++i) {
        if (m_migrations[i].first == lastIdentifier) {
            // The index becomes a count: a match at index 2 applies entries 0 to 2, hence 3.
            migrateUpTo(queue, qsizetype(i + 1));
            return;
        }
    }
    throw std::invalid_argument("unknown migration: " + lastIdentifier.toStdString());
}

void DatabaseMigrator::migrateUpTo(DatabaseQueue& queue, qsizetype count) const {
    queue.writeWithoutTransaction([&](DatabaseConnection& db) {
        const QString table = DatabaseConnection::quotedIdentifier(kMigrationsTable);
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (identifier TEXT NOT NULL "
                                  "PRIMARY KEY)")
                       .arg(table));
        const QStringList recorded = appliedIdentifiers(db);
        // One snapshot serves the whole loop, since registration refuses duplicates and no
        // identifier can come up twice.
        const QSet<QString> applied(recorded.begin(), recorded.end());

        for (qsizetype i = 0; i < count; ++i) {
            const auto& [identifier, migration] = m_migrations[size_t(i)];
            if (applied.contains(identifier)) continue;

            // Enforcement can only be switched outside a transaction. Suspending it lets a
            // migration reshape tables; the check below then verifies the result as a whole.
            db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            const auto abandon = [&db] {
                if (db.isInTransaction()) {
                    try {
                        db.execute(QStringLiteral("ROLLBACK"));
                    } catch (const DatabaseError&) {
                        // The migration's own failure is the one to report.
                    }
                }
                db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            };
            try {
                db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
                migration(db);
                // Recorded in the migration's own transaction, so the schema change and its record
                // take effect together or not at all.
                db.execute(QStringLiteral("INSERT INTO %1 (identifier) VALUES (?)").arg(table),
                           {identifier});
                const auto violation = db.queryOne(QStringLiteral("PRAGMA foreign_key_check"));
                if (violation) {
                    throw DatabaseError(
                        SQLITE_CONSTRAINT_FOREIGNKEY,
                        QStringLiteral("FOREIGN KEY constraint failed in table %1")
                            .arg(violation->value(0).toText()));
                }
                db.execute(QStringLiteral("COMMIT TRANSACTION"));
            } catch (const DatabaseError& error) {
                abandon();
                // Keeps the extended code, so cause() still tells a busy or full database from a
                // faulty statement.
                throw DatabaseError(error.extendedCode(),
                                    QStringLiteral("migration %1 failed: %2")
                                        .arg(identifier, error.message()),
                                    error.sql());
            } catch (...) {
                abandon();
                throw;
            }
            db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        }
    });
}
