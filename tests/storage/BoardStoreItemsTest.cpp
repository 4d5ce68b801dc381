// Board items: placing, mapping to sealed rows, text edits, moves, use, undo and search.
#include "AppDatabase.h"
#include "BoardStore.h"
#include "CipherError.h"
#include "ContentCipher.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

ClipItem textClip(ClipItemKind kind, const QString& text) {
    ClipItem clip;
    clip.kind = kind;
    clip.plainText = text;
    clip.byteSize = text.toUtf8().size();
    clip.createdAt = kT0.addDays(-3);
    return clip;
}

class BoardStoreItemsTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    QDateTime clockNow = kT0;
    BoardStore::ThumbnailMaker thumbnailMaker;
    BoardStore store{database, cipher,
                     [this](const QByteArray& image, int size) {
                         return thumbnailMaker ? thumbnailMaker(image, size) : std::nullopt;
                     },
                     [this] { return clockNow; }};
    qint64 boardA = *store.createBoard(QStringLiteral("Arbeit"), QStringLiteral("#EF5350"),
                                       std::nullopt, false).id;
    qint64 boardB = *store.createBoard(QStringLiteral("Privat"), QStringLiteral("#42A5F5"),
                                       std::nullopt, false).id;

    qint64 addText(qint64 boardID, const QString& text,
                   const std::optional<QString>& title = std::nullopt) {
        return *store.addTextItem(text, title, boardID).id;
    }
    void execute(const QString& sql, const QList<SqlValue>& args = {}) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql, args); });
    }
    SqlValue column(qint64 id, const QString& name) {
        return database.dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT %1 FROM boardItem WHERE id = ?").arg(name),
                                 {id});
        });
    }
    QList<qint64> ids(const QList<BoardItem>& items) {
        QList<qint64> result;
        for (const BoardItem& item : items) result.append(*item.id);
        return result;
    }
    QList<qint64> sortOrders(qint64 boardID) {
        QList<qint64> result;
        for (const BoardItem& item : store.items(boardID)) result.append(item.sortOrder);
        return result;
    }
    QList<qint64> found(const QString& query, std::optional<qint64> boardID = std::nullopt,
                        int limit = 100) {
        QList<qint64> result;
        for (const auto& [item, board] : store.search(query, boardID, limit)) {
            EXPECT_EQ(board.id, item.boardID);
            result.append(*item.id);
        }
        return result;
    }
};


// The whole plain text of an item, lowercased as QString::toLower does it, searched for a
// lowercased query: across the pieces it is read in, with letters whose lowercase is ASCII or
// longer than they are, and a byte order mark.
TEST_F(BoardStoreItemsTest, APlainTextIsSearchedWholeAsItLowercases) {
    const QString filler(100000, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString text;
        QString query;
        bool found;
    };
    const std::vector<Case> cases = {
        {"far down, in capitals", filler + QStringLiteral("/Ü/BERICHT.PDF"),
         QStringLiteral("/ü/bericht.pdf"), true},
        {"across the first 64 KB", QString(65533, QLatin1Char('x')) + QStringLiteral("GRENZE"),
         QStringLiteral("xgrenze"), true},
        {"across them with letters that are not ASCII",
         QString(65534, QLatin1Char('x')) + QStringLiteral("ÄÖÜ"), QStringLiteral("xäöü"), true},
        {"a capital I with a dot lowercases to two", filler + QStringLiteral("İstanbul"),
         QStringLiteral("İstanbul").toLower(), true},
        {"the Kelvin sign lowercases to k", filler + QStringLiteral("5 \u212A"),
         QStringLiteral("5 k"), true},
        {"a byte order mark is part of the text", QStringLiteral("\uFEFFanfang"),
         QStringLiteral("\uFEFFanfang"), true},
        {"not there", filler + QStringLiteral("Bericht"), QStringLiteral("berichte"), false},
        {"no case folding beyond lowercasing", filler + QStringLiteral("Straße"),
         QStringLiteral("strasse"), false},
    };
    QList<qint64> ids;
    for (const Case& c : cases) ids.append(addText(boardA, c.text));
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        SCOPED_TRACE(cases[size_t(i)].name);
        ASSERT_EQ(cases[size_t(i)].text.toLower().contains(cases[size_t(i)].query),
                  cases[size_t(i)].found);
        EXPECT_EQ(store.itemsWhosePlainTextContains(ids, cases[size_t(i)].query).contains(ids[i]),
                  cases[size_t(i)].found);
    }

    ClipItem noText = textClip(ClipItemKind::image, QString());
    noText.plainText.reset();
    const qint64 image = *store.insertItemAtTop(noText, boardA, std::nullopt).id;
    EXPECT_TRUE(store.itemsWhosePlainTextContains({image, 4711}, QStringLiteral("x")).isEmpty())
        << "no plain text, no item";
    EXPECT_TRUE(store.itemsWhosePlainTextContains(ids, QString()).isEmpty());
}

}  // namespace
