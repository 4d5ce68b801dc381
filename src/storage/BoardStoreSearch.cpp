#include "BoardStore.h"

#include "ItemContentSealing.h"
#include "RecordCodec.h"
#include "TextHelpers.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

QString cutToCharacters(const QString& text, qsizetype limit) {
    // A grapheme cluster is at least one UTF-16 unit: a text of at most `limit` units needs no
    // cluster count.
    if (text.size() <= limit) return text;
    return TextHelpers::prefixCharacters(text, limit);
}

QHash<qint64, Board> boardsByID(DatabaseConnection& db) {
    QHash<qint64, Board> boards;
    for (const Row& row : db.query(QStringLiteral("SELECT * FROM board"))) {
        Board board = Board::decode(row);
        if (board.id) boards.insert(*board.id, std::move(board));
    }
    return boards;
}

// Appends the UTF-8 `text`, decoded as a sealed text is opened, as QString::toLower gives it:
// ASCII letters lowered eight bytes at a time, the runs of other bytes decoded and lowered
// through Qt (whose lowercasing costs some 60 instructions a character, and a select-all of
// 100,000 files is 5 million). Lowercasing maps each code point on its own, and no code point
// and no damaged sequence takes in an ASCII byte, so the runs lowercase to the whole.
void appendLowercased(QByteArrayView text, QString& out) {
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    const char* const bytes = text.data();
    const qsizetype size = text.size();
    QByteArray ascii;
    for (qsizetype i = 0; i < size;) {
        qsizetype end = i;
        while (end + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes + end, 8);
            if (word & kHighBits) break;
            end += 8;
        }
        while (end < size && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        if (end > i) {
            ascii.resize(end - i);
            char* lowered = ascii.data();
            qsizetype k = 0;
            for (; k + 8 <= end - i; k += 8) {
                quint64 word;
                std::memcpy(&word, bytes + i + k, 8);
                // Per byte: 0x80 where it is 'A'..'Z' (these bytes are all below 0x80).
                const quint64 atLeastA = word + 0x3F3F3F3F3F3F3F3Full;
                const quint64 aboveZ = word + 0x2525252525252525ull;
                word |= ((atLeastA ^ aboveZ) & kHighBits) >> 2;
                std::memcpy(lowered + k, &word, 8);
            }
            for (; k < end - i; ++k) {
                const auto c = static_cast<unsigned char>(bytes[i + k]);
                lowered[k] = char(unsigned(c - 'A') < 26u ? c + 32 : c);
            }
            out += QLatin1StringView(ascii);
            i = end;
        }
        while (end < size && static_cast<unsigned char>(bytes[end]) >= 0x80) ++end;
        if (end > i) out += ItemContentSealing::decodeText(text.sliced(i, end - i)).toLower();
        i = end;
    }
}

// Whether the UTF-8 `text`, decoded as a sealed text is opened and lowercased, holds
// `lowercasedQuery`: a piece of some 64 KB at a time, with the end of the piece before kept
// for a match across the two. Pieces end between code points, so they lowercase to the whole
// text lowercased.
bool lowercasedTextContains(QByteArrayView text, const QString& lowercasedQuery) {
    constexpr qsizetype kPieceBytes = 64 * 1024;
    QString window;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(text.size(), from + kPieceBytes);
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        appendLowercased(text.sliced(from, to - from), window);
        if (window.contains(lowercasedQuery)) return true;
        window.remove(0, std::max<qsizetype>(0, window.size() - (lowercasedQuery.size() - 1)));
        from = to;
    }
    return false;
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
                                                      std::optional<qint64> boardID, int limit,
                                                      ContentForm form) {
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
        "SELECT id FROM boardItem WHERE id IN (SELECT value FROM json_each(?))");
    if (boardID) {
        sql += QStringLiteral(" AND boardId = ?");
        args.append(*boardID);
    }
    sql += QStringLiteral(" ORDER BY boardId, sortOrder, id DESC LIMIT ?");
    args.append(limit);

    QList<BoardItemRecord> records;
    QHash<qint64, Board> boards;
    m_database.dbQueue().read([&](DatabaseConnection& db) {
        QList<qint64> hits;
        for (const Row& row : db.query(sql, args)) hits.append(row.int64(QStringLiteral("id")));
        records = listRecords(db, hits);
        boards = boardsByID(db);
    });

    QList<std::pair<BoardItem, Board>> result;
    result.reserve(records.size());
    for (const BoardItemRecord& record : records) {
        const auto board = boards.constFind(record.boardId);
        if (board == boards.cend()) continue;
        result.append({makeBoardItem(record, form), *board});
    }
    return result;
}

QSet<qint64> BoardStore::itemsWhosePlainTextContains(const QList<qint64>& itemIDs,
                                                     const QString& lowercasedQuery) {
    QSet<qint64> found;
    if (lowercasedQuery.isEmpty()) return found;
    for (qint64 id : itemIDs) {
        const std::optional<QByteArray> sealed =
            sealedColumn(id, QLatin1StringView("encPlainText"));
        if (sealed && lowercasedTextContains(m_cipher.open(*sealed), lowercasedQuery))
            found.insert(id);
    }
    return found;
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
            sealedColumn(id, QLatin1StringView("encImageData"));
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
