// The three actions for other programs over real stores on an in-memory database.
#include <AppIntents.h>
#include <AppStorage.h>
#include <InstanceChannel.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <DatabaseConnection.h>
#include <DatabaseQueue.h>

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed time in UTC keeps the order of the clips independent of the clock and time zone of the
// machine.
const QDateTime kBase(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

class AppIntentsTest : public ::testing::Test {
protected:
    // Has to be declared before the stores: they are built from its database and cipher, and
    // members are destroyed in reverse order, so the storage outlives them.
    AppStorage storage = AppStorage::inMemory();
    ClipStore clips{*storage.database, *storage.cipher};
    BoardStore boards{*storage.database, *storage.cipher, {}, [] { return kBase; }};
    int minute = 0;

    ClipItem addText(const QString& text) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = text;
        item.byteSize = text.toUtf8().size();
        // Each added clip is a minute younger than the one before, so the last one added is the
        // newest. The first lies at 9:01.
        item.createdAt = kBase.addSecs(60 * ++minute);
        return clips.insert(item);
    }
    ClipItem addImage() {
        ClipItem item;
        item.kind = ClipItemKind::image;
        // The counter goes into the bytes, so no two images of a test have the same content. The
        // same step sets the time below.
        item.imageData = QByteArray("not really a png ") + QByteArray::number(++minute);
        item.byteSize = item.imageData->size();
        item.createdAt = kBase.addSecs(60 * minute);
        return clips.insert(item);
    }
    void dropTable(const QString& table) {
        // SQLite ignores a change of foreign_keys inside a transaction, so this has to run without
        // one. With the keys still enforced, dropping a table that others refer to could fail.
        storage.database->dbQueue().writeWithoutTransaction([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            db.execute(QStringLiteral("DROP TABLE ") + table);
        });
    }
    QStringList itemTexts(qint64 boardID) {
        QStringList texts;
        for (const BoardItem& item : boards.items(boardID)) {
            // An item without text shows up as a marker and so still counts in a comparison of
            // lists.
            texts << item.content.plainText.value_or(QStringLiteral("<none>"));
        }
        return texts;
    }
};

TEST_F(AppIntentsTest, latestClipIsTheFirstNonEmptyTextPinnedFirst) {
    EXPECT_EQ(AppIntents::latestClipText(clips), QString());
    const ClipItem older = addText(QStringLiteral("older"));
    addText(QStringLiteral("newest text"));
    addImage();
    EXPECT_EQ(AppIntents::latestClipText(clips), QStringLiteral("newest text"))
        << "an image has no text and is passed over";
    // The pin has to outrank age, since "older" was added first and would otherwise come after
    // "newest text".
    clips.togglePin(*older.id);
    EXPECT_EQ(AppIntents::latestClipText(clips), QStringLiteral("older"));
}

TEST_F(AppIntentsTest, latestClipLooksAtTheTwentyNewestOnly) {
    addText(QStringLiteral("too old"));
    // The images fill all the candidate places, so the only text lies just one place beyond them.
    for (int i = 0; i < AppIntents::kLatestClipCandidates; ++i) {
        addImage();
    }
    EXPECT_EQ(AppIntents::latestClipText(clips), QString());
}

TEST_F(AppIntentsTest, searchLimitIsClampedAndDefaultsToFive) {
    // More notes than the upper limit of 50, so a result of 50 comes from the clamp and not from a
    // lack of clips.
    for (int i = 0; i < 60; ++i) {
        addText(QStringLiteral("note %1").arg(i));
    }
    struct Case {
        int limit;
        qsizetype expected;
    };
    for (const Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{7, 7}, Case{50, 50},
                         Case{51, 50}, Case{1000, 50}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(AppIntents::searchClipTexts(clips, QStringLiteral("note"), c.limit).size(),
                  c.expected);
    }
    const QStringList byDefault = AppIntents::searchClipTexts(clips, QString());
    EXPECT_EQ(byDefault, (QStringList{"note 59", "note 58", "note 57", "note 56", "note 55"}))
        << "an empty query lists the newest";
}

TEST_F(AppIntentsTest, searchLeavesOutClipsWithoutText) {
    addText(QStringLiteral("logo notes"));
    addImage();
    // The limit leaves room for both clips, so the image is missing because it has no text and not
    // because the list was full.
    EXPECT_EQ(AppIntents::searchClipTexts(clips, QString(), 10), QStringList{"logo notes"});
}

TEST_F(AppIntentsTest, failedReadsCountAsNothingFound) {
    addText(QStringLiteral("x"));
    // With the table gone each read fails in the database; the callers still get empty results and
    // no exception.
    dropTable(QStringLiteral("clipItem"));
    EXPECT_EQ(AppIntents::latestClipText(clips), QString());
    EXPECT_TRUE(AppIntents::searchClipTexts(clips, QStringLiteral("x")).isEmpty());
}

TEST_F(AppIntentsTest, savingMatchesABoardNameWithoutRegardToCase) {
    const Board work = boards.createBoard(QStringLiteral("Büro"), QStringLiteral("#000000"),
                                          std::nullopt, false);
    boards.addTextItem(QStringLiteral("first"), std::nullopt, *work.id);

    // The names differ in the case of "ü" as well, so folding only ASCII letters would not find
    // the board and would create a second one.
    const AppIntents::SaveResult result =
        AppIntents::saveTextToBoard(boards, QStringLiteral("second"), QStringLiteral("BÜRO"));
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.boardID, work.id);
    EXPECT_EQ(boards.boards().size(), 1) << "no second board";
    EXPECT_EQ(itemTexts(*work.id), (QStringList{"second", "first"})) << "new item on top";
    EXPECT_FALSE(boards.items(*work.id).first().title.has_value());

    // "Büro" written with a combining diaeresis is the same name.
    EXPECT_EQ(AppIntents::saveTextToBoard(boards, QStringLiteral("third"),
                                          QStringLiteral("bu\u0308ro"))
                  .boardID,
              work.id);
}

TEST_F(AppIntentsTest, aNewBoardIsColouredByTheNumberOfBoards) {
    struct Case {
        int existing;
        const char* color;
    };
    // The expected colours repeat after eight boards: 8 existing boards give the colour of 0
    // again, and 9 that of 1.
    for (const Case c : {Case{0, "#EF5350"}, Case{1, "#FF9800"}, Case{7, "#8D6E63"},
                         Case{8, "#EF5350"}, Case{9, "#FF9800"}}) {
        SCOPED_TRACE(c.existing);
        // The store is shared by all cases of the loop, so it is emptied first; otherwise the
        // number of boards would not be the one under test.
        for (const Board& board : boards.boards()) {
            boards.deleteBoard(*board.id);
        }
        for (int i = 0; i < c.existing; ++i) {
            // A colour that none of the cases expects, so a new board that merely copied its
            // neighbour would be noticed.
            boards.createBoard(QStringLiteral("B%1").arg(i), QStringLiteral("#123456"),
                               std::nullopt, false);
        }
        const AppIntents::SaveResult result =
            AppIntents::saveTextToBoard(boards, QStringLiteral("t"), QStringLiteral("Neu"));
        ASSERT_TRUE(result.saved);
        // The new board is expected at the end of the list, behind the existing ones.
        const Board created = boards.boards().last();
        EXPECT_EQ(created.id, result.boardID);
        EXPECT_EQ(created.name, QStringLiteral("Neu"));
        EXPECT_EQ(created.colorHex, QString::fromLatin1(c.color));
        EXPECT_FALSE(created.symbolName.has_value());
        EXPECT_FALSE(created.isProtected);
    }
}

TEST_F(AppIntentsTest, anEmptyBoardNameIsUsedAsItStands) {
    const AppIntents::SaveResult result =
        AppIntents::saveTextToBoard(boards, QStringLiteral("t"), QString());
    EXPECT_TRUE(result.saved);
    // No default name is put in place of the empty one.
    EXPECT_EQ(boards.boards().first().name, QString());
}

TEST_F(AppIntentsTest, aSaveThatCannotStoreSaysSo) {
    // Without either table not even the board can be created, so the result carries no id.
    dropTable(QStringLiteral("boardItem"));
    dropTable(QStringLiteral("board"));
    const AppIntents::SaveResult result =
        AppIntents::saveTextToBoard(boards, QStringLiteral("t"), QStringLiteral("Neu"));
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.boardID.has_value());
}

// The request answers of the instance channel.
class AppIntentsRequestTest : public AppIntentsTest {
protected:
    // Count the calls of the two callbacks, so a test can tell a request that changed something
    // from one that only read.
    int refreshes = 0;
    int shows = 0;
    // Built anew for each request, pointing at the stores of the fixture; the callbacks capture
    // this and are valid only as long as the test object lives.
    AppIntents::RequestTargets targets() {
        AppIntents::RequestTargets t;
        t.store = &clips;
        t.boardStore = &boards;
        t.refresh = [this] { ++refreshes; };
        t.show = [this] { ++shows; };
        return t;
    }
    QJsonObject ask(const QJsonObject& request) {
        return AppIntents::answerRequest(request, targets());
    }
};

TEST_F(AppIntentsRequestTest, answersEachCommand) {
    for (int i = 0; i < 8; ++i) {
        addText(QStringLiteral("item %1").arg(i));
    }
    EXPECT_EQ(ask({{"command", "latest"}}).value("text").toString(), QStringLiteral("item 7"));
    // Without a limit the default of five applies, although eight clips match.
    EXPECT_EQ(ask({{"command", "search"}, {"query", "item"}}).value("texts").toArray().size(), 5);
    EXPECT_EQ(
        ask({{"command", "search"}, {"query", "item"}, {"limit", 0}}).value("texts").toArray().size(),
        1);
    // 1e12 does not fit a 32-bit int. The answer still holds all eight clips, so the large number
    // acts as the upper limit and does not wrap to a small or negative one.
    EXPECT_EQ(ask({{"command", "search"}, {"query", "item"}, {"limit", 1e12}})
                  .value("texts")
                  .toArray()
                  .size(),
              8);

    EXPECT_TRUE(ask({{"command", "saveToBoard"}, {"board", "Inbox"}, {"text", "hi"}})
                    .value("ok")
                    .toBool());
    // The reading requests above have not refreshed anything; only the save does.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(ask({{"command", "show"}}).value("ok").toBool());
    EXPECT_EQ(shows, 1);
}

TEST_F(AppIntentsRequestTest, refusesWhatItDoesNotUnderstand) {
    // In turn: no command, an unknown one, a query that is not text, a limit that is not a number,
    // and a save without its text. All get the same answer.
    for (const QJsonObject& request :
         {QJsonObject{}, QJsonObject{{"command", "erase"}},
          QJsonObject{{"command", "search"}, {"query", 3}},
          QJsonObject{{"command", "search"}, {"query", "x"}, {"limit", "many"}},
          QJsonObject{{"command", "saveToBoard"}, {"board", "B"}}}) {
        const QJsonObject answer = ask(request);
        EXPECT_FALSE(answer.value("ok").toBool());
        EXPECT_EQ(answer.value("error").toString(), QStringLiteral("Ungültige Anfrage."));
    }
    // The last request names a board, so this shows that the fields are checked before a board is
    // created.
    EXPECT_TRUE(boards.boards().isEmpty());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(AppIntentsRequestTest, aFailedSaveIsAnErrorNotASuccess) {
    // Only the items are gone, so the board is still created before storing the text fails. That
    // half-done change is why a refresh is expected along with the error.
    dropTable(QStringLiteral("boardItem"));
    const QJsonObject answer = ask({{"command", "saveToBoard"}, {"board", "B"}, {"text", "t"}});
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString(),
              QStringLiteral("Der Text konnte nicht gespeichert werden."));
    EXPECT_EQ(refreshes, 1) << "the new board still shows";
}

}  // namespace
