// Board items: placing, mapping to sealed rows, text edits, moves, use, undo and search.
#include "AppDatabase.h"
#include "BoardStore.h"
#include "CipherError.h"
#include "ContentCipher.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs BoardStore's item operations against an in-memory database, with a cipher made for the test
// and a clock the test sets. A clip goes in through the store, is sealed into a boardItem row and
// comes back through listings, search or the whole-content readers. The tests compare these views,
// and read or change rows by direct SQL where the store would hide a detail or has no call for it.
// Each test gets a new fixture, so no rows or undo entries pass between tests. The base time
// carries 120 milliseconds, so comparing a listed item with the inserted one also covers fractions
// of a second.
const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

// The size is counted in UTF-8 bytes, so "ä" counts as 2 and an empty text as 0. The creation time
// lies three days before the clock, which lets a test tell a kept copy time from the time the
// store sets.
ClipItem textClip(ClipItemKind kind, const QString& text) {
    ClipItem clip;
    clip.kind = kind;
    clip.plainText = text;
    clip.byteSize = text.toUtf8().size();
    clip.createdAt = kT0.addDays(-3);
    return clip;
}

// Members are initialised in the order they are declared. The clock, the thumbnail maker, the
// database and the cipher therefore have to stand above the store, and the store above the two
// boards that are created through it.
class BoardStoreItemsTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    QDateTime clockNow = kT0;
    // Empty until a test assigns it. The store gets a lambda that looks here on each call, so a
    // maker assigned after the store was built still takes effect.
    BoardStore::ThumbnailMaker thumbnailMaker;
    BoardStore store{database, cipher,
                     [this](const QByteArray& image, int size) {
                         // Calling an empty std::function would throw, so without a maker the
                         // answer is simply no thumbnail.
                         return thumbnailMaker ? thumbnailMaker(image, size) : std::nullopt;
                     },
                     [this] { return clockNow; }};
    // Created before boardB, so it comes first in the board order. The expected order of the
    // search results relies on that.
    qint64 boardA = *store.createBoard(QStringLiteral("Arbeit"), QStringLiteral("#EF5350"),
                                       std::nullopt, false).id;
    qint64 boardB = *store.createBoard(QStringLiteral("Privat"), QStringLiteral("#42A5F5"),
                                       std::nullopt, false).id;

    // Returns the new row's id; a failed insert throws out of the store before the id is read.
    qint64 addText(qint64 boardID, const QString& text,
                   const std::optional<QString>& title = std::nullopt) {
        return *store.addTextItem(text, title, boardID).id;
    }
    // Writes past the store, which hears nothing of the change: no undo entry is pushed for it.
    void execute(const QString& sql, const QList<SqlValue>& args = {}) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql, args); });
    }
    // Reads the raw stored value, still sealed. The column name is put into the SQL text because
    // only values can be bound; the id is bound.
    SqlValue column(qint64 id, const QString& name) {
        return database.dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT %1 FROM boardItem WHERE id = ?").arg(name),
                                 {id});
        });
    }
    // Keeps the order of the list, so comparing the result checks the order as well as the
    // members.
    QList<qint64> ids(const QList<BoardItem>& items) {
        QList<qint64> result;
        for (const BoardItem& item : items) result.append(*item.id);
        return result;
    }
    // Gives the values in listed order, top item first, so a correct listing yields ascending
    // numbers.
    QList<qint64> sortOrders(qint64 boardID) {
        QList<qint64> result;
        for (const BoardItem& item : store.items(boardID)) result.append(item.sortOrder);
        return result;
    }
    // Returns the hits in result order and checks on the way that each item is paired with its own
    // board. That check is an EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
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

}  // namespace

// --- Placing and ordering --------------------------------------------------------------

TEST_F(BoardStoreItemsTest, NewItemsGoOnTopAndReorderRenumbersTheListedItems) {
    // The first item of an empty board gets 0 and each later one 1024 less than the top: 0, -1024,
    // -2048. No existing row has to be renumbered for an insert at the top.
    const qint64 first = addText(boardA, QStringLiteral("1"));
    const qint64 second = addText(boardA, QStringLiteral("2"));
    const qint64 third = addText(boardA, QStringLiteral("3"));
    EXPECT_EQ(ids(store.items(boardA)), (QList<qint64>{third, second, first}));
    EXPECT_EQ(sortOrders(boardA), (QList<qint64>{-2048, -1024, 0}));

    // An id of another board is ignored.
    const qint64 elsewhere = addText(boardB, QStringLiteral("x"));
    // Each listed id gets its position times 1024, counted from 1. The foreign id uses up position
    // 3 without being written, so the last item gets 4 * 1024 = 4096 and not 3072.
    store.reorderItems({first, second, elsewhere, third}, boardA);
    EXPECT_EQ(ids(store.items(boardA)), (QList<qint64>{first, second, third}));
    EXPECT_EQ(sortOrders(boardA), (QList<qint64>{1024, 2048, 4096}));
    EXPECT_EQ(sortOrders(boardB), QList<qint64>{0});
    EXPECT_EQ(store.items(boardA).size(), 3);
    // One step above the new top: 1024 - 1024 = 0.
    EXPECT_EQ(store.addTextItem(QStringLiteral("4"), std::nullopt, boardA).sortOrder, 0);
    // Neither adding nor reordering can be undone.
    EXPECT_TRUE(store.undoStackForTesting().isEmpty());
}

// Two separate reorders of one id each put both items at position 1, so both end at 1024 and only
// the id can decide. The newer one was listed below nothing and written last, yet it is its higher
// id that puts it on top.
TEST_F(BoardStoreItemsTest, EqualSortOrdersListTheNewestIdFirst) {
    const qint64 older = addText(boardA, QStringLiteral("alt"));
    const qint64 newer = addText(boardA, QStringLiteral("neu"));
    store.reorderItems({older}, boardA);
    store.reorderItems({newer}, boardA);
    EXPECT_EQ(ids(store.items(boardA)), (QList<qint64>{newer, older}));
}

// The first item is written before the trigger refuses the second, so the test fails unless the
// whole reorder is one transaction.
TEST_F(BoardStoreItemsTest, FailedItemReorderChangesNothing) {
    const qint64 a = addText(boardA, QStringLiteral("a"));
    const qint64 b = addText(boardA, QStringLiteral("b"));
    // The id is written into the statement because SQLite allows no bound parameters inside a
    // trigger.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF sortOrder ON boardItem "
                           "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(b));
    EXPECT_THROW(store.reorderItems({a, b}, boardA), DatabaseError);
    // Had the write to the first item survived, its order would be 1024 and the list would read
    // -1024, 1024.
    EXPECT_EQ(sortOrders(boardA), (QList<qint64>{-1024, 0}));
}

TEST_F(BoardStoreItemsTest, AddingToAMissingBoardFailsWithAForeignKeyError) {
    // EXPECT_THROW would check only the type; the error itself is needed to see that it is a
    // foreign key violation.
    try {
        addText(999, QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isForeignKeyViolation());
    }
}

// --- Mapping ---------------------------------------------------------------------------

TEST_F(BoardStoreItemsTest, InsertedClipIsSealedAndReadsBackAsTheItemsOwnContent) {
    ClipItem clip = textClip(ClipItemKind::image, QString());
    // No text at all, which is different from the empty text that the helper sets.
    clip.plainText.reset();
    // An id from elsewhere, set to show that the board item does not take it over. The custom
    // title, pin, expiry and hash below are set for the same reason.
    clip.id = 77;
    clip.imageData = QByteArray("PNG-geheimes-bild");
    clip.thumbnailData = QByteArray("JPEG-vorschau");
    clip.ocrText = QStringLiteral("Rechnung Vertraulich");
    clip.customTitle = QStringLiteral("ignoriert");
    clip.isPinned = true;
    clip.expiresAt = kT0.addSecs(60);
    // A wrong hash on purpose: the store has to compute its own from the content.
    clip.contentHash = QStringLiteral("vom Aufrufer");
    clip.sourceAppName = QStringLiteral("Bildbetrachter");
    clip.sourceAppBundleID = QStringLiteral("org.viewer");
    clip.byteSize = clip.imageData->size();

    // The title argument becomes the item's title; the clip's own custom title is dropped.
    const BoardItem inserted = store.insertItemAtTop(clip, boardA, QStringLiteral("Beleg"));
    EXPECT_EQ(inserted.title, QStringLiteral("Beleg"));
    EXPECT_EQ(inserted.lastUsedAt, std::nullopt);
    const ClipItem& content = inserted.content;
    // The row id belongs to the item, so the content inside it carries none.
    EXPECT_EQ(content.id, std::nullopt);
    EXPECT_EQ(content.customTitle, std::nullopt);
    EXPECT_EQ(content.expiresAt, std::nullopt);
    EXPECT_FALSE(content.isPinned);
    EXPECT_EQ(content.createdAt, kT0);  // when it was added, not when it was copied
    // The caller's hash would fail here, as it is not what the store computes for this clip.
    EXPECT_EQ(content.contentHash, store.contentHash(clip));
    EXPECT_EQ(content.contentHash.size(), 64);
    EXPECT_EQ(content.imageData, clip.imageData);
    EXPECT_EQ(content.thumbnailData, clip.thumbnailData);
    EXPECT_EQ(content.ocrText, clip.ocrText);
    EXPECT_EQ(content.sourceAppName, clip.sourceAppName);
    EXPECT_EQ(content.sourceAppBundleID, clip.sourceAppBundleID);
    EXPECT_EQ(content.byteSize, clip.byteSize);
    EXPECT_TRUE(content.fileURLs.isEmpty());

    // Lists carry the thumbnail but not the full image; the image is read on demand.
    BoardItem listed = store.items(boardA).value(0);
    EXPECT_EQ(listed.content.imageData, std::nullopt);
    EXPECT_EQ(listed.content.thumbnailData, clip.thumbnailData);
    // The image is the one permitted difference between the listed and the returned item. Once it
    // is put back, a single comparison covers all the remaining fields, including the times after
    // their trip through the database.
    listed.content.imageData = clip.imageData;
    EXPECT_EQ(listed, inserted);
    // A missing item and an item without an image give the same answer, no value, and not an
    // error.
    EXPECT_EQ(store.fullImageData(*inserted.id), clip.imageData);
    EXPECT_EQ(store.fullImageData(999), std::nullopt);
    EXPECT_EQ(store.fullImageData(addText(boardA, QStringLiteral("kein Bild"))), std::nullopt);
}

TEST_F(BoardStoreItemsTest, EmptyTitleAndEmptyFileListAreStoredAsNull) {
    ClipItem file = textClip(ClipItemKind::file, QString());
    // An empty title is turned into no title before sealing. Otherwise the column would hold a
    // sealed empty string and the item would count as titled.
    const qint64 emptyList = *store.insertItemAtTop(file, boardA, QString()).id;
    EXPECT_TRUE(column(emptyList, QStringLiteral("encTitle")).isNull());
    EXPECT_TRUE(column(emptyList, QStringLiteral("encFileURLs")).isNull());
    EXPECT_EQ(store.items(boardA).value(0).title, std::nullopt);
    EXPECT_TRUE(store.items(boardA).value(0).content.fileURLs.isEmpty());

    // The second path has a letter outside ASCII, so the list must survive its encoding as well as
    // the sealing.
    file.fileURLs = QStringList{QStringLiteral("/home/a/Bericht.pdf"), QStringLiteral("/home/a/Ä")};
    store.insertItemAtTop(file, boardA);
    EXPECT_EQ(store.items(boardA).value(0).content.fileURLs, file.fileURLs);

    // An empty text, unlike an empty title, is kept: the comparison with QString() fails if the
    // item has no text value at all.
    const BoardItem empty = store.addTextItem(QString(), std::nullopt, boardA);
    EXPECT_EQ(empty.content.plainText, QString());
    EXPECT_EQ(empty.content.byteSize, 0);
    EXPECT_EQ(empty.content.kind, ClipItemKind::text);
}

TEST_F(BoardStoreItemsTest, SealedColumnsHoldNoReadableText) {
    // Each sealed column gets its own numbered marker, so that none of them can pass merely by
    // being null.
    ClipItem clip = textClip(ClipItemKind::richText, QStringLiteral("GEHEIMTEXT-1"));
    clip.rtfData = QByteArray("{\\rtf1 GEHEIMTEXT-2}");
    clip.ocrText = QStringLiteral("GEHEIMTEXT-3");
    clip.thumbnailData = QByteArray("GEHEIMTEXT-4");
    clip.imageData = QByteArray("GEHEIMTEXT-5");
    clip.fileURLs = QStringList{QStringLiteral("/GEHEIMTEXT-6")};
    const qint64 id = *store.insertItemAtTop(clip, boardA, QStringLiteral("GEHEIMTEXT-7")).id;

    const QStringList sealed{"encTitle",     "encPlainText", "encRtfData", "encImageData",
                             "encThumbnail", "encOcrText",   "encFileURLs"};
    for (const QString& name : sealed) {
        SCOPED_TRACE(name.toStdString());
        const SqlValue value = column(id, name);
        // Fatal, because a null or a text value would make the two checks on the bytes below
        // meaningless.
        ASSERT_EQ(value.type(), SqlValue::Type::blob);
        EXPECT_FALSE(value.toBlob().contains("GEHEIMTEXT"));
        // Sealing adds 28 bytes, so anything longer proves that content is there and not just a
        // sealed empty value.
        EXPECT_GT(value.toBlob().size(), 28);
    }
    // The marker in the plain text is 12 bytes long, so the sealed value is 12 + 28 = 40: the
    // length of the content can be read from the column, its text cannot.
    EXPECT_EQ(column(id, QStringLiteral("encPlainText")).toBlob().size(), 12 + 28);
}

// --- Editing ---------------------------------------------------------------------------

TEST_F(BoardStoreItemsTest, UpdateItemTextFollowsTheKindRules) {
    // A missing text means "leave the content alone", but a missing title is not "leave the title
    // alone": it removes the title, just as an empty one does.
    struct Case {
        const char* name;
        ClipItem clip;
        std::optional<QString> title;
        std::optional<QString> text;
        ClipItemKind expectedKind;
        std::optional<QString> expectedText;
        bool keepsRtf;
    };
    ClipItem rich = textClip(ClipItemKind::richText, QStringLiteral("alt"));
    // The formatted form holds the old words, so it has to go when the text is replaced; keepsRtf
    // checks this.
    rich.rtfData = QByteArray("{\\rtf1 alt}");
    ClipItem image = textClip(ClipItemKind::image, QString());
    image.plainText.reset();
    image.imageData = QByteArray("PNG");
    // "neu ä" has 5 characters but 6 bytes in UTF-8, so the first case also shows that the stored
    // size is recounted in bytes.
    const Case cases[] = {
        {"text gets new text", textClip(ClipItemKind::text, QStringLiteral("alt")),
         QStringLiteral("T"), QStringLiteral("neu ä"), ClipItemKind::text,
         QStringLiteral("neu ä"), false},
        {"rich text becomes text", rich, QStringLiteral("T"), QStringLiteral("neu"),
         ClipItemKind::text, QStringLiteral("neu"), false},
        {"image keeps its content", image, QStringLiteral("T"), QStringLiteral("neu"),
         ClipItemKind::image, std::nullopt, false},
        {"link keeps its content", textClip(ClipItemKind::url, QStringLiteral("https://a.ch")),
         QStringLiteral("T"), QStringLiteral("neu"), ClipItemKind::url,
         QStringLiteral("https://a.ch"), false},
        {"no text changes only the title", rich, std::nullopt, std::nullopt,
         ClipItemKind::richText, QStringLiteral("alt"), true},
        {"empty title removes it", textClip(ClipItemKind::text, QStringLiteral("alt")),
         QString(), std::nullopt, ClipItemKind::text, QStringLiteral("alt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the title "Alt", so a title that was not removed would show. The
        // new item lands on top, which is why it can be read at position 0 below.
        const BoardItem before = store.insertItemAtTop(c.clip, boardA, QStringLiteral("Alt"));
        store.updateItemText(*before.id, c.title, c.text);
        const BoardItem after = store.items(boardA).value(0);
        ASSERT_EQ(after.id, before.id);
        // Both ways of having no title, missing and empty, read back as no value.
        EXPECT_EQ(after.title, c.title && !c.title->isEmpty() ? c.title : std::nullopt);
        EXPECT_EQ(after.content.kind, c.expectedKind);
        EXPECT_EQ(after.content.plainText, c.expectedText);
        EXPECT_EQ(after.content.rtfData.has_value(), c.keepsRtf);
        if (c.expectedKind == ClipItemKind::image) {  // lists carry no image to hash
            EXPECT_EQ(after.content.contentHash, before.content.contentHash);
        } else {
            // For edited text this fails if the old hash was left in the row; for untouched
            // content it shows that the hash still fits.
            EXPECT_EQ(after.content.contentHash, store.contentHash(after.content));
        }
        if (c.expectedText) {
            EXPECT_EQ(after.content.byteSize, c.expectedText->toUtf8().size());
        }
        // An edit leaves the item in its place and keeps the time it was added.
        EXPECT_EQ(after.sortOrder, before.sortOrder);
        EXPECT_EQ(after.content.createdAt, before.content.createdAt);
    }
    store.updateItemText(999, QStringLiteral("x"), QStringLiteral("y"));  // no error
}

// The store asks its clock at the moment of the call, so the use is stamped 90 seconds after the
// item was added. A missing id is passed over without an error.
TEST_F(BoardStoreItemsTest, MarkUsedSetsTheLastUseToNow) {
    const qint64 id = addText(boardA, QStringLiteral("a"));
    clockNow = kT0.addSecs(90);
    store.markUsed(id);
    store.markUsed(999);
    EXPECT_EQ(store.items(boardA).value(0).lastUsedAt, kT0.addSecs(90));
}

// --- Moves, deletes and their undo -----------------------------------------------------

TEST_F(BoardStoreItemsTest, MovedItemGoesOnTopAndUndoPutsItBack) {
    struct Case {
        const char* name;
        bool sameBoard;
    };
    // Both rounds run in one fixture, the first across boards and the second within one, so each
    // has to leave the boards empty for the next.
    for (const Case c : {Case{"to another board", false}, Case{"within its board", true}}) {
        SCOPED_TRACE(c.name);
        const qint64 target = c.sameBoard ? boardA : boardB;
        const qint64 moved = addText(boardA, QStringLiteral("wandert"));
        // Covers the item to be moved, so that a move within the same board changes something.
        const qint64 top = addText(boardA, QStringLiteral("oben"));
        // Gives the other board an item of its own, so there is a second row to compare with after
        // the move.
        addText(boardB, QStringLiteral("b"));
        const QList<BoardItem> beforeA = store.items(boardA);
        const qint64 oldOrder = store.items(boardA).value(1).sortOrder;

        store.moveItem(moved, target);
        const QList<BoardItem> onTarget = store.items(target);
        EXPECT_EQ(onTarget.value(0).id, moved);
        // Strictly less: with equal orders the moved item, having the lower id, would be listed
        // below the other.
        EXPECT_LT(onTarget.value(0).sortOrder, onTarget.value(1).sortOrder);
        // A search limited to the target finds the item, so the index follows a move too.
        EXPECT_EQ(found(QStringLiteral("wandert"), target), QList<qint64>{moved});

        EXPECT_TRUE(store.undo());
        // Comparing whole items covers board, order and content together; the old order value is
        // put back rather than a new top position.
        EXPECT_EQ(store.items(boardA), beforeA);
        EXPECT_EQ(store.items(boardA).value(1).sortOrder, oldOrder);
        EXPECT_EQ(store.items(boardA).value(0).id, top);
        // Without this the second round would find two items called "wandert" on the board and its
        // search would fail.
        execute(QStringLiteral("DELETE FROM boardItem"));
    }
}

TEST_F(BoardStoreItemsTest, MovingIntoAMissingBoardFailsAndPushesNothing) {
    const qint64 id = addText(boardA, QStringLiteral("a"));
    // The foreign key refuses the write. The item stays on its board, and no undo entry may remain
    // for a move that did not happen.
    EXPECT_THROW(store.moveItem(id, 999), DatabaseError);
    EXPECT_EQ(store.items(boardA).value(0).id, id);
    store.moveItem(12345, boardB);  // a missing item is no error
    EXPECT_TRUE(store.undoStackForTesting().isEmpty());
}

TEST_F(BoardStoreItemsTest, DeletedItemComesBackWithItsIdPlaceTimesAndContent) {
    ClipItem clip = textClip(ClipItemKind::image, QString());
    clip.imageData = QByteArray("PNG-voll");
    const qint64 id = *store.insertItemAtTop(clip, boardA, QStringLiteral("Titel")).id;
    // Puts the item in second place, so that a restore which simply adds it on top would be
    // noticed.
    addText(boardA, QStringLiteral("darüber"));
    clockNow = kT0.addSecs(30);
    // Gives the item a last use that differs from its creation time; both have to come back.
    store.markUsed(id);
    const QList<BoardItem> before = store.items(boardA);

    store.deleteItem(id);
    store.deleteItem(999);  // nothing pushed
    EXPECT_EQ(store.items(boardA).size(), 1);
    ASSERT_EQ(store.undoStackForTesting().size(), 1);

    EXPECT_TRUE(store.undo());
    EXPECT_EQ(store.items(boardA), before);
    // Listings carry no full image, so the comparison above cannot see whether it was restored. It
    // has to be read separately.
    EXPECT_EQ(store.fullImageData(id), clip.imageData);
    // The single entry was used up, and undo reports an empty stack with false.
    EXPECT_FALSE(store.undo());
}

// --- Search ----------------------------------------------------------------------------

TEST_F(BoardStoreItemsTest, SearchMatchesPartsIgnoringCaseInBoardAndSortOrder) {
    // The word "Rechnung" is placed in three different fields, once each: the text here, then a
    // title, then recognised text in capitals.
    const qint64 a1 = addText(boardA, QStringLiteral("Rechnung Mai"));
    const qint64 a2 = addText(boardA, QStringLiteral("Notiz"), QStringLiteral("Rechnung Juni"));
    ClipItem withOcr = textClip(ClipItemKind::image, QString());
    withOcr.plainText.reset();
    withOcr.ocrText = QStringLiteral("Quittung RECHNUNG");
    withOcr.sourceAppName = QStringLiteral("Vorschau");
    const qint64 b1 = *store.insertItemAtTop(withOcr, boardB).id;

    struct Case {
        const char* name;
        QString query;
        std::optional<qint64> board;
        int limit;
        QList<qint64> expected;
    };
    // Queries are trimmed and compared without regard to case, and a blank one finds nothing
    // rather than everything. Within the board the item added later is on top (-1024 before 0),
    // which gives a2, a1 and then b1 from the second board. A limit of 2 cuts b1 off.
    const Case cases[] = {
        {"empty", QString(), std::nullopt, 100, {}},
        {"blank", QStringLiteral(" \n\t"), std::nullopt, 100, {}},
        {"any case, board then sort order", QStringLiteral("  RECHNUNG "), std::nullopt, 100,
         {a2, a1, b1}},
        {"limit keeps the order", QStringLiteral("rechnung"), std::nullopt, 2, {a2, a1}},
        {"one board", QStringLiteral("rechnung"), boardB, 100, {b1}},
        {"board name finds every item of the board", QStringLiteral("arbeit"), std::nullopt,
         100, {a2, a1}},
        {"source application", QStringLiteral("vorschau"), std::nullopt, 100, {b1}},
        {"no match", QStringLiteral("zzz"), std::nullopt, 100, {}},
        {"zero limit", QStringLiteral("rechnung"), std::nullopt, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.query, c.board, c.limit), c.expected);
    }
    // Results carry no full image.
    EXPECT_EQ(store.search(QStringLiteral("rechnung"), std::nullopt, 100).value(0).first,
              store.items(boardA).value(0));
}

// The steps run in order on one item and build on each other: the undo restores what the step
// before it deleted. A search after each step would give the old answer if the change had not
// reached the index.
TEST_F(BoardStoreItemsTest, SearchFollowsEveryChangeThatAltersTheIndex) {
    const qint64 id = addText(boardA, QStringLiteral("alpha"));
    EXPECT_EQ(found(QStringLiteral("alpha")), QList<qint64>{id});  // builds the index

    // The change is a function so that it runs inside the loop, between two searches, and not when
    // the table is built.
    struct Step {
        const char* name;
        std::function<void()> change;
        QString query;
        QList<qint64> expected;
    };
    const Step steps[] = {
        {"text edited", [&] { store.updateItemText(id, std::nullopt, QStringLiteral("beta")); },
         QStringLiteral("beta"), {id}},
        {"board renamed",
         [&] {
             Board b = store.boards().value(0);
             b.name = QStringLiteral("Kunden");
             store.updateBoard(b);
         },
         QStringLiteral("kunden"), {id}},
        {"item deleted", [&] { store.deleteItem(id); }, QStringLiteral("beta"), {}},
        {"undone", [&] { store.undo(); }, QStringLiteral("beta"), {id}},
        {"board deleted", [&] { store.deleteBoard(boardA); }, QStringLiteral("beta"), {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(found(s.query), s.expected);
    }
}

// Resetting leaves an empty index that counts as current, so a search does not rebuild it. The
// next change makes the store build it again, and the new item is found.
TEST_F(BoardStoreItemsTest, AfterEraseSearchFindsNothingUntilTheNextChange) {
    addText(boardA, QStringLiteral("alpha"));
    store.resetAfterErase();
    EXPECT_TRUE(found(QStringLiteral("alpha")).isEmpty());  // rows still there, index empty
    const qint64 id = addText(boardA, QStringLiteral("alphabet"));
    EXPECT_EQ(found(QStringLiteral("alphabet")), QList<qint64>{id});
}

TEST_F(BoardStoreItemsTest, IndexBuiltWhileAChangeLandsIsNotKept) {
    addText(boardA, QStringLiteral("alpha"));
    // The hook runs on every build. Only its first run may add an item: the index is built again
    // after a change, and an addition each time would make every build outdated.
    std::atomic<bool> changed = false;
    qint64 late = 0;
    store.setIndexBuildHookForTesting([&] {
        // Exchange returns the previous value, so the item is added when it was false and not
        // again after that.
        if (!changed.exchange(true)) late = addText(boardA, QStringLiteral("alpha spät"));
    });
    // Kept in a variable so that the search has finished before the late id is read. Inside one
    // EXPECT_EQ the order of the two arguments is not fixed, and the id could still be 0.
    const QList<qint64> result = found(QStringLiteral("spät"));
    EXPECT_EQ(result, QList<qint64>{late});
}

// The title is sealed with another key, so this store cannot open it. No search has run before the
// row is changed, so the index is first built from the changed row.
TEST_F(BoardStoreItemsTest, ItemWithAForeignTitleIsFoundButItsBoardDoesNotList) {
    const qint64 id = addText(boardA, QStringLiteral("lesbar"), QStringLiteral("Titel"));
    const ContentCipher other = ContentCipher::ephemeral();
    execute(QStringLiteral("UPDATE boardItem SET encTitle = ? WHERE id = ?"),
            {other.seal("Titel"), id});
    // The index leaves the title out and keeps the rest; reading the matching row then fails
    // as a whole, as does listing its board.
    EXPECT_TRUE(found(QStringLiteral("titel")).isEmpty());
    // The text still leads to the item, but building the result needs the title, and the error is
    // passed on instead of a partial item.
    EXPECT_THROW(store.search(QStringLiteral("lesbar"), std::nullopt, 100), CipherError);
    EXPECT_THROW(store.items(boardA), CipherError);
}

// --- Thumbnails ------------------------------------------------------------------------

TEST_F(BoardStoreItemsTest, ThumbnailBackfillFillsWhatItCanAndSkipsTheRest) {
    auto imageItem = [&](const QByteArray& bytes) {
        ClipItem clip = textClip(ClipItemKind::image, QString());
        clip.plainText.reset();
        clip.imageData = bytes;
        return *store.insertItemAtTop(clip, boardA).id;
    };
    const qint64 good = imageItem("PNG-gut");
    // Added last and so listed first; the image that cannot be converted must not keep the other
    // from getting its thumbnail.
    const qint64 bad = imageItem("kaputt");
    // Assigned only after the images were added, so both rows start without a thumbnail and are
    // left for the backfill.
    thumbnailMaker = [](const QByteArray& image, int size) -> std::optional<QByteArray> {
        // Checks the size the store asks for.
        EXPECT_EQ(size, 320);
        if (!image.startsWith("PNG")) return std::nullopt;
        return "JPEG:" + image;
    };
    store.backfillThumbnails();
    const QList<BoardItem> items = store.items(boardA);
    ASSERT_EQ(ids(items), (QList<qint64>{bad, good}));
    EXPECT_EQ(items[0].content.thumbnailData, std::nullopt);
    EXPECT_EQ(items[1].content.thumbnailData, QByteArray("JPEG:PNG-gut"));
}

// --- Long file lists -------------------------------------------------------------------

// A board holding a select-all of thousands of files is listed with the list's first paths
// and its count, as a row and its preview show it; the whole list is read only when asked for.
TEST_F(BoardStoreItemsTest, ListedItemsCutALongFileListToItsFirstPaths) {
    ClipItem files;
    files.kind = ClipItemKind::file;
    for (int i = 0; i < 20000; ++i)
        files.fileURLs.append(QStringLiteral("/home/anna/Projekt/Datei-%1.pdf").arg(i));
    // As in a copied file selection, the plain text repeats the paths, one on each line. It
    // therefore has to be cut along with the list.
    files.plainText = files.fileURLs.join(QLatin1Char('\n'));
    files.createdAt = kT0;
    const qint64 id = *store.insertItemAtTop(files, boardA, std::nullopt).id;
    const qint64 text = addText(boardA, QStringLiteral("Notiz"));

    const QList<BoardItem> listed = store.items(boardA, ContentForm::listed);
    ASSERT_EQ(ids(listed), (QList<qint64>{text, id}));
    EXPECT_EQ(listed[0].content.plainText, QStringLiteral("Notiz"));
    const ClipItem& cut = listed[1].content;
    // The expected cut is taken from the constant, so the test holds if the number of listed files
    // changes.
    const QStringList head = files.fileURLs.mid(0, ClipItem::kListedFileCount);
    EXPECT_EQ(cut.fileURLs, head);
    EXPECT_EQ(cut.plainText, head.join(QLatin1Char('\n')));
    // The count is that of the whole list, not of the paths that are left, so a row can still show
    // how many files there are.
    EXPECT_EQ(cut.wholeFileCount, 20000);
    // The title has to be the same whether it is made from the cut list or the whole one.
    EXPECT_EQ(cut.displayTitle(), files.displayTitle());

    // Without a form argument the list comes back uncut.
    EXPECT_EQ(store.items(boardA)[1].content.fileURLs, files.fileURLs);
    const std::optional<ClipItem> whole = store.wholeContent(id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->fileURLs, files.fileURLs);
    EXPECT_EQ(whole->plainText, files.plainText);
    // The count marks a cut list, so whole content must not carry one.
    EXPECT_FALSE(whole->wholeFileCount);
    EXPECT_FALSE(store.wholeContent(id + 100));
    const std::optional<StoredFileList> list = store.wholeFileList(id);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->paths(), files.fileURLs);
    // An item that is not a file list and an item that does not exist both give no value.
    EXPECT_FALSE(store.wholeFileList(text));
    EXPECT_FALSE(store.wholeFileList(id + 100));

    // A cut list stored again would be a list of its first paths only: refused, nothing added,
    // also with its whole list beside it, as a paste holds it.
    EXPECT_THROW(store.insertItemAtTop(cut, boardA, std::nullopt), DatabaseError);
    // Still the cut content, now with the complete list attached; the attached list does not make
    // it acceptable.
    ClipItem toPaste = cut;
    toPaste.wholeFileList = list;
    EXPECT_THROW(store.insertItemAtTop(toPaste, boardA, std::nullopt), DatabaseError);
    // Neither refused insert left a row behind.
    EXPECT_EQ(ids(store.items(boardA, ContentForm::listed)), (QList<qint64>{text, id}));
}

// --- Searching a whole plain text ----------------------------------------------------

// The whole plain text of an item, lowercased as QString::toLower does it, searched for a
// lowercased query: across the pieces it is read in, with letters whose lowercase is ASCII or
// longer than they are, and a byte order mark.
TEST_F(BoardStoreItemsTest, APlainTextIsSearchedWholeAsItLowercases) {
    // Longer than 64 KB (65536 bytes), so whatever follows it lies beyond the first piece.
    const QString filler(100000, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString text;
        QString query;
        bool found;
    };
    // With 65533 fillers, "GRE" still fits into the first 65536 bytes and "NZE" falls into the
    // next piece. With 65534, the two bytes of "Ä" fill the first piece and "Ö" begins the second.
    // "İ" grows from 2 to 3 bytes when lowercased and the Kelvin sign shrinks from 3 to 1, so
    // positions in the stored and the lowercased text do not match.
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
    // Ids are collected in the order of the cases, so index i means the same case in both lists.
    for (const Case& c : cases) ids.append(addText(boardA, c.text));
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        SCOPED_TRACE(cases[size_t(i)].name);
        // Checks the table itself first: the expected answer has to be what QString gives for the
        // whole text in memory.
        ASSERT_EQ(cases[size_t(i)].text.toLower().contains(cases[size_t(i)].query),
                  cases[size_t(i)].found);
        // All items are offered each time and only the case's own one is looked for, since other
        // texts may match the query too.
        EXPECT_EQ(store.itemsWhosePlainTextContains(ids, cases[size_t(i)].query).contains(ids[i]),
                  cases[size_t(i)].found);
    }

    ClipItem noText = textClip(ClipItemKind::image, QString());
    noText.plainText.reset();
    const qint64 image = *store.insertItemAtTop(noText, boardA, std::nullopt).id;
    EXPECT_TRUE(store.itemsWhosePlainTextContains({image, 4711}, QStringLiteral("x")).isEmpty())
        << "no plain text, no item";
    // An empty query finds nothing, although QString::contains would say that every text contains
    // it.
    EXPECT_TRUE(store.itemsWhosePlainTextContains(ids, QString()).isEmpty());
}

