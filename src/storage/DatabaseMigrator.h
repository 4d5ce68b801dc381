#pragma once

#include "DatabaseConnection.h"
#include "DatabaseQueue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Named schema migrations, applied in registration order, each at most once per database.
//
// Each unapplied migration runs in its own transaction with foreign-key enforcement
// suspended; before the commit its identifier is recorded and PRAGMA foreign_key_check must
// report nothing, else the migration fails. A failing migration is rolled back alone: the
// ones before it stay applied, so the next run starts again with it. The failure is thrown
// as DatabaseError naming the migration. Enforcement is switched back on afterwards in every
// case.
//
// Identifiers recorded in the database that this program does not know (a newer version ran
// on the file) are kept and ignored; the known ones are still applied.
class DatabaseMigrator {
public:
    using Migration = std::function<void(DatabaseConnection&)>;

    // The bookkeeping table: one row per applied identifier, in the order applied.
    static inline const QString kMigrationsTable = QStringLiteral("tavrin_migrations");

    // Throws std::invalid_argument for an empty or repeated identifier.
    void registerMigration(const QString& identifier, Migration migration);

    // Applies every unapplied migration.
    void migrate(DatabaseQueue& queue) const;
    // Applies the unapplied migrations up to and including `lastIdentifier` (for building
    // databases of an older schema). Throws std::invalid_argument for an unknown identifier.
    void migrate(DatabaseQueue& queue, const QString& lastIdentifier) const;

    QStringList migrationIdentifiers() const;
    // Recorded identifiers in the order they were applied; empty before the first run.
    static QStringList appliedIdentifiers(DatabaseConnection& db);

private:
    void migrateUpTo(DatabaseQueue& queue, qsizetype count) const;

    std::vector<std::pair<QString, Migration>> m_migrations;
};
