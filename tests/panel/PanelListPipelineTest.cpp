// The rows the panel lists: history, board with its recently-used block, and searches with
// the lock and work-context rules; reload repairs; the selection after a rebuild.
#include "PanelTestSupport.h"

#include <PreviewPresentation.h>

#include <algorithm>

namespace {

// Adds nothing to PanelTest, which supplies the panel, the environment, the stores and the clock
// used below. GoogleTest builds a new fixture object for each test, so rows made in one test are
// not members of the next.
class PanelListPipelineTest : public PanelTest {};

// The 205 clips lie one second apart and the pinned one makes 206, six more than the list may
// show, so the limit has to cut something. By its date, three days back, the pinned clip would
// come last and be cut; finding it in row 0 shows that pinning counts before date and limit.
TEST_F(PanelListPipelineTest, BlankOrSlashQueryListsTheHistoryPinnedFirstAtMost200) {
    for (int i = 0; i < 205; ++i) {
        storeText(QStringLiteral("clip %1").arg(i), std::nullopt, now().addSecs(i));
    }
    const ClipItem pinned = storeText(QStringLiteral("old pinned"), std::nullopt,
                                      now().addDays(-3), true);
    // Neither query carries a search text: one is blank, the other starts with a slash. No stored
    // clip contains "/upper", so treating it as a search would give an empty list instead of 200
    // rows.
    for (const QString& query : {QStringLiteral(" \n "), QStringLiteral("/upper")}) {
        panel->setQuery(query);
        ASSERT_EQ(panel->items().size(), 200) << query.toStdString();
        EXPECT_EQ(panel->items().first().id, h(pinned));
        // Row 0 belongs to the pinned clip, so the newest of the numbered clips, 204, comes
        // directly after it.
        EXPECT_EQ(*panel->items()[1].clip.plainText, QStringLiteral("clip 204"));
    }
}

// The block repeats items that stay in the full list below it, so expectedRows is boardItems plus
// expectedRecentCount, as in 8 + 3 = 11. The first two cases lie on either side of the threshold:
// five items get no block even with two used, six get one for a single used item.
TEST_F(PanelListPipelineTest, RecentlyUsedBlockTable) {
    struct Case {
        const char* name;
        int boardItems;
        int usedItems;
        int expectedRows;
        int expectedRecentCount;
    };
    const std::vector<Case> cases = {
        {"5 items, 2 used: no block", 5, 2, 5, 0},
        {"6 items, 1 used: one repeated row", 6, 1, 7, 1},
        {"8 items, 4 used: only three repeated", 8, 4, 11, 3},
        {"6 items, none used", 6, 0, 6, 0},
    };
    for (const Case& c : cases) {
        const Board board = makeBoard(QString::fromUtf8(c.name));
        QList<BoardItem> items;
        for (int i = 0; i < c.boardItems; ++i) {
            items.append(addItem(board, QStringLiteral("item %1").arg(i)));
        }
        for (int i = 0; i < c.usedItems; ++i) {
            // Sets the uses apart in time. Without the step the marks would share one instant, and
            // the order expected of the block would rest on how ties are broken.
            scheduler.advance(std::chrono::seconds(1));
            boardStore().markUsed(*items[i].id);  // items[0] is used first, so last in the block
        }
        // The board and its items went straight into the store, so the panel has to reload before
        // the new board can be selected.
        panel->reload(false);
        panel->selectBoard(*board.id);
        EXPECT_EQ(panel->items().size(), c.expectedRows) << c.name;
        EXPECT_EQ(panel->recentCount(), c.expectedRecentCount) << c.name;
        if (c.expectedRecentCount > 0) {
            // A repeated row carries an "r" before the item's usual row id, so the two rows of one
            // item stay distinct for the selection. With four used items, index 3 was marked last
            // and leads the block, while index 0, marked first, no longer fits into the three
            // places.
            EXPECT_EQ(panel->items().first().id, "r" + b(items[c.usedItems - 1])) << c.name;
            EXPECT_EQ(panel->listModel()->data(panel->listModel()->index(0),
                                               PanelListModel::SectionHeaderRole),
                      QStringLiteral("Zuletzt verwendet"));
            // The second header belongs to the row right after the block: with three repeated rows
            // at 0 to 2, that is row 3.
            EXPECT_EQ(panel->listModel()->data(panel->listModel()->index(c.expectedRecentCount),
                                               PanelListModel::SectionHeaderRole),
                      QStringLiteral("Alle"));
        }
    }
}

TEST_F(PanelListPipelineTest, AFilterDropsTheRecentlyUsedBlock) {
    selectBoardWithOneUsed(makeBoard(QStringLiteral("B")), QStringLiteral("x"), 2);
    ASSERT_EQ(panel->recentCount(), 1);
    // The filter is followed by an explicit reloadItems, which rebuilds the rows. The six rows
    // left are the board's plain list, without a repeated row on top.
    panel->setKindFilter(ClipItemKind::text);
    panel->reloadItems(false);
    EXPECT_EQ(panel->recentCount(), 0);
    EXPECT_EQ(panel->items().size(), 6);
}

TEST_F(PanelListPipelineTest, SearchEverythingListsHistoryHitsBeforeBoardHits) {
    const Board board = makeBoard(QStringLiteral("Work"));
    const BoardItem older = addItem(board, QStringLiteral("alpha from board"));
    scheduler.advance(std::chrono::hours(1));
    // The date is ten days back, so the clip counts as older than the board item although it is
    // stored later. A list sorted by date alone would put the board hit first; the expected order
    // therefore shows that the source decides before the date.
    const ClipItem clip = storeText(QStringLiteral("alpha in history"), std::nullopt,
                                    now().addDays(-10));
    panel->reload(false);
    panel->setQuery(QStringLiteral("alpha"));
    EXPECT_EQ(rowIDs(), QStringList({h(clip), b(older)}));
    // An assertion that ends the test, because the next line reads through the optional badge. The
    // badge tells the reader which board a hit comes from.
    ASSERT_TRUE(panel->items()[1].badge);
    EXPECT_EQ(panel->items()[1].badge->name, QStringLiteral("Work"));
}

// Walks one query through four states: locked, locked and scoped, unlocked and scoped, unlocked
// and unscoped. The query stays "beta" throughout, so a change in the rows comes from the lock or
// the scope and not from the text.
TEST_F(PanelListPipelineTest, LockRuleDropsHitsOfLockedBoardsUntilUnlocked) {
    const Board locked = makeBoard(QStringLiteral("Secret"), true);
    const BoardItem hit = addItem(locked, QStringLiteral("beta secret"));
    panel->reload(false);
    panel->setQuery(QStringLiteral("beta"));
    EXPECT_TRUE(panel->items().isEmpty());
    EXPECT_EQ(panel->hiddenBoardHitCount(), 0) << "a locked hit is never counted as hidden";

    // A search scoped to the locked board lists nothing either.
    panel->setScopeBoardID(*locked.id);
    panel->reloadItems(false);
    EXPECT_TRUE(panel->items().isEmpty());

    // The scope is still set here, so the hit that now appears is due to the unlock alone.
    env->setUnlockedBoardIDs({*locked.id});
    panel->reloadItems(false);
    ASSERT_EQ(rowIDs(), QStringList({b(hit)}));
    EXPECT_FALSE(panel->items()[0].badge) << "a scoped search shows no badge";

    panel->setScopeBoardID(std::nullopt);
    panel->reloadItems(false);
    ASSERT_EQ(rowIDs(), QStringList({b(hit)}));
    EXPECT_TRUE(panel->items()[0].badge);
}

// Three boards cover the three relations to the active group: inside it, inside another, and in no
// group. An ungrouped board counts as part of the context, so its hit is listed and just the one
// in "Theirs" is hidden.
TEST_F(PanelListPipelineTest, WorkContextRuleHidesOtherGroupsAndCountsOnlyFilteredHits) {
    const BoardGroup active = boardStore().createGroup(QStringLiteral("Kunde A"));
    const BoardGroup other = boardStore().createGroup(QStringLiteral("Kunde B"));
    const Board mine = makeBoard(QStringLiteral("Mine"), false, active.id);
    const Board theirs = makeBoard(QStringLiteral("Theirs"), false, other.id);
    const Board loose = makeBoard(QStringLiteral("Loose"));
    const BoardItem a = addItem(mine, QStringLiteral("gamma mine"));
    addItem(theirs, QStringLiteral("gamma theirs"));
    const BoardItem c = addItem(loose, QStringLiteral("gamma loose"));
    env->setActiveContextGroupID(active.id);
    panel->reload(false);
    panel->setQuery(QStringLiteral("gamma"));
    // Kept in a variable because the set below takes a begin and an end iterator, which must
    // belong to the same list; two calls of rowIDs() would give iterators of two different lists.
    // The comparison is by set, as the order of the two hits is not the subject.
    const QStringList listed = rowIDs();
    EXPECT_EQ(QSet<QString>(listed.cbegin(), listed.cend()), QSet<QString>({b(a), b(c)}));
    EXPECT_EQ(panel->hiddenBoardHitCount(), 1);
    EXPECT_EQ(panel->hiddenHitsLabel(), QStringLiteral("+1 außerhalb"));

    // The hidden hit is a text, so with the image filter it would not be listed even in its own
    // context. The count must fall to 0, or the label would promise a row that widening the search
    // could not show.
    panel->setKindFilter(ClipItemKind::image);
    panel->reloadItems(false);
    EXPECT_EQ(panel->hiddenBoardHitCount(), 0) << "a hidden hit counts only when it passes";

    panel->setKindFilter(std::nullopt);
    // No reloadItems follows: this setter has to rebuild the rows itself, and in doing so it picks
    // up the kind filter cleared the line before.
    panel->setIncludeOtherContexts(true);
    EXPECT_EQ(panel->items().size(), 3);
    EXPECT_EQ(panel->hiddenBoardHitCount(), 0);
}

TEST_F(PanelListPipelineTest, ReloadReturnsToHistoryWhenTheShownBoardIsGone) {
    storeText(QStringLiteral("h"));
    const Board board = makeBoard(QStringLiteral("B"));
    addItem(board, QStringLiteral("x"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    // Without this check the last expectation could pass for a panel that had never left the
    // history.
    ASSERT_EQ(panel->section(), PanelSection::board(*board.id));
    // Deleted through the store and not through the panel, so the panel finds out in its next
    // reload.
    boardStore().deleteBoard(*board.id);
    panel->reload(true);
    EXPECT_TRUE(panel->section().isHistory());
}

TEST_F(PanelListPipelineTest, ReloadEndsAWorkContextWhoseGroupIsGone) {
    const BoardGroup group = boardStore().createGroup(QStringLiteral("G"));
    env->setActiveContextGroupID(group.id);
    panel->reload(false);
    // The first reload, with the group still present, must leave the context alone. That ties the
    // reset further down to the deletion and not to reloading as such.
    EXPECT_EQ(env->activeContextGroupID(), group.id);
    boardStore().deleteGroup(*group.id);
    panel->reload(false);
    EXPECT_FALSE(env->activeContextGroupID());
}

TEST_F(PanelListPipelineTest, FailedGroupReadKeepsTheWorkContext) {
    const BoardGroup group = boardStore().createGroup(QStringLiteral("G"));
    env->setActiveContextGroupID(group.id);
    // Renaming the table makes the read fail, whereas deleting the group in the test before leaves
    // a read that succeeds without it. Both end in a list without the group, but just the second
    // one proves that it is gone.
    executeSql(QStringLiteral("ALTER TABLE boardGroup RENAME TO boardGroupAway"));
    panel->reload(false);
    EXPECT_TRUE(panel->groups().isEmpty());
    EXPECT_EQ(env->activeContextGroupID(), group.id)
        << "a group that could not be read is not known to be gone";
    // Looks at the stored setting as well as the live value: a context kept in memory but erased
    // from the settings would be lost at the next start.
    EXPECT_EQ(settingsBackend.integerValue(SettingsStore::kActiveContextGroupID), *group.id);
}

TEST_F(PanelListPipelineTest, FailedReadsGiveAnEmptyListWithoutError) {
    storeText(QStringLiteral("one"));
    // The clip is stored before the table is renamed, so the empty list below comes from the
    // failed read and not from an empty store.
    executeSql(QStringLiteral("ALTER TABLE clipItem RENAME TO clipItemAway"));
    panel->reload(false);
    EXPECT_TRUE(panel->items().isEmpty());
    EXPECT_FALSE(panel->selectedID());
}

// The argument of reload says whether to keep the selection. Keeping works while the selected row
// is still listed; otherwise the first row is taken, here the clip with the later date, and an
// empty list leaves no selection.
TEST_F(PanelListPipelineTest, SelectionIsKeptOrTheFirstRowTaken) {
    const ClipItem a = storeText(QStringLiteral("a"), std::nullopt, now().addSecs(-2));
    const ClipItem b = storeText(QStringLiteral("b"), std::nullopt, now().addSecs(-1));
    panel->reload(false);
    EXPECT_EQ(panel->selectedID(), h(b));
    panel->setSelectedID(h(a));
    panel->reload(true);
    EXPECT_EQ(panel->selectedID(), h(a)) << "kept while listed";
    panel->reload(false);
    EXPECT_EQ(panel->selectedID(), h(b)) << "not kept when not asked";
    panel->setSelectedID(h(a));
    clips().remove(*a.id);
    panel->reload(true);
    EXPECT_EQ(panel->selectedID(), h(b)) << "gone: the first row";
    clips().remove(*b.id);
    panel->reload(true);
    EXPECT_FALSE(panel->selectedID()) << "an empty list has no selection";
}

// Four of the five clips match. Terminal belongs to the clip that does not, and "delta 4" has no
// app and adds no empty entry. Mail was stored both before and after Firefox yet comes second, so
// the order is not that of first appearance.
TEST_F(PanelListPipelineTest, KnownAppsAreTheDistinctAppsOfTheListedRows) {
    storeText(QStringLiteral("delta 1"), QStringLiteral("Mail"));
    storeText(QStringLiteral("delta 2"), QStringLiteral("Firefox"));
    storeText(QStringLiteral("delta 3"), QStringLiteral("Mail"));
    storeText(QStringLiteral("other"), QStringLiteral("Terminal"));
    storeText(QStringLiteral("delta 4"));
    panel->reload(false);
    panel->setQuery(QStringLiteral("delta"));
    EXPECT_EQ(panel->knownApps(), QStringList({"Firefox", "Mail"}));
}

TEST_F(PanelListPipelineTest, RefreshTokenReloadsAShownPanelKeepingTheSelection) {
    const ClipItem a = storeText(QStringLiteral("a"), std::nullopt, now().addSecs(-1));
    emit env->panelDidShow();
    panel->setSelectedID(h(a));
    const ClipItem fresh = storeText(QStringLiteral("fresh"));
    // No reload is called here: the changed token itself must make the shown panel read again. The
    // new clip takes the first row, but the selection stays on the older one.
    env->bumpRefreshToken();
    EXPECT_EQ(panel->items().first().id, h(fresh));
    EXPECT_EQ(panel->selectedID(), h(a));
}

// A program copying several texts a second had the hidden panel rebuild its whole list for
// each copy. Hidden, it reads nothing; the next show lists the new clips.
TEST_F(PanelListPipelineTest, HiddenPanelWaitsForTheNextShowToListNewClips) {
    storeText(QStringLiteral("a"), std::nullopt, now().addSecs(-1));
    emit env->panelDidShow();
    emit env->panelDidHide();
    const ClipItem fresh = storeText(QStringLiteral("fresh"));
    env->bumpRefreshToken();
    // The one row is what the last show had read. Two rows would mean that the hidden panel had
    // followed the token.
    EXPECT_EQ(panel->items().size(), 1);

    emit env->panelDidShow();
    ASSERT_EQ(panel->items().size(), 2);
    EXPECT_EQ(panel->items().first().id, h(fresh));
}

// A select-all of thousands of files, in the history and on a board: the panel's rows and its
// preview hold the first paths they show, a paste takes the whole list as the store keeps it
// (made into paths only when a program asks for them), and once the panel hides nothing of the
// list is held, neither by its rows nor by what the store keeps for lists.
TEST_F(PanelListPipelineTest, ALongFileListIsHeldWholeOnlyForItsPaste) {
    ClipItem files;
    files.kind = ClipItemKind::file;
    // The paths differ in their number alone, so the later query "Datei-7.pdf" fits exactly one of
    // them: in "Datei-17.pdf" the hyphen is followed by another digit.
    for (int i = 0; i < 20000; ++i)
        files.fileURLs.append(QStringLiteral("/home/anna/Projekt/Datei-%1.pdf").arg(i));
    files.plainText = files.fileURLs.join(QLatin1Char('\n'));
    files.byteSize = files.plainText->toUtf8().size();
    files.createdAt = now();
    const ClipItem stored = clips().insert(files);
    const Board board = makeBoard(QStringLiteral("Projekt"));
    boardStore().insertItemAtTop(files, *board.id, std::nullopt);
    // Measures the longest path list held by a row or by the preview. It reads the panel anew on
    // each call, so the same check serves after the searches and after hiding.
    const auto longestListHeld = [&] {
        qsizetype longest = 0;
        for (const DisplayItem& row : panel->items())
            longest = std::max(longest, row.clip.fileURLs.size());
        if (panel->previewItem())
            longest = std::max(longest, panel->previewItem()->clip.fileURLs.size());
        return longest;
    };

    emit env->panelDidShow();
    panel->reloadItems(false);
    scheduler.advance(std::chrono::seconds(1));  // the preview's debounce
    ASSERT_EQ(panel->selectedItem()->id, h(stored));
    ASSERT_TRUE(panel->previewItem());
    EXPECT_EQ(panel->selectedItem()->title(), stored.displayTitle());
    // The first of four pastes, one for each way to reach the list: history row, board row, hit in
    // the board's search, hit in the search of everything.
    panel->pasteRow(h(stored), false);
    panel->selectBoard(*board.id);
    ASSERT_EQ(panel->items().size(), 1);
    panel->pasteRow(panel->items().first().id, false);
    // Its board's search, and the search of everything, find it as a hit of the board.
    panel->setQuery(QStringLiteral("Datei-7.pdf"));
    ASSERT_EQ(panel->items().size(), 1);
    EXPECT_LE(longestListHeld(), PreviewPresentation::kMaxFileRows);
    panel->pasteRow(panel->items().first().id, false);
    panel->selectHistory();
    panel->setQuery(QStringLiteral("Datei-7.pdf"));
    ASSERT_EQ(panel->items().size(), 2);
    EXPECT_LE(longestListHeld(), PreviewPresentation::kMaxFileRows);
    // History hits come before board hits, so the last of the two rows is the board's.
    panel->pasteRow(panel->items().last().id, false);
    ASSERT_EQ(neighbours.pasted.size(), 4);
    for (const ClipItem& pasted : neighbours.pasted) {
        // The pasted clip itself still carries a short list; the 20000 paths come from
        // wholeFileList when paths() is called.
        EXPECT_LE(pasted.fileURLs.size(), ClipItem::kListedFileCount);
        ASSERT_TRUE(pasted.wholeFileList);
        EXPECT_EQ(pasted.wholeFileList->paths(), files.fileURLs);
    }
    emit env->panelDidHide();

    EXPECT_LE(longestListHeld(), PreviewPresentation::kMaxFileRows);
    // The rows could be short while the store still kept a long list opened for them, so the store
    // is asked separately.
    EXPECT_LE(clips().largestOpenedFileListForTesting(), PreviewPresentation::kMaxFileRows);
}

}  // namespace
