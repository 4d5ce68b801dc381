// Drops onto the sidebar over the real board store: boards reordered in front of a row and
// regrouped by the headers, board items moved and named clips adopted onto a board, the
// highlight state while a drag moves, and the two rules that keep a drop from doing harm
// (locked boards keep their items; a named clip is adopted only as dragged).
#include "SidebarTestSupport.h"

#include <LibraryDragPayload.h>

namespace {

class SidebarDropsTest : public SidebarTest {
protected:
    // Boards with the ids 1, 3, 5 and 7 (2, 4 and 6 made and deleted), board 3 in a group.
    void makeOddBoards() {
        QList<Board> made;
        for (int i = 1; i <= 7; ++i) made.append(makeBoard(QStringLiteral("B%1").arg(i)));
        for (const int gone : {2, 4, 6}) boards().deleteBoard(gone);
        group = boards().createGroup("Arbeit");
        boards().moveBoardToGroup(3, group.id);
        state->reload(*env);
    }

    QList<qint64> sortOrders() {
        QList<qint64> orders;
        for (const Board& board : boards().boards()) orders.append(board.sortOrder);
        return orders;
    }

    QList<qint64> itemIDsOn(qint64 boardID) {
        QList<qint64> ids;
        for (const BoardItem& item : boards().items(boardID)) ids.append(*item.id);
        return ids;
    }

    BoardGroup group;
};

TEST_F(SidebarDropsTest, BoardDroppedOnARowGoesInFrontAndTakesTheRowsGroup) {
    makeOddBoards();
    ASSERT_EQ(storedBoardOrder(), (QList<qint64>{1, 3, 5, 7}));

    sidebar->beginBoardDrag(7);
    EXPECT_TRUE(sidebar->dropOnBoardRow({LibraryDragPayload::forBoard(7)}, 3));

    EXPECT_EQ(storedBoardOrder(), (QList<qint64>{1, 7, 3, 5}));
    EXPECT_EQ(sortOrders(), (QList<qint64>{1024, 2048, 3072, 4096}));
    EXPECT_EQ(storedBoard(7)->groupId, group.id);
    EXPECT_EQ(sidebar->draggingBoardID(), std::nullopt);
    // The column shows it after the reload: 7 now sits in the group in front of 3.
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "B:B1 *", "B:B5", "G:Arbeit(2)", "  B:B7",
                                   "  B:B3"}));
}

TEST_F(SidebarDropsTest, RefusedBoardDropsChangeNoStoredData) {
    struct Case {
        const char* name;
        QStringList payloads;
        qint64 target;
    };
    const QList<Case> cases = {
        {"ownRow", {"libboard:3"}, 3},
        {"setHoldingTheTarget", {"libboard:5", "libboard:3"}, 3},
        {"targetUnknown", {"libboard:5"}, 99},
    };
    makeOddBoards();
    const QList<Board> before = boards().boards();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sidebar->beginBoardDrag(c.payloads.constFirst().mid(9).toLongLong());
        EXPECT_FALSE(sidebar->dropOnBoardRow(c.payloads, c.target));
        EXPECT_EQ(boards().boards(), before);
        // A drop on a board row ends the board drag, taken or not.
        EXPECT_EQ(sidebar->draggingBoardID(), std::nullopt);
    }
}

TEST_F(SidebarDropsTest, HeaderDropsChangeOnlyTheGroup) {
    makeOddBoards();
    const QList<qint64> orders = sortOrders();

    sidebar->beginBoardDrag(3);
    sidebar->setBoardsHeaderTargeted(true);
    EXPECT_TRUE(sidebar->dropOnBoardsHeader({"libboard:3"}));
    sidebar->setBoardsHeaderTargeted(false);
    EXPECT_EQ(storedBoard(3)->groupId, std::nullopt);
    EXPECT_EQ(sidebar->draggingBoardID(), std::nullopt);

    sidebar->beginBoardDrag(5);
    sidebar->updateGroupHeaderTargeting(true, *group.id);
    EXPECT_EQ(sidebar->dropTargetGroupID(), group.id);
    EXPECT_TRUE(sidebar->dropOnGroupHeader({"libboard:5", "libboard:7"}, *group.id));
    EXPECT_EQ(storedBoard(5)->groupId, group.id);
    EXPECT_EQ(storedBoard(7)->groupId, group.id);
    EXPECT_EQ(sidebar->dropTargetGroupID(), std::nullopt);
    EXPECT_EQ(sidebar->draggingBoardID(), std::nullopt);

    EXPECT_EQ(sortOrders(), orders);
    EXPECT_EQ(storedBoardOrder(), (QList<qint64>{1, 3, 5, 7}));
}

TEST_F(SidebarDropsTest, HeadersRefuseItemsNamedClipsAndForeignText) {
    makeOddBoards();
    const Board target = *storedBoard(1);
    const BoardItem item = addText(target, "x");
    storeNamedClip("Gruss", "Hallo");
    state->reload(*env);
    const QList<Board> before = boards().boards();
    sidebar->beginBoardDrag(5);  // a board drag left over from before

    for (const QStringList& payloads :
         {QStringList{QString::number(*item.id)}, QStringList{"titledclip:0"},
          QStringList{"hello"}, QStringList{}}) {
        EXPECT_FALSE(sidebar->dropOnBoardsHeader(payloads));
        EXPECT_FALSE(sidebar->dropOnGroupHeader(payloads, *group.id));
    }
    EXPECT_EQ(boards().boards(), before);
    EXPECT_EQ(itemIDsOn(1), QList<qint64>{*item.id});
    // A refused header drop leaves the board drag as it was.
    EXPECT_EQ(sidebar->draggingBoardID(), 5);
}

TEST_F(SidebarDropsTest, ItemsGoToTheTopOfTheTargetLastIdFirst) {
    const Board source = makeBoard("Quelle");
    const Board target = makeBoard("Ziel");
    const qint64 resident = *addText(target, "schon da").id;
    QList<qint64> ids;
    for (int i = 0; i < 9; ++i) ids.append(*addText(source, QString::number(i)).id);
    state->reload(*env);
    const QList<qint64> dropped = {ids[3], ids[7], ids[8]};

    EXPECT_TRUE(sidebar->dropOnBoardRow({LibraryDragPayload::forBoardItems(dropped)},
                                        *target.id));
    EXPECT_EQ(itemIDsOn(*target.id), (QList<qint64>{ids[8], ids[7], ids[3], resident}));

    // Onto their own board: to its top as well.
    EXPECT_TRUE(sidebar->dropOnBoardRow({QString::number(ids[0])}, *source.id));
    EXPECT_EQ(itemIDsOn(*source.id).constFirst(), ids[0]);
}

TEST_F(SidebarDropsTest, ForeignTextMovesOnlyLinesThatNameItems) {
    const Board source = makeBoard("Quelle");
    const Board target = makeBoard("Ziel");
    const BoardItem item = addText(source, "x");
    state->reload(*env);

    EXPECT_FALSE(sidebar->dropOnBoardRow({"hello"}, *target.id));
    EXPECT_TRUE(sidebar->dropOnBoardRow({"hello\n" + QString::number(*item.id)}, *target.id));
    EXPECT_EQ(itemIDsOn(*target.id), QList<qint64>{*item.id});
}

TEST_F(SidebarDropsTest, ItemsOfALockedBoardStayWhereTheyAre) {
    const Board secret = makeBoard("Geheim", true);
    const Board open = makeBoard("Offen");
    const Board target = makeBoard("Ziel");
    const qint64 hidden = *addText(secret, "vertraulich").id;
    const qint64 plain = *addText(open, "offen").id;
    state->reload(*env);

    // Text from another program naming both: only the open board's item moves.
    EXPECT_TRUE(sidebar->dropOnBoardRow({QStringLiteral("%1\n%2").arg(hidden).arg(plain)},
                                        *target.id));
    EXPECT_EQ(itemIDsOn(*target.id), QList<qint64>{plain});
    EXPECT_EQ(itemIDsOn(*secret.id), QList<qint64>{hidden});

    // Unlocked, its items move like any others.
    unlock(secret);
    EXPECT_TRUE(sidebar->dropOnBoardRow({QString::number(hidden)}, *target.id));
    EXPECT_EQ(itemIDsOn(*target.id), (QList<qint64>{hidden, plain}));
}

TEST_F(SidebarDropsTest, NamedClipDroppedOnABoardIsCopiedToItsTop) {
    const Board target = makeBoard("Ziel");
    addText(target, "schon da");
    storeNamedClip("Eins", "erster Text");
    storeNamedClip("Zwei", "zweiter Text");
    storeNamedClip("Drei", "dritter Text");
    state->reload(*env);
    ASSERT_EQ(state->titledClips().size(), 3);
    const TitledClip third = state->titledClips().at(2);

    const QString payload = sidebar->beginTitledClipDrag(2);
    EXPECT_EQ(payload, "titledclip:2");
    EXPECT_TRUE(sidebar->dropOnBoardRow({payload}, *target.id));

    const QList<BoardItem> items = boards().items(*target.id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.constFirst().title, third.title);
    EXPECT_EQ(items.constFirst().content.plainText, third.content);

    // An index past the end changes nothing, but the drop is taken.
    sidebar->beginTitledClipDrag(99);
    EXPECT_TRUE(sidebar->dropOnBoardRow({"titledclip:99"}, *target.id));
    EXPECT_EQ(boards().items(*target.id).size(), 2);
}

TEST_F(SidebarDropsTest, NamedClipIsAdoptedOnlyAsItWasDragged) {
    const Board target = makeBoard("Ziel");
    storeNamedClip("Eins", "erster Text");
    storeNamedClip("Zwei", "zweiter Text");
    state->reload(*env);
    const TitledClip dragged = state->titledClips().at(1);

    // A new named clip arrives during the drag and the lists reload: index 1 now names
    // another clip.
    sidebar->beginTitledClipDrag(1);
    storeNamedClip("Neu", "neuer Text");
    state->reload(*env);
    ASSERT_NE(state->titledClips().at(1), dragged);
    EXPECT_TRUE(sidebar->dropOnBoardRow({"titledclip:1"}, *target.id));
    EXPECT_TRUE(boards().items(*target.id).isEmpty());

    // A payload that no drag of this column started adopts nothing either.
    EXPECT_TRUE(sidebar->dropOnBoardRow({"titledclip:0"}, *target.id));
    EXPECT_TRUE(boards().items(*target.id).isEmpty());
}

TEST_F(SidebarDropsTest, MixedDropPlacesEveryPieceAndIgnoresBoards) {
    const Board source = makeBoard("Quelle");
    const Board target = makeBoard("Ziel");
    const qint64 item = *addText(source, "x").id;
    storeNamedClip("Eins", "erster Text");
    state->reload(*env);

    sidebar->beginTitledClipDrag(0);
    EXPECT_TRUE(sidebar->dropOnBoardRow({"titledclip:0", QString::number(item)}, *target.id));
    const QList<BoardItem> items = boards().items(*target.id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(*items.at(0).id, item);
    EXPECT_EQ(items.at(1).content.plainText, "erster Text");
}

TEST_F(SidebarDropsTest, HighlightsFollowTheDrag) {
    makeOddBoards();
    const auto indicator = [&](qint64 boardID) {
        return rowOf("board", boardID).data(LibrarySidebarModel::ShowsDropIndicatorRole).toBool();
    };

    // Items or named clips over a row: no indicator.
    sidebar->updateBoardRowTargeting(true, 5);
    EXPECT_EQ(sidebar->dropTargetBoardID(), std::nullopt);

    sidebar->beginBoardDrag(7);
    EXPECT_EQ(sidebar->draggingBoardID(), 7);
    sidebar->updateBoardRowTargeting(true, 7);  // over its own row
    EXPECT_EQ(sidebar->dropTargetBoardID(), std::nullopt);
    sidebar->updateBoardRowTargeting(true, 5);
    EXPECT_EQ(sidebar->dropTargetBoardID(), 5);
    EXPECT_TRUE(indicator(5));
    sidebar->updateBoardRowTargeting(true, 1);
    sidebar->updateBoardRowTargeting(false, 5);  // a late leave of the row before
    EXPECT_EQ(sidebar->dropTargetBoardID(), 1);
    EXPECT_FALSE(indicator(5));
    EXPECT_TRUE(indicator(1));
    sidebar->updateBoardRowTargeting(false, 1);
    EXPECT_EQ(sidebar->dropTargetBoardID(), std::nullopt);

    const QModelIndex header = rowOf("groupHeader", *group.id);
    sidebar->updateGroupHeaderTargeting(true, *group.id);
    EXPECT_TRUE(header.data(LibrarySidebarModel::IsDropTargetRole).toBool());
    EXPECT_EQ(header.data(LibrarySidebarModel::SymbolRole), "folder.fill");
    sidebar->updateGroupHeaderTargeting(false, 42);  // another group's leave
    EXPECT_EQ(sidebar->dropTargetGroupID(), group.id);
    sidebar->updateGroupHeaderTargeting(false, *group.id);
    EXPECT_EQ(sidebar->dropTargetGroupID(), std::nullopt);
    EXPECT_EQ(header.data(LibrarySidebarModel::SymbolRole), "folder");

    sidebar->setBoardsHeaderTargeted(true);
    EXPECT_TRUE(sidebar->index(0).data(LibrarySidebarModel::IsDropTargetRole).toBool());
    sidebar->setBoardsHeaderTargeted(false);
    EXPECT_FALSE(sidebar->index(0).data(LibrarySidebarModel::IsDropTargetRole).toBool());
}

// The rows under a drag are updated in place: a reset would take the delegates, and with them
// the drag, away.
TEST_F(SidebarDropsTest, HighlightChangesUpdateRowsWithoutReset) {
    makeOddBoards();
    int resets = 0;
    int changes = 0;
    QObject::connect(sidebar.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(sidebar.get(), &QAbstractItemModel::dataChanged, [&] { ++changes; });

    sidebar->beginBoardDrag(7);
    sidebar->updateBoardRowTargeting(true, 5);
    sidebar->updateGroupHeaderTargeting(true, *group.id);
    sidebar->setBoardsHeaderTargeted(true);

    EXPECT_EQ(resets, 0);
    EXPECT_GE(changes, 3);
}

}  // namespace
