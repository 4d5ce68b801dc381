/*
 * Runs the board and group operations on the database queue and keeps an undo stack and a search
 * index in memory beside them. Changes to searchable text are written first and drop the index
 * afterwards. Deleting a board also pushes a Mutation, which undo() takes off the stack and
 * revert() turns back into rows. Stack and index sit behind m_stateLock, which is taken before or
 * after a database call, not around it. insertBoards works inside the caller's transaction
 * instead, so the caller has to report the commit through noteBoardsInserted().
 */
#include "BoardStore.h"

#include "BoardStoreError.h"
#include "DatabaseError.h"
#include "QueryBuilder.h"
#include "RecordCodec.h"

#include <sqlite3.h>

BoardStore::BoardStore(AppDatabase& database, const ContentCipher& cipher,
                       ThumbnailMaker thumbnailMaker, Clock clock)
    : m_database(database),
      m_cipher(cipher),
      m_thumbnailMaker(std::move(thumbnailMaker)),
      m_clock(std::move(clock)) {}

QDateTime BoardStore::now() const {
    // An empty std::function tests false, and calling it would throw, so the system clock steps
    // in.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// --- Boards ----------------------------------------------------------------------------

QList<Board> BoardStore::boards() {
    return m_database.dbQueue().read([](DatabaseConnection& db) {
        // createdAt and then id break ties, so boards with equal sortOrder come back in the same
        // order on every read.
        const QList<Row> rows = QueryBuilder(Board::kTableName)
                                    .orderBy(Board::Columns::sortOrder)
                                    .orderBy(Board::Columns::createdAt)
                                    .orderBy(Board::Columns::id)
                                    .fetchAll(db);
        return RecordCodec::decodeAll<Board>(rows);
    });
}

QList<BoardGroup> BoardStore::groups() {
    return m_database.dbQueue().read([](DatabaseConnection& db) {
        const QList<Row> rows = QueryBuilder(BoardGroup::kTableName)
                                    .orderBy(BoardGroup::Columns::sortOrder)
                                    .orderBy(BoardGroup::Columns::id)
                                    .fetchAll(db);
        return RecordCodec::decodeAll<BoardGroup>(rows);
    });
}

QHash<qint64, qint64> BoardStore::itemCounts() {
    return m_database.dbQueue().read([](DatabaseConnection& db) {
        QHash<qint64, qint64> counts;
        // GROUP BY yields no row for a board without items, so its id is absent from the hash
        // rather than mapped to 0.
        const QList<Row> rows = db.query(QStringLiteral(
            "SELECT boardId, count(*) AS c FROM boardItem GROUP BY boardId"));
        for (const Row& row : rows)
            counts.insert(row.int64(QStringLiteral("boardId")), row.int64(QStringLiteral("c")));
        return counts;
    });
}

Board BoardStore::createBoard(const QString& name, const QString& colorHex,
                              const std::optional<QString>& symbolName, bool isProtected) {
    Board board;
    board.name = name;
    board.colorHex = colorHex;
    board.symbolName = symbolName;
    board.isProtected = isProtected;
    board.createdAt = now();
    return m_database.dbQueue().write([&](DatabaseConnection& db) {
        // MAX over an empty table is NULL, which counts as 0, so the first board gets 1024; after
        // a largest value of 3072 the next gets 4096. Reading and inserting in one write keeps
        // another write from taking the same place in between.
        const qint64 largest =
            db.queryValue(QStringLiteral("SELECT MAX(sortOrder) FROM board")).optionalInt64()
                .value_or(0);
        Board stored = board;
        stored.sortOrder = largest + kSortOrderStep;
        // The id exists only once the row is inserted, so it is filled in last and the caller
        // receives the board as stored.
        stored.id = RecordCodec::insert(db, stored);
        return stored;
    });
}

void BoardStore::updateBoard(const Board& board) {
    if (!board.id) throw BoardStoreError(BoardStoreError::Code::boardNotFound);
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        // Throwing inside the write rolls it back and also skips the index drop below.
        if (!RecordCodec::update(db, board, *board.id))
            throw BoardStoreError(BoardStoreError::Code::boardNotFound);
    });
    dropSearchIndex();  // index texts hold the board's name
}

void BoardStore::reorderBoards(const QList<qint64>& boardIDs) {
    if (boardIDs.isEmpty()) return;
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        for (qsizetype i = 0; i < boardIDs.size(); ++i) {
            // Ids {7, 3} get 1024 and 2048. An id without a row still uses up its number, and an
            // id listed twice keeps the later one.
            db.execute(QStringLiteral("UPDATE board SET sortOrder = ? WHERE id = ?"),
                       {kSortOrderStep * (i + 1), boardIDs.at(i)});
        }
    });
}

void BoardStore::deleteBoard(qint64 boardID) {
    const std::optional<Mutation> deleted =
        m_database.dbQueue().write([&](DatabaseConnection& db) -> std::optional<Mutation> {
            const std::optional<Board> board = RecordCodec::fetchById<Board>(db, boardID);
            if (!board) return std::nullopt;
            // The items must be read before the delete, since the cascade leaves no rows to copy
            // into the undo entry.
            const QList<Row> rows = QueryBuilder(BoardItemRecord::kTableName)
                                        .where(QStringLiteral("boardId = ?"), {boardID})
                                        .fetchAll(db);
            QList<BoardItemRecord> items = RecordCodec::decodeAll<BoardItemRecord>(rows);
            // The items go with the board through ON DELETE CASCADE.
            RecordCodec::deleteById(db, Board::kTableName, boardID);
            return Mutation::boardDeleted(*board, std::move(items));
        });
    // Reached only after the write has returned, so a failed delete leaves no undo entry. The lock
    // ends with this block because dropSearchIndex() takes the same non-recursive mutex.
    if (deleted) {
        std::lock_guard lock(m_stateLock);
        pushMutation(*deleted);
    }
    dropSearchIndex();
}

QList<Board> BoardStore::insertBoards(DatabaseConnection& db,
                                      const QList<NewBoard>& boards) const {
    QList<Board> stored;
    stored.reserve(boards.size());
    for (const NewBoard& source : boards) {
        Board board;
        board.name = source.name;
        board.colorHex = source.colorHex;
        board.symbolName = source.symbolName;
        board.isProtected = source.isProtected;
        board.createdAt = now();
        // Queried afresh for each board so that those inserted earlier in this loop count: after a
        // largest value of 2048, two new boards get 3072 and 4096.
        board.sortOrder =
            db.queryValue(QStringLiteral("SELECT MAX(sortOrder) FROM board")).optionalInt64()
                .value_or(0) +
            kSortOrderStep;
        board.id = RecordCodec::insert(db, board);
        // Each item goes on top: adding the last first leaves the list's first item on top.
        for (auto item = source.items.crbegin(); item != source.items.crend(); ++item) {
            BoardItemRecord record = makeRecord(item->first, *board.id, item->second);
            // Replaces the creation time and the sortOrder 0 set by makeRecord. For items A, B, C,
            // C gets 0, B gets -1024 and A gets -2048, so ascending order reads A, B, C.
            record.createdAt = now();
            record.sortOrder = topSortOrder(db, *board.id);
            RecordCodec::insert(db, record);
        }
        stored.append(board);
    }
    return stored;
}

// Separate from insertBoards because dropping the index before the caller's commit would let a
// search rebuild it from the old rows.
void BoardStore::noteBoardsInserted() {
    dropSearchIndex();
}

// --- Groups ----------------------------------------------------------------------------

BoardGroup BoardStore::createGroup(const QString& name) {
    return m_database.dbQueue().write([&](DatabaseConnection& db) {
        // Same rule as in createBoard, counted over the groups: the first one gets 1024.
        const qint64 largest =
            db.queryValue(QStringLiteral("SELECT MAX(sortOrder) FROM boardGroup"))
                .optionalInt64()
                .value_or(0);
        BoardGroup group;
        group.name = name;
        group.sortOrder = largest + kSortOrderStep;
        group.isCollapsed = false;
        group.id = RecordCodec::insert(db, group);
        return group;
    });
}

void BoardStore::updateGroup(const BoardGroup& group) {
    if (!group.id) throw BoardStoreError(BoardStoreError::Code::groupNotFound);
    // The search index is kept, since its texts hold no group names.
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        if (!RecordCodec::update(db, group, *group.id))
            throw BoardStoreError(BoardStoreError::Code::groupNotFound);
    });
}

bool BoardStore::deleteGroup(qint64 groupID) {
    // The group's boards become ungrouped through ON DELETE SET NULL.
    return m_database.dbQueue().write([&](DatabaseConnection& db) {
        return RecordCodec::deleteById(db, BoardGroup::kTableName, groupID);
    });
}

void BoardStore::moveBoardToGroup(qint64 boardID, std::optional<qint64> groupID) {
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        // An absent groupID is bound as NULL, which ungroups the board.
        db.execute(QStringLiteral("UPDATE board SET groupId = ? WHERE id = ?"),
                   {SqlValue(groupID), boardID});
    });
}

// --- State -----------------------------------------------------------------------------

void BoardStore::resetAfterErase() {
    std::lock_guard lock(m_stateLock);
    // The entries hold rows from before the wipe; undoing one would bring erased data back.
    m_undoStack.clear();
    ++m_searchGeneration;
    // An empty index counts as built, unlike the reset() in dropSearchIndex(), which marks it as
    // not built.
    m_searchIndex = SearchIndex();
}

void BoardStore::pushMutation(Mutation mutation) {
    m_undoStack.append(std::move(mutation));
    // The oldest entries sit at the front, so a 21st push removes the first one.
    if (m_undoStack.size() > kUndoLimit)
        m_undoStack.remove(0, m_undoStack.size() - kUndoLimit);
}

void BoardStore::dropSearchIndex() {
    std::lock_guard lock(m_stateLock);
    m_searchIndex.reset();
    // Clearing alone is not enough: a build already running outside the lock could install
    // outdated texts, and the changed counter reveals that.
    ++m_searchGeneration;
}

QList<BoardStore::Mutation> BoardStore::undoStackForTesting() const {
    std::lock_guard lock(m_stateLock);
    return m_undoStack;
}

void BoardStore::setIndexBuildHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(m_stateLock);
    m_indexBuildHook = std::move(hook);
}

// --- Undo ------------------------------------------------------------------------------

namespace {

// A table name cannot be a bound parameter, so it is quoted into the text and only the id is
// bound.
bool rowExists(DatabaseConnection& db, const QString& table, qint64 id) {
    // `table` is one of the program's own table names.
    return db.queryOne(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?")
                           .arg(DatabaseConnection::quotedIdentifier(table)),
                       {id})
        .has_value();
}

// A failure that would recur on every retry: the entry can never be applied.
bool isLasting(const std::exception& error) {
    if (dynamic_cast<const BoardStoreError*>(&error)) return true;
    // A constraint violation, such as an id already taken, would recur; other database errors may
    // pass and count as temporary.
    if (const auto* dbError = dynamic_cast<const DatabaseError*>(&error))
        return dbError->isConstraintViolation();
    return false;
}

}  // namespace

// Runs inside the write opened by undo(), so a throw from any branch rolls back what that branch
// had already done.
void BoardStore::revert(DatabaseConnection& db, const Mutation& mutation) {
    using Code = BoardStoreError::Code;
    switch (mutation.kind()) {
    case Mutation::Kind::itemDeleted: {
        const auto& entry = std::get<Mutation::ItemDeleted>(mutation.payload);
        // Checked first so that the caller gets undoBoardGone instead of the foreign-key error of
        // the insert.
        if (!rowExists(db, Board::kTableName, entry.record.boardId))
            throw BoardStoreError(Code::undoBoardGone);
        RecordCodec::insert(db, entry.record);
        break;
    }
    case Mutation::Kind::boardDeleted: {
        const auto& entry = std::get<Mutation::BoardDeleted>(mutation.payload);
        Board board = entry.board;
        // A group deleted since leaves the board ungrouped rather than unrestorable.
        if (board.groupId && !rowExists(db, BoardGroup::kTableName, *board.groupId))
            board.groupId.reset();
        // The board goes in before its items, whose boardId refers to this row under its old id.
        RecordCodec::insert(db, board);
        for (const BoardItemRecord& item : entry.items) RecordCodec::insert(db, item);
        break;
    }
    case Mutation::Kind::itemMoved: {
        const auto& entry = std::get<Mutation::ItemMoved>(mutation.payload);
        // An UPDATE for a missing id succeeds without changing a row, so the loss has to be
        // detected here.
        if (!rowExists(db, BoardItemRecord::kTableName, entry.id))
            throw BoardStoreError(Code::undoItemGone);
        if (!rowExists(db, Board::kTableName, entry.fromBoard))
            throw BoardStoreError(Code::undoBoardGone);
        db.execute(QStringLiteral("UPDATE boardItem SET boardId = ?, sortOrder = ? WHERE id = ?"),
                   {entry.fromBoard, entry.sortOrder, entry.id});
        break;
    }
    }
}

bool BoardStore::undo() {
    std::optional<Mutation> entry;
    {
        std::lock_guard lock(m_stateLock);
        if (m_undoStack.isEmpty()) return false;
        // Taken off before the write, so two concurrent calls cannot revert the same entry and the
        // lock is free during the database work.
        entry = m_undoStack.takeLast();
    }
    try {
        m_database.dbQueue().write([&](DatabaseConnection& db) { revert(db, *entry); });
    } catch (const std::exception& error) {
        if (!isLasting(error)) {
            std::lock_guard lock(m_stateLock);
            // Goes on top of anything pushed meanwhile, and the limit applies again, so a full
            // stack loses its oldest entry.
            pushMutation(std::move(*entry));
        }
        // A bare throw passes on the original exception with its own type.
        throw;
    }
    dropSearchIndex();
    return true;
}
