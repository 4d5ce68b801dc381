#include "ClipStore.h"

#include "ClipSearchIndex.h"
#include "DatabaseError.h"
#include "QueryBuilder.h"
#include "RecordCodec.h"
#include "TextHelpers.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <mutex>

namespace {

using Columns = ClipItemRecord::Columns;

// The Unicode White_Space property.
bool isWhiteSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Pieces between runs of white space, joined by one space; no leading or trailing space.
QString collapsedWhiteSpace(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (isWhiteSpace(c.unicode())) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) result.append(QLatin1Char(' '));
        pendingSpace = false;
        result.append(c);
    }
    return result;
}

// The compact JSON array of the paths, with "/" written as "\/" like the platform encoder
// the stored format comes from. Readers accept either form.
QByteArray fileListJson(const QStringList& paths) {
    nlohmann::json array = nlohmann::json::array();
    for (const QString& path : paths) array.push_back(path.toStdString());
    const std::string compact = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QByteArray escaped;
    escaped.reserve(qsizetype(compact.size()) + paths.size() * 4);
    // Outside strings the array holds only brackets and commas, so every "/" is in a string.
    for (char c : compact) {
        if (c == '/') escaped.append('\\');
        escaped.append(c);
    }
    return escaped;
}

QStringList fileListFromJson(const QByteArray& json) {
    const nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (!parsed.is_array())
        throw DatabaseError(SQLITE_CORRUPT, QStringLiteral("file list is not a JSON array"));
    QStringList paths;
    paths.reserve(qsizetype(parsed.size()));
    for (const auto& element : parsed) {
        if (!element.is_string())
            throw DatabaseError(SQLITE_CORRUPT,
                                QStringLiteral("file list holds a value that is not a string"));
        paths.append(QString::fromStdString(element.get<std::string>()));
    }
    return paths;
}

QString cutToCharacters(const QString& text, qsizetype limit) {
    // A grapheme cluster is at least one UTF-16 unit: a text of at most `limit` units needs no
    // cluster count.
    if (text.size() <= limit) return text;
    return TextHelpers::prefixCharacters(text, limit);
}

}  // namespace

ClipStore::ClipStore(AppDatabase& database, const ContentCipher& cipher,
                     ThumbnailMaker thumbnailMaker)
    : m_database(database), m_cipher(cipher), m_thumbnailMaker(std::move(thumbnailMaker)) {}

ClipStore::~ClipStore() = default;

// --- Hashes ----------------------------------------------------------------------------

QString ClipStore::contentHash(const ClipItem& item) const {
    const QByteArray kind = ClipItemKinds::rawValue(item.kind).toUtf8();
    const QByteArray text = item.plainText ? item.plainText->toUtf8() : QByteArray();
    const QByteArray image = item.kind == ClipItemKind::image && item.imageData
                                 ? *item.imageData
                                 : QByteArray();
    return m_cipher.hmacSHA256Hex({kind, text, image});
}

std::optional<QString> ClipStore::normalizedHash(const ClipItem& item) const {
    if (item.kind != ClipItemKind::text && item.kind != ClipItemKind::richText)
        return std::nullopt;
    if (!item.plainText) return std::nullopt;
    const QString collapsed = collapsedWhiteSpace(*item.plainText);
    if (collapsed.isEmpty()) return std::nullopt;
    return m_cipher.hmacSHA256Hex({QByteArrayView("norm:"), collapsed.toUtf8()});
}

// --- Record mapping --------------------------------------------------------------------

ClipItemRecord ClipStore::makeRecord(const ClipItem& item) const {
    ClipItemRecord record;
    record.id = item.id;
    record.kind = ClipItemKinds::rawValue(item.kind);
    if (item.plainText) record.encPlainText = m_cipher.seal(item.plainText->toUtf8());
    if (item.rtfData) record.encRtfData = m_cipher.seal(*item.rtfData);
    if (item.imageData) record.encImageData = m_cipher.seal(*item.imageData);
    if (item.thumbnailData) record.encThumbnail = m_cipher.seal(*item.thumbnailData);
    if (item.ocrText) record.encOcrText = m_cipher.seal(item.ocrText->toUtf8());
    if (item.customTitle && !item.customTitle->isEmpty())
        record.encTitle = m_cipher.seal(item.customTitle->toUtf8());
    if (!item.fileURLs.isEmpty()) record.encFileURLs = m_cipher.seal(fileListJson(item.fileURLs));
    record.sourceAppBundleID = item.sourceAppBundleID;
    record.sourceAppName = item.sourceAppName;
    record.createdAt = item.createdAt;
    record.isPinned = item.isPinned;
    record.contentHash = item.contentHash;
    record.byteSize = item.byteSize;
    record.expiresAt = item.expiresAt;
    return record;
}

ClipItem ClipStore::makeItem(const ClipItemRecord& record) const {
    ClipItem item;
    item.id = record.id;
    item.kind = ClipItemKinds::fromRawValue(record.kind).value_or(ClipItemKind::text);
    if (record.encPlainText) item.plainText = m_cipher.openString(*record.encPlainText);
    if (record.encRtfData) item.rtfData = m_cipher.open(*record.encRtfData);
    if (record.encImageData) item.imageData = m_cipher.open(*record.encImageData);
    if (record.encThumbnail) item.thumbnailData = m_cipher.open(*record.encThumbnail);
    if (record.encOcrText) item.ocrText = m_cipher.openString(*record.encOcrText);
    if (record.encTitle) item.customTitle = m_cipher.openString(*record.encTitle);
    if (record.encFileURLs) item.fileURLs = fileListFromJson(m_cipher.open(*record.encFileURLs));
    item.sourceAppBundleID = record.sourceAppBundleID;
    item.sourceAppName = record.sourceAppName;
    item.createdAt = record.createdAt;
    item.isPinned = record.isPinned;
    item.contentHash = record.contentHash;
    item.byteSize = record.byteSize;
    item.expiresAt = record.expiresAt;
    return item;
}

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
    ClipItem copy = item;
    copy.contentHash = contentHash(item);
    const std::optional<QString> normalized = normalizedHash(item);

    const ClipItemRecord stored = m_database.dbQueue().write(
        [&](DatabaseConnection& db) { return upsert(db, copy, normalized); });
    ClipItem storedItem = makeItem(stored);

    if (storedItem.id) {
        const QByteArray folded = ClipSearchIndex::foldText(searchText(storedItem));
        std::unique_lock lock(m_stateLock);
        updateIndexEntry(*storedItem.id, folded, storedItem.isPinned,
                         storedItem.createdAt.toMSecsSinceEpoch());
        notePinned(*storedItem.id, storedItem.isPinned);
    }
    return storedItem;
}

ClipItemRecord ClipStore::upsert(DatabaseConnection& db, const ClipItem& item,
                                 const std::optional<QString>& normalizedHash) const {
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
    if (record.isPinned) record.expiresAt = std::nullopt;
    record.normalizedHash = normalizedHash;
    record.id = RecordCodec::insert(db, record);
    return record;
}

void ClipStore::updateIndexEntry(qint64 id, const QByteArray& foldedText, bool isPinned,
                                 qint64 createdAt) {
    ++m_searchGeneration;
    if (m_searchIndex)
        m_searchIndex->set(id, foldedText, ClipSearchIndex::OrderKey{isPinned, createdAt});
}

// --- Backfills -------------------------------------------------------------------------

void ClipStore::backfillThumbnails() {
    if (!m_thumbnailMaker) return;
    const QList<Row> rows = m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id FROM clipItem\n"
                                       "WHERE kind = 'image' AND encThumbnail IS NULL "
                                       "AND encImageData IS NOT NULL"));
    });
    for (const Row& row : rows) {
        const qint64 id = row.value(0).toInt64();
        const std::optional<QByteArray> sealed = m_database.dbQueue().read(
            [id](DatabaseConnection& db) { return readEncryptedImage(db, id); });
        if (!sealed) continue;
        const QByteArray image = m_cipher.open(*sealed);
        const std::optional<QByteArray> thumbnail =
            m_thumbnailMaker(image, kThumbnailMaxPixelSize);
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
        probe.kind = ClipItemKind::text;
        try {
            probe.plainText = m_cipher.openString(row.value(1).toBlob());
        } catch (const TavrinError&) {
            continue;  // a row that does not open keeps its NULL; the next start tries again
        }
        const std::optional<QString> hash = normalizedHash(probe);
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
    dropIndexAfterChange();
}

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
    return m_cipher.open(*sealed);
}

// --- In-memory state -------------------------------------------------------------------

void ClipStore::dropIndexAfterChange() {
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    m_searchIndex.reset();
}

void ClipStore::resetIndexToEmpty() {
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    m_searchIndex = std::make_unique<ClipSearchIndex>();
    ++m_pinGeneration;
    m_pinnedIDs.emplace();
    m_reportedDamagedIDs.clear();
}

void ClipStore::notePinned(qint64 id, bool isPinned) {
    ++m_pinGeneration;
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
    if (!m_searchIndex) return std::nullopt;
    return m_searchIndex->size();
}

size_t ClipStore::searchIndexMemoryBytesForTesting() const {
    std::shared_lock lock(m_stateLock);
    return m_searchIndex ? m_searchIndex->memoryBytes() : 0;
}
