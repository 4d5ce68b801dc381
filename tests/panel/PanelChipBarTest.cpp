// The chip bar: chip order and looks, the pulse, the chip menus (as the entry lists the views
// draw), dragging board chips, dropping rows on them, and the saved-search chips.
#include "PanelTestSupport.h"

#include <PanelBoardChipModel.h>
#include <PanelChipBar.h>

#include <BoardGroup.h>

namespace {

// Drives the chip bar through the panel's model, with no window: boards, groups and searches are
// written to the stores, a reload brings them into the panel, and the checks read what the bar
// computes from that. Order is checked through the chip keys, looks through the chip values, and
// menus by running an entry's payload. Unlock questions are answered by hand through ownerAuth and
// time moves through scheduler, so a test decides what happens between a request and its result.
// The panel's board order and the stored one are read separately, because a drag lets them differ
// until it ends.
class PanelChipBarTest : public PanelTest {
protected:
    PanelChipBar& bar() { return *panel->chipBar(); }

    // The order the panel shows at the moment, which a drag changes before the store hears of it.
    QStringList boardNames() {
        QStringList names;
        for (const Board& board : panel->boards()) names.append(board.name);
        return names;
    }

    // The order in the store. Comparing it with boardNames() tells a live move from a stored one.
    QStringList storedBoardNames() {
        QStringList names;
        for (const Board& board : boardStore().boards()) names.append(board.name);
        return names;
    }

    // Looks the chip up by board id, so other chips and boards left by earlier cases don't disturb
    // it. The result is a copy of the look at this moment: call it again after a change of state.
    // It is empty when the board has no chip, so dereference it only where the chip must be there.
    std::optional<PanelChipLook> chipOf(const Board& board) {
        for (const PanelChipLook& chip : bar().chips()) {
            if (chip.boardID == board.id) return chip;
        }
        return std::nullopt;
    }

    // Board 7 gives "board:7". The same text is what a dragged board chip carries, see
    // beginBoardDrag() below. The board must come from the store, since the id is dereferenced.
    static QString key(const Board& board) { return "board:" + QString::number(*board.id); }

    // Appends to the stored list, so searches keep the order in which a test saves them, and
    // reloads so that the bar sees the new one. The returned copy carries the id that chip keys
    // and later calls need.
    SmartCollection saveCollection(const QString& name, const QString& query,
                                   std::optional<QString> kindRaw = std::nullopt) {
        SmartCollection collection;
        collection.name = name;
        collection.query = query;
        collection.kindRaw = kindRaw;
        QList<SmartCollection> list = env->settings().smartCollections();
        list.append(collection);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(env->settings().setSmartCollections(list));
        panel->reload(false);
        return collection;
    }

    // The menu entry with this text, run as the view runs it.
    static void choose(PanelChipBar& bar, const std::vector<MenuRow>& menu, const QString& text) {
        // The first entry with the text wins, and its payload goes to the bar that is passed in.
        // The menu may have been built earlier, so a test can run an entry from a list it has
        // already checked.
        for (const MenuRow& row : menu) {
            if (row.text == text) {
                bar.runMenuEntry(row.payload);
                return;
            }
        }
        // A missing entry is recorded as a failure. Without this, a changed label would skip the
        // action, and checks that expect nothing to happen would still pass.
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(PanelChipBarTest, ChipOrder) {
    const Board a = makeBoard("A");
    const Board b = makeBoard("B");
    panel->reload(false);
    // No groups: no context chip; no saved searches: no separator.
    EXPECT_EQ(bar().chipKeys(), QStringList({"history", key(a), key(b), "newBoard"}));

    // One group is enough to bring the context chip. B keeps its chip after moving into the group,
    // because no context is active yet.
    const BoardGroup group = boardStore().createGroup("Kunden");
    boardStore().moveBoardToGroup(*b.id, group.id);
    const SmartCollection first = saveCollection("Rechnungen", "rechnung");
    const SmartCollection second = saveCollection("Bilder", "", QStringLiteral("image"));
    // QUuid writes braces by default, but the chip keys hold the bare form.
    const QString c1 = "collection:" + first.id.toString(QUuid::WithoutBraces);
    const QString c2 = "collection:" + second.id.toString(QUuid::WithoutBraces);
    EXPECT_EQ(bar().chipKeys(),
              QStringList({"context", "history", key(a), key(b), "newBoard", "separator", c1, c2}));
    EXPECT_TRUE(bar().showsSavedSearches());
    EXPECT_EQ(bar().collectionChipsValue().size(), 2);

    // A work context shows its group's boards and the ungrouped ones.
    const BoardGroup other = boardStore().createGroup("Privat");
    const Board c = makeBoard("C", false, other.id);
    panel->reload(false);
    // With Kunden active, A stays because it has no group and B because it is in Kunden, while C
    // belongs to Privat and drops out. The expected keys are therefore the same as before C
    // existed.
    panel->toggleWorkContext(group.id);
    EXPECT_EQ(bar().chipKeys(),
              QStringList({"context", "history", key(a), key(b), "newBoard", "separator", c1, c2}));
    EXPECT_FALSE(bar().chipKeys().contains(key(c)));
    // The model holds the board chips alone: A and B count, while history, new board and the
    // searches don't.
    EXPECT_EQ(bar().boardChipModel()->rowCount(), 2);
}

TEST_F(PanelChipBarTest, ContextChipLooks) {
    const BoardGroup group = boardStore().createGroup("Kunden");
    panel->reload(false);
    // The context chip is leftmost, so first() finds it, but only once a group exists. Before that
    // the first chip is the history.
    PanelChipLook chip = bar().chips().first();
    EXPECT_EQ(chip.kind, PanelChipLook::Kind::context);
    EXPECT_EQ(chip.symbol, "folder");
    EXPECT_FALSE(chip.selected);
    EXPECT_FALSE(chip.accentMark);
    EXPECT_EQ(chip.title, QString());
    panel->toggleWorkContext(group.id);
    // The look read above is a copy and has to be fetched again after the toggle.
    chip = bar().chips().first();
    EXPECT_EQ(chip.symbol, "folder.fill");
    EXPECT_TRUE(chip.selected);
    EXPECT_TRUE(chip.accentMark);
    EXPECT_EQ(chip.title, "Kunden");
    // The same state in the map form, which has to agree with the chip's look.
    EXPECT_EQ(bar().contextChipValue()["title"], "Kunden");
}

TEST_F(PanelChipBarTest, BoardChipLooks) {
    // An empty color means the mark is untinted, and an empty count means no number is shown,
    // which is what a board without items expects instead of 0.
    struct Case {
        const char* name;
        QString colorHex;
        std::optional<QString> symbol;
        bool isProtected;
        int items;
        PanelChipLook::Mark mark;
        QString expectedSymbol;
        std::optional<QColor> color;
        std::optional<qint64> count;
    };
    // Three digits are doubled, so #abc becomes aa, bb, cc. Blanks around the value are dropped.
    // With eight digits the opacity comes last: #11223380 is 11, 22, 33 with alpha 80, whereas
    // QColor's own parser takes the first pair as alpha. Handing the string straight to QColor
    // would therefore give another colour.
    const std::vector<Case> cases = {
        {"three-digit colour, no symbol: a dot", "#abc", std::nullopt, false, 0,
         PanelChipLook::Mark::dot, "", QColor(0xaa, 0xbb, 0xcc), std::nullopt},
        {"six digits and a symbol: the symbol tinted", " #EF5350 ", QString("star"), false, 2,
         PanelChipLook::Mark::icon, "star", QColor(0xef, 0x53, 0x50), 2},
        {"eight digits: with opacity", "#11223380", std::nullopt, false, 1,
         PanelChipLook::Mark::dot, "", QColor(0x11, 0x22, 0x33, 0x80), 1},
        {"invalid colour, no symbol: no mark", "rot", std::nullopt, false, 0,
         PanelChipLook::Mark::none, "", std::nullopt, std::nullopt},
        {"five digits are no colour", "#12345", std::nullopt, false, 0,
         PanelChipLook::Mark::none, "", std::nullopt, std::nullopt},
        {"locked: the lock replaces the symbol", "#abc", QString("star"), true, 3,
         PanelChipLook::Mark::icon, "lock.fill", QColor(0xaa, 0xbb, 0xcc), 3},
        {"locked with an invalid colour: the lock untinted", "#xyz", std::nullopt, true, 0,
         PanelChipLook::Mark::icon, "lock.fill", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boards of earlier cases stay in the store, which does no harm because the chip is
        // looked up by id.
        Board board = boardStore().createBoard(QString::fromUtf8(c.name), c.colorHex, c.symbol,
                                               c.isProtected);
        // Items go onto the protected board without unlocking it, and its chip still shows their
        // count, 3 in the first locked case.
        for (int i = 0; i < c.items; ++i) addItem(board, QStringLiteral("Eintrag %1").arg(i));
        panel->reload(false);
        const std::optional<PanelChipLook> chip = chipOf(board);
        // Guards the dereferences below. A missing chip ends the whole test, not just this case.
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->mark, c.mark);
        EXPECT_EQ(chip->symbol, c.expectedSymbol);
        EXPECT_EQ(chip->color, c.color);
        EXPECT_EQ(chip->count, c.count);
        EXPECT_EQ(chip->title, QString::fromUtf8(c.name));
    }
}

TEST_F(PanelChipBarTest, ALockedBoardShowsTheOpenLockOnlyUntilTheNextShow) {
    const Board board = makeBoard("Tresor", true);
    panel->reload(false);
    EXPECT_EQ(chipOf(board)->symbol, "lock.fill");
    EXPECT_TRUE(chipOf(board)->locked);
    // Selecting a locked board asks for the owner first, and the answer on the next line is what
    // unlocks it and makes it the selected section.
    panel->selectBoard(*board.id);
    ownerAuth.answer(true);
    EXPECT_EQ(chipOf(board)->symbol, "lock.open.fill");
    EXPECT_TRUE(chipOf(board)->selected);
    // Hiding empties the unlocked set.
    env->setUnlockedBoardIDs({});
    panel->resetForShow();
    EXPECT_EQ(chipOf(board)->symbol, "lock.fill");
    // The model's role has to say the same as the chip's look. Index 0 is the only board here.
    EXPECT_TRUE(bar().boardChipModel()->index(0).data(PanelBoardChipModel::LockedRole).toBool());
}

TEST_F(PanelChipBarTest, TwoPulsesTwoTenthsApartEndWithTheFirst) {
    const Board board = makeBoard("A");
    panel->reload(false);
    // A pulse lasts 300 ms. The second one starts at 200 ms but doesn't extend the first: at 299
    // ms the chip is still enlarged, and at 300 ms it is back to normal, though the second pulse
    // has run for just 100 ms.
    panel->pulseBoard(board.id);
    EXPECT_DOUBLE_EQ(chipOf(board)->scale, 1.15);
    scheduler.advance(std::chrono::milliseconds(200));
    panel->pulseBoard(board.id);
    scheduler.advance(std::chrono::milliseconds(99));
    EXPECT_DOUBLE_EQ(chipOf(board)->scale, 1.15);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(bar().pulsingBoardID(), std::nullopt);
    EXPECT_DOUBLE_EQ(chipOf(board)->scale, 1.0);
    // Now at 500 ms, where the second pulse would have ended on its own. Its end must leave the
    // chip as it is.
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(chipOf(board)->scale, 1.0);
}

TEST_F(PanelChipBarTest, MoveBoardChipTakesTheTargetsPlace) {
    struct Case {
        const char* name;
        const char* dragged;
        const char* target;
        QStringList expected;
    };
    // The dragged board is taken out and put in at the index the target had. C over A goes to
    // index 0 and lands before A. A over C goes to index 2 of B, C, D and lands behind C. An
    // unknown target leaves the order alone.
    const std::vector<Case> cases = {
        {"C over A", "C", "A", {"C", "A", "B", "D"}},
        {"A over C", "A", "C", {"B", "C", "A", "D"}},
        {"over its own place", "B", "B", {"A", "B", "C", "D"}},
        {"over a board that is not there", "B", "X", {"A", "B", "C", "D"}},
    };
    QHash<QString, qint64> ids;
    for (const char* name : {"A", "B", "C", "D"}) ids.insert(name, *makeBoard(name).id);
    // An id that none of the four boards has, standing for a target that is gone.
    ids.insert("X", 9999);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the stored order A, B, C, D, so that each case starts from it and not from
        // the live order the last one left.
        panel->reload(false);
        bar().moveBoardChip(ids[c.dragged], ids[c.target]);
        EXPECT_EQ(boardNames(), c.expected);
        // Nothing is stored by the live move.
        EXPECT_EQ(storedBoardNames(), QStringList({"A", "B", "C", "D"}));
    }
}

TEST_F(PanelChipBarTest, ABoardDragStoresTheLiveOrderWhereverItEnds) {
    const Board a = makeBoard("A"), b = makeBoard("B"), c = makeBoard("C"), d = makeBoard("D");
    panel->reload(false);
    EXPECT_EQ(bar().beginBoardDrag(*c.id), "board:" + QString::number(*c.id));
    EXPECT_EQ(bar().draggingBoardID(), c.id);
    EXPECT_DOUBLE_EQ(chipOf(c)->opacity, 0.3);
    // Traced from A, B, C, D: entering B gives A, C, B, D, leaving B changes nothing, and entering
    // A gives C, A, B, D. The order follows the chips entered, not the place of release.
    bar().boardChipTargeted(true, *b.id);
    bar().boardChipTargeted(false, *b.id);
    bar().boardChipTargeted(true, *a.id);
    EXPECT_EQ(boardNames(), QStringList({"C", "A", "B", "D"}));
    // The chips followed as moves.
    QStringList shown;
    // Reads the titles through the model, as a view would, to show that its rows follow the
    // panel's live order.
    for (int i = 0; i < bar().boardChipModel()->rowCount(); ++i)
        shown.append(bar().boardChipModel()->index(i).data(PanelBoardChipModel::TitleRole).toString());
    EXPECT_EQ(shown, QStringList({"C", "A", "B", "D"}));
    // No chip is highlighted during a board drag.
    bar().boardChipTargeted(true, *c.id);
    EXPECT_EQ(bar().dropTargetBoardID(), std::nullopt);
    // Released over empty space.
    bar().boardDragFinished();
    EXPECT_EQ(storedBoardNames(), QStringList({"C", "A", "B", "D"}));
    EXPECT_EQ(bar().draggingBoardID(), std::nullopt);
    EXPECT_DOUBLE_EQ(chipOf(c)->opacity, 1.0);

    // Dropped on a chip: stored by the drop, no rows filed.
    storeText("clip");
    panel->reload(false);
    // Starts from the stored C, A, B, D. A over D takes index 3, which gives C, B, D, A.
    bar().beginBoardDrag(*a.id);
    bar().boardChipTargeted(true, *d.id);
    // The chip under the pointer is A itself, because the live move has already put it there. The
    // drop counts as handled and ends the drag.
    EXPECT_TRUE(bar().handleBoardChipDrop({"board:" + QString::number(*a.id)}, *a.id));
    EXPECT_EQ(storedBoardNames(), QStringList({"C", "B", "D", "A"}));
    EXPECT_EQ(bar().draggingBoardID(), std::nullopt);
    EXPECT_TRUE(boardStore().items(*a.id).isEmpty());
    // The end of the drag arrives after a drop as well. It must not change the order that the drop
    // has stored.
    bar().boardDragFinished();
    EXPECT_EQ(storedBoardNames(), QStringList({"C", "B", "D", "A"}));
}

TEST_F(PanelChipBarTest, RowDragHighlightsOnlyTheChipUnderIt) {
    const Board a = makeBoard("A"), b = makeBoard("B");
    panel->reload(false);
    // No board drag has begun, so a targeted chip means rows are being dragged, and the chip
    // lights up instead of moving.
    bar().boardChipTargeted(true, *b.id);
    EXPECT_EQ(bar().dropTargetBoardID(), b.id);
    EXPECT_TRUE(chipOf(b)->outlined);
    EXPECT_DOUBLE_EQ(chipOf(b)->scale, 1.1);
    // Leaving A while B is lit changes nothing. A chip may clear the highlight only if it holds
    // it, or a late leave from the previous chip would put out the new one.
    bar().boardChipTargeted(false, *a.id);
    EXPECT_EQ(bar().dropTargetBoardID(), b.id);
    bar().boardChipTargeted(false, *b.id);
    EXPECT_EQ(bar().dropTargetBoardID(), std::nullopt);
    EXPECT_FALSE(chipOf(b)->outlined);
    // A show ends a drag that never finished.
    bar().beginBoardDrag(*a.id);
    // No boardDragFinished() came, so without this reset the chip would still count as dragged at
    // the next show.
    panel->resetForShow();
    EXPECT_EQ(bar().draggingBoardID(), std::nullopt);
}

TEST_F(PanelChipBarTest, DroppedTextFilesTheNamedRowsInLineOrder) {
    const Board a = makeBoard("A"), other = makeBoard("B");
    const BoardItem onA = addItem(a, "schon da");
    const BoardItem onB = addItem(other, "von B");
    // The two clips get different times, one second apart, so their order in the history is fixed.
    const ClipItem first = storeText("erster", std::nullopt, now().addSecs(-2));
    const ClipItem second = storeText("zweiter", std::nullopt, now().addSecs(-1));
    panel->reload(false);

    // Each string in texts may hold several lines, and each line may name a row. handled is both
    // the expected return value and whether a toast appears.
    struct Case {
        const char* name;
        QStringList texts;
        bool handled;
        QStringList boardTexts;  // board A, top first, afterwards
    };
    // Each case runs on the state the one before left.
    const std::vector<Case> cases = {
        {"foreign lines are ignored, and text naming no row changes nothing",
         {"hallo\nwelt"}, false, {"schon da"}},
        {"a row already on the board is left out", {b(onA)}, false, {"schon da"}},
        {"two rows, filed in line order (each at the top)",
         {h(first) + "\n\nfremd\n" + h(second) + "\n" + b(onA)}, true,
         {"zweiter", "erster", "schon da"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The token changes with each new toast, so comparing it shows whether one appeared,
        // whatever its text or that of the toast before.
        const int token = panel->toast()->token();
        EXPECT_EQ(bar().handleBoardChipDrop(c.texts, *a.id), c.handled);
        QStringList texts;
        for (const BoardItem& item : boardStore().items(*a.id))
            texts.append(item.content.plainText.value_or(QString()));
        EXPECT_EQ(texts, c.boardTexts);
        EXPECT_EQ(panel->toast()->token() != token, c.handled);
    }
    // The count covers what was filed. The last case had five non-empty lines less one foreign and
    // one already on the board, so it says 2.
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("2 Items → „A“"));
    EXPECT_EQ(bar().pulsingBoardID(), a.id);

    // A row of another board moves; with the history rows it counts.
    panel->selectBoard(*other.id);
    EXPECT_TRUE(bar().handleBoardChipDrop({b(onB)}, *a.id));
    EXPECT_TRUE(boardStore().items(*other.id).isEmpty());
    // One row gets a message without a number, and the move out of B counts as filing like a row
    // from the history.
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("In „A“ gespeichert"));
}

TEST_F(PanelChipBarTest, BoardChipMenu) {
    const Board open = makeBoard("Offen");
    const Board locked = makeBoard("Tresor", true);
    panel->reload(false);
    const std::vector<MenuRow> menu = bar().boardChipMenu(open);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, "Bearbeiten …");
    EXPECT_FALSE(menu[0].destructive);
    EXPECT_EQ(menu[1].text, "Löschen");
    EXPECT_TRUE(menu[1].destructive);
    // The list form handed to the views has to match the menu in length, order and the destructive
    // mark.
    EXPECT_EQ(bar().boardChipMenuEntries(*open.id).size(), 2);
    EXPECT_EQ(bar().boardChipMenuEntries(*open.id)[1].toMap()["destructive"], true);

    // Editing an unlocked board opens its editor at once.
    choose(bar(), menu, "Bearbeiten …");
    EXPECT_EQ(panel->overlayKeyValue(), "boardEditor");
    panel->closeOverlay();

    // A locked board: a refusal does nothing (no toast), a success opens the editor.
    choose(bar(), bar().boardChipMenu(locked), "Bearbeiten …");
    // While the question is open nothing is shown yet. The editor waits for the answer.
    EXPECT_FALSE(panel->hasOverlay());
    ownerAuth.answer(false);
    EXPECT_FALSE(panel->hasOverlay());
    EXPECT_FALSE(panel->toast()->isVisible());
    choose(bar(), bar().boardChipMenu(locked), "Bearbeiten …");
    ownerAuth.answer(true);
    EXPECT_EQ(panel->overlayKeyValue(), "boardEditor");
    EXPECT_TRUE(env->unlockedBoardIDs().contains(*locked.id));
    panel->closeOverlay();
    // The success above unlocked the board. It has to be locked again, or the deletes below would
    // not ask.
    env->setUnlockedBoardIDs({});

    // Deleting a locked board: cancelled deletes nothing and shows nothing; an answer that
    // comes after the panel was shown again deletes nothing either.
    choose(bar(), bar().boardChipMenu(locked), "Löschen");
    ownerAuth.answer(false);
    EXPECT_EQ(boardStore().boards().size(), 2);
    EXPECT_FALSE(panel->toast()->isVisible());
    choose(bar(), bar().boardChipMenu(locked), "Löschen");
    // Showing the panel again between question and answer makes the answer stale, so even a yes
    // must leave both boards in place. The next attempt asks anew.
    panel->resetForShow();
    ownerAuth.answer(true);
    EXPECT_EQ(boardStore().boards().size(), 2);
    choose(bar(), bar().boardChipMenu(locked), "Löschen");
    ownerAuth.answer(true);
    EXPECT_EQ(boardStore().boards().size(), 1);

    // An unlocked board is deleted at once; its section gives way to the history.
    panel->selectBoard(*open.id);
    choose(bar(), bar().boardChipMenu(open), "Löschen");
    EXPECT_TRUE(boardStore().boards().isEmpty());
    EXPECT_EQ(panel->section(), PanelSection::history());
    // Only the start is compared, which leaves the rest of the message open.
    EXPECT_TRUE(panel->toast()->message().startsWith("Board „Offen“ gelöscht"));
}

TEST_F(PanelChipBarTest, ContextPicker) {
    boardStore().createGroup("Kunden");
    const BoardGroup privat = boardStore().createGroup("Privat");
    panel->reload(false);
    std::vector<MenuRow> menu = bar().contextPickerMenu();
    // A heading, the entry for all boards and one entry per group: 1 + 1 + 2 = 4. The heading
    // counts as a row, so the groups start at index 2.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].kind, MenuRow::Kind::section);
    EXPECT_EQ(menu[0].text, "Kontext");
    EXPECT_EQ(menu[1].text, "Alle Boards");
    EXPECT_EQ(menu[1].symbol, "square.grid.2x2");
    EXPECT_TRUE(menu[1].checked);
    EXPECT_EQ(menu[2].text, "Kunden");
    EXPECT_EQ(menu[2].symbol, "folder");
    EXPECT_FALSE(menu[2].checked);
    EXPECT_EQ(menu[3].text, "Privat");
    choose(bar(), menu, "Privat");
    EXPECT_EQ(env->activeContextGroupID(), privat.id);
    EXPECT_EQ(panel->toast()->message(), "Kontext: Privat");
    // Built again, because the check marks belong to the moment the menu was built.
    menu = bar().contextPickerMenu();
    EXPECT_FALSE(menu[1].checked);
    EXPECT_TRUE(menu[3].checked);
    EXPECT_EQ(bar().contextMenuEntries()[3].toMap()["checked"], true);
    // Choosing all boards clears the context, so the id is empty and not some special value.
    choose(bar(), menu, "Alle Boards");
    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
}

TEST_F(PanelChipBarTest, NewBoardButtonOpensTheEditorForANewBoard) {
    bar().newBoard();
    ASSERT_TRUE(panel->overlay());
    const auto* editor = panel->overlay()->as<PanelOverlay::BoardEditor>();
    // as() gives null when another overlay is open, so this has to hold before the editor is read.
    ASSERT_NE(editor, nullptr);
    // An empty board is what tells creating from editing.
    EXPECT_FALSE(editor->board);
}

TEST_F(PanelChipBarTest, SavedSearches) {
    const Board board = makeBoard("A");
    storeText("foo bar");
    const SmartCollection foo = saveCollection("Foo", "foo");
    const SmartCollection images = saveCollection("Bilder", "", QStringLiteral("image"));

    // Applying: history section, its scope, filters and query; its chip is active.
    panel->selectBoard(*board.id);
    // Set on purpose to differ from a fresh state, as is the board section above, so that applying
    // the search has something to put back.
    panel->setScopeHistoryOnly(true);
    bar().applyCollection(foo.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(panel->section(), PanelSection::history());
    EXPECT_EQ(panel->query(), "foo");
    EXPECT_FALSE(panel->scopeHistoryOnly());
    EXPECT_EQ(panel->items().size(), 1);
    EXPECT_EQ(bar().collectionChipsValue()[0].toMap()["active"], true);
    EXPECT_EQ(bar().collectionChipsValue()[1].toMap()["active"], false);

    // The same words with blanks around are the same search.
    panel->setQuery(" foo ");
    EXPECT_EQ(bar().collectionChipsValue()[0].toMap()["active"], true);
    EXPECT_FALSE(panel->canSaveSearch());
    // This still finds "foo bar", but the words differ from the saved ones. A chip is active when
    // the search is the same, not when the results are.
    panel->setQuery("foo b");
    EXPECT_EQ(bar().collectionChipsValue()[0].toMap()["active"], false);

    // An empty query with only the kind image: active whatever section is shown.
    bar().applyCollection(images.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(panel->filters().kind, ClipItemKind::image);
    EXPECT_EQ(bar().collectionChipsValue()[1].toMap()["active"], true);

    // Renaming: trimmed; blank keeps the old name.
    panel->renameCollection(foo.id, "  Neu\t");
    EXPECT_EQ(env->settings().smartCollections()[0].name, "Neu");
    panel->renameCollection(foo.id, " \t ");
    EXPECT_EQ(env->settings().smartCollections()[0].name, "Neu");
    EXPECT_EQ(bar().collectionChipsValue()[0].toMap()["title"], "Neu");

    // The menu: rename opens the card's state, delete removes the chip only.
    const std::vector<MenuRow> menu = bar().collectionChipMenu(images);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, "Umbenennen …");
    EXPECT_EQ(menu[1].text, "Löschen");
    EXPECT_TRUE(menu[1].destructive);
    choose(bar(), menu, "Umbenennen …");
    ASSERT_TRUE(panel->renamingCollection());
    EXPECT_EQ(panel->renamingCollection()->id, images.id);
    EXPECT_TRUE(panel->renamingCollectionActive());
    // A copy taken before the delete. The search in use has to survive the loss of its chip.
    const PanelSearchState before = panel->searchState();
    choose(bar(), menu, "Löschen");
    EXPECT_EQ(env->settings().smartCollections().size(), 1);
    EXPECT_EQ(bar().collectionChipsValue().size(), 1);
    EXPECT_EQ(panel->searchState().query, before.query);
    EXPECT_EQ(panel->filters(), before.filters);
    // Deleting the last one takes the separator away.
    panel->deleteCollection(foo.id);
    EXPECT_FALSE(bar().chipKeys().contains("separator"));
}

}  // namespace
