// Boards, groups, their ordering, deletion with undo, and the board value types.
#include "AppDatabase.h"
#include "BoardStore.h"
#include "BoardStoreError.h"
#include "ContentCipher.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

namespace {

// Runs BoardStore's board and group operations against an in-memory database, and checks the board
// value types on their own. Boards are created, ordered, grouped and deleted through the store and
// read back from it, while undo is checked by its result, by the stack and by the rows it
// restores. Direct SQL sets up situations the store would not produce itself, such as a refused
// write or a row that vanishes behind an undo entry. The tests set the clock by hand, so creation
// times can be compared exactly.
const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

// The store reads the clock through a lambda, so a test can change clockNow between two calls. The
// clock, the database and the cipher are declared above the store because members are initialised
// in that order. The thumbnail maker is left empty.
class BoardStoreTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    QDateTime clockNow = kT0;
    BoardStore store{database, cipher, {}, [this] { return clockNow; }};

    Board board(const QString& name) {
        return store.createBoard(name, QStringLiteral("#EF5350"), std::nullopt, false);
    }
    qint64 addText(qint64 boardID, const QString& text) {
        return *store.addTextItem(text, std::nullopt, boardID).id;
    }
    // Changes rows without the store's knowledge, so no undo entry is pushed. The undo tests need
    // this to break an entry without covering it with a new one.
    void execute(const QString& sql, const QList<SqlValue>& args = {}) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql, args); });
    }
    // The table name is put into the SQL text, as names cannot be bound.
    qint64 count(const QString& table) {
        return database.dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt64();
        });
    }
    // Lists the values in the order the store returns the boards, so a correct order gives
    // ascending numbers.
    QList<qint64> sortOrders() {
        QList<qint64> result;
        for (const Board& b : store.boards()) result.append(b.sortOrder);
        return result;
    }
    QList<QString> boardNames() {
        QList<QString> result;
        for (const Board& b : store.boards()) result.append(b.name);
        return result;
    }
    QList<BoardStore::Mutation::Kind> undoKinds() {
        QList<BoardStore::Mutation::Kind> kinds;
        for (const auto& m : store.undoStackForTesting()) kinds.append(m.kind());
        return kinds;
    }
};

}  // namespace

// --- Ordering --------------------------------------------------------------------------

TEST_F(BoardStoreTest, BoardsAndGroupsAreSpacedBy1024AndReorderRenumbersListedRows) {
    // New boards go to the end, 1024 after the last one, whereas new items go to the top of their
    // board.
    const Board first = board(QStringLiteral("Eins"));
    const Board second = board(QStringLiteral("Zwei"));
    EXPECT_EQ(first.sortOrder, 1024);
    EXPECT_EQ(second.sortOrder, 2048);
    EXPECT_EQ(first.createdAt, kT0);
    EXPECT_EQ(first.groupId, std::nullopt);

    store.reorderBoards({*second.id, *first.id, 999});  // an unknown id changes nothing
    EXPECT_EQ(boardNames(), (QList<QString>{"Zwei", "Eins"}));
    EXPECT_EQ(sortOrders(), (QList<qint64>{1024, 2048}));
    // An empty list leaves the present order alone.
    store.reorderBoards({});
    EXPECT_EQ(sortOrders(), (QList<qint64>{1024, 2048}));
    // Follows the highest order left by the reorder: 2048 + 1024 = 3072.
    EXPECT_EQ(board(QStringLiteral("Drei")).sortOrder, 3072);

    // Groups are numbered separately, so the first one starts at 1024 although three boards exist.
    EXPECT_EQ(store.createGroup(QStringLiteral("Arbeit")).sortOrder, 1024);
    const BoardGroup home = store.createGroup(QStringLiteral("Privat"));
    EXPECT_EQ(home.sortOrder, 2048);
    EXPECT_FALSE(home.isCollapsed);
}

TEST_F(BoardStoreTest, EqualSortOrdersFallBackToCreationTimeForBoardsAndIdForGroups) {
    // The board with the later time is created first and so has the lower id. Ordering by id would
    // give the opposite of the expected result.
    clockNow = kT0.addSecs(60);
    Board later = board(QStringLiteral("Später"));
    clockNow = kT0;
    Board earlier = board(QStringLiteral("Früher"));
    // The same order for both, written through updateBoard, leaves only the creation time to
    // decide.
    later.sortOrder = earlier.sortOrder = 5;
    store.updateBoard(later);
    store.updateBoard(earlier);
    EXPECT_EQ(boardNames(), (QList<QString>{"Früher", "Später"}));

    BoardGroup a = store.createGroup(QStringLiteral("A"));
    BoardGroup b = store.createGroup(QStringLiteral("B"));
    b.sortOrder = a.sortOrder = 7;
    // Written in reverse, so the order of the updates cannot be what puts the first group on top.
    store.updateGroup(b);
    store.updateGroup(a);
    const QList<BoardGroup> groups = store.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].id, a.id);
    EXPECT_EQ(groups[1].id, b.id);
}

TEST_F(BoardStoreTest, FailedReorderLeavesTheOldOrderNotAPartialOne) {
    const Board a = board(QStringLiteral("A"));
    const Board b = board(QStringLiteral("B"));
    const Board c = board(QStringLiteral("C"));
    // The third statement of the write fails.
    execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF sortOrder ON board "
                           "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(*c.id));
    // The refused board comes first here, so the write fails before any other row is changed.
    EXPECT_THROW(store.reorderBoards({*c.id, *b.id, *a.id}), DatabaseError);
    // Here the first two rows are already written, B with 1024 and A with 2048, when C is refused.
    // If they were kept, the boards would read B, A, C.
    EXPECT_THROW(store.reorderBoards({*b.id, *a.id, *c.id}), DatabaseError);
    EXPECT_EQ(boardNames(), (QList<QString>{"A", "B", "C"}));
    EXPECT_EQ(sortOrders(), (QList<qint64>{1024, 2048, 3072}));
}

// --- Updates and groups ----------------------------------------------------------------

TEST_F(BoardStoreTest, UpdatesWriteEveryColumnAndFailForMissingRows) {
    // Every field that is changed differs from its value at creation, so a column left out of the
    // update shows up in the comparison.
    Board b = board(QStringLiteral("Alt"));
    const BoardGroup g = store.createGroup(QStringLiteral("G"));
    b.name = QStringLiteral("Neu");
    b.colorHex = QStringLiteral("#42A5F5");
    b.symbolName = QStringLiteral("star");
    b.isProtected = true;
    b.groupId = g.id;
    store.updateBoard(b);
    // Compares the complete board, so the id, order and creation time must have stayed as they
    // were.
    EXPECT_EQ(store.boards(), QList<Board>{b});

    BoardGroup folded = g;
    folded.name = QStringLiteral("Umbenannt");
    folded.isCollapsed = true;
    store.updateGroup(folded);
    EXPECT_EQ(store.groups(), QList<BoardGroup>{folded});

    // An UPDATE that matches no row is no error in SQL; the store has to notice it and report it
    // with its own code.
    Board gone = b;
    gone.id = 999;
    try {
        store.updateBoard(gone);
        FAIL() << "no error";
    } catch (const BoardStoreError& e) {
        EXPECT_EQ(e.code(), BoardStoreError::Code::boardNotFound);
    }
    BoardGroup goneGroup = folded;
    goneGroup.id = 999;
    try {
        store.updateGroup(goneGroup);
        FAIL() << "no error";
    } catch (const BoardStoreError& e) {
        EXPECT_EQ(e.code(), BoardStoreError::Code::groupNotFound);
    }
    // The failed update neither created a board nor changed the existing one.
    EXPECT_EQ(store.boards(), QList<Board>{b});
}

TEST_F(BoardStoreTest, DeletingAGroupUngroupsItsBoardsAndMovingIntoAMissingGroupFails) {
    const Board b = board(QStringLiteral("B"));
    const BoardGroup g = store.createGroup(QStringLiteral("G"));
    store.moveBoardToGroup(*b.id, g.id);
    EXPECT_EQ(store.boards().value(0).groupId, g.id);

    // The result tells whether there was a group to delete, which is why the second call below
    // gives false.
    EXPECT_TRUE(store.deleteGroup(*g.id));
    EXPECT_EQ(store.boards().value(0).groupId, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("board")), 1);
    EXPECT_FALSE(store.deleteGroup(*g.id));
    // Deleting a group cannot be undone, so nothing is pushed.
    EXPECT_TRUE(store.undoStackForTesting().isEmpty());

    try {
        // The foreign key refuses the id of the group just deleted, and the board stays ungrouped.
        store.moveBoardToGroup(*b.id, *g.id);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isForeignKeyViolation());
    }
    EXPECT_EQ(store.boards().value(0).groupId, std::nullopt);
}

TEST_F(BoardStoreTest, ItemCountsLeaveOutEmptyBoards) {
    const Board full = board(QStringLiteral("Voll"));
    const Board empty = board(QStringLiteral("Leer"));
    addText(*full.id, QStringLiteral("a"));
    addText(*full.id, QStringLiteral("b"));
    const QHash<qint64, qint64> counts = store.itemCounts();
    EXPECT_EQ(counts.value(*full.id), 2);
    // Asks for the key itself, because value() would return 0 for a missing board just as for an
    // empty one.
    EXPECT_FALSE(counts.contains(*empty.id));
}

// --- Delete and undo -------------------------------------------------------------------

TEST_F(BoardStoreTest, DeletingABoardTakesItsItemsAndUndoBringsAllBackWithTheirIds) {
    const BoardGroup g = store.createGroup(QStringLiteral("G"));
    Board b = board(QStringLiteral("Snippets"));
    store.moveBoardToGroup(*b.id, g.id);
    // The move changes only the row, so the local copy is brought in line for the comparison after
    // the undo.
    b.groupId = g.id;
    const Board other = board(QStringLiteral("Andere"));
    addText(*b.id, QStringLiteral("eins"));
    addText(*b.id, QStringLiteral("zwei"));
    addText(*other.id, QStringLiteral("bleibt"));
    // Gives one item a last use, so the comparison also shows whether that time is restored.
    store.markUsed(store.items(*b.id).value(0).id.value());
    const QList<BoardItem> before = store.items(*b.id);

    store.deleteBoard(*b.id);
    EXPECT_EQ(count(QStringLiteral("boardItem")), 1);  // cascade; the other board's item stays
    // One entry covers the board together with its items, so a single undo brings everything back.
    EXPECT_EQ(undoKinds(), QList{BoardStore::Mutation::Kind::boardDeleted});

    EXPECT_TRUE(store.undo());
    // The board returns to its old place before the other one and to its group, not to the end of
    // the list.
    EXPECT_EQ(store.boards(), (QList<Board>{b, other}));
    EXPECT_EQ(store.items(*b.id), before);
    EXPECT_FALSE(store.undo());
}

TEST_F(BoardStoreTest, DeletingAnEmptyOrMissingBoard) {
    const Board b = board(QStringLiteral("Leer"));
    store.deleteBoard(*b.id);
    const auto stack = store.undoStackForTesting();
    ASSERT_EQ(stack.size(), 1);
    // An empty board still makes an entry that can be undone. std::get throws if the entry holds
    // another kind of payload, so this checks the kind too.
    EXPECT_TRUE(std::get<BoardStore::Mutation::BoardDeleted>(stack[0].payload).items.isEmpty());

    store.deleteBoard(12345);  // no error, nothing pushed
    EXPECT_EQ(store.undoStackForTesting().size(), 1);
}

// Boards "0" to "20" are deleted in that order. The 21st entry pushes out the one for "0", so undo
// restores "20" down to "1" and then returns false.
TEST_F(BoardStoreTest, OnlyTheNewest20DeletionsCanBeUndone) {
    QList<qint64> ids;
    for (int i = 0; i < 21; ++i) ids.append(*board(QString::number(i)).id);
    for (qint64 id : ids) store.deleteBoard(id);
    int undone = 0;
    while (store.undo()) ++undone;
    EXPECT_EQ(undone, 20);
    EXPECT_EQ(store.boards().size(), 20);
    EXPECT_EQ(store.boards().value(0).name, QStringLiteral("1"));  // the oldest is lost
}

// An undo entry that can no longer be applied: the board comes back without its group, an
// item whose board is gone is dropped with a clear error, and older entries stay reachable.
TEST_F(BoardStoreTest, UndoOfEntriesWhoseTargetsAreGone) {
    // Its deletion is pushed first and lies under all the entries that follow. The last lines of
    // the test can reach it only if each broken entry was removed.
    const Board older = board(QStringLiteral("Älter"));
    const qint64 olderItem = addText(*older.id, QStringLiteral("älter"));
    store.deleteItem(olderItem);  // the entry that must stay reachable below

    {
        SCOPED_TRACE("board whose group was deleted");
        const BoardGroup g = store.createGroup(QStringLiteral("G"));
        const Board b = board(QStringLiteral("B"));
        store.moveBoardToGroup(*b.id, g.id);
        addText(*b.id, QStringLiteral("x"));
        store.deleteBoard(*b.id);
        // Comes after the board's deletion and pushes nothing, so the next undo still meets the
        // board, whose group no longer exists.
        store.deleteGroup(*g.id);
        EXPECT_TRUE(store.undo());
        const QList<Board> boards = store.boards();
        // Fatal, because the checks below read the second board.
        ASSERT_EQ(boards.size(), 2);
        EXPECT_EQ(boards[1].id, b.id);
        EXPECT_EQ(boards[1].groupId, std::nullopt);
        EXPECT_EQ(store.items(*b.id).size(), 1);
    }

    // Each action leaves exactly one new entry whose target is then removed by direct SQL;
    // deleting the board through the store would push an entry of its own on top.
    struct GoneCase {
        const char* name;
        std::function<void(qint64 boardA, qint64 boardB)> act;  // pushes one entry, then breaks it
        BoardStoreError::Code expected;
    };
    const GoneCase cases[] = {
        {"deleted item whose board is gone",
         [&](qint64 a, qint64) {
             store.deleteItem(addText(a, QStringLiteral("y")));
             execute(QStringLiteral("DELETE FROM board WHERE id = ?"), {a});
         },
         BoardStoreError::Code::undoBoardGone},
        {"moved item whose old board is gone",
         [&](qint64 a, qint64 b) {
             // The moved item is on the second board and survives; what is missing is the board it
             // would return to.
             store.moveItem(addText(a, QStringLiteral("y")), b);
             execute(QStringLiteral("DELETE FROM board WHERE id = ?"), {a});
         },
         BoardStoreError::Code::undoBoardGone},
        {"moved item that is gone",
         [&](qint64 a, qint64 b) {
             // The id is kept because it is needed twice, for the move and for removing the row
             // behind the entry.
             const qint64 item = addText(a, QStringLiteral("y"));
             store.moveItem(item, b);
             execute(QStringLiteral("DELETE FROM boardItem WHERE id = ?"), {item});
         },
         BoardStoreError::Code::undoItemGone},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 a = *board(QStringLiteral("A")).id;
        const qint64 b = *board(QStringLiteral("B2")).id;
        // Taken before the action pushes its entry, so the same depth afterwards means that
        // exactly this entry is gone.
        const int depth = int(store.undoStackForTesting().size());
        c.act(a, b);
        try {
            store.undo();
            FAIL() << "no error";
        } catch (const BoardStoreError& e) {
            EXPECT_EQ(e.code(), c.expected);
            // The error has to carry a text, not just a code.
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_EQ(store.undoStackForTesting().size(), depth);  // dropped, not put back
    }

    // Older entries are still reachable.
    EXPECT_TRUE(store.undo());
    EXPECT_EQ(store.items(*older.id).value(0).id, olderItem);
}

// A failure that has nothing to do with the entry's target must not cost the user the entry: it
// stays for another try, unlike the entries whose targets are gone.
TEST_F(BoardStoreTest, UndoThatFailsForAPassingReasonStaysOnTopAndSucceedsLater) {
    const Board b = board(QStringLiteral("B"));
    store.deleteBoard(*b.id);
    // A trigger that names a missing table makes the insert fail with a plain SQL error.
    execute(QStringLiteral("CREATE TRIGGER broken AFTER INSERT ON board BEGIN "
                           "DELETE FROM missingTable; END"));
    try {
        store.undo();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The SQL error comes through as it is, and it is not a constraint violation.
        EXPECT_FALSE(e.isConstraintViolation());
    }
    EXPECT_EQ(store.undoStackForTesting().size(), 1);
    // The failed undo was rolled back, so the board is not there although its entry is still
    // waiting.
    EXPECT_TRUE(store.boards().isEmpty());

    // With the cause removed, the same entry works, and the board returns with its old id and
    // values.
    execute(QStringLiteral("DROP TRIGGER broken"));
    EXPECT_TRUE(store.undo());
    EXPECT_EQ(store.boards(), QList<Board>{b});
}

// After an erase, undo must not bring deleted content back, so the entry pushed here has to be
// gone.
TEST_F(BoardStoreTest, ResetAfterEraseEmptiesTheUndoStack) {
    store.deleteBoard(*board(QStringLiteral("B")).id);
    store.resetAfterErase();
    EXPECT_FALSE(store.undo());
}

// --- Value types -----------------------------------------------------------------------

TEST(BoardValueTest, InContextKeepsTheGroupAndUngroupedBoardsInOrder) {
    // Sets only the id and the group, the two fields these checks depend on.
    auto make = [](qint64 id, std::optional<qint64> group) {
        Board b;
        b.id = id;
        b.groupId = group;
        return b;
    };
    const QList<Board> boards{make(1, 7), make(2, std::nullopt), make(3, 8), make(4, 7)};
    auto ids = [](const QList<Board>& list) {
        QList<qint64> result;
        for (const Board& b : list) result.append(*b.id);
        return result;
    };
    // Without a group all boards are returned. For group 7 these are its boards 1 and 4 plus the
    // ungrouped 2, in their original order, while 3 belongs to group 8 and is left out. An unknown
    // group leaves just the ungrouped one.
    EXPECT_EQ(ids(Board::inContext(boards, std::nullopt)), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(ids(Board::inContext(boards, 7)), (QList<qint64>{1, 2, 4}));
    EXPECT_EQ(ids(Board::inContext(boards, 99)), (QList<qint64>{2}));

    Board ungrouped = make(1, std::nullopt);
    // The group counts in the comparison, so two boards that differ only in it are not equal.
    EXPECT_NE(ungrouped, make(1, 7));
}

TEST(BoardValueTest, ItemDisplayTitleFallsBackToContentThenKindLabel) {
    // Title and text are optional, so a case can tell a missing value from an empty one.
    struct Case {
        const char* name;
        std::optional<QString> title;
        ClipItemKind kind;
        std::optional<QString> text;
        QString expected;
    };
    // The title is taken if it is not empty and is not trimmed, so one space counts. Next comes
    // the content: of "\n\nHallo\nWelt" the blank lines are skipped and "Hallo" is used. With
    // neither, the label of the kind is shown.
    const Case cases[] = {
        {"own title", QStringLiteral("Gruss"), ClipItemKind::text, QStringLiteral("Hallo"),
         QStringLiteral("Gruss")},
        {"one space is a title", QStringLiteral(" "), ClipItemKind::text, QStringLiteral("Hallo"),
         QStringLiteral(" ")},
        {"empty title, content title", QString(), ClipItemKind::text,
         QStringLiteral("\n\nHallo\nWelt"), QStringLiteral("Hallo")},
        {"text without text", std::nullopt, ClipItemKind::text, std::nullopt,
         QStringLiteral("Text")},
        {"file without paths", std::nullopt, ClipItemKind::file, std::nullopt,
         QStringLiteral("Datei")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardItem item;
        item.title = c.title;
        item.content.kind = c.kind;
        item.content.plainText = c.text;
        EXPECT_EQ(item.displayTitle(), c.expected);
    }
}
