#include "BoardStore.h"

#include "RecordCodec.h"
#include "TextHelpers.h"

#include <QStringList>

namespace {

QString cutToCharacters(const QString& text, qsizetype limit) {
    // A grapheme cluster is at least one UTF-16 unit: a text of at most `limit` units needs no
    // cluster count.
    if (text.size() <= limit) return text;
    return TextHelpers::prefixCharacters(text, limit);
}

// A JSON array of ids, bound as one text parameter and read with json_each, so the number of
// matches is not bounded by SQLite's limit on statement parameters.
QString idArrayJson(const QList<qint64>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids) parts.append(QString::number(id));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QHash<qint64, Board> boardsByID(DatabaseConnection& db) {
    QHash<qint64, Board> boards;
    for (const Row& row : db.query(QStringLiteral("SELECT * FROM board"))) {
        Board board = Board::decode(row);
        if (board.id) boards.insert(*board.id, std::move(board));
    }
    return boards;
}

}  // namespace

// --- Index -----------------------------------------------------------------------------

BoardStore::SearchIndex BoardStore::buildSearchIndex() const {
    struct SealedRow {
        qint64 id;
        qint64 boardId;
        std::optional<QByteArray> encTitle, encPlainText, encOcrText;
        std::optional<QString> sourceAppName;
    };
    QList<SealedRow> rows;
    QHash<qint64, QString> boardNames;
    m_database.dbQueue().read([&](DatabaseConnection& db) {
        const QList<Row> result = db.query(QStringLiteral(
            "SELECT id, boardId, encTitle, encPlainText, encOcrText, sourceAppName FROM boardItem"));
        rows.reserve(result.size());
        for (const Row& row : result) {
            const std::optional<qint64> id = row.optionalInt64(QStringLiteral("id"));
            if (!id) continue;
            rows.append({*id, row.int64(QStringLiteral("boardId")),
                         row.optionalBlob(QStringLiteral("encTitle")),
                         row.optionalBlob(QStringLiteral("encPlainText")),
                         row.optionalBlob(QStringLiteral("encOcrText")),
                         row.optionalText(QStringLiteral("sourceAppName"))});
        }
        for (const Row& row : db.query(QStringLiteral("SELECT id, name FROM board"))) {
            const std::optional<qint64> id = row.optionalInt64(QStringLiteral("id"));
            if (id) boardNames.insert(*id, row.text(QStringLiteral("name")));
        }
    });

    // Decrypting happens outside the queue and the lock; a part that does not open is left
    // out and the item is indexed with the rest.
    auto opened = [this](const std::optional<QByteArray>& sealed) -> std::optional<QString> {
        if (!sealed) return std::nullopt;
        try {
            return m_cipher.openString(*sealed);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    SearchIndex index;
    index.reserve(rows.size());
    for (const SealedRow& row : rows) {
        QStringList parts;
        if (const auto title = opened(row.encTitle)) parts.append(*title);
        if (const auto text = opened(row.encPlainText))
            parts.append(cutToCharacters(*text, kSearchTextCharacterLimit));
        if (const auto ocr = opened(row.encOcrText); ocr && !ocr->isEmpty())
            parts.append(cutToCharacters(*ocr, kSearchTextCharacterLimit));
        if (const auto name = boardNames.constFind(row.boardId); name != boardNames.cend())
            parts.append(*name);
        if (row.sourceAppName) parts.append(*row.sourceAppName);
        index.insert(row.id, parts.join(QLatin1Char('\n')).toLower());
    }
    return index;
}

BoardStore::SearchIndex BoardStore::ensureSearchIndex() {
    for (;;) {
        std::uint64_t generation = 0;
        std::function<void()> hook;
        {
            std::lock_guard lock(m_stateLock);
            if (m_searchIndex) return *m_searchIndex;
            generation = m_searchGeneration;
            hook = m_indexBuildHook;
        }
        SearchIndex built = buildSearchIndex();
        if (hook) hook();
        std::lock_guard lock(m_stateLock);
        if (m_searchIndex) return *m_searchIndex;  // another search published first
        if (m_searchGeneration == generation) {
            m_searchIndex = std::move(built);
            return *m_searchIndex;
        }
        // A change landed during the build: the build may be stale; build again.
    }
}

// --- Search ----------------------------------------------------------------------------

QList<std::pair<BoardItem, Board>> BoardStore::search(const QString& query,
                                                      std::optional<qint64> boardID, int limit) {
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty() || limit < 1) return {};

    const SearchIndex index = ensureSearchIndex();
    QList<qint64> ids;
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        if (it.value().contains(needle)) ids.append(it.key());
    }
    if (ids.isEmpty()) return {};

    QList<SqlValue> args{idArrayJson(ids)};
    QString sql = QStringLiteral(
        "SELECT id, boardId, kind, encTitle, encPlainText, encRtfData, NULL AS encImageData, "
        "encThumbnail, encOcrText, encFileURLs, sourceAppBundleID, sourceAppName, createdAt, "
        "lastUsedAt, sortOrder, contentHash, byteSize FROM boardItem\n"
        "WHERE id IN (SELECT value FROM json_each(?))");
    if (boardID) {
        sql += QStringLiteral(" AND boardId = ?");
        args.append(*boardID);
    }
    sql += QStringLiteral(" ORDER BY boardId, sortOrder, id DESC LIMIT ?");
    args.append(limit);

    QList<BoardItemRecord> records;
    QHash<qint64, Board> boards;
    m_database.dbQueue().read([&](DatabaseConnection& db) {
        records = RecordCodec::decodeAll<BoardItemRecord>(db.query(sql, args));
        boards = boardsByID(db);
    });

    QList<std::pair<BoardItem, Board>> result;
    result.reserve(records.size());
    for (const BoardItemRecord& record : records) {
        const auto board = boards.constFind(record.boardId);
        if (board == boards.cend()) continue;
        result.append({makeBoardItem(record), *board});
    }
    return result;
}

// --- Thumbnails ------------------------------------------------------------------------

void BoardStore::backfillThumbnails() {
    if (!m_thumbnailMaker) return;
    const QList<qint64> ids = m_database.dbQueue().read([](DatabaseConnection& db) {
        QList<qint64> result;
        const QList<Row> rows = db.query(QStringLiteral(
            "SELECT id FROM boardItem\n"
            "WHERE kind = 'image' AND encThumbnail IS NULL AND encImageData IS NOT NULL"));
        for (const Row& row : rows) result.append(row.int64(QStringLiteral("id")));
        return result;
    });
    for (qint64 id : ids) {
        const std::optional<QByteArray> sealedImage =
            m_database.dbQueue().read([&](DatabaseConnection& db) {
                return db
                    .queryValue(QStringLiteral("SELECT encImageData FROM boardItem WHERE id = ?"),
                                {id})
                    .optionalBlob();
            });
        if (!sealedImage) continue;
        const QByteArray image = m_cipher.open(*sealedImage);
        const std::optional<QByteArray> thumbnail =
            m_thumbnailMaker(image, kThumbnailMaxPixelSize);
        if (!thumbnail) continue;
        const QByteArray sealedThumbnail = m_cipher.seal(*thumbnail);
        m_database.dbQueue().write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("UPDATE boardItem SET encThumbnail = ? WHERE id = ?"),
                       {sealedThumbnail, id});
        });
    }
}
