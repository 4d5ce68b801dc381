/*
 * Stores and reads the boardItem rows, mapping between sealed records and opened items. Content
 * reads fetch sealed bytes inside the database queue and open them after it is released; inserts
 * and text edits seal before they enter it. List reads leave out the full image, which is fetched
 * for one item at a time. Writes that change what a search can match drop the search index once
 * the row is stored, and moves and deletes also push an undo entry under m_stateLock.
 */
#include "BoardStore.h"

#include "ItemContentSealing.h"
#include "RecordCodec.h"

#include <QStringList>

#include <algorithm>

namespace {

// The item columns of list reads: every column but the full image.
const QString kListColumns = QStringLiteral(
    "id, boardId, kind, encTitle, encPlainText, encRtfData, NULL AS encImageData, encThumbnail, "
    "encOcrText, encFileURLs, sourceAppBundleID, sourceAppName, createdAt, lastUsedAt, "
    "sortOrder, contentHash, byteSize");

}  // namespace

// --- Mapping ---------------------------------------------------------------------------

QString BoardStore::contentHash(const ClipItem& clip) const {
    // The kind is hashed too, so the same words as plain and as rich text give different hashes.
    // HMAC needs a key, so without it a stored hash cannot be compared with guessed texts.
    const QByteArray kind = ClipItemKinds::rawValue(clip.kind).toUtf8();
    const QByteArray text = clip.plainText ? clip.plainText->toUtf8() : QByteArray();
    const QByteArray image =
        clip.kind == ClipItemKind::image && clip.imageData ? *clip.imageData : QByteArray();
    return m_cipher.hmacSHA256Hex({kind, text, image});
}

// The record is not ready to insert: sortOrder 0 is a placeholder, and insertItemAtTop sets
// createdAt, sortOrder and id. An empty title is stored as NULL, like no title.
BoardItemRecord BoardStore::makeRecord(const ClipItem& clip, qint64 boardID,
                                       const std::optional<QString>& title) const {
    BoardItemRecord record;
    record.boardId = boardID;
    if (title && !title->isEmpty()) record.encTitle = m_cipher.seal(title->toUtf8());
    ItemContentSealing::seal(m_cipher, clip, record);
    record.sortOrder = 0;
    record.contentHash = contentHash(clip);
    return record;
}

BoardItem BoardStore::makeBoardItem(const BoardItemRecord& record, ContentForm form) const {
    ClipItem content;
    ItemContentSealing::open(m_cipher, record, content, form);

    BoardItem item;
    item.id = record.id;
    item.boardID = record.boardId;
    if (record.encTitle) item.title = m_cipher.openString(*record.encTitle);
    item.sortOrder = record.sortOrder;
    item.lastUsedAt = record.lastUsedAt;
    item.content = std::move(content);
    return item;
}

// A smaller sortOrder is higher on the board. On an empty board MIN is NULL, so the result is
// kSortOrderStep - kSortOrderStep = 0; with the top item at 0 it is -kSortOrderStep. Negative
// values are normal. Call it inside the write that stores the result, or another insert could take
// the same place.
qint64 BoardStore::topSortOrder(DatabaseConnection& db, qint64 boardID) {
    const qint64 smallest =
        db.queryValue(QStringLiteral("SELECT MIN(sortOrder) FROM boardItem WHERE boardId = ?"),
                      {boardID})
            .optionalInt64()
            .value_or(kSortOrderStep);
    return smallest - kSortOrderStep;
}

// --- Reads -----------------------------------------------------------------------------

QString BoardStore::idArrayJson(const QList<qint64>& ids) {
    // {7, 3} becomes [7,3], and an empty list becomes [], which matches no row. One bound string
    // carries the whole list, so its length does not run into SQLite's limit on parameters.
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids) parts.append(QString::number(id));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QList<BoardItemRecord> BoardStore::listRecords(DatabaseConnection& db,
                                               const QList<qint64>& orderedIDs) {
    // Ordered by SQLite, the rows would go through its sorter whole, their content copied in
    // and out again: megabytes for a long file list, on every list read.
    QList<BoardItemRecord> records = RecordCodec::decodeAll<BoardItemRecord>(db.query(
        QStringLiteral("SELECT %1 FROM boardItem WHERE id IN (SELECT value FROM json_each(?))")
            .arg(kListColumns),
        {idArrayJson(orderedIDs)}));
    // For {9, 4, 7} the map holds 9 at 0, 4 at 1 and 7 at 2, and the rows are sorted by that. An
    // id without a row is absent from the result; a repeated id gives one row, at its last
    // position.
    QHash<qint64, qsizetype> position;
    position.reserve(orderedIDs.size());
    for (qsizetype i = 0; i < orderedIDs.size(); ++i) position.insert(orderedIDs[i], i);
    std::sort(records.begin(), records.end(),
              [&](const BoardItemRecord& a, const BoardItemRecord& b) {
                  return position.value(*a.id) < position.value(*b.id);
              });
    return records;
}

QList<BoardItem> BoardStore::items(qint64 boardID, ContentForm form) {
    const QList<BoardItemRecord> records =
        m_database.dbQueue().read([&](DatabaseConnection& db) {
            QList<qint64> order;
            for (const Row& row : db.query(QStringLiteral("SELECT id FROM boardItem\n"
                                                          "WHERE boardId = ?\n"
                                                          "ORDER BY sortOrder, id DESC"),
                                           {boardID}))
                order.append(row.int64(QStringLiteral("id")));
            return listRecords(db, order);
        });
    QList<BoardItem> result;
    result.reserve(records.size());
    for (const BoardItemRecord& record : records) result.append(makeBoardItem(record, form));
    return result;
}

std::optional<qint64> BoardStore::boardIDOfItem(qint64 itemID) {
    return m_database.dbQueue().read([&](DatabaseConnection& db) {
        return db.queryValue(QStringLiteral("SELECT boardId FROM boardItem WHERE id = ?"),
                             {itemID})
            .optionalInt64();
    });
}

std::optional<QByteArray> BoardStore::sealedColumn(qint64 itemID,
                                                   QLatin1StringView column) const {
    // A column name cannot be a bound parameter, so it goes into the SQL text: pass fixed names
    // only. The result is empty both for a missing item and for a NULL column.
    const QString sql = QStringLiteral("SELECT %1 FROM boardItem WHERE id = ?").arg(column);
    return m_database.dbQueue().read(
        [&](DatabaseConnection& db) { return db.queryValue(sql, {itemID}).optionalBlob(); });
}

std::optional<QByteArray> BoardStore::fullImageData(qint64 itemID) {
    const std::optional<QByteArray> sealed =
        sealedColumn(itemID, QLatin1StringView("encImageData"));
    if (!sealed) return std::nullopt;
    return m_cipher.open(*sealed);
}

std::optional<ClipItem> BoardStore::wholeContent(qint64 itemID) {
    const std::optional<BoardItemRecord> record =
        m_database.dbQueue().read([&](DatabaseConnection& db) {
            return RecordCodec::fetchById<BoardItemRecord>(db, itemID);
        });
    if (!record) return std::nullopt;
    return makeBoardItem(*record).content;
}

// Reads and opens this one column, so a long file list does not bring the item's other content
// with it.
std::optional<StoredFileList> BoardStore::wholeFileList(qint64 itemID) {
    const std::optional<QByteArray> sealed =
        sealedColumn(itemID, QLatin1StringView("encFileURLs"));
    if (!sealed) return std::nullopt;
    return StoredFileList(m_cipher.open(*sealed));
}

// --- Writes ----------------------------------------------------------------------------

BoardItem BoardStore::insertItemAtTop(const ClipItem& clip, qint64 boardID,
                                      const std::optional<QString>& title) {
    BoardItemRecord record = makeRecord(clip, boardID, title);
    record.createdAt = now();
    record = m_database.dbQueue().write([&](DatabaseConnection& db) {
        BoardItemRecord placed = record;
        placed.sortOrder = topSortOrder(db, boardID);
        placed.id = RecordCodec::insert(db, placed);
        return placed;
    });
    // Must follow the write: dropped earlier, the index could be rebuilt from the old rows by a
    // search and kept without this item.
    dropSearchIndex();
    return makeBoardItem(record);
}

BoardItem BoardStore::addTextItem(const QString& text, const std::optional<QString>& title,
                                  qint64 boardID) {
    ClipItem clip;
    clip.kind = ClipItemKind::text;
    clip.plainText = text;
    clip.createdAt = now();
    clip.byteSize = text.toUtf8().size();
    return insertItemAtTop(clip, boardID, title);
}

// The title is replaced on every call, and nullopt or an empty one clears it. A nullopt text
// leaves the content alone, while an empty text is stored as empty content.
void BoardStore::updateItemText(qint64 itemID, const std::optional<QString>& title,
                                const std::optional<QString>& text) {
    // Sealing happens before the write, so the queue is not held while encrypting.
    std::optional<QByteArray> sealedTitle;
    if (title && !title->isEmpty()) sealedTitle = m_cipher.seal(title->toUtf8());
    std::optional<QByteArray> sealedText;
    QString textHash;
    if (text) {
        sealedText = m_cipher.seal(text->toUtf8());
        ClipItem asText;
        asText.kind = ClipItemKind::text;
        asText.plainText = *text;
        // Hashed as a text item, so the edited row gets the same hash as a new text item with
        // these words, even if it was rich text before.
        textHash = contentHash(asText);
    }
    const QString textKind = ClipItemKinds::rawValue(ClipItemKind::text);
    const QString richTextKind = ClipItemKinds::rawValue(ClipItemKind::richText);

    m_database.dbQueue().write([&](DatabaseConnection& db) {
        std::optional<BoardItemRecord> record =
            RecordCodec::fetchById<BoardItemRecord>(db, itemID);
        if (!record) return;
        record->encTitle = sealedTitle;
        // Other kinds take only the new title. Rich text becomes plain text here, because its RTF
        // would still hold the old words.
        if (text && (record->kind == textKind || record->kind == richTextKind)) {
            record->kind = textKind;
            record->encPlainText = sealedText;
            record->encRtfData.reset();
            record->byteSize = text->toUtf8().size();
            record->contentHash = textHash;
        }
        RecordCodec::update(db, *record, itemID);
    });
    dropSearchIndex();
}

void BoardStore::moveItem(qint64 itemID, qint64 targetBoardID) {
    const std::optional<Mutation> moved =
        m_database.dbQueue().write([&](DatabaseConnection& db) -> std::optional<Mutation> {
            std::optional<BoardItemRecord> record =
                RecordCodec::fetchById<BoardItemRecord>(db, itemID);
            if (!record) return std::nullopt;
            // Must be built before the next lines overwrite boardId and sortOrder, since undo
            // needs the old place.
            const Mutation entry = Mutation::itemMoved(itemID, record->boardId, record->sortOrder);
            record->boardId = targetBoardID;
            // Read before the save: within the same board the item goes above itself.
            record->sortOrder = topSortOrder(db, targetBoardID);
            RecordCodec::update(db, *record, itemID);
            return entry;
        });
    // Empty if the item was gone, so a move that did not happen leaves no undo entry. The lock is
    // taken after the write and is not held while the database works.
    if (moved) {
        std::lock_guard lock(m_stateLock);
        pushMutation(*moved);
    }
    dropSearchIndex();
}

void BoardStore::reorderItems(const QList<qint64>& itemIDs, qint64 boardID) {
    if (itemIDs.isEmpty()) return;
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        // Three ids get 1, 2 and 3 times kSortOrderStep. An id on another board is left alone by
        // the boardId condition, and items missing from the list keep their old sortOrder. The
        // search index holds no order, so it stays valid.
        for (qsizetype i = 0; i < itemIDs.size(); ++i) {
            db.execute(
                QStringLiteral("UPDATE boardItem SET sortOrder = ? WHERE id = ? AND boardId = ?"),
                {kSortOrderStep * (i + 1), itemIDs.at(i), boardID});
        }
    });
}

void BoardStore::deleteItem(qint64 itemID) {
    const std::optional<BoardItemRecord> deleted =
        m_database.dbQueue().write([&](DatabaseConnection& db) {
            std::optional<BoardItemRecord> record =
                RecordCodec::fetchById<BoardItemRecord>(db, itemID);
            if (record) RecordCodec::deleteById(db, BoardItemRecord::kTableName, itemID);
            return record;
        });
    if (deleted) {
        std::lock_guard lock(m_stateLock);
        pushMutation(Mutation::itemDeleted(*deleted));
    }
    dropSearchIndex();
}

// The search index does not contain lastUsedAt, so it is not dropped. The time is taken before the
// write, so waiting for the queue does not shift it.
void BoardStore::markUsed(qint64 itemID) {
    const QDateTime usedAt = now();
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE boardItem SET lastUsedAt = ? WHERE id = ?"),
                   {usedAt, itemID});
    });
}
