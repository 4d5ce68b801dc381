#pragma once

#include "DatabaseConnection.h"
#include "DatabaseMigrator.h"
#include "DatabaseQueue.h"

#include <QString>
#include <memory>

class AppPaths;

// The program's one database: the serial queue on "tavrin.sqlite" in the application-support
// folder, with the schema brought up to date by `migrator()`. Made once by the composition
// root and handed to the stores; it has no state besides the queue and no lock of its own.
//
// Schema (after all migrations): tables clipItem, board, boardItem, boardGroup; indexes
// clipItem_on_createdAt, clipItem_on_contentHash, boardItem_on_boardId, clipItem_normalizedHash.
class AppDatabase {
public:
    static inline const QString kDatabaseFileName = QStringLiteral("tavrin.sqlite");

    // Creates the application-support folder (mode 0700, everything in it narrowed to the
    // owner, see AppPaths) when missing, opens "tavrin.sqlite" in it and applies every pending
    // migration. Throws AppPaths::Error when the folder cannot be made, DatabaseError when the
    // file cannot be opened or a migration fails.
    static AppDatabase open(const AppPaths& paths);
    // The same on a given database file (its folder must exist). A new file is made 0600, so
    // its journals are too; an existing file and its journals lose their group and other bits.
    static AppDatabase openFile(const QString& filePath);
    // A private in-memory database with the same schema; nothing reaches the disk.
    static AppDatabase inMemory();

    // The ten migrations "v1" ... "v10-start-up-indexes" in order.
    static DatabaseMigrator migrator();

    // The folder holding the database; other parts place their model folders in it.
    // Not created by this call.
    static QString appSupportDirectory(const AppPaths& paths);
    // `base` with "Tavrin" (release identifier) or "Tavrin-<bundleIdentifier>" appended.
    static QString appDataFolderName(const QString& base, const QString& bundleIdentifier);

    // Empties all four tables and restarts their ids at 1, with secure_delete switched on
    // for the connection. Run it inside a write transaction: a failure then rolls back all of
    // it. The first failing statement stops and is thrown.
    static void secureWipe(DatabaseConnection& db);
    // Folds a write-ahead log into the file (where there is one) and rebuilds the file so
    // that freed pages hold nothing. Must run outside any transaction
    // (`dbQueue().writeWithoutTransaction`).
    static void checkpointAndVacuum(DatabaseConnection& db);

    DatabaseQueue& dbQueue() const { return *m_queue; }

    // True when clipItem or boardItem holds a row, i.e. there is content sealed with some
    // key. Start-up refuses to make a fresh content key over such data.
    bool hasSealedContent() const;

    AppDatabase(AppDatabase&&) noexcept = default;
    AppDatabase& operator=(AppDatabase&&) noexcept = default;

private:
    explicit AppDatabase(std::unique_ptr<DatabaseQueue> queue);
    static void makePrivate(const QString& filePath);

    std::unique_ptr<DatabaseQueue> m_queue;
};
