/*
 * Opens the SQLite database behind one queue and brings its schema up to date before a caller can
 * use it. Opening a file first settles its permissions, then builds the queue; all ways of opening
 * end in the private constructor, which runs the migrations. The two erasing helpers work on a
 * connection given by the caller and belong in a fixed order: secureWipe inside a transaction,
 * then, after its commit, checkpointAndVacuum outside one.
 */
#include "AppDatabase.h"

#include "AppPaths.h"
#include "TableBuilder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The raw SQL further down spells table names out again, so changing a name here alone does not
// reach those statements.
const QString kClipItem = QStringLiteral("clipItem");
const QString kBoard = QStringLiteral("board");
const QString kBoardItem = QStringLiteral("boardItem");
const QString kBoardGroup = QStringLiteral("boardGroup");

// Adds one column without NOT NULL or a default, which SQLite accepts on a table that already has
// rows; those rows read NULL in it.
void addColumn(DatabaseConnection& db, const QString& table, const QString& name,
               ColumnType type) {
    TableBuilder builder(db, table);
    builder.column(name, type);
    builder.addColumns();
}

}  // namespace

// If a migration throws, no AppDatabase comes into being and the queue, already built as a member,
// is destroyed again.
AppDatabase::AppDatabase(std::unique_ptr<DatabaseQueue> queue) : m_queue(std::move(queue)) {
    migrator().migrate(*m_queue);
}

AppDatabase AppDatabase::open(const AppPaths& paths) {
    const QString folder = paths.ensureAppSupportDirectory();
    return openFile(QDir(folder).filePath(kDatabaseFileName));
}

AppDatabase AppDatabase::openFile(const QString& filePath) {
    // Must come before the queue is made: once SQLite has created the file itself, it has already
    // had the wider mode.
    makePrivate(filePath);
    return AppDatabase(std::make_unique<DatabaseQueue>(filePath));
}

void AppDatabase::makePrivate(const QString& filePath) {
    // SQLite would make a new file 0644 less the umask, and it gives its journals the mode of
    // the database file: an empty file made 0600 first (SQLite takes it as a new database)
    // makes both private.
    const QByteArray native = QFile::encodeName(filePath);
    // O_EXCL makes the check and the creation one step: the call succeeds only if nothing had this
    // name. The mode holds from the first moment, and the umask can only take bits away. Any
    // failure, a missing folder included, goes on to the loop below, and SQLite then reports what
    // it cannot open.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // An existing file, and journals left by a run that ended early, lose their group and
    // other bits. Anything but a plain file (a folder given by mistake) is left to SQLite.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        // The empty suffix stands for the database file itself.
        const QByteArray path = native + suffix;
        struct stat info {};
        // lstat looks at the path itself, so a symbolic link does not count as a plain file. A
        // mode of 0644 has 044 in common with 077 and becomes 0600; a file that is already 0600 is
        // not touched. A journal that does not exist fails lstat and is skipped.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & 077) != 0) {
            ::chmod(path.constData(), info.st_mode & 07700);
        }
    }
}

AppDatabase AppDatabase::inMemory() {
    return AppDatabase(DatabaseQueue::inMemory());
}

QString AppDatabase::appSupportDirectory(const AppPaths& paths) {
    return paths.appSupportDirectory();
}

QString AppDatabase::appDataFolderName(const QString& base, const QString& bundleIdentifier) {
    return AppPaths::appDataFolderName(base, bundleIdentifier);
}

// The steps build on each other, so their order matters. A step that a database has already
// applied does not run there again: a schema change belongs in a new step at the end, since an
// edit to an old one would reach new databases only.
DatabaseMigrator AppDatabase::migrator() {
    DatabaseMigrator migrator;

    migrator.registerMigration(QStringLiteral("v1"), [](DatabaseConnection& db) {
        TableBuilder t(db, kClipItem);
        // Autoincrement keeps the id of a deleted row from being given out again; SQLite remembers
        // the highest one in sqlite_sequence, which secureWipe resets.
        t.autoIncrementedPrimaryKey(QStringLiteral("id"));
        t.column(QStringLiteral("kind"), ColumnType::text).notNull();
        // The content columns may be NULL, as a clip need not have each part. Kind, dates and hash
        // are ordinary columns, so SQL can filter and sort by them.
        t.column(QStringLiteral("encPlainText"), ColumnType::blob);
        t.column(QStringLiteral("encRtfData"), ColumnType::blob);
        t.column(QStringLiteral("encImageData"), ColumnType::blob);
        t.column(QStringLiteral("encFileURLs"), ColumnType::blob);
        t.column(QStringLiteral("sourceAppBundleID"), ColumnType::text);
        t.column(QStringLiteral("sourceAppName"), ColumnType::text);
        t.column(QStringLiteral("createdAt"), ColumnType::datetime).notNull().indexed();
        t.column(QStringLiteral("isPinned"), ColumnType::boolean).notNull().defaults(0);
        t.column(QStringLiteral("contentHash"), ColumnType::text).notNull().indexed();
        t.column(QStringLiteral("byteSize"), ColumnType::integer).notNull();
        t.column(QStringLiteral("expiresAt"), ColumnType::datetime);
        t.createTable();
    });

    migrator.registerMigration(QStringLiteral("v2-boards"), [](DatabaseConnection& db) {
        TableBuilder board(db, kBoard);
        board.autoIncrementedPrimaryKey(QStringLiteral("id"));
        board.column(QStringLiteral("name"), ColumnType::text).notNull();
        board.column(QStringLiteral("colorHex"), ColumnType::text).notNull();
        board.column(QStringLiteral("symbolName"), ColumnType::text);
        board.column(QStringLiteral("sortOrder"), ColumnType::integer).notNull();
        board.column(QStringLiteral("createdAt"), ColumnType::datetime).notNull();
        board.createTable();

        // An item has its own content columns instead of a reference to clipItem, so deleting a
        // history clip does not touch it.
        TableBuilder item(db, kBoardItem);
        item.autoIncrementedPrimaryKey(QStringLiteral("id"));
        // Deleting a board takes its items along. SQLite does not index a referencing column by
        // itself; without the index each board deletion would scan all items.
        item.column(QStringLiteral("boardId"), ColumnType::integer)
            .notNull()
            .references(kBoard, QStringLiteral("id"), ForeignKeyAction::cascade)
            .indexed();
        item.column(QStringLiteral("kind"), ColumnType::text).notNull();
        item.column(QStringLiteral("encTitle"), ColumnType::blob);
        item.column(QStringLiteral("encPlainText"), ColumnType::blob);
        item.column(QStringLiteral("encRtfData"), ColumnType::blob);
        item.column(QStringLiteral("encImageData"), ColumnType::blob);
        item.column(QStringLiteral("encFileURLs"), ColumnType::blob);
        item.column(QStringLiteral("sourceAppBundleID"), ColumnType::text);
        item.column(QStringLiteral("sourceAppName"), ColumnType::text);
        item.column(QStringLiteral("createdAt"), ColumnType::datetime).notNull();
        item.column(QStringLiteral("lastUsedAt"), ColumnType::datetime);
        item.column(QStringLiteral("sortOrder"), ColumnType::integer).notNull();
        item.column(QStringLiteral("contentHash"), ColumnType::text).notNull();
        item.column(QStringLiteral("byteSize"), ColumnType::integer).notNull();
        item.createTable();
    });

    migrator.registerMigration(QStringLiteral("v3-thumbnails"), [](DatabaseConnection& db) {
        addColumn(db, kClipItem, QStringLiteral("encThumbnail"), ColumnType::blob);
        addColumn(db, kBoardItem, QStringLiteral("encThumbnail"), ColumnType::blob);
    });

    migrator.registerMigration(QStringLiteral("v4-ocr"), [](DatabaseConnection& db) {
        addColumn(db, kClipItem, QStringLiteral("encOcrText"), ColumnType::blob);
        addColumn(db, kBoardItem, QStringLiteral("encOcrText"), ColumnType::blob);
    });

    migrator.registerMigration(QStringLiteral("v5-protected-boards"), [](DatabaseConnection& db) {
        TableBuilder board(db, kBoard);
        // SQLite adds a NOT NULL column only with a default that is not NULL; boards that already
        // exist become unprotected (0).
        board.column(QStringLiteral("isProtected"), ColumnType::boolean).notNull().defaults(0);
        board.addColumns();
    });

    migrator.registerMigration(QStringLiteral("v6-clip-titles"), [](DatabaseConnection& db) {
        addColumn(db, kClipItem, QStringLiteral("encTitle"), ColumnType::blob);
    });

    migrator.registerMigration(QStringLiteral("v7-board-groups"), [](DatabaseConnection& db) {
        TableBuilder group(db, kBoardGroup);
        group.autoIncrementedPrimaryKey(QStringLiteral("id"));
        group.column(QStringLiteral("name"), ColumnType::text).notNull();
        group.column(QStringLiteral("sortOrder"), ColumnType::integer).notNull();
        group.column(QStringLiteral("isCollapsed"), ColumnType::boolean).notNull().defaults(0);
        group.createTable();

        TableBuilder board(db, kBoard);
        // Deleting a group keeps its boards and sets their groupId to NULL, the same value that
        // boards from before this step have.
        board.column(QStringLiteral("groupId"), ColumnType::integer)
            .references(kBoardGroup, QStringLiteral("id"), ForeignKeyAction::setNull);
        board.addColumns();
    });

    migrator.registerMigration(QStringLiteral("v8-normalized-hash"), [](DatabaseConnection& db) {
        // Clips stored before this step have NULL here until something writes a hash for them.
        addColumn(db, kClipItem, QStringLiteral("normalizedHash"), ColumnType::text);
        TableBuilder::createIndex(db, QStringLiteral("clipItem_normalizedHash"), kClipItem,
                                  {QStringLiteral("normalizedHash")});
    });

    // The expiry purge and the earliest expiry it remembers read this index, not the table.
    migrator.registerMigration(QStringLiteral("v9-expiry-index"), [](DatabaseConnection& db) {
        TableBuilder::createIndex(db, QStringLiteral("clipItem_expiresAt"), kClipItem,
                                  {QStringLiteral("expiresAt")});
    });

    // The pinned and the image clips are looked up at every start (the image ones for
    // thumbnails and text recognition still to do); without an index each is a scan of the
    // whole history, clip texts included. Partial, so they hold only those few rows and the
    // planner takes them for nothing else.
    migrator.registerMigration(QStringLiteral("v10-start-up-indexes"), [](DatabaseConnection& db) {
        // SQLite uses a partial index only if the query's condition implies the index's own: a
        // lookup with isPinned = 1 can use this one, one with isPinned <> 0 cannot.
        db.execute(QStringLiteral(
            "CREATE INDEX clipItem_pinned ON clipItem(isPinned) WHERE isPinned = 1"));
        db.execute(QStringLiteral(
            "CREATE INDEX clipItem_images ON clipItem(kind) WHERE kind = 'image'"));
    });

    return migrator;
}

void AppDatabase::secureWipe(DatabaseConnection& db) {
    // Has to precede the deletes: from here on SQLite overwrites deleted content with zeros
    // instead of only marking its space as free.
    db.execute(QStringLiteral("PRAGMA secure_delete = ON"));
    // Referencing tables come first: items before boards, boards before groups. The cascade and
    // set-null actions then find no rows left to change.
    for (const QString& table : {kBoardItem, kBoard, kBoardGroup, kClipItem})
        db.execute(QStringLiteral("DELETE FROM ") + DatabaseConnection::quotedIdentifier(table));
    // Without this, ids would carry on from the old maximum: after a highest id of 42 the next row
    // would get 43, not 1.
    db.execute(QStringLiteral("DELETE FROM sqlite_sequence\n"
                              "WHERE name IN ('clipItem', 'board', 'boardItem', 'boardGroup')"));
}

void AppDatabase::checkpointAndVacuum(DatabaseConnection& db) {
    // TRUNCATE also cuts the log to zero bytes, so older page contents do not stay behind in it.
    db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // VACUUM fails inside an open transaction, so it cannot move into secureWipe, which is meant
    // to run in one.
    db.execute(QStringLiteral("VACUUM"));
}

bool AppDatabase::hasSealedContent() const {
    // EXISTS stops at the first row, so the cost does not grow with the history. Boards without
    // items do not count: with both tables empty the value is 0 and the result false.
    return m_queue->read([](DatabaseConnection& db) {
        return db
            .queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"clipItem\") OR "
                                       "EXISTS (SELECT 1 FROM \"boardItem\")"))
            .toBool();
    });
}
