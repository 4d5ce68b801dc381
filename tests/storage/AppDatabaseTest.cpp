/*
 * Exercises the SQLite store through its public entry points: the schema of a fresh database, the
 * files and permissions left on disk, migration from older states, foreign keys, wiping and index
 * use. The insert helpers write rows with few columns, and names, columns and countOf read the
 * outcome back from the database itself. Tests work on an in-memory database or on files in the
 * temporary folder that the AppDatabaseFile fixture owns. Where an older file is needed, an inner
 * scope builds it and closes that connection before AppDatabase opens the same path. Row ids are
 * written as plain numbers, which relies on fresh tables counting from 1.
 */
#include "AppDatabase.h"
#include "AppPaths.h"
#include "DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Compared as a whole list, so the order counts: it is the order of registration, not of text,
// which would put v10 right after v1. The prefix mid(0, 4) is also used as the state at v4-ocr. A
// new migration has to be appended here too.
const QStringList kAllMigrations = {
    "v1",
    "v2-boards",
    "v3-thumbnails",
    "v4-ocr",
    "v5-protected-boards",
    "v6-clip-titles",
    "v7-board-groups",
    "v8-normalized-hash",
    "v9-expiry-index",
    "v10-start-up-indexes",
};

// Lists the tables or indexes in sqlite_master, leaving out SQLite's internal ones, such as
// automatic indexes, and the migrator's own bookkeeping table. Rows come sorted by name, so the
// expected lists have to be sorted the same way.
QStringList names(DatabaseConnection& db, const char* type) {
    QStringList result;
    const auto rows = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND "
                                              "name NOT LIKE 'sqlite_%' AND name != ? ORDER BY name"),
                               {type, DatabaseMigrator::kMigrationsTable});
    for (const Row& row : rows) result.append(row.text(QStringLiteral("name")));
    return result;
}

// "name TYPE [NOT NULL] [DEFAULT x] [PK]" per column, in file order.
QStringList columns(DatabaseConnection& db, const QString& table) {
    QStringList result;
    const auto rows = db.query(
        QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"),
        {table});
    for (const Row& row : rows) {
        QString column = row.text(QStringLiteral("name")) + ' ' + row.text(QStringLiteral("type"));
        if (row.boolean(QStringLiteral("notnull"))) column += QStringLiteral(" NOT NULL");
        // SQLite reports the default as its SQL text, and as NULL when there is none, so a column
        // declared DEFAULT 0 yields " DEFAULT 0" and a column without a default adds nothing.
        if (auto value = row.optionalText(QStringLiteral("dflt_value")))
            column += QStringLiteral(" DEFAULT ") + *value;
        if (row.boolean(QStringLiteral("pk"))) column += QStringLiteral(" PK");
        result.append(column);
    }
    return result;
}

// A fixed time keeps the rows independent of the clock.
QString nowText() {
    return QStringLiteral("2025-03-01 17:04:09.120");
}

// Names no column added after v4-ocr, because the migration test calls this on that older schema.
// The group and the protection flag are left to their defaults.
void insertBoard(DatabaseConnection& db, const QString& name) {
    db.execute(QStringLiteral("INSERT INTO board (name, colorHex, sortOrder, createdAt) "
                              "VALUES (?, '#ff0000', 1024, ?)"),
               {name, nowText()});
}

// The board id is passed on unchecked. Two tests hand in ids of boards that do not exist, 42 and
// 999, to provoke the foreign key.
void insertBoardItem(DatabaseConnection& db, qint64 boardId) {
    db.execute(QStringLiteral("INSERT INTO boardItem (boardId, kind, createdAt, sortOrder, "
                              "contentHash, byteSize) VALUES (?, 'text', ?, 1024, 'h', 1)"),
               {boardId, nowText()});
}

// Every clip gets the same hash 'h', and the erasure test inserts two in a row, so this depends on
// the contentHash index not being unique. Like insertBoard, it also has to work at v4-ocr.
void insertClip(DatabaseConnection& db) {
    db.execute(QStringLiteral("INSERT INTO clipItem (kind, createdAt, contentHash, byteSize) "
                              "VALUES ('text', ?, 'h', 1)"),
               {nowText()});
}

void insertGroup(DatabaseConnection& db) {
    db.execute(QStringLiteral("INSERT INTO boardGroup (name, sortOrder) VALUES ('g', 1024)"));
}

// A table name cannot be bound as a parameter, so it goes into the SQL text as a quoted
// identifier.
qint64 countOf(DatabaseConnection& db, const QString& table) {
    return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") +
                         DatabaseConnection::quotedIdentifier(table))
        .toInt64();
}

// Gives each test its own folder, which QTemporaryDir deletes with the fixture. Databases declared
// in a test body are destroyed before that, so their files are closed by then. The file at
// filePath() does not exist until a test creates it.
class AppDatabaseFile : public ::testing::Test {
protected:
    QString filePath() const { return dir.filePath(QStringLiteral("tavrin.sqlite")); }
    QTemporaryDir dir;
};

}  // namespace

TEST(AppDatabaseSchema, FreshDatabaseHasTheFullSchema) {
    AppDatabase database = AppDatabase::inMemory();
    database.dbQueue().read([](DatabaseConnection& db) {
        // A table or index added by a new migration has to be entered here in its sorted place.
        EXPECT_EQ(names(db, "table"),
                  QStringList({"board", "boardGroup", "boardItem", "clipItem"}));
        EXPECT_EQ(names(db, "index"),
                  QStringList({"boardItem_on_boardId", "clipItem_expiresAt", "clipItem_images",
                               "clipItem_normalizedHash", "clipItem_on_contentHash",
                               "clipItem_on_createdAt", "clipItem_pinned"}));
        EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), kAllMigrations);

        // Column order is part of the comparison. SQLite puts a column added by ALTER TABLE at the
        // end, so a later addition belongs at the end of its list.
        EXPECT_EQ(columns(db, "clipItem"),
                  QStringList({"id INTEGER PK", "kind TEXT NOT NULL", "encPlainText BLOB",
                               "encRtfData BLOB", "encImageData BLOB", "encFileURLs BLOB",
                               "sourceAppBundleID TEXT", "sourceAppName TEXT",
                               "createdAt DATETIME NOT NULL", "isPinned BOOLEAN NOT NULL DEFAULT 0",
                               "contentHash TEXT NOT NULL", "byteSize INTEGER NOT NULL",
                               "expiresAt DATETIME", "encThumbnail BLOB", "encOcrText BLOB",
                               "encTitle BLOB", "normalizedHash TEXT"}));
        EXPECT_EQ(columns(db, "board"),
                  QStringList({"id INTEGER PK", "name TEXT NOT NULL", "colorHex TEXT NOT NULL",
                               "symbolName TEXT", "sortOrder INTEGER NOT NULL",
                               "createdAt DATETIME NOT NULL",
                               "isProtected BOOLEAN NOT NULL DEFAULT 0", "groupId INTEGER"}));
        EXPECT_EQ(columns(db, "boardItem"),
                  QStringList({"id INTEGER PK", "boardId INTEGER NOT NULL", "kind TEXT NOT NULL",
                               "encTitle BLOB", "encPlainText BLOB", "encRtfData BLOB",
                               "encImageData BLOB", "encFileURLs BLOB", "sourceAppBundleID TEXT",
                               "sourceAppName TEXT", "createdAt DATETIME NOT NULL",
                               "lastUsedAt DATETIME", "sortOrder INTEGER NOT NULL",
                               "contentHash TEXT NOT NULL", "byteSize INTEGER NOT NULL",
                               "encThumbnail BLOB", "encOcrText BLOB"}));
        EXPECT_EQ(columns(db, "boardGroup"),
                  QStringList({"id INTEGER PK", "name TEXT NOT NULL", "sortOrder INTEGER NOT NULL",
                               "isCollapsed BOOLEAN NOT NULL DEFAULT 0"}));

        // One row per foreign key of both tables. The names table and from are SQL keywords and
        // need the quotes.
        const auto keys = db.query(QStringLiteral(
            "SELECT 'boardItem' AS owner, \"table\", \"from\", on_delete "
            "FROM pragma_foreign_key_list('boardItem') UNION ALL "
            "SELECT 'board', \"table\", \"from\", on_delete FROM pragma_foreign_key_list('board')"));
        QStringList described;
        for (const Row& key : keys)
            described.append(key.text("owner") + '.' + key.text("from") + "->" + key.text("table") +
                             ' ' + key.text("on_delete"));
        described.sort();
        EXPECT_EQ(described, QStringList({"board.groupId->boardGroup SET NULL",
                                          "boardItem.boardId->board CASCADE"}));
        // Enforcement is a setting of the connection in SQLite, not of the file. With it off, the
        // keys checked above would be declared but have no effect.
        EXPECT_EQ(db.queryValue("PRAGMA foreign_keys").toInt64(), 1);
    });
}

TEST_F(AppDatabaseFile, OpenCreatesTheFolderAndFile) {
    // Neither data nor data/share exists yet, so opening has to create the parent folders as well.
    const AppPaths paths(dir.filePath("data/share"), dir.filePath("cache"), "app.tavrin.Test");
    AppDatabase database = AppDatabase::open(paths);
    const QString folder = AppDatabase::appSupportDirectory(paths);
    EXPECT_EQ(folder, dir.filePath("data/share/Tavrin-app.tavrin.Test"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/tavrin.sqlite"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: full access for
    // the owner, none for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(database.dbQueue().read(&DatabaseMigrator::appliedIdentifiers), kAllMigrations);
}

namespace {

// Uses lstat, so a symbolic link is described itself and not its target. A missing path gives 0,
// which matches no expected mode and so fails the comparison. The mask 07777 keeps setuid, setgid
// and sticky, so a stray one of those shows up too.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Sets the process's umask for the length of a scope.
class UmaskScope {
public:
    // Setting the mask is also how the old one is learned: umask returns the previous value. The
    // destructor puts it back even when an ASSERT leaves the test early, so later tests in the
    // process are not affected.
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

}  // namespace

// Under the usual umask 022 SQLite would make the file 0644 and its journal likewise.
TEST_F(AppDatabaseFile, DatabaseAndJournalAreMadeForTheUserAlone) {
    // Set explicitly so that the result does not depend on the shell that starts the tests. With
    // 022, a file requested as 0666 ends up as 0644, which the check for 0600 would catch.
    const UmaskScope umask(022);
    const AppPaths paths(dir.filePath("data"), dir.filePath("cache"), "app.tavrin.Test");
    AppDatabase database = AppDatabase::open(paths);
    const QString file = AppDatabase::appSupportDirectory(paths) + "/tavrin.sqlite";
    EXPECT_EQ(modeOf(file), 0600u);
    // The insert has to come before the journal is looked for, since SQLite creates the journal
    // when a transaction first changes something. After the commit it could be gone, so both
    // checks are made inside the callback.
    database.dbQueue().write([&](DatabaseConnection& db) {
        insertBoard(db, "Neu");
        // The rollback journal exists while the transaction is open.
        ASSERT_TRUE(QFileInfo::exists(file + "-journal"));
        EXPECT_EQ(modeOf(file + "-journal"), 0600u);
    });
}

// Files left by an earlier version, or made by anything else in the folder, are narrowed to
// their owner at the next open; a symbolic link is not followed.
TEST_F(AppDatabaseFile, ExistingFilesAreNarrowedAtOpen) {
    const AppPaths paths(dir.filePath("data"), dir.filePath("cache"), "app.tavrin.Test");
    const QString folder = AppDatabase::appSupportDirectory(paths);
    { AppDatabase first = AppDatabase::open(paths); }
    // Two levels of folders, so that narrowing only the direct children of the data folder would
    // fail.
    ASSERT_TRUE(QDir().mkpath(folder + "/models/small"));
    // The mode is set with chmod after creation because the umask would otherwise cut bits from
    // it. An ASSERT in here leaves the lambda, not the test.
    const auto make = [](const QString& path, mode_t mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    make(folder + "/tavrin.sqlite-journal", 0644);  // empty: no transaction to roll back
    make(folder + "/models/small/weights.bin", 0664);
    // An executable file shows that the owner's bits are kept: 0755 has to become 0700, not 0600.
    make(folder + "/models/run.sh", 0755);
    make(dir.filePath("outside"), 0644);
    // The link leads to a file outside the data folder. Since chmod follows links, a walk that did
    // not skip them would change that file.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("outside")).constData(),
                        QFile::encodeName(folder + "/models/link").constData()),
              0);
    for (const QString& path : {folder, folder + "/models", folder + "/models/small"}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }
    // The first open made this file private, so it is widened again to give the second open
    // something to correct.
    ASSERT_EQ(::chmod(QFile::encodeName(folder + "/tavrin.sqlite").constData(), 0644), 0);

    AppDatabase database = AppDatabase::open(paths);

    // In each row the group and other bits go and the owner's stay: 0664 becomes 0600 and 0755
    // becomes 0700. The empty path is the data folder itself. As modeOf gives 0 for a missing
    // file, the rows also prove that the files are still there.
    const struct {
        const char* path;
        mode_t mode;
    } expected[] = {
        {"", 0700},
        {"/tavrin.sqlite", 0600},
        {"/tavrin.sqlite-journal", 0600},
        {"/models", 0700},
        {"/models/small", 0700},
        {"/models/small/weights.bin", 0600},
        {"/models/run.sh", 0700},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(modeOf(folder + e.path), e.mode) << e.path;
    }
    EXPECT_EQ(modeOf(dir.filePath("outside")), 0644u);
}

TEST_F(AppDatabaseFile, OlderFileMigratesWithDefaultsAndReopeningChangesNothing) {
    {
        // A bare queue is used because AppDatabase::openFile would run every migration at once.
        // The scope closes this connection before the file is opened again.
        DatabaseQueue queue(filePath());
        // Runs up to and including the named migration, so four identifiers are recorded
        // afterwards.
        AppDatabase::migrator().migrate(queue, "v4-ocr");
        queue.write([](DatabaseConnection& db) {
            EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), kAllMigrations.mid(0, 4));
            insertBoard(db, "Alt");
            insertClip(db);
        });
    }
    // Declared outside both scopes so that the number read at the first open can be compared after
    // the second.
    int schemaVersion = 0;
    {
        AppDatabase database = AppDatabase::openFile(filePath());
        database.dbQueue().read([&](DatabaseConnection& db) {
            EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), kAllMigrations);
            // The dereference relies on the one board inserted above. Its row predates both
            // columns: isProtected is NOT NULL and takes its default 0, while groupId has no
            // default and is null.
            const Row board = *db.queryOne("SELECT isProtected, groupId FROM board");
            EXPECT_EQ(board.value("isProtected"), SqlValue(0));
            EXPECT_TRUE(board.value("groupId").isNull());
            const Row clip = *db.queryOne("SELECT encTitle, normalizedHash FROM clipItem");
            EXPECT_TRUE(clip.value("encTitle").isNull());
            // The migration adds the column without working out a hash for clips that are already
            // stored.
            EXPECT_TRUE(clip.value("normalizedHash").isNull());
            // SQLite raises this counter with every schema change, so an equal value after
            // reopening shows that no migration touched the schema a second time.
            schemaVersion = int(db.queryValue("PRAGMA schema_version").toInt64());
        });
    }
    AppDatabase reopened = AppDatabase::openFile(filePath());
    reopened.dbQueue().read([&](DatabaseConnection& db) {
        EXPECT_EQ(db.queryValue("PRAGMA schema_version").toInt64(), schemaVersion);
        EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), kAllMigrations);
        EXPECT_EQ(countOf(db, "board"), 1);
        EXPECT_EQ(countOf(db, "clipItem"), 1);
    });
}

// A file that is no database is reported and left exactly as it was.
TEST_F(AppDatabaseFile, UnopenableFileIsAnErrorAndStaysUntouched) {
    // 38 bytes repeated 200 times give 7600, well beyond SQLite's 100-byte header. An empty file
    // would not do, because SQLite takes that for a new database.
    const QByteArray garbage = QByteArray("not a database at all, just some text\n").repeated(200);
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    try {
        AppDatabase::openFile(filePath());
        FAIL() << "garbage opened as a database";
    } catch (const DatabaseError& error) {
        // SQLite reads the header at the first access rather than when the handle is opened, so
        // this code can come from a later statement than the open itself.
        EXPECT_EQ(error.code(), SQLITE_NOTADB) << error.message().toStdString();
        EXPECT_FALSE(error.description().isEmpty());
    }
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);

    EXPECT_THROW(AppDatabase::openFile(dir.path()), DatabaseError);  // a folder
}

TEST_F(AppDatabaseFile, UnknownRecordedMigrationsAreKept) {
    {
        // Builds a file at v2-boards that also records an identifier this program does not know,
        // as a newer release would leave it.
        DatabaseQueue queue(filePath());
        AppDatabase::migrator().migrate(queue, "v2-boards");
        queue.write([](DatabaseConnection& db) {
            db.execute("INSERT INTO tavrin_migrations (identifier) VALUES ('v99-from-the-future')");
        });
    }
    AppDatabase database = AppDatabase::openFile(filePath());
    const QStringList applied = database.dbQueue().read(&DatabaseMigrator::appliedIdentifiers);
    EXPECT_TRUE(applied.contains("v99-from-the-future"));
    // Membership is checked instead of the whole list, as the place of the unknown entry is not
    // laid down here. The eight migrations after v2-boards must have run in spite of it.
    for (const QString& id : kAllMigrations) EXPECT_TRUE(applied.contains(id)) << id.toStdString();
}

TEST(AppDatabaseSchema, DeletesCascadeOrSetNull) {
    AppDatabase database = AppDatabase::inMemory();
    // In fresh tables the group gets id 1 and the boards A and B get 1 and 2. Board 1 receives two
    // items and board 2 one.
    database.dbQueue().write([](DatabaseConnection& db) {
        insertGroup(db);
        insertBoard(db, "A");
        insertBoard(db, "B");
        db.execute("UPDATE board SET groupId = 1");
        insertBoardItem(db, 1);
        insertBoardItem(db, 1);
        insertBoardItem(db, 2);

        // The cascade removes both items of board 1 and leaves the single item of board 2.
        db.execute("DELETE FROM board WHERE id = 1");
        EXPECT_EQ(db.queryValue("SELECT COUNT(*) FROM boardItem WHERE boardId = 1").toInt64(), 0);
        EXPECT_EQ(countOf(db, "boardItem"), 1);

        // Board B must survive the loss of its group with groupId null. A cascade here would
        // delete the board, and its item with it.
        db.execute("DELETE FROM boardGroup");
        EXPECT_EQ(countOf(db, "board"), 1);
        EXPECT_TRUE(db.queryValue("SELECT groupId FROM board").isNull());
    });
}

TEST(AppDatabaseSchema, BoardItemOfAMissingBoardIsRefused) {
    AppDatabase database = AppDatabase::inMemory();
    try {
        // The error leaves the callback and then write itself, so the caller sees it and the
        // insert is not kept.
        database.dbQueue().write([](DatabaseConnection& db) { insertBoardItem(db, 42); });
        FAIL() << "orphan board item stored";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.isForeignKeyViolation()) << error.message().toStdString();
        // The primary code covers all constraint errors. That it was a foreign key shows in the
        // extended code, hence the separate check above.
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    }
    database.dbQueue().read(
        [](DatabaseConnection& db) { EXPECT_EQ(countOf(db, "boardItem"), 0); });
}

// A migration that must fail, with the extended SQLite code its error has to carry.
struct BadMigrationCase {
    const char* name;
    DatabaseMigrator::Migration migration;
    int extendedCode;
};

// A failing migration is undone alone: what ran before it stays, the schema and rows it touched
// are as before, and foreign keys are enforced again afterwards.
TEST(AppDatabaseMigrations, FailedMigrationRollsBackAlone) {
    const std::vector<BadMigrationCase> cases = {
        {"SQL error",
         [](DatabaseConnection& db) {
             // Each case first creates a table and stores a clip, so that a missing rollback would
             // leave something to find.
             db.execute("CREATE TABLE scratch (a)");
             insertClip(db);
             db.execute("ALTER TABLE nowhere ADD COLUMN b");
         },
         SQLITE_ERROR},
        {"foreign-key check",
         [](DatabaseConnection& db) {
             db.execute("CREATE TABLE scratch (a)");
             insertClip(db);
             // The insert itself raises nothing. The failure comes from the foreign-key check
             // after the migration body, which is why the extended code is the foreign-key one.
             insertBoardItem(db, 999);  // passes while enforcement is suspended
         },
         SQLITE_CONSTRAINT_FOREIGNKEY},
    };
    for (const BadMigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so that nothing one failure left behind can influence the
        // next.
        auto queue = DatabaseQueue::inMemory();
        DatabaseMigrator migrator = AppDatabase::migrator();
        // Registered after the built-in migrations and therefore run after them, whatever the
        // number in its name.
        migrator.registerMigration("v9-good", [](DatabaseConnection& db) {
            db.execute("CREATE TABLE kept (a)");
        });
        migrator.registerMigration("v10-bad", c.migration);
        // Must not run once v10-bad has failed; its table would otherwise appear in the list
        // below.
        migrator.registerMigration("v11-after", [](DatabaseConnection& db) {
            db.execute("CREATE TABLE never (a)");
        });
        try {
            migrator.migrate(*queue);
            FAIL() << "bad migration accepted";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.extendedCode(), c.extendedCode) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains("v10-bad"));
        }
        queue->read([](DatabaseConnection& db) {
            // The failed migration and the one after it are not recorded, so a later run would try
            // them again.
            EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(db), kAllMigrations + QStringList{"v9-good"});
            EXPECT_EQ(names(db, "table"), QStringList({"board", "boardGroup", "boardItem",
                                                       "clipItem", "kept"}));
            EXPECT_EQ(countOf(db, "clipItem"), 0);
            EXPECT_EQ(countOf(db, "boardItem"), 0);
            EXPECT_EQ(db.queryValue("PRAGMA foreign_keys").toInt64(), 1);
        });
        // Asked without a transaction because write would open one of its own and the answer would
        // be true in any case.
        EXPECT_FALSE(queue->writeWithoutTransaction(
            [](DatabaseConnection& db) { return db.isInTransaction(); }));
    }
}

TEST(AppDatabaseErasure, SecureWipeEmptiesEveryTableAndRestartsIds) {
    AppDatabase database = AppDatabase::inMemory();
    EXPECT_FALSE(database.hasSealedContent());
    database.dbQueue().write([](DatabaseConnection& db) {
        insertGroup(db);
        insertBoard(db, "A");
        // Fixes the starting point: ids count from 1 before the wipe, as they must again after it.
        EXPECT_EQ(db.lastInsertRowId(), 1);
        insertBoard(db, "B");
    });
    EXPECT_FALSE(database.hasSealedContent());  // boards alone hold no content
    database.dbQueue().write([](DatabaseConnection& db) {
        insertBoardItem(db, 2);
        insertClip(db);
        insertClip(db);
    });
    EXPECT_TRUE(database.hasSealedContent());

    // The wipe runs in a transaction, but SQLite refuses VACUUM inside one, so the second step
    // takes the call without it. It has to come second, as it can release the freed pages only
    // after the deletion is committed.
    database.dbQueue().write(&AppDatabase::secureWipe);
    database.dbQueue().writeWithoutTransaction(&AppDatabase::checkpointAndVacuum);
    EXPECT_FALSE(database.hasSealedContent());

    database.dbQueue().write([](DatabaseConnection& db) {
        for (const char* table : {"clipItem", "board", "boardItem", "boardGroup"})
            EXPECT_EQ(countOf(db, table), 0) << table;
        // Each table must give out id 1 again. For an AUTOINCREMENT table, emptying it is not
        // enough: boards would go on at 3 unless the row in sqlite_sequence is cleared as well.
        insertGroup(db);
        EXPECT_EQ(db.lastInsertRowId(), 1);
        insertBoard(db, "C");
        EXPECT_EQ(db.lastInsertRowId(), 1);
        // Refers to board C, which exists under id 1 only if the board ids have restarted.
        insertBoardItem(db, 1);
        EXPECT_EQ(db.lastInsertRowId(), 1);
        insertClip(db);
        EXPECT_EQ(db.lastInsertRowId(), 1);
    });
}

// One board item without any clip in the history must be enough for a yes.
TEST(AppDatabaseErasure, HasSealedContentSeesBoardItems) {
    AppDatabase database = AppDatabase::inMemory();
    database.dbQueue().write([](DatabaseConnection& db) {
        insertBoard(db, "A");
        insertBoardItem(db, 1);
    });
    EXPECT_TRUE(database.hasSealedContent());
}

// The lookups every start makes go through an index, not over the whole history (whose rows
// hold the clip texts); the newest-first list keeps its createdAt index.
TEST(AppDatabaseSchema, StartUpLookupsUseAnIndex) {
    AppDatabase database = AppDatabase::inMemory();
    database.dbQueue().read([](DatabaseConnection& db) {
        // The statements are copies written out here, so a changed lookup is covered only once its
        // text is changed in this list too. They are explained and not run, which is why an empty
        // database will do.
        const struct {
            QString sql;
            QString index;
        } cases[] = {
            {QStringLiteral("SELECT id FROM clipItem WHERE isPinned = 1"),
             QStringLiteral("clipItem_pinned")},
            {QStringLiteral("SELECT id FROM clipItem WHERE expiresAt IS NOT NULL AND "
                            "expiresAt <= 5"),
             QStringLiteral("clipItem_expiresAt")},
            {QStringLiteral("SELECT id FROM clipItem WHERE kind = 'image' AND encThumbnail IS NULL "
                            "AND encImageData IS NOT NULL"),
             QStringLiteral("clipItem_images")},
            {QStringLiteral("SELECT id FROM clipItem WHERE kind = 'image' AND encOcrText IS NULL "
                            "AND encImageData IS NOT NULL"),
             QStringLiteral("clipItem_images")},
            {QStringLiteral("SELECT id FROM clipItem WHERE isPinned = 0 "
                            "ORDER BY createdAt DESC, id DESC LIMIT 20"),
             QStringLiteral("clipItem_on_createdAt")},
        };
        for (const auto& [sql, index] : cases) {
            QString plan;
            // Each step of the plan is one row whose detail names the index it uses, if any. The
            // rows are joined so that the index may turn up in any step, and the full plan is
            // printed on failure.
            for (const Row& row : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
                plan += row.text(QStringLiteral("detail")) + QLatin1Char('\n');
            }
            EXPECT_TRUE(plan.contains(index)) << sql.toStdString() << "\n" << plan.toStdString();
        }
    });
}
