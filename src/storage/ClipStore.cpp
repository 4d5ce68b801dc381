/*
 * Stores clips as sealed database records, merges duplicates found by keyed hashes, and keeps the
 * in-memory search index, pinned ids and earliest expiry in step with the committed rows. An
 * insert hashes its clips, upserts them in one write, and then noteStoredRecords opens the
 * resulting records again and updates the shared state under m_stateLock. A caller with its own
 * transaction uses the insertBatch that takes a connection and must pass its records to
 * noteCommitted after the commit. The backfills fill in columns that are still NULL, and the
 * readers at the end fetch sealed values and open them outside the database read.
 */
#include "ClipStore.h"

#include "ClipSearchIndex.h"
#include "DatabaseError.h"
#include "ItemContentSealing.h"
#include "QueryBuilder.h"
#include "RecordCodec.h"
#include "TextHelpers.h"

#include <exception>
#include <mutex>
#include <vector>

namespace {

using Columns = ClipItemRecord::Columns;

// The Unicode White_Space property.
bool isWhiteSpace(char16_t c) {
    // These code points all lie in the Basic Multilingual Plane, so testing one UTF-16 unit is
    // enough: half of a surrogate pair never matches.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Pieces between runs of white space, joined by one space; no leading or trailing space.
QString collapsedWhiteSpace(const QString& text) {
    QString result;
    // The result is never longer than the input, since each space written stands for at least one
    // white space unit.
    result.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (isWhiteSpace(c.unicode())) {
            // A run of white space only marks a space as owed; it is written when the next other
            // character arrives. A trailing run is therefore never written, and a leading one is
            // dropped because the result is still empty. "  a \n b " becomes "a b".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) result.append(QLatin1Char(' '));
        pendingSpace = false;
        result.append(c);
    }
    return result;
}

QString cutToCharacters(const QString& text, qsizetype limit) {
    // A grapheme cluster is at least one UTF-16 unit: a text of at most `limit` units needs no
    // cluster count.
    if (text.size() <= limit) return text;
    return TextHelpers::prefixCharacters(text, limit);
}

}  // namespace

// `thumbnailMaker` may be empty: backfillThumbnails then returns at once.
ClipStore::ClipStore(AppDatabase& database, const ContentCipher& cipher,
                     ThumbnailMaker thumbnailMaker)
    : m_database(database), m_cipher(cipher), m_thumbnailMaker(std::move(thumbnailMaker)) {}

ClipStore::~ClipStore() {
    // Nothing changes the history through this store any more: the index is what it holds.
    saveSearchIndex();
}

// --- Hashes ----------------------------------------------------------------------------

QString ClipStore::contentHash(const ClipItem& item) const {
    // The three parts are always passed, an absent one as empty bytes. Because the kind is one of
    // them, the same text stored as plain and as rich text gets two different content hashes;
    // normalizedHash is what brings those together. Title and recognised text stay out, so
    // changing them does not alter a clip's identity.
    const QByteArray kind = ClipItemKinds::rawValue(item.kind).toUtf8();
    const QByteArray text = item.plainText ? item.plainText->toUtf8() : QByteArray();
    const QByteArray image = item.kind == ClipItemKind::image && item.imageData
                                 ? *item.imageData
                                 : QByteArray();
    return m_cipher.hmacSHA256Hex({kind, text, image});
}

// Second, looser identity of a clip: the kind is not hashed and white space is collapsed, so the
// plain text "a  b" and the rich text "a b\n" both hash "a b".
std::optional<QString> ClipStore::normalizedHash(const ClipItem& item) const {
    if (item.kind != ClipItemKind::text && item.kind != ClipItemKind::richText)
        return std::nullopt;
    if (!item.plainText) return std::nullopt;
    const QString collapsed = collapsedWhiteSpace(*item.plainText);
    // A text of nothing but white space gets no hash; otherwise all blank clips would share one
    // and merge into each other.
    if (collapsed.isEmpty()) return std::nullopt;
    return m_cipher.hmacSHA256Hex({QByteArrayView("norm:"), collapsed.toUtf8()});
}

// --- Record mapping --------------------------------------------------------------------

ClipItemRecord ClipStore::makeRecord(const ClipItem& item) const {
    // normalizedHash is not set here; upsert adds it to the record before the insert.
    ClipItemRecord record;
    record.id = item.id;
    ItemContentSealing::seal(m_cipher, item, record);
    // An empty title is stored as no title, matching searchText, which skips it as well.
    if (item.customTitle && !item.customTitle->isEmpty())
        record.encTitle = m_cipher.seal(item.customTitle->toUtf8());
    record.isPinned = item.isPinned;
    record.contentHash = item.contentHash;
    record.expiresAt = item.expiresAt;
    return record;
}

// Errors from opening sealed values are passed on; noteStoredRecords relies on this to treat each
// record separately.
ClipItem ClipStore::makeItem(const ClipItemRecord& record, ContentForm form) const {
    ClipItem item;
    item.id = record.id;
    ItemContentSealing::open(m_cipher, record, item, form);
    if (record.encTitle)
        item.customTitle = ItemContentSealing::openText(m_cipher, *record.encTitle);
    item.isPinned = record.isPinned;
    item.expiresAt = record.expiresAt;
    return item;
}

// The text a clip is found by. Plain and recognised text are each cut to the limit on their own,
// so a long one does not push out the other, and words beyond the cut cannot be found. The line
// break between parts stops matches across a border: title "ab" and text "cd" give "ab\ncd", in
// which "bc" is not found. A change to any field used here makes the clip's index entry stale.
QString ClipStore::searchText(const ClipItem& item) {
    QStringList parts;
    if (item.customTitle && !item.customTitle->isEmpty()) parts.append(*item.customTitle);
    if (item.plainText) parts.append(cutToCharacters(*item.plainText, kSearchTextCharacterLimit));
    if (item.ocrText && !item.ocrText->isEmpty())
        parts.append(cutToCharacters(*item.ocrText, kSearchTextCharacterLimit));
    if (item.sourceAppName) parts.append(*item.sourceAppName);
    return parts.join(QLatin1Char('\n')).toLower();
}

// --- Insert ----------------------------------------------------------------------------

ClipItem ClipStore::insert(const ClipItem& item) {
    // The batch yields exactly one item here: if the stored record does not open,
    // noteStoredRecords throws instead of returning an empty list, so constFirst always has an
    // element.
    return insertBatch({item}).constFirst();
}

QList<ClipItem> ClipStore::insertBatch(const QList<ClipItem>& items) {
    if (items.isEmpty()) return {};
    // Hashing happens before the transaction so that the queue is held only for the writes.
    QList<ClipItem> copies = items;
    // Runs parallel to `copies`: entry i is the normalized hash of copy i, or nullopt when it has
    // none.
    std::vector<std::optional<QString>> normalized;
    normalized.reserve(size_t(items.size()));
    for (ClipItem& copy : copies) {
        copy.contentHash = contentHash(copy);
        normalized.push_back(normalizedHash(copy));
    }

    // Each upsert sees the rows the earlier ones wrote, so duplicates inside the list
    // de-duplicate as they would over separate transactions.
    const QList<ClipItemRecord> stored =
        m_database.dbQueue().write([&](DatabaseConnection& db) {
            QList<ClipItemRecord> records;
            records.reserve(copies.size());
            for (qsizetype i = 0; i < copies.size(); ++i)
                records.append(upsert(db, copies.at(i), normalized[size_t(i)]));
            return records;
        });
    // Reached only when the write has returned. If it throws, the index, pins and expiry stay as
    // they were.
    return noteStoredRecords(stored);
}

// For callers that run their own transaction. It changes only the database, never the in-memory
// state, because the transaction may still be rolled back. Hashing happens inside the caller's
// transaction here.
QList<ClipItemRecord> ClipStore::insertBatch(DatabaseConnection& db,
                                             const QList<ClipItem>& items) const {
    QList<ClipItemRecord> records;
    records.reserve(items.size());
    for (const ClipItem& item : items) {
        ClipItem copy = item;
        copy.contentHash = contentHash(copy);
        records.append(upsert(db, copy, normalizedHash(copy)));
    }
    return records;
}

// Call this only after the transaction has committed; records of one that was rolled back would
// put clips into the index that the database does not hold.
QList<ClipItem> ClipStore::noteCommitted(const QList<ClipItemRecord>& records) {
    return noteStoredRecords(records);
}

// Works in two stages: opening and folding the records first, without the lock, then a short
// exclusive section that only updates shared state, so searches do not wait for decryption.
QList<ClipItem> ClipStore::noteStoredRecords(const QList<ClipItemRecord>& records) {
    QList<ClipItem> items;
    QList<QByteArray> foldedTexts;
    items.reserve(records.size());
    foldedTexts.reserve(records.size());
    std::exception_ptr firstError;
    for (const ClipItemRecord& record : records) {
        try {
            ClipItem item = makeItem(record);
            // An item without an id still gets an empty text, which keeps `foldedTexts` and
            // `items` aligned by position. Folding comes before the move, since the item is empty
            // afterwards; if opening or folding throws, neither list has grown.
            foldedTexts.append(item.id ? ClipSearchIndex::foldText(searchText(item))
                                       : QByteArray());
            items.append(std::move(item));
        } catch (...) {
            // The row is committed but does not open again: its index entry is left as it
            // was (a rebuilt index leaves such rows out), as a single insert leaves it.
            if (!firstError) firstError = std::current_exception();
        }
    }

    {
        std::unique_lock lock(m_stateLock);
        // One id can occur twice when two clips of a batch merged into one row. Going in list
        // order lets the later, final state win.
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ClipItem& item = items.at(i);
            if (!item.id) continue;
            updateIndexEntry(*item.id, foldedTexts.at(i), item.isPinned,
                             item.createdAt.toMSecsSinceEpoch());
            notePinned(*item.id, item.isPinned);
        }
        // This runs over all records, not just the opened items: the expiry is readable without
        // opening the content, and a row that does not open can still expire.
        for (const ClipItemRecord& record : records) noteExpiry(record.expiresAt);
    }
    // Thrown only now, after the lock is released and the good records are indexed. A caller that
    // sees the error must not take it to mean that nothing was stored.
    if (firstError) std::rethrow_exception(firstError);
    return items;
}

ClipItemRecord ClipStore::upsert(DatabaseConnection& db, const ClipItem& item,
                                 const std::optional<QString>& normalizedHash) const {
    // The exact match is tried first, the normalized one only when it fails. On a hit the old row
    // keeps its id, sealed content, hashes, title and pin, and takes just the new time, source and
    // expiry. With "a b" stored, copying "a  b" misses on contentHash, hits on normalizedHash, and
    // the row moves up in the list while its text stays "a b".
    std::optional<Row> existing = QueryBuilder(ClipItemRecord::kTableName)
                                      .where(QStringLiteral("contentHash = ?"), {item.contentHash})
                                      .limit(1)
                                      .fetchOne(db);
    if (!existing && normalizedHash) {
        existing = QueryBuilder(ClipItemRecord::kTableName)
                       .where(QStringLiteral("normalizedHash = ?"), {*normalizedHash})
                       .limit(1)
                       .fetchOne(db);
    }

    if (existing) {
        ClipItemRecord record = ClipItemRecord::decode(*existing);
        record.createdAt = item.createdAt;
        record.sourceAppBundleID = item.sourceAppBundleID;
        record.sourceAppName = item.sourceAppName;
        // A pinned clip is one the user chose to keep: a fresh copy of its content (a
        // one-time code, a copy in forgetful mode) must not make it expire.
        record.expiresAt = record.isPinned ? std::nullopt : item.expiresAt;
        RecordCodec::update(db, record, *record.id);
        return record;
    }

    ClipItemRecord record = makeRecord(item);
    // The same rule for a new row: a pinned clip never carries an expiry.
    if (record.isPinned) record.expiresAt = std::nullopt;
    record.normalizedHash = normalizedHash;
    // The caller needs the new id in the record: noteStoredRecords skips the index for a record
    // without one.
    record.id = RecordCodec::insert(db, record);
    return record;
}

// The caller must hold m_stateLock exclusively. With no index in memory, the change goes to
// noteChangeWhileLoading with the same id, text and key that set() would have taken.
void ClipStore::updateIndexEntry(qint64 id, const QByteArray& foldedText, bool isPinned,
                                 qint64 createdAt) {
    ++m_searchGeneration;
    const ClipSearchIndex::OrderKey key{isPinned, createdAt};
    if (m_searchIndex)
        m_searchIndex->set(id, foldedText, key);
    else
        noteChangeWhileLoading({IndexChange::Kind::set, id, foldedText, key});
}

// --- Backfills -------------------------------------------------------------------------

void ClipStore::backfillThumbnails() {
    if (!m_thumbnailMaker) return;
    // Only ids are read up front. Each image is then fetched, opened and scaled on its own, so one
    // full image at a time is in memory and the database is free during the scaling.
    const QList<Row> rows = m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id FROM clipItem\n"
                                       "WHERE kind = 'image' AND encThumbnail IS NULL "
                                       "AND encImageData IS NOT NULL"));
    });
    for (const Row& row : rows) {
        const qint64 id = row.value(0).toInt64();
        const std::optional<QByteArray> sealed = m_database.dbQueue().read(
            [id](DatabaseConnection& db) { return readEncryptedImage(db, id); });
        // The row may have been deleted since the ids were listed.
        if (!sealed) continue;
        const QByteArray image = m_cipher.open(*sealed);
        const std::optional<QByteArray> thumbnail =
            m_thumbnailMaker(image, kThumbnailMaxPixelSize);
        // The column stays NULL when no thumbnail could be made, so the next run tries this image
        // again.
        if (!thumbnail) continue;
        const QByteArray sealedThumbnail = m_cipher.seal(*thumbnail);
        m_database.dbQueue().write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("UPDATE clipItem SET encThumbnail = ? WHERE id = ?"),
                       {sealedThumbnail, id});
        });
    }
}

int ClipStore::backfillNormalizedHashes() {
    const QList<Row> rows = m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id, encPlainText FROM clipItem\n"
                                       "WHERE normalizedHash IS NULL AND kind IN ('text', "
                                       "'richText')\nAND encPlainText IS NOT NULL"));
    });
    int written = 0;
    for (const Row& row : rows) {
        const qint64 id = row.value(0).toInt64();
        ClipItem probe;
        // One kind serves both text and rich text rows, because normalizedHash accepts both and
        // does not hash the kind.
        probe.kind = ClipItemKind::text;
        try {
            probe.plainText = m_cipher.openString(row.value(1).toBlob());
        } catch (const TavrinError&) {
            continue;  // a row that does not open keeps its NULL; the next start tries again
        }
        const std::optional<QString> hash = normalizedHash(probe);
        // Texts of white space only have no hash; they stay NULL, are not counted, and are read
        // again by the next run.
        if (!hash) continue;
        m_database.dbQueue().write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("UPDATE clipItem SET normalizedHash = ? WHERE id = ?"),
                       {*hash, id});
        });
        ++written;
    }
    return written;
}

// --- Recognised text and images --------------------------------------------------------

QList<qint64> ClipStore::ocrCandidateIDs() {
    // An image leaves this list once setOCRText has stored a value for it.
    const QList<Row> rows = m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id FROM clipItem\n"
                                       "WHERE kind = 'image' AND encOcrText IS NULL "
                                       "AND encImageData IS NOT NULL"));
    });
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const Row& row : rows) ids.append(row.value(0).toInt64());
    return ids;
}

void ClipStore::setOCRText(qint64 id, const QString& text) {
    const QByteArray sealed = m_cipher.seal(text.toUtf8());
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clipItem SET encOcrText = ? WHERE id = ?"),
                   {sealed, id});
    });
    // Recognised text is part of searchText, but the clip's other parts are not at hand here, so
    // the whole index is dropped instead of one entry being replaced. This must follow the write:
    // an index rebuilt before it would read the old row.
    dropIndexAfterChange();
}

// Returns nullopt both for a missing row and for a row without an image; callers cannot tell the
// two apart.
std::optional<QByteArray> ClipStore::readEncryptedImage(DatabaseConnection& db, qint64 id) {
    const std::optional<Row> row =
        db.queryOne(QStringLiteral("SELECT encImageData FROM clipItem WHERE id = ?"), {id});
    if (!row) return std::nullopt;
    return row->value(0).optionalBlob();
}

std::optional<QByteArray> ClipStore::fullImageData(qint64 id) {
    const std::optional<QByteArray> sealed = m_database.dbQueue().read(
        [id](DatabaseConnection& db) { return readEncryptedImage(db, id); });
    if (!sealed) return std::nullopt;
    // Opened after the read has returned, so decrypting a large image does not hold up the
    // database.
    return m_cipher.open(*sealed);
}

std::optional<ClipItem> ClipStore::wholeClip(qint64 id) {
    const std::optional<ClipItemRecord> record = m_database.dbQueue().read(
        [id](DatabaseConnection& db) { return RecordCodec::fetchById<ClipItemRecord>(db, id); });
    if (!record) return std::nullopt;
    return makeItem(*record);
}

std::optional<StoredFileList> ClipStore::wholeFileList(qint64 id) {
    const std::optional<QByteArray> sealed =
        m_database.dbQueue().read([id](DatabaseConnection& db) {
            return db
                .queryValue(QStringLiteral("SELECT encFileURLs FROM clipItem WHERE id = ?"), {id})
                .optionalBlob();
        });
    if (!sealed) return std::nullopt;
    return StoredFileList(m_cipher.open(*sealed));
}

// --- In-memory state -------------------------------------------------------------------

void ClipStore::dropIndexAfterChange() {
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    m_searchIndex.reset();
    // This change was not passed on through noteChangeWhileLoading, so the noted changes alone no
    // longer bring older data up to date.
    m_changesWhileLoadingLost = true;
}

// To be called after the history was wiped. Unlike dropIndexAfterChange it installs an empty index
// rather than none, because the contents are known: nothing has to be loaded first.
void ClipStore::resetIndexToEmpty() {
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    m_searchIndex = std::make_unique<ClipSearchIndex>();
    m_changesWhileLoadingLost = true;
    ++m_pinGeneration;
    // An empty set means "known to have no pins", whereas nullopt means "not read yet"; see
    // notePinned.
    m_pinnedIDs.emplace();
    m_reportedDamagedIDs.clear();
    m_openedContent.clear();
    // Read again by the next purge: a clip stored between the wipe and this call may expire.
    m_earliestExpiryKnown = false;
    m_earliestExpiry.reset();
}

// The caller must hold m_stateLock exclusively. The noted time only ever moves earlier: with 12:00
// noted, 11:00 replaces it and 13:00 does not. While the value is not known nothing is recorded,
// since one clip's expiry says nothing about the others. Known but empty means that no clip
// expires.
void ClipStore::noteExpiry(const std::optional<QDateTime>& expiresAt) {
    if (!expiresAt || !m_earliestExpiryKnown) return;
    if (!m_earliestExpiry || *expiresAt < *m_earliestExpiry) m_earliestExpiry = expiresAt;
}

void ClipStore::notePinned(qint64 id, bool isPinned) {
    ++m_pinGeneration;
    // A set that was not read yet stays that way; inserting one id would make a partial set look
    // complete.
    if (!m_pinnedIDs) return;
    if (isPinned)
        m_pinnedIDs->insert(id);
    else
        m_pinnedIDs->erase(id);
}

void ClipStore::setIndexBuildHookForTesting(std::function<void()> hook) {
    std::unique_lock lock(m_stateLock);
    m_indexBuildHook = std::move(hook);
}

std::optional<qsizetype> ClipStore::searchIndexSizeForTesting() const {
    std::shared_lock lock(m_stateLock);
    // No index gives nullopt, which a test can tell from an index that is present but empty, whose
    // size is 0.
    if (!m_searchIndex) return std::nullopt;
    return m_searchIndex->size();
}

size_t ClipStore::searchIndexMemoryBytesForTesting() const {
    std::shared_lock lock(m_stateLock);
    return m_searchIndex ? m_searchIndex->memoryBytes() : 0;
}

std::optional<QByteArray> ClipStore::searchIndexTextForTesting(qint64 id) const {
    std::shared_lock lock(m_stateLock);
    // Here nullopt can mean either that there is no index or that the index has no entry for `id`.
    return m_searchIndex ? m_searchIndex->text(id) : std::nullopt;
}
