#pragma once

#include "AppDatabase.h"
#include "Board.h"
#include "BoardGroup.h"
#include "BoardItem.h"
#include "BoardItemRecord.h"
#include "BoardStoreMutation.h"
#include "ClipItem.h"
#include "ContentCipher.h"
#include "ContentForm.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// The repository of boards, board groups and board items. Boards, groups and the items of one
// board are ordered by an integer sortOrder spaced 1024 apart: a new board or group goes after
// all others (largest + 1024, the first gets 1024), a new or moved item goes on top of its
// board (smallest - 1024, the first gets 0), a reorder renumbers the listed rows 1024, 2048,
// ... Nothing else renumbers; gaps, negative and equal values are valid. Ties: boards by
// createdAt, groups by id, items by id with the newest first.
//
// Every operation is synchronous: one read or one write on the database queue; a write is one
// transaction, so a failure leaves nothing half done (a failed reorder keeps the old order).
// Operations throw DatabaseError, CipherError and BoardStoreError unchanged. Safe to call from
// any thread.
//
// `m_stateLock` guards the undo stack (at most 20 entries, newest last), the search index and
// its generation counter; it is never held across a database call or a decryption. The index
// (item id -> lowercased text: title, plain text and recognised text (first 50,000 characters
// each), board name, source application name) is built lazily by the first search after a
// change and installed only when no change happened meanwhile.
class BoardStore {
public:
    using Mutation = BoardStoreMutation;
    // Makes a JPEG thumbnail (longer side at most `maxPixelSize`) from image bytes; none when
    // the bytes do not decode. Injected so that storage does not depend on capture.
    using ThumbnailMaker =
        std::function<std::optional<QByteArray>(const QByteArray& imageData, int maxPixelSize)>;
    // The current time (UTC); injected so tests control creation and last-use times.
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 kSortOrderStep = 1024;
    static constexpr int kUndoLimit = 20;
    static constexpr int kThumbnailMaxPixelSize = 320;
    static constexpr qsizetype kSearchTextCharacterLimit = 50000;

    // `database` and `cipher` must outlive the store. Without a thumbnail maker the thumbnail
    // backfill does nothing; without a clock the system clock is used.
    BoardStore(AppDatabase& database, const ContentCipher& cipher,
               ThumbnailMaker thumbnailMaker = {}, Clock clock = {});
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    // --- Boards and groups ---------------------------------------------------------------

    // Every board, by sortOrder, then createdAt.
    QList<Board> boards();
    // Every group, by sortOrder, then id.
    QList<BoardGroup> groups();
    // Board id -> number of items; boards without items are missing (read them as 0).
    QHash<qint64, qint64> itemCounts();

    // A new board after all others, ungrouped, created now. Values are stored unchecked.
    Board createBoard(const QString& name, const QString& colorHex,
                      const std::optional<QString>& symbolName, bool isProtected);
    // Writes every column of the board's row. Throws BoardStoreError::boardNotFound when the
    // board has no id or its row is gone.
    void updateBoard(const Board& board);
    // Renumbers the listed boards 1024, 2048, ... in list order, all or nothing. Unknown ids
    // change nothing; boards not listed keep their value. No undo entry.
    void reorderBoards(const QList<qint64>& boardIDs);
    // Deletes the board and, with it, its items; pushes one undo entry. A missing board is no
    // error and pushes nothing.
    void deleteBoard(qint64 boardID);

    // A new group after all others, not collapsed.
    BoardGroup createGroup(const QString& name);
    // Throws BoardStoreError::groupNotFound when the group has no id or its row is gone.
    void updateGroup(const BoardGroup& group);
    // Deletes the group; its boards stay, ungrouped. Returns whether a row was deleted.
    // No undo entry.
    bool deleteGroup(qint64 groupID);
    // Files a board into a group (none = ungrouped). A group id that names no group throws
    // the database's foreign-key error and leaves the board where it was.
    void moveBoardToGroup(qint64 boardID, std::optional<qint64> groupID);

    // One board to store with its items, for insertBoards.
    struct NewBoard {
        QString name;
        QString colorHex;
        std::optional<QString> symbolName;
        bool isProtected = false;
        // Contents with their titles, top first.
        QList<std::pair<ClipItem, std::optional<QString>>> items;
    };
    // Stores the boards on a connection inside the caller's write transaction: each after all
    // others, ungrouped, created now, its items in list order with the first on top, as
    // createBoard and insertItemAtTop would. Returns the boards with their ids. Once the
    // transaction committed, call noteBoardsInserted().
    QList<Board> insertBoards(DatabaseConnection& db, const QList<NewBoard>& boards) const;
    // The search index learns of boards and items stored by insertBoards.
    void noteBoardsInserted();

    // After all data was wiped: empties the undo stack; the index becomes built and empty, so
    // searches find nothing without reading until the next change. Never fails.
    void resetAfterErase();

    // --- Items ---------------------------------------------------------------------------

    // The board's items, top first, with thumbnails but without full images, and the content
    // `form` asks for. Fails as a whole when one row does not open.
    QList<BoardItem> items(qint64 boardID, ContentForm form = ContentForm::whole);
    // The id of the board that holds the item; none when there is no such item.
    std::optional<qint64> boardIDOfItem(qint64 itemID);
    // The full image of an item; none when the item or its image is missing.
    std::optional<QByteArray> fullImageData(qint64 itemID);
    // The item's content whole, full image included; none when there is no such item.
    std::optional<ClipItem> wholeContent(qint64 itemID);
    // The whole file list of an item as the store keeps it, for a paste of the item a list cut
    // (ClipItem::wholeFileList); none when it has no file list or there is no such item.
    std::optional<StoredFileList> wholeFileList(qint64 itemID);

    // Adds `clip` on top of the board, created now; the clip's id, custom title, pin, expiry
    // and content hash are not used (the hash is computed from the content). Returns the
    // stored item, full image included. A board id that names no board throws the database's
    // foreign-key error.
    BoardItem insertItemAtTop(const ClipItem& clip, qint64 boardID,
                              const std::optional<QString>& title = std::nullopt);
    // Adds a text item (plain text only) on top of the board.
    BoardItem addTextItem(const QString& text, const std::optional<QString>& title,
                          qint64 boardID);
    // Sets the title (none or empty removes it). With a text, a text or rich-text item becomes
    // a text item holding exactly that text (rich text removed, size and hash recomputed);
    // other kinds only change their title. A missing item is no error.
    void updateItemText(qint64 itemID, const std::optional<QString>& title,
                        const std::optional<QString>& text);
    // Moves the item on top of the target board (its own board too); pushes one undo entry.
    // A missing item is no error; a target that names no board throws a foreign-key error.
    void moveItem(qint64 itemID, qint64 targetBoardID);
    // Renumbers the listed items of that board 1024, 2048, ... in list order, all or nothing.
    // Ids not on that board change nothing. No undo entry.
    void reorderItems(const QList<qint64>& itemIDs, qint64 boardID);
    // Deletes the item; pushes one undo entry. A missing item is no error.
    void deleteItem(qint64 itemID);
    // Sets the item's last use to now. A missing item is no error.
    void markUsed(qint64 itemID);

    // Reverts the newest undo entry. Returns false when there is none.
    // - A deleted item comes back with its id, place, times and sealed content; when its
    //   board is gone it cannot: throws BoardStoreError::undoBoardGone and drops the entry.
    // - A deleted board comes back with its id and items; when its group is gone it comes
    //   back ungrouped.
    // - A moved item goes back to its board and place; when that board or the item is gone,
    //   throws BoardStoreError (undoBoardGone / undoItemGone) and drops the entry.
    // An entry that fails for a lasting reason (a constraint) is dropped as well, so it never
    // blocks the older entries; any other failure puts it back on top and throws, and the
    // next undo tries it again.
    bool undo();

    // Items whose index text contains the trimmed, lowercased query, with their boards,
    // ordered by board id, then sortOrder (then newest id first), at most `limit`; only the
    // given board's when one is given. A blank query or a limit below 1 gives an empty list
    // without reading. Results carry no full images. Fails as a whole when a matching row
    // does not open (building the index never fails for that reason).
    // Items come with the content `form` asks for.
    QList<std::pair<BoardItem, Board>> search(const QString& query,
                                              std::optional<qint64> boardID, int limit,
                                              ContentForm form = ContentForm::whole);

    // Of `itemIDs`, the items whose plain text, lowercased (QString::toLower), holds
    // `lowercasedQuery`: the whole text, where a list read cut a long file list to its first
    // paths. Each text is read and opened on its own and decoded and lowercased a piece at a
    // time, so a select-all of 100,000 files costs a few megabytes for the moment of its read.
    // An empty query, a missing item and an item without plain text find nothing. Throws when
    // a text does not open.
    QSet<qint64> itemsWhosePlainTextContains(const QList<qint64>& itemIDs,
                                             const QString& lowercasedQuery);

    // Fills missing thumbnails of image items with the injected maker; items whose thumbnail
    // cannot be made are skipped. Stops at the first failure; thumbnails written stay.
    void backfillThumbnails();

    // --- Mapping -------------------------------------------------------------------------

    // Clip -> row: content sealed column by column, title only when not empty, no id,
    // lastUsedAt none, sortOrder 0, createdAt the clip's, content hash computed.
    BoardItemRecord makeRecord(const ClipItem& clip, qint64 boardID,
                               const std::optional<QString>& title) const;
    // Row -> item; throws when one column does not open or decode.
    BoardItem makeBoardItem(const BoardItemRecord& record,
                            ContentForm form = ContentForm::whole) const;
    // Keyed HMAC-SHA256 (lowercase hex) over the kind's raw value, the plain text and, for
    // images, the image bytes; the same rule as the clip store's.
    QString contentHash(const ClipItem& clip) const;
    // Smallest sortOrder of the board minus 1024 (0 for an empty board); run inside a write.
    static qint64 topSortOrder(DatabaseConnection& db, qint64 boardID);

    // --- Test hooks ----------------------------------------------------------------------

    // Runs after a fresh index has been built and before it is installed, outside the lock.
    void setIndexBuildHookForTesting(std::function<void()> hook);
    // Entries on the undo stack, oldest first.
    QList<Mutation> undoStackForTesting() const;

private:
    using SearchIndex = QHash<qint64, QString>;

    QDateTime now() const;
    // The rows of the items with these ids, every column but the full image, in the order of
    // the ids; ids without a row are left out. Run inside a read.
    static QList<BoardItemRecord> listRecords(DatabaseConnection& db,
                                              const QList<qint64>& orderedIDs);
    // A JSON array of ids, bound as one text parameter and read with json_each, so the number
    // of ids is not bounded by SQLite's limit on statement parameters.
    static QString idArrayJson(const QList<qint64>& ids);
    // The sealed value of one of the item's columns (a name from this class, never from
    // outside); none when the item has no value there or there is no such item.
    std::optional<QByteArray> sealedColumn(qint64 itemID, QLatin1StringView column) const;
    void pushMutation(Mutation mutation);  // caller holds m_stateLock
    void dropSearchIndex();
    SearchIndex ensureSearchIndex();
    SearchIndex buildSearchIndex() const;
    void revert(DatabaseConnection& db, const Mutation& mutation);

    AppDatabase& m_database;
    const ContentCipher& m_cipher;
    ThumbnailMaker m_thumbnailMaker;
    Clock m_clock;

    mutable std::mutex m_stateLock;
    QList<Mutation> m_undoStack;
    std::optional<SearchIndex> m_searchIndex;  // none = not built
    std::uint64_t m_searchGeneration = 0;
    std::function<void()> m_indexBuildHook;
};
