// Selection moves, board reordering, section cycling, the preview and its images.
#include "PanelTestSupport.h"

#include <PanelListPipeline.h>
#include <PreviewImageDecoder.h>
#include <TextHelpers.h>
#include <neighbours/PanelController.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Keeps the stored clips in the order in which the panel lists them, so a test can name a row by
// its position.
class PanelSelectionTest : public PanelTest {
protected:
    // Filled by fiveRows(); empty in tests that store their own content.
    QList<ClipItem> rows;
    // Each clip is one second older than the one before. The history lists the newest first, so
    // rows[i] is also row i of the panel.
    void fiveRows() {
        for (int i = 0; i < 5; ++i) {
            rows.append(storeText(QStringLiteral("row %1").arg(i), std::nullopt,
                                  now().addSecs(-i)));
        }
        panel->reload(false);
    }
    // The id of the history row for rows[i]. fiveRows() must have run, since an index beyond the
    // list is not checked here.
    QString id(int i) { return h(rows[i]); }
};

// Covers both ends of the list, the start without a selection, and a range that grows and shrinks
// from its anchor.
TEST_F(PanelSelectionTest, MovesAndRanges) {
    fiveRows();
    panel->moveSelection(-1);
    EXPECT_EQ(panel->selectedID(), id(0)) << "up on the first row stays";
    panel->setSelectedID(id(4));
    panel->moveSelection(1);
    EXPECT_EQ(panel->selectedID(), id(4)) << "down on the last row stays";

    // Without a selection the panel acts as if it stood on the first row: a step of -1 is held at
    // row 0, a step of +1 lands on row 1.
    panel->setSelectedID(std::nullopt);
    panel->moveSelection(-1);
    EXPECT_EQ(panel->selectedID(), id(0)) << "no selection: up selects the first row";
    panel->setSelectedID(std::nullopt);
    panel->extendSelection(1);
    EXPECT_EQ(panel->selectedID(), id(1)) << "no selection: shift-down selects the second row";

    panel->setSelectedID(id(1));
    // Clears the marks and the anchor that the extendSelection above left behind, otherwise the
    // range would not start at row 1.
    panel->setMultiSelection({}, std::nullopt);
    // The first step fixes the anchor at row 1, and three steps carry the selection to row 4,
    // giving the range 1 to 4. A step back moves the selected end and not the anchor, so the range
    // shrinks to 1 to 3.
    for (int i = 0; i < 3; ++i) panel->extendSelection(1);
    EXPECT_EQ(panel->multiSelectedIDs(), QStringList({id(1), id(2), id(3), id(4)}));
    EXPECT_EQ(panel->selectedID(), id(4));
    panel->extendSelection(-1);
    EXPECT_EQ(panel->multiSelectedIDs(), QStringList({id(1), id(2), id(3)}));
    // A plain move ends the range: the marks and the anchor are both dropped.
    panel->moveSelection(1);
    EXPECT_TRUE(panel->multiSelectedIDs().isEmpty());
    EXPECT_FALSE(panel->selectionAnchorID());
}

TEST_F(PanelSelectionTest, SelectedItemsFollowTheMarkingOrderAndSkipGoneRows) {
    fiveRows();
    panel->setSelectedID(id(2));
    // Row 4 is marked while row 2 is selected. A single mark does not count, so the selected row
    // wins.
    panel->setMultiSelection({id(4)}, std::nullopt);
    ASSERT_EQ(panel->selectedItems().size(), 1);
    EXPECT_EQ(panel->selectedItems()[0].id, id(2)) << "one marked id is no multi-selection";
    // Marked as row 3, a row that is not in the list, then row 0. The result keeps this order
    // instead of the list order and leaves out the missing id.
    panel->setMultiSelection({id(3), QStringLiteral("h999"), id(0)}, std::nullopt);
    const QList<DisplayItem> selected = panel->selectedItems();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].id, id(3));
    EXPECT_EQ(selected[1].id, id(0));
    // Several rows are joined into one made-up item with the id "multi", whose text is the single
    // texts in marking order with a blank line between them.
    const std::optional<DisplayItem> target = panel->actionTargetItem();
    EXPECT_EQ(target->id, QStringLiteral("multi"));
    EXPECT_EQ(*target->clip.plainText, QStringLiteral("row 3\n\nrow 0"));
}

// The list starts with a block of recently used rows that repeat board items. Moving must stay
// below that block, and positions in the list are therefore not positions in the store.
TEST_F(PanelSelectionTest, MoveBoardItemSwapsAndStoresTheOrder) {
    const Board board = makeBoard(QStringLiteral("B"));
    const QList<BoardItem> items = selectBoardWithOneUsed(board, QStringLiteral("i"), 0);
    ASSERT_EQ(panel->recentCount(), 1);
    // Rows: r(i0), i5, i4, i3, i2, i1, i0.
    panel->moveBoardItem(1);
    EXPECT_EQ(panel->items()[0].id, "r" + b(items[0])) << "a recently-used row never moves";
    panel->setSelectedID(b(items[5]));
    panel->moveBoardItem(-1);
    // i5 is the first row below the block, so a step up has nowhere to go and it stays at index 1.
    EXPECT_EQ(panel->items()[1].id, b(items[5])) << "not into the recently-used block";
    // Swaps i5 with i4, so the list reads r(i0), i4, i5, i3 and so on. The selection stays with
    // the item and not with the position.
    panel->moveBoardItem(1);
    EXPECT_EQ(panel->items()[2].id, b(items[5]));
    EXPECT_EQ(panel->selectedID(), b(items[5]));
    // Read from the store to prove that the new order was saved. The store has no repeated block,
    // so i4 is at 0 and i5 at 1, one less than in the panel.
    const QList<BoardItem> stored = boardStore().items(*board.id);
    EXPECT_EQ(stored[0].id, items[4].id);
    EXPECT_EQ(stored[1].id, items[5].id);

    panel->setQuery(QStringLiteral(" "));
    // Selected again, so that a selection lost through the query cannot be the reason why nothing
    // moves.
    panel->setSelectedID(b(items[5]));
    const QStringList before = rowIDs();
    panel->moveBoardItem(1);
    EXPECT_EQ(rowIDs(), before) << "a query of spaces blocks the move";
}

// The sections form a ring of history, One and Three. Forward from Three leads back to the
// history, and backward from the history leads to Three.
TEST_F(PanelSelectionTest, CycleSectionWrapsAndSkipsLockedBoards) {
    const Board one = makeBoard(QStringLiteral("One"));
    makeBoard(QStringLiteral("Locked"), true);
    const Board three = makeBoard(QStringLiteral("Three"));
    panel->reload(false);
    panel->cycleSection(1);
    EXPECT_EQ(panel->section(), PanelSection::board(*one.id));
    panel->cycleSection(1);
    EXPECT_EQ(panel->section(), PanelSection::board(*three.id));
    panel->cycleSection(1);
    EXPECT_TRUE(panel->section().isHistory());
    panel->cycleSection(-1);
    EXPECT_EQ(panel->section(), PanelSection::board(*three.id));
    // Cycling past a locked board must not ask for an unlock, so no request may have been
    // recorded.
    EXPECT_TRUE(ownerAuth.reasons().isEmpty());
}

// The query and the history scope belong to the section that is left, so they are cleared. The
// kind filter carries over to the board.
TEST_F(PanelSelectionTest, SwitchingTheSectionClearsQueryAndScopesButKeepsFilters) {
    const Board board = makeBoard(QStringLiteral("B"));
    panel->reload(false);
    panel->setQuery(QStringLiteral("abc"));
    panel->setKindFilter(ClipItemKind::text);
    panel->setScopeHistoryOnly(true);
    panel->selectBoard(*board.id);
    EXPECT_EQ(panel->query(), QString());
    EXPECT_FALSE(panel->scopeHistoryOnly());
    EXPECT_EQ(panel->filters().kind, ClipItemKind::text);
}

// ownerAuth records the reason and holds the request until answer() is called, which lets the test
// look at the panel while the question is open. A refusal shows a failure toast, and selecting the
// board again asks anew.
TEST_F(PanelSelectionTest, LockedBoardAsksAndUnlocksForThisShowOnly) {
    const Board locked = makeBoard(QStringLiteral("Tresor"), true);
    panel->reload(false);
    panel->selectBoard(*locked.id);
    ASSERT_EQ(ownerAuth.reasons(), QStringList({"Board „Tresor“ entsperren"}));
    EXPECT_TRUE(panel->section().isHistory()) << "nothing switches before the answer";
    ownerAuth.answer(false);
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("„Tresor“ bleibt gesperrt"));
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);

    panel->selectBoard(*locked.id);
    ownerAuth.answer(true);
    EXPECT_EQ(panel->section(), PanelSection::board(*locked.id));
    // The unlock is noted in the environment and not in the panel, which is why hiding can take it
    // back.
    EXPECT_TRUE(env->unlockedBoardIDs().contains(*locked.id));
}

// An answer counts just for the show in which the question was asked. If the panel has been hidden
// or shown anew by then, a positive answer must neither unlock the board nor switch to it.
TEST_F(PanelSelectionTest, UnlockAnsweredAfterThePanelHidStaysLocked) {
    const Board locked = makeBoard(QStringLiteral("Tresor"), true);
    // Another id makes the set non-empty, so there is something for the hide to remove. The last
    // check of the test needs it gone as well.
    env->setUnlockedBoardIDs({4711});
    panel->reload(false);
    panel->selectBoard(*locked.id);
    env->panelController().hidePanel();  // empties the unlocked boards
    ownerAuth.answer(true);
    EXPECT_FALSE(env->unlockedBoardIDs().contains(*locked.id));
    EXPECT_TRUE(panel->section().isHistory());

    // The same late answer once more, this time with a new show between question and answer
    // instead of a hide.
    panel->selectBoard(*locked.id);
    panel->resetForShow();
    ownerAuth.answer(true);
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty()) << "nor after a new show";
}

// The preview shows at most 2000 characters. A longer text is cut, its rich form is dropped
// because it would still hold the whole text, and the full length is returned beside the copy.
TEST_F(PanelSelectionTest, PreviewCutTable) {
    // One visible character made of a hand and a skin tone, four UTF-16 units long. Its 2001
    // repeats are 8004 units, so a cut that counted units would keep far too few and could split
    // one.
    const QString emoji = QStringLiteral("👍🏽");
    struct Case {
        const char* name;
        QString text;
        bool rich;
        // The full length is set when a text was cut. It stays empty for a text that fits, and
        // also for a cut file list, where counting would be wasted work.
        std::optional<qint64> fullCount;
        qsizetype previewCharacters;
        bool keepsRich;
        // Stands last with a default, so that the text cases can leave it out.
        ClipItemKind kind = ClipItemKind::text;
    };
    const std::vector<Case> cases = {
        {"exactly 2000", QString(2000, 'a'), false, std::nullopt, 2000, false},
        {"2001 is cut", QString(2001, 'a'), false, 2001, 2000, false},
        {"2001 emoji are cut between emoji", emoji.repeated(2001), false, 2001, 2000, false},
        {"long rich text loses its rich form", QString(3000, 'a'), true, 3000, 2000, false},
        {"short rich text keeps it", QStringLiteral("short"), true, std::nullopt, 5, true},
        {"a long file list is cut, its length never shown is not counted", QString(3000, 'a'),
         false, std::nullopt, 2000, false, ClipItemKind::file},
    };
    for (const Case& c : cases) {
        DisplayItem row;
        row.id = QStringLiteral("h1");
        row.clip.kind = c.kind;
        row.clip.plainText = c.text;
        if (c.rich) row.clip.rtfData = QByteArray("{\\rtf1}");
        const auto [copy, fullCount] = PanelModel::previewCopy(row);
        EXPECT_EQ(fullCount, c.fullCount) << c.name;
        // Counts visible characters as the cut does; size() would give 8000 for the emoji case.
        EXPECT_EQ(TextHelpers::characterCount(*copy.clip.plainText), c.previewCharacters) << c.name;
        EXPECT_EQ(copy.clip.rtfData.has_value(), c.keepsRich) << c.name;
        // The copy keeps the row's id, so it can still be matched with the row it was made from.
        EXPECT_EQ(copy.id, row.id);
    }
    // A clip without text must stay without text, instead of being read or turned into an empty
    // string.
    EXPECT_TRUE(PanelModel::previewCopy(DisplayItem::historyRow(ClipItem{})).first.clip.plainText ==
                std::nullopt);
}

// A reload updates the preview directly, while a changed selection waits a moment, so that running
// through the list with the arrow keys does not rebuild it at every row.
TEST_F(PanelSelectionTest, PreviewFollowsTheLastOfQuickSelectionChanges) {
    fiveRows();
    EXPECT_EQ(panel->previewRowID(), id(0)) << "a reload updates the preview at once";
    panel->setSelectedID(id(1));
    scheduler.advance(std::chrono::milliseconds(30));
    panel->setSelectedID(id(2));
    // Now 30 + 59 = 89 ms have passed since row 1 was selected, but just 59 ms since row 2. The
    // preview still shows row 0, so the second change must have started the wait anew.
    scheduler.advance(std::chrono::milliseconds(59));
    EXPECT_EQ(panel->previewRowID(), id(0));
    int updates = 0;
    // Connected after the reload, so its update is not counted. The single update that follows is
    // the one for row 2; row 1 never gets its own.
    QObject::connect(panel.get(), &PanelModel::previewChanged, [&] { ++updates; });
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(panel->previewRowID(), id(2));
    EXPECT_EQ(updates, 1);
}

// taskRunner holds background work until runAll(), which makes the state before decoding visible:
// the image is not ready and one job is waiting.
TEST_F(PanelSelectionTest, PreviewImageIsDecodedInTheBackgroundAndCached) {
    const ClipItem image = storeImage(pngImage(40, 30));
    panel->reload(false);
    EXPECT_FALSE(panel->previewImageReady());
    ASSERT_EQ(taskRunner.backgroundCount(), 1);
    taskRunner.runAll();
    EXPECT_TRUE(panel->previewImageReady());
    EXPECT_EQ(panel->previewImage(h(image))->size(), QSize(40, 30));
    // Asks again for the image that is already decoded. No new job may be queued.
    panel->loadPreviewImage();
    EXPECT_EQ(taskRunner.backgroundCount(), 0) << "a cached image is not read again";
}

// The picture is put straight into the board store and never into the history, so it can be found
// there alone. Its odd size of 7 x 5 shows that the right picture came back.
TEST_F(PanelSelectionTest, BoardImageIsReadFromTheBoardStore) {
    const Board board = makeBoard(QStringLiteral("Pics"));
    ClipItem clip;
    clip.kind = ClipItemKind::image;
    clip.imageData = pngImage(7, 5);
    clip.createdAt = now();
    const BoardItem item = boardStore().insertItemAtTop(clip, *board.id);
    panel->reload(false);
    panel->selectBoard(*board.id);
    taskRunner.runAll();
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(panel->previewImage(b(item)));
    EXPECT_EQ(panel->previewImage(b(item))->size(), QSize(7, 5));
}

// A picture that cannot be decoded is a normal case: the job runs, no image is stored for the row,
// and the user gets no message about it.
TEST_F(PanelSelectionTest, UndecodableImageShowsNoImageAndNoError) {
    const ClipItem broken = storeImage(QByteArray("not an image at all"));
    panel->reload(false);
    taskRunner.runAll();
    EXPECT_FALSE(panel->previewImage(h(broken)));
    EXPECT_FALSE(panel->toast()->isVisible());
}

TEST(PreviewImageDecoder, RefusesHugeAndBrokenPictures) {
    EXPECT_FALSE(PreviewImageDecoder::decode(QByteArray()));
    // Starts with a genuine PNG signature, so the format is recognised and the failure has to come
    // from the content behind it.
    EXPECT_FALSE(PreviewImageDecoder::decode(QByteArray("\x89PNG\r\n\x1a\n garbage")));
    // A 20000 x 20000 header: refused before the pixels are allocated.
    EXPECT_FALSE(PreviewImageDecoder::decode(pngImage(20000, 1)));
    // The counterpart: an ordinary picture from the same helper is accepted, so the refusals above
    // are not due to the helper.
    EXPECT_TRUE(PreviewImageDecoder::decode(pngImage(16, 16)));
}

// The cache does not push out single images. When a new one would pass the limit on count or cost,
// it is emptied and then holds the new one alone.
TEST(PreviewImageCache, EmptiedAtTheEighteenthImageAndByCost) {
    PreviewImageCache cache;
    const QImage small(4, 4, QImage::Format_RGB32);
    // Seventeen images still fit. The next insert finds the cache full, so the count falls to 1
    // instead of rising to 18.
    for (int i = 0; i < 17; ++i) cache.insert(QString::number(i), small);
    EXPECT_EQ(cache.count(), 17);
    cache.insert(QStringLiteral("18th"), small);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.contains(QStringLiteral("18th")));

    // 6000 * 6000 pixels at 4 bytes are 144 million bytes. One such image fits, but two would need
    // 288 million, so the second insert empties the cache first and still returns true.
    const QImage big(6000, 6000, QImage::Format_RGB32);  // 144 MB
    EXPECT_TRUE(cache.insert(QStringLiteral("big1"), big));
    EXPECT_TRUE(cache.insert(QStringLiteral("big2"), big));
    EXPECT_EQ(cache.count(), 1) << "two would pass the cost limit";
    EXPECT_LE(cache.costBytes(), PreviewImageCache::kCostLimitBytes);
    // 9000 * 9000 * 4 bytes are 324 million, more than the limit for the whole cache. Emptying
    // would not help, so insert() refuses and returns false.
    const QImage huge(9000, 9000, QImage::Format_RGB32);  // 324 MB
    EXPECT_FALSE(cache.insert(QStringLiteral("huge"), huge));
}

// The tester listens to the model's signals and checks its structure as the rows change, and in
// Fatal mode the first violation aborts the run. The steps below therefore need few checks of
// their own: they narrow and widen the list, mark rows, switch to a board and move an item.
TEST_F(PanelSelectionTest, ListModelPassesTheModelTester) {
    fiveRows();
    QAbstractItemModelTester tester(panel->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    panel->setQuery(QStringLiteral("row 1"));
    panel->setQuery(QString());
    panel->extendSelection(1);
    const Board board = makeBoard(QStringLiteral("B"));
    addItem(board, QStringLiteral("a"));
    addItem(board, QStringLiteral("b"));
    panel->reload(true);
    panel->selectBoard(*board.id);
    panel->moveBoardItem(1);
    PanelListModel& list = *panel->listModel();
    // After the switch the first row is a board row, and the shortcut numbers begin at 1, not 0.
    EXPECT_EQ(list.data(list.index(0), PanelListModel::ShortcutIndexRole), 1);
    EXPECT_EQ(list.data(list.index(0), PanelListModel::IsBoardRowRole), true);
}

// Replacing the rows must not reset the model unless the list goes from or to empty or the
// recent block changes: a reset makes the view destroy and build every visible row again, at
// every show and every keystroke in the search field. What is not a listed continuation (new
// clips on top, old ones cut at the end) is announced as other rows in place.
TEST(PanelListModelRows, ReplacingRowsResetsOnlyFromOrToEmptyOrANewRecentBlock) {
    // Turns "a b c" into three rows. Skipping empty parts matters for "", which must give an empty
    // list and not one row with an empty id. The suffix changes the text while the ids stay the
    // same.
    auto makeRows = [](const QString& ids, const QString& textSuffix = {}) {
        QList<DisplayItem> result;
        for (const QString& id : ids.split(' ', Qt::SkipEmptyParts)) {
            DisplayItem row;
            row.id = id;
            row.clip.kind = ClipItemKind::text;
            row.clip.plainText = id + textSuffix;
            result.append(row);
        }
        return result;
    };
    struct Case {
        const char* name;
        QString before;
        QString after;
        int recentBefore;
        int recentAfter;
        // No case sets both this and the next field: a reset already makes the view start over, so
        // rowsReplaced is not sent in addition.
        bool reset;
        bool replaced;  // other rows in place: the view shows the first rows again
    };
    // "m n a" after "a b c" still counts as a continuation: the old first row is found below the
    // new ones, and b and c were cut at the end. "b a c" does not, as its old rows changed order.
    // A new row above a recent block is also treated as other rows in place, though the ids below
    // it are unchanged.
    const Case cases[] = {
        {"same rows", "a b c", "a b c", 0, 0, false, false},
        {"new clip on top", "a b c", "n a b c", 0, 0, false, false},
        {"two on top, oldest cut", "a b c", "m n a", 0, 0, false, false},
        {"older rows appended", "a b", "a b c d", 0, 0, false, false},
        {"fewer rows at the end", "a b c d", "a b", 0, 0, false, false},
        {"reordered", "a b c", "b a c", 0, 0, false, true},
        {"fewer other rows", "a b c", "x y", 0, 0, false, true},
        {"more other rows", "a b", "x y z w", 0, 0, false, true},
        {"from empty", "", "a b", 0, 0, true, false},
        {"to empty", "a b", "", 0, 0, true, false},
        {"recent block changes", "r1 a b", "r1 a b", 1, 0, true, false},
        {"row on top of a recent block", "r1 a b", "n r1 a b", 1, 1, false, true},
        {"same board rows with recent block", "r1 a b", "r1 a b", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        PanelListModel list;
        // The first fill goes from empty to filled, which is itself a reset. It happens before the
        // spies exist, so they count just the second setRows.
        list.setRows(makeRows(c.before), c.recentBefore);
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        QSignalSpy replaced(&list, &PanelListModel::rowsReplaced);
        // All texts get a "*", even where the ids stay the same. The model must hand out the new
        // texts in the cases without a reset too, and a row kept from before would show up in the
        // loop below.
        const QList<DisplayItem> next = makeRows(c.after, QStringLiteral("*"));
        list.setRows(next, c.recentAfter);
        EXPECT_EQ(list.rows(), next) << c.name;
        EXPECT_EQ(resets.count(), c.reset ? 1 : 0) << c.name;
        EXPECT_EQ(replaced.count(), c.replaced ? 1 : 0) << c.name;
        EXPECT_EQ(list.recentCount(), c.recentAfter) << c.name;
        for (int i = 0; i < list.rowCount(); ++i) {
            EXPECT_EQ(list.data(list.index(i), PanelListModel::PlainTextRole).toString(),
                      next[i].clip.plainText) << c.name;
            EXPECT_EQ(list.data(list.index(i), PanelListModel::ShortcutIndexRole),
                      i < 9 ? QVariant(i + 1) : QVariant()) << c.name;
        }
    }
}

// Every show: the content is hidden at once and appears at the next turn, the search field is
// focused then and again 150 ms later (not while a card is open), and the pointer position of
// the show is where hover selection starts from.
TEST_F(PanelSelectionTest, ShowCycleFadesInAndRefocusesTheSearch) {
    fiveRows();
    // The show remembers this position. It has to be set before the signal, since later hovers are
    // measured against it.
    neighbours.mouse = QPointF(300, 200);
    EXPECT_TRUE(panel->contentAppeared());
    emit env->panelDidShow();
    EXPECT_FALSE(panel->contentAppeared());
    // Zero milliseconds run what is due at the next turn and leave the later refocus waiting.
    scheduler.advance(std::chrono::milliseconds(0));
    EXPECT_TRUE(panel->contentAppeared());
    EXPECT_TRUE(panel->searchFocused());

    // The field lost the keyboard after the show: it gets it back 150 ms after the show.
    panel->setSearchFocused(false);
    // 149 ms is one short of the refocus and one more brings it, which pins the delay to exactly
    // 150 ms after the show.
    scheduler.advance(std::chrono::milliseconds(149));
    EXPECT_FALSE(panel->searchFocused());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(panel->searchFocused());

    // A row moving under the pointer resting where it was at the show is not selected.
    neighbours.mouse = QPointF(302, 198);
    // The pointer is 2 away from (300, 200) on both axes and still counts as resting. The next
    // position is 2.5 away on one axis and counts as moved, although the straight distance is
    // shorter (2.5 against about 2.8). The axes are thus compared one by one.
    panel->rowHover(id(3));
    EXPECT_EQ(panel->selectedID(), id(0));
    neighbours.mouse = QPointF(302.5, 200);
    panel->rowHover(id(3));
    EXPECT_EQ(panel->selectedID(), id(3));
}

// The environment's flag must follow the card through opening, replacing, closing and a new show,
// since code outside the panel can look at nothing else to learn of it.
TEST_F(PanelSelectionTest, AnOpenCardHoldsTheFocusAndIsMirroredIntoTheEnvironment) {
    fiveRows();
    emit env->panelDidShow();
    // Opened before the scheduler moves, so both focus steps of the show are still pending. The
    // 200 ms below run past them, and neither may take the keyboard from the card.
    panel->openBoardPicker(panel->items().first());
    EXPECT_TRUE(env->panelOverlayActive());
    panel->setSearchFocused(false);
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(panel->searchFocused()) << "the card keeps the keyboard";
    EXPECT_TRUE(panel->contentAppeared());

    // Replacing the card keeps the flag; closing it clears it and focuses the search.
    panel->openRenameClip(panel->items().first());
    EXPECT_TRUE(env->panelOverlayActive());
    panel->closeOverlay();
    EXPECT_FALSE(env->panelOverlayActive());
    EXPECT_TRUE(panel->searchFocused());

    // A new show closes an open card.
    panel->openEditBeforePaste(panel->items().first());
    EXPECT_TRUE(env->panelOverlayActive());
    // A second show without a hide in between: the show itself has to close the card.
    emit env->panelDidShow();
    EXPECT_FALSE(panel->hasOverlay());
    EXPECT_FALSE(env->panelOverlayActive());
}

// Hiding the panel keeps its state, but every show starts over: the first row selected alone,
// nothing marked, no held Ctrl, no card, an empty search.
TEST_F(PanelSelectionTest, EveryShowStartsWithTheFirstRowAloneSelected) {
    struct Case {
        const char* name;
        // Run between two shows. It works on the fixture's panel, so what it leaves there is real
        // state and not a prepared copy.
        std::function<void()> leave;  // what the user left behind before the panel hid
    };
    // Reaches the leftovers by the ways a user has: keys, clicks with a modifier, a held Ctrl, an
    // opened card and a typed query. The join card needs two marked rows first, because Return on
    // a single row pastes it.
    const Case cases[] = {
        {"shift range", [&] {
             panel->setSelectedID(id(1));
             panel->handleKeyPress(Qt::Key_Down, Qt::ShiftModifier);
             panel->handleKeyPress(Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"ctrl clicks", [&] {
             panel->rowClick(id(2), Qt::ControlModifier);
             panel->rowClick(id(4), Qt::ControlModifier);
         }},
        {"shift click", [&] { panel->rowClick(id(3), Qt::ShiftModifier); }},
        {"ctrl held", [&] { panel->setCommandHeld(true); }},
        {"join card", [&] {
             panel->extendSelection(1);
             panel->handleKeyPress(Qt::Key_Return, Qt::NoModifier);
         }},
        {"query", [&] { panel->setQuery(QStringLiteral("row 3")); }},
    };
    fiveRows();
    for (const Case& c : cases) {
        // The first show gives the case a clean start, whatever the one before left. The second
        // show is the one under test.
        emit env->panelDidShow();
        c.leave();
        emit env->panelDidShow();
        EXPECT_EQ(panel->selectedID(), id(0)) << c.name;
        EXPECT_TRUE(panel->multiSelectedIDs().isEmpty()) << c.name;
        EXPECT_FALSE(panel->selectionAnchorID()) << c.name;
        EXPECT_FALSE(panel->commandHeld()) << c.name;
        EXPECT_FALSE(panel->hasOverlay()) << c.name;
        EXPECT_EQ(panel->query(), QString()) << c.name;
        PanelListModel& list = *panel->listModel();
        for (int i = 0; i < list.rowCount(); ++i) {
            // The list model holds what the view draws, so it is checked beside the panel's own
            // fields: a mark left in the model would still be painted.
            EXPECT_EQ(list.data(list.index(i), PanelListModel::IsSelectedRole), i == 0)
                << c.name << " row " << i;
        }
        // Return pastes the one selected row instead of opening the join card.
        neighbours.pasted.clear();
        EXPECT_TRUE(panel->handleKeyPress(Qt::Key_Return, Qt::NoModifier)) << c.name;
        EXPECT_FALSE(panel->hasOverlay()) << c.name;
        // ASSERT, because the next line reads the first entry.
        ASSERT_EQ(neighbours.pasted.size(), 1) << c.name;
        EXPECT_EQ(neighbours.pasted[0].id, rows[0].id) << c.name;
    }
}

// The clips get later times as they are stored, so row 0 is c9 with id 10, row 1 has id 9 and row
// 2 has id 8.
TEST_F(PanelSelectionTest, ShortcutNumbersAndNewMarks) {
    for (int i = 0; i < 10; ++i) storeText(QStringLiteral("c%1").arg(i), std::nullopt, now().addSecs(i));
    // Written before resetForShow(), which reads the value to decide which rows are new and then
    // replaces it.
    settingsBackend.setValue(QString(PanelModel::kLastSeenClipIDKey), qint64(8));
    panel->resetForShow();
    PanelListModel& list = *panel->listModel();
    // The ninth row has the last number; the tenth returns an invalid QVariant instead of 10.
    EXPECT_EQ(list.data(list.index(8), PanelListModel::ShortcutIndexRole), 9);
    EXPECT_FALSE(list.data(list.index(9), PanelListModel::ShortcutIndexRole).isValid());
    // Ids 9 and 10 are newer than the stored 8.
    EXPECT_EQ(list.data(list.index(0), PanelListModel::IsNewRole), true);
    EXPECT_EQ(list.data(list.index(1), PanelListModel::IsNewRole), true);
    EXPECT_EQ(list.data(list.index(2), PanelListModel::IsNewRole), false);
}

// Pinning puts the older clip on top, so taking the first row's id would remember too small a
// number and mark the newest clip as new again at the next show.
TEST_F(PanelSelectionTest, LastSeenClipIsTheLargestIdNotThePinnedFirstRow) {
    const ClipItem pinned = storeText(QStringLiteral("pinned"), std::nullopt, now(), true);
    const ClipItem newest = storeText(QStringLiteral("newest"), std::nullopt, now().addSecs(5));
    panel->resetForShow();
    EXPECT_EQ(panel->items().first().id, h(pinned));
    EXPECT_EQ(settingsBackend.integerValue(QString(PanelModel::kLastSeenClipIDKey)), *newest.id);
    // The panel keeps the value from before this show for its marks, while the setting already
    // holds the new one. Nothing was stored yet, so it is 0.
    EXPECT_EQ(panel->newSinceID(), 0) << "a first show counts every clip as new";
}

// A show read the history's newest clips twice, once for the "new" mark and once for its
// rows, on the way to the panel's first frame. Whatever the panel showed when it hid, a show
// lists the history's newest clips, pinned first, with one read, and marks the largest id
// among them as seen.
TEST_F(PanelSelectionTest, AShowReadsTheHistoryOnce) {
    const ClipItem pinned = storeText(QStringLiteral("pinned"), std::nullopt, now(), true);
    // Held in storing order: the pinned clip at 0, the newest at 4. The largest id is therefore
    // that of stored.last().
    QList<ClipItem> stored{pinned};
    for (int i = 0; i < 4; ++i)
        stored.append(storeText(QStringLiteral("row %1").arg(i), std::nullopt, now().addSecs(i + 1)));
    const Board board = makeBoard(QStringLiteral("Projekt"));
    addItem(board, QStringLiteral("board row"));
    // The counter grows with the content that list reads open. One read with the panel's own limit
    // and form gives the amount that a single read costs, and the cases below are measured against
    // it.
    const qint64 before = clips().listOpenedContentBytesForTesting();
    clips().recent(PanelListPipeline::kHistoryLimit, ContentForm::listed);
    const qint64 oneRead = clips().listOpenedContentBytesForTesting() - before;
    // With an amount of 0, one read and two would look alike, and the comparison below would prove
    // nothing.
    ASSERT_GT(oneRead, 0);
    // What any show must list: the pinned clip first, then the others from newest to oldest.
    const QStringList historyRows{h(pinned), h(stored[4]), h(stored[3]), h(stored[2]),
                                  h(stored[1])};

    struct Case {
        const char* name;
        // Leaves the panel with other rows than the plain history, so that a show that first
        // reloaded the old view would read more than once or list the wrong rows. The image filter
        // matches none of the stored clips.
        std::function<void()> leave;  // what the panel showed when it hid
    };
    const Case cases[] = {
        {"the history", [] {}},
        {"a search", [&] { panel->setQuery(QStringLiteral("row 2")); }},
        {"a board", [&] { panel->selectBoard(*board.id); }},
        {"a kind filter", [&] { panel->setKindFilter(ClipItemKind::image); }},
    };
    for (const Case& c : cases) {
        emit env->panelDidShow();
        c.leave();
        emit env->panelDidHide();
        // Put back to 0 after the hide, so that the value checked below was written by this show
        // and not by an earlier round.
        settingsBackend.setValue(QString(PanelModel::kLastSeenClipIDKey), qint64(0));

        // Read after leaving and hiding, since a search or a switch to a board may read the
        // history as well.
        const qint64 opened = clips().listOpenedContentBytesForTesting();
        emit env->panelDidShow();
        EXPECT_EQ(clips().listOpenedContentBytesForTesting() - opened, oneRead) << c.name;
        EXPECT_EQ(rowIDs(), historyRows) << c.name;
        EXPECT_EQ(panel->selectedID(), h(pinned)) << c.name;
        EXPECT_EQ(settingsBackend.integerValue(QString(PanelModel::kLastSeenClipIDKey)),
                  *stored.last().id)
            << c.name;
        // Ends the round hidden, so the next case starts with a show from the hidden state.
        emit env->panelDidHide();
    }
}

}  // namespace
