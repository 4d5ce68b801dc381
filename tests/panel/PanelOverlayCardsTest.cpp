// The panel's overlay cards without a window: what each card is opened with, and what its
// buttons do to the stores and the panel (board picker and editor with owner authentication
// answered later, join paste, snippet editor, clip title, saved-search rename), the quick
// actions' openers, and the pastes of computed texts. Store failures are injected.
#include "PanelTestSupport.h"

#include <StoreFaults.h>

#include <JoinSeparator.h>
#include <PanelItemActions.h>

#include <BoardGroup.h>

#include <QSignalSpy>

#include <algorithm>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

// Looks things up both in the panel's rows and directly in the stores, so a test can compare what
// is shown with what was written. The lookups return copies and read again on each call; a value
// fetched before a save keeps the old state.
class PanelOverlayCardsTest : public PanelTest {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. A missing row is reported and the test goes on with an empty
    // DisplayItem. The result is a copy, so it outlives the next rebuild of the panel's list.
    DisplayItem row(const QString& id) {
        const DisplayItem* found = DisplayItems::find(panel->items(), id);
        EXPECT_TRUE(found) << id.toStdString();
        return found ? *found : DisplayItem{};
    }
    // The listed row of a board item (the board's section is shown for a moment).
    DisplayItem boardRow(const Board& board, const BoardItem& item) {
        const PanelSection before = panel->section();
        panel->switchSection(PanelSection::board(*board.id));
        // Copied out before the section is switched back, since the list that holds the row is
        // replaced by the switch. Putting the former section back lets a test collect rows of
        // several boards one after the other.
        DisplayItem found = row(b(item));
        panel->switchSection(before);
        return found;
    }
    // The stored id is optional, and an empty optional equals no number, so a board without an id
    // cannot match by accident.
    std::optional<Board> storedBoard(qint64 id) {
        for (const Board& board : boardStore().boards()) {
            if (board.id == id) return board;
        }
        return std::nullopt;
    }
    // For boards that the panel creates itself: their id is not known to the test in advance, only
    // the name that was typed. The first match wins, so a test must use a name once.
    std::optional<Board> storedBoard(const QString& name) {
        for (const Board& board : boardStore().boards()) {
            if (board.name == name) return board;
        }
        return std::nullopt;
    }
    // Keeps the store's order, so comparing the list also checks where an item was placed. An item
    // without plain text becomes an empty string instead of being skipped, which keeps the number
    // of entries equal to the number of items.
    QStringList boardTexts(qint64 boardID) {
        QStringList texts;
        for (const BoardItem& item : boardStore().items(boardID)) {
            texts.append(item.content.plainText.value_or(QString()));
        }
        return texts;
    }
    static QStringList names(const QVariantList& boards) {
        QStringList list;
        for (const QVariant& board : boards) list.append(board.toMap().value("name").toString());
        return list;
    }
    // Searches the list of recent clips up to 1000 entries. That covers the handful stored by
    // these tests; a clip beyond it would be reported as missing.
    std::optional<ClipItem> storedClip(qint64 id) {
        for (const ClipItem& clip : clips().recent(1000)) {
            if (clip.id == id) return clip;
        }
        return std::nullopt;
    }
    // Builds a file clip whose text is its paths, one to a line, with the byte size taken from the
    // UTF-8 form of that text. The join test relies on this form: two paths are pasted as two
    // lines.
    ClipItem storeFile(const QStringList& paths) {
        ClipItem item;
        item.kind = ClipItemKind::file;
        item.fileURLs = paths;
        item.plainText = paths.join(QLatin1Char('\n'));
        item.byteSize = item.plainText->toUtf8().size();
        item.createdAt = now();
        return clips().insert(item);
    }
    // What a card's own button leaves behind: no overlay, and the keyboard back in the search
    // field. A test that wants to see the focus come back takes it away first; otherwise it may
    // have been there all along.
    void expectClosedAndFocused(const char* name) {
        EXPECT_FALSE(panel->hasOverlay()) << name;
        EXPECT_TRUE(panel->searchFocused()) << name;
    }
};

}  // namespace

// --- Board picker ---------------------------------------------------------------------------

TEST_F(PanelOverlayCardsTest, PickerArgumentsTable) {
    // A is in one group, B and D are in the other, and C is in none. This gives each context a
    // board inside, a board outside and an ungrouped one to sort.
    const BoardGroup work = boardStore().createGroup("Arbeit");
    const BoardGroup home = boardStore().createGroup("Zuhause");
    const Board a = makeBoard("A", false, home.id);
    const Board b1 = makeBoard("B", false, work.id);
    const Board c = makeBoard("C");
    const Board d = makeBoard("D", false, work.id);
    const BoardItem onA = addItem(a, "a1");
    const BoardItem onA2 = addItem(a, "a2");
    const BoardItem onD = addItem(d, "d1");
    const ClipItem history = storeText("h1");
    panel->reload(false);
    const DisplayItem h1 = row(h(history));
    // The rows are collected before the loop and held by value, so the reloads within the loop do
    // not touch them.
    const DisplayItem ra1 = boardRow(a, onA);
    const DisplayItem ra2 = boardRow(a, onA2);
    const DisplayItem rd1 = boardRow(d, onD);

    struct Case {
        const char* name;
        QList<DisplayItem> rows;
        std::optional<qint64> context;
        QStringList boards;
        QStringList contextBoards;
        bool isMove;
    };
    // One board row alone leaves out its own board; two rows of the same board do not. Any history
    // row among them turns the move off. With a context, its boards and the ungrouped ones come
    // first: for the row of D in "Arbeit" that is B and C, then A. contextBoardIDs still contains
    // D, because it describes the context and not the choices offered.
    const QList<Case> cases = {
        {"one history row: every board", {h1}, {}, {"A", "B", "C", "D"}, {}, false},
        {"one board row: not its own board", {ra1}, {}, {"B", "C", "D"}, {}, true},
        {"two rows of one board: every board", {ra1, ra2}, {}, {"A", "B", "C", "D"}, {}, true},
        {"board and history rows: no move", {ra1, h1}, {}, {"A", "B", "C", "D"}, {}, false},
        {"context boards first, ungrouped among them", {h1}, work.id, {"B", "C", "D", "A"},
         {"B", "C", "D"}, false},
        {"own board left out within the context", {rd1}, work.id, {"B", "C", "A"},
         {"B", "C", "D"}, true},
        {"another context", {ra1, rd1}, home.id, {"A", "C", "B", "D"}, {"A", "C"}, true},
    };
    for (const Case& c : cases) {
        // The context must be in place before the reload, and the reload before the card is
        // opened, so that the arguments are built from the state under test.
        env->setActiveContextGroupID(c.context);
        panel->reload(false);
        panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{c.rows}});
        const QVariantMap args = panel->overlayArguments();
        EXPECT_EQ(names(args.value("boards").toList()), c.boards) << c.name;
        QStringList contextNames;
        // The ids are turned back into names and sorted, so this part compares membership only.
        // The order of the boards has been checked by the comparison above.
        for (const QVariant& id : args.value("contextBoardIDs").toList()) {
            contextNames.append(storedBoard(id.toLongLong())->name);
        }
        contextNames.sort();
        EXPECT_EQ(contextNames, c.contextBoards) << c.name;
        EXPECT_EQ(args.value("isMove").toBool(), c.isMove) << c.name;
    }
    // A board map carries what the card shows.
    env->setActiveContextGroupID(std::nullopt);
    panel->reload(false);
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{h1}}});
    // Same row and same lack of a context as in the first case, so the first entry is A. It was
    // made without a symbol, which reaches the card as an empty string.
    const QVariantMap first = panel->overlayArguments().value("boards").toList().first().toMap();
    EXPECT_EQ(first.value("id").toLongLong(), *a.id);
    EXPECT_EQ(first.value("colorHex").toString(), "#EF5350");
    EXPECT_EQ(first.value("symbolName").toString(), "");
    EXPECT_FALSE(first.value("isProtected").toBool());
}

// The colour follows from the number of existing boards and starts over after eight: 0 and 8 give
// the same one, and 13 gives the entry at 13 - 8 = 5. Boards outside the context count too. Of
// three boards, B1 is hidden; counting the two visible ones would land one place earlier in the
// palette.
TEST_F(PanelOverlayCardsTest, DefaultBoardColorCountsEveryBoard) {
    const BoardGroup hidden = boardStore().createGroup("Versteckt");
    const BoardGroup shown = boardStore().createGroup("Sichtbar");
    struct Case {
        int boards;
        QString color;
    };
    // Carried over from case to case, so the boards add up to 0, 3, 7, 8 and 13. The cases
    // therefore have to stay in ascending order.
    int made = 0;
    for (const Case& c : {Case{0, "#EF5350"}, Case{3, "#66BB6A"}, Case{7, "#8D6E63"},
                         Case{8, "#EF5350"}, Case{13, "#42A5F5"}}) {
        while (made < c.boards) {
            // Every other board sits in a group the active context hides.
            makeBoard(QStringLiteral("B%1").arg(made), false,
                      made % 2 ? std::optional<qint64>(hidden.id) : std::optional<qint64>());
            ++made;
        }
        env->setActiveContextGroupID(shown.id);
        panel->reload(false);
        EXPECT_EQ(panel->defaultBoardColor(), c.color) << c.boards;
        panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
        const QVariantMap args = panel->overlayArguments();
        EXPECT_EQ(args.value("defaultColor").toString(), c.color) << c.boards;
        // For a new board the preselected colour is the default itself; the card receives it under
        // both keys.
        EXPECT_EQ(args.value("colorHex").toString(), c.color) << c.boards;
        EXPECT_TRUE(args.value("isNew").toBool());
        panel->closeOverlay();
    }
}

TEST_F(PanelOverlayCardsTest, PickerSelectFilesTheRows) {
    const Board target = makeBoard("Ziel");
    const ClipItem first = storeText("eins");
    const ClipItem second = storeText("zwei");
    panel->reload(false);
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{row(h(first)), row(h(second))}}});
    // Takes the focus away, so that finding it in the search field afterwards is the work of the
    // selection.
    panel->setSearchFocused(false);
    panel->boardPickerDidSelect(*target.id);
    expectClosedAndFocused("select");
    // The row picked last ends on top, so the board shows the two in the reverse of the order they
    // were handed over.
    EXPECT_EQ(boardTexts(*target.id), QStringList({"zwei", "eins"}));
    EXPECT_EQ(panel->toast()->message(), "2 Items → „Ziel“");

    // A choice without a picker open does nothing.
    panel->boardPickerDidSelect(*target.id);
    EXPECT_EQ(boardTexts(*target.id).size(), 2);
}

TEST_F(PanelOverlayCardsTest, PickerCreateWithANameFilesIntoTheContext) {
    const BoardGroup group = boardStore().createGroup("Kunden");
    // One existing board moves the automatic colour on by one, from "#EF5350" to the "#FF9800"
    // expected below. A panel that ignored existing boards would fail here.
    makeBoard("Alt");
    env->setActiveContextGroupID(group.id);
    const ClipItem clip = storeText("Rechnung");
    panel->reload(false);
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{row(h(clip))}}});
    panel->boardPickerDidCreate("Neu");
    expectClosedAndFocused("create");
    const std::optional<Board> made = storedBoard(QStringLiteral("Neu"));
    ASSERT_TRUE(made);
    // The picker asks for nothing but a name. The group comes from the active context, the colour
    // from the count of boards, and the board starts without symbol or protection.
    EXPECT_EQ(made->groupId, group.id);
    EXPECT_EQ(made->colorHex, "#FF9800");
    EXPECT_EQ(made->symbolName, std::nullopt);
    EXPECT_FALSE(made->isProtected);
    EXPECT_EQ(boardTexts(*made->id), QStringList({"Rechnung"}));
    // The test does not reload after the creation, so the panel must have taken the new board into
    // its own list by itself.
    EXPECT_TRUE(std::any_of(panel->boards().cbegin(), panel->boards().cend(),
                            [&](const Board& x) { return x.id == made->id; }));
}

TEST_F(PanelOverlayCardsTest, PickerCreateWithoutANameOpensTheEditor) {
    const ClipItem clip = storeText("Rechnung");
    panel->reload(false);
    const DisplayItem listed = row(h(clip));
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{listed}}});
    // An empty name is no board yet. The picker gives way to the editor, and its rows move into
    // pendingItemsForNewBoard, where they wait for the save; until then the store stays empty.
    panel->boardPickerDidCreate("");
    ASSERT_TRUE(panel->overlay());
    EXPECT_EQ(panel->overlayKeyValue(), "boardEditor");
    EXPECT_TRUE(boardStore().boards().isEmpty());
    ASSERT_EQ(panel->pendingItemsForNewBoard().size(), 1);

    // Cancelling the editor drops the rows.
    panel->cancelBoardEditor();
    expectClosedAndFocused("cancel");
    EXPECT_TRUE(panel->pendingItemsForNewBoard().isEmpty());
    EXPECT_TRUE(boardStore().boards().isEmpty());
}

// --- Board editor ---------------------------------------------------------------------------

TEST_F(PanelOverlayCardsTest, NewBoardFromTheEditor) {
    const BoardGroup group = boardStore().createGroup("Kunden");
    const ClipItem clip = storeText("Angebot");
    struct Case {
        const char* name;
        bool pendingRows;
        bool isProtected;
        std::optional<bool> ownerAnswer;  // asked only for a protected board shown at once
        bool shown;                       // the board becomes the shown section
        bool filed;
    };
    // Pending rows decide what happens after the save. With them the board is filled and the shown
    // section stays; without them the new board is opened, and a protected one needs the owner's
    // consent for that. A refusal concerns the opening alone: the board has been stored by then in
    // all five cases.
    const QList<Case> cases = {
        {"pending rows are filed", true, false, {}, false, true},
        {"without rows it is shown", false, false, {}, true, false},
        {"protected without rows: unlocked first", false, true, true, true, false},
        {"protected, unlock refused: stays in history", false, true, false, false, false},
        {"protected with rows: filed, no question", true, true, {}, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        env->setActiveContextGroupID(group.id);
        // A case may end with a board shown. row() looks through the listed rows, so the history
        // has to be back before the clip can be found for the next case.
        panel->resetForShow();
        if (c.pendingRows) {
            panel->setPendingItemsForNewBoard({row(h(clip))});
        }
        panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
        const QString name = QStringLiteral("Board %1").arg(index++);
        panel->saveBoardEditor(name, "#26C6DA", "star", c.isProtected);
        // Closed at once, whatever the owner answers later.
        expectClosedAndFocused(c.name);
        EXPECT_TRUE(panel->pendingItemsForNewBoard().isEmpty()) << c.name;
        const std::optional<Board> made = storedBoard(name);
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->colorHex, "#26C6DA") << c.name;
        EXPECT_EQ(made->symbolName, "star") << c.name;
        EXPECT_EQ(made->isProtected, c.isProtected) << c.name;
        EXPECT_EQ(made->groupId, group.id) << c.name;
        // The expected count is 1 or 0, which also catches a question asked without need, as for a
        // protected board that is merely filled.
        EXPECT_EQ(ownerAuth.pendingCount(), c.ownerAnswer ? 1 : 0) << c.name;
        if (c.ownerAnswer) {
            // The request is open at this point. The board is stored already, but showing its
            // contents has to wait for the answer.
            EXPECT_NE(panel->section().boardID, made->id) << c.name << ": not before the answer";
            ownerAuth.answer(*c.ownerAnswer);
        }
        // Checks both directions: a refused or merely filled board must not be the shown section,
        // and an opened one must be.
        EXPECT_EQ(panel->section().boardID == made->id, c.shown) << c.name;
        EXPECT_EQ(boardTexts(*made->id), c.filed ? QStringList({"Angebot"}) : QStringList())
            << c.name;
    }
}

TEST_F(PanelOverlayCardsTest, ExistingBoardEdits) {
    struct Case {
        const char* name;
        bool wasProtected;
        bool savedProtected;
        std::optional<bool> ownerAnswer;  // present: the owner is asked
        bool changed;
    };
    // The owner is asked in one situation, when a protected board is to lose its protection.
    // Switching it on or leaving it on takes no question. Declining throws away the whole edit, so
    // the new name and colour are lost along with the change of protection.
    const QList<Case> cases = {
        {"plain edit", false, false, {}, true},
        {"protection on", false, true, {}, true},
        {"stays protected", true, true, {}, true},
        {"protection off confirmed", true, false, true, true},
        {"protection off declined", true, false, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString oldName = QStringLiteral("Alt %1").arg(index);
        const QString newName = QStringLiteral("Neu %1").arg(index++);
        Board board = makeBoard(oldName, c.wasProtected);
        addItem(board, "Inhalt");
        env->setUnlockedBoardIDs({*board.id});
        panel->resetForShow();
        // Set once more after resetForShow, so that the board counts as unlocked when its section
        // is opened in the next line; the assertion after that confirms it is shown.
        env->setUnlockedBoardIDs({*board.id});
        panel->switchSection(PanelSection::board(*board.id));
        ASSERT_EQ(panel->section().boardID, board.id) << c.name;
        panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{board}});
        const QVariantMap args = panel->overlayArguments();
        EXPECT_FALSE(args.value("isNew").toBool()) << c.name;
        EXPECT_EQ(args.value("name").toString(), oldName) << c.name;
        EXPECT_EQ(args.value("isProtected").toBool(), c.wasProtected) << c.name;

        panel->saveBoardEditor(newName, "#AB47BC", "", c.savedProtected);
        expectClosedAndFocused(c.name);
        if (c.ownerAnswer) {
            ASSERT_EQ(ownerAuth.pendingCount(), 1) << c.name;
            // The question names the board as it is stored. The new name would mean nothing to the
            // owner before it has been accepted.
            EXPECT_TRUE(ownerAuth.reasons().last().contains(oldName)) << c.name;
            EXPECT_TRUE(panel->isAwaitingOwnerAuth()) << c.name;
            // While the question is open nothing is written, not even the name, which has no
            // bearing on the protection.
            EXPECT_EQ(storedBoard(*board.id)->name, oldName) << c.name << ": not before the answer";
            ownerAuth.answer(*c.ownerAnswer);
            EXPECT_FALSE(panel->isAwaitingOwnerAuth()) << c.name;
        } else {
            EXPECT_EQ(ownerAuth.pendingCount(), 0) << c.name;
        }
        const Board stored = *storedBoard(*board.id);
        if (c.changed) {
            EXPECT_EQ(stored.name, newName) << c.name;
            EXPECT_EQ(stored.colorHex, "#AB47BC") << c.name;
            EXPECT_EQ(stored.symbolName, std::nullopt) << c.name;
            EXPECT_EQ(stored.isProtected, c.savedProtected) << c.name;
        } else {
            EXPECT_EQ(stored.name, oldName) << c.name;
            // Compared with the board as it was made, so a half-applied edit that kept the name
            // but took the colour would show up.
            EXPECT_EQ(stored.colorHex, board.colorHex) << c.name;
            EXPECT_EQ(stored.symbolName, board.symbolName) << c.name;
            EXPECT_TRUE(stored.isProtected) << c.name;
            EXPECT_EQ(panel->toast()->message(), "Schutz bleibt aktiv – nicht bestätigt")
                << c.name;
            EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure) << c.name;
        }
        // Protected after the save: locked again, and its list gives way to the history.
        const bool lockedNow = stored.isProtected;
        // A board saved as protected loses its unlock, so "stays protected" ends locked although
        // it was open before. Declined, the board is protected too, but nothing was saved, and it
        // stays unlocked and shown. The second half of the condition stands for that case.
        EXPECT_EQ(env->unlockedBoardIDs().contains(*board.id), !lockedNow || !c.changed)
            << c.name;
        EXPECT_EQ(panel->section().boardID == board.id, !lockedNow || !c.changed) << c.name;
        panel->switchSection(PanelSection::history());
    }
}

TEST_F(PanelOverlayCardsTest, AnEditKeepsTheBoardsPlace) {
    const BoardGroup group = boardStore().createGroup("Kunden");
    const Board first = makeBoard("Erstes");
    Board moved = makeBoard("Zweites");
    panel->reload(false);
    // Grouped after the card was opened: the save must not move it back.
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{moved}});
    // Moves the board in the store while the card still holds the copy from before, without a
    // group. Writing that copy back as a whole would take the board out of its new group; the save
    // has to touch the edited fields and leave the place alone.
    boardStore().moveBoardToGroup(*moved.id, group.id);
    panel->reload(false);
    panel->saveBoardEditor("Umbenannt", moved.colorHex, "", false);
    const Board stored = *storedBoard(*moved.id);
    EXPECT_EQ(stored.name, "Umbenannt");
    EXPECT_EQ(stored.groupId, group.id);
    // The sort position is compared with the value from before the move and the rename. Together
    // with the next check it shows that renaming does not reorder the boards.
    EXPECT_EQ(stored.sortOrder, moved.sortOrder);
    EXPECT_EQ(boardStore().boards().first().id, first.id);
}

TEST_F(PanelOverlayCardsTest, BoardStoreFailuresAreShown) {
    const ClipItem clip = storeText("Rechnung");
    Board existing = makeBoard("Bestand");
    panel->reload(false);
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> save;
        QString table;
        bool inserts;
    };
    // Covers the three ways a board is written from a card: created from the picker, created from
    // the editor, updated from the editor. The lambdas hold references to the locals above, so
    // each step works on the panel as it is when the loop gets there.
    const QList<Case> cases = {
        {"picker create",
         [&] { panel->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{row(h(clip))}}}); },
         [&] { panel->boardPickerDidCreate("Neu"); }, "board", true},
        {"editor create",
         [&] {
             panel->setPendingItemsForNewBoard({row(h(clip))});
             panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
         },
         [&] { panel->saveBoardEditor("Neu", "#FF9800", "", false); }, "board", true},
        {"editor update",
         [&] { panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{existing}}); },
         [&] { panel->saveBoardEditor("Anders", "#FF9800", "", false); }, "board", false},
    };
    for (const Case& c : cases) {
        // Opened before the faults are set up, so an error on the way to the card cannot be
        // mistaken for the one under test.
        c.open();
        {
            // The inner block ends the life of this object right after the save. The checks below
            // then read a store without injected faults, and the next case opens its card without
            // them.
            StoreFaults faults(env->database());
            if (c.inserts) {
                faults.failInserts(c.table);
            } else {
                faults.failUpdates(c.table);
            }
            c.save();
        }
        // The card closes on failure as well, so the toast is the one sign the user gets. That is
        // why its visibility, kind and text are all checked.
        expectClosedAndFocused(c.name);
        EXPECT_TRUE(panel->toast()->isVisible()) << c.name;
        EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure) << c.name;
        EXPECT_FALSE(panel->toast()->message().isEmpty()) << c.name;
        // Still the one board from the start: a failed creation must not leave an empty board
        // behind, and a failed update must not change the name.
        EXPECT_EQ(boardStore().boards().size(), 1) << c.name;
        EXPECT_EQ(storedBoard(*existing.id)->name, "Bestand") << c.name;
        EXPECT_TRUE(boardTexts(*existing.id).isEmpty()) << c.name;
        // The rows are dropped with the failed save. Kept, they would end up in the next board
        // created, long after the user had picked them.
        EXPECT_TRUE(panel->pendingItemsForNewBoard().isEmpty()) << c.name;
    }
}

// --- Join paste -----------------------------------------------------------------------------

TEST_F(PanelOverlayCardsTest, JoinEachSeparatorOverTextFileAndImage) {
    // Two texts enclose a file clip and an image. The image has no text to offer and drops out
    // completely, without an empty part or a skipped number: in the numbered form "Ende" is 3 and
    // not 4.
    const ClipItem text = storeText("Hallo");
    const ClipItem file = storeFile({"/home/a/Bericht.pdf", "/home/a/Bilder"});
    const ClipItem image = storeImage(pngImage(4, 4));
    const ClipItem last = storeText("Ende");
    struct Case {
        QString raw;
        QString pasted;
    };
    // The file clip is one part of the join, however many paths it has. Its own line break stays
    // as it is whichever separator is chosen, so bullets and numbers stand before the first path
    // only.
    const QString paths = "/home/a/Bericht.pdf\n/home/a/Bilder";
    // The last entry is a value that no separator has. It is treated like newline, so a stored
    // setting that is not understood still gives a usable paste.
    const QList<Case> cases = {
        {"newline", "Hallo\n" + paths + "\nEnde"},
        {"comma", "Hallo, " + paths + ", Ende"},
        {"space", "Hallo " + paths + " Ende"},
        {"bullets", "• Hallo\n• " + paths + "\n• Ende"},
        {"numbered", "1. Hallo\n2. " + paths + "\n3. Ende"},
        {"semicolon", "Hallo; " + paths + "; Ende"},
        {"tabs", "Hallo\t" + paths + "\tEnde"},
        {"unknown", "Hallo\n" + paths + "\nEnde"},
    };
    for (const Case& c : cases) {
        panel->resetForShow();
        neighbours.pasted.clear();
        neighbours.pastedPlain.clear();
        // Marking order, not list order.
        const QStringList marks = {h(text), h(file), h(image), h(last)};
        // The marks run from the first stored clip to the last, while the history lists the newest
        // first. Joining in list order would begin with "Ende".
        panel->setMultiSelection(marks, h(text));
        panel->actions().openJoinPaste();
        ASSERT_EQ(panel->overlayKeyValue(), "join");
        // The card counts the marked rows, the image included, so it says four although three
        // parts are pasted.
        EXPECT_EQ(panel->overlayArguments().value("count").toInt(), 4);
        panel->pasteJoinedFromOverlay(c.raw);
        expectClosedAndFocused(qPrintable(c.raw));
        ASSERT_EQ(neighbours.pasted.size(), 1) << c.raw.toStdString();
        EXPECT_EQ(neighbours.pasted.first().plainText, c.pasted) << c.raw.toStdString();
        EXPECT_EQ(neighbours.pasted.first().kind, ClipItemKind::text);
        // The joined text is a clip made for this paste alone and has no id. It goes out as plain
        // text, with no stored clip behind it.
        EXPECT_EQ(neighbours.pasted.first().id, std::nullopt);
        EXPECT_TRUE(neighbours.pastedPlain.first());
        // A completed paste uses up the marks and their anchor; the test after this one shows that
        // they stay when nothing could be pasted.
        EXPECT_TRUE(panel->multiSelectedIDs().isEmpty()) << c.raw.toStdString();
        EXPECT_EQ(panel->selectionAnchorID(), std::nullopt) << c.raw.toStdString();
    }
    // Nothing is stored by the paste.
    EXPECT_EQ(clips().clipCount(), 4);
}

TEST_F(PanelOverlayCardsTest, JoinWithoutTextPastesNothingAndKeepsTheMarks) {
    const ClipItem first = storeImage(pngImage(4, 4));
    const ClipItem second = storeImage(pngImage(5, 5));
    panel->reload(false);
    // Two images give no text at all, so there is nothing to join. The card still closes, but
    // marks and anchor remain, and the user can go on with the same rows in another way.
    const QStringList marks = {h(second), h(first)};
    panel->setMultiSelection(marks, h(second));
    panel->actions().openJoinPaste();
    panel->pasteJoinedFromOverlay("comma");
    expectClosedAndFocused("images only");
    EXPECT_TRUE(neighbours.pasted.isEmpty());
    EXPECT_EQ(panel->multiSelectedIDs(), marks);
    EXPECT_EQ(panel->selectionAnchorID(), h(second));
}

TEST_F(PanelOverlayCardsTest, JoinSeparatorSetting) {
    storeText("a");
    storeText("b");
    panel->reload(false);
    // Opens the card anew for each reading, because the arguments have to reflect the setting of
    // the moment. Closing it again lets the next reading start without a card.
    const auto separatorShown = [&] {
        panel->setOverlay(PanelOverlay{PanelOverlay::JoinPaste{panel->items()}});
        const QVariantMap args = panel->overlayArguments();
        panel->closeOverlay();
        return args.value("separator").toString();
    };
    // Nothing has been stored yet, so this is the default.
    EXPECT_EQ(separatorShown(), "newline");
    settingsBackend.setValue(SettingsStore::kJoinSeparator, QStringLiteral("comma"));
    EXPECT_EQ(separatorShown(), "comma");
    // An unknown value reads as newline and stays stored as it is.
    settingsBackend.setValue(SettingsStore::kJoinSeparator, QStringLiteral("pipes"));
    EXPECT_EQ(separatorShown(), "newline");
    EXPECT_EQ(env->settings().joinSeparatorRaw(), "pipes");
    // A choice is stored at once; an unknown one is not.
    panel->storeJoinSeparator("semicolon");
    EXPECT_EQ(env->settings().joinSeparatorRaw(), "semicolon");
    // A value that cannot be chosen must not overwrite the valid one, so "semicolon" from the line
    // before is still there.
    panel->storeJoinSeparator("pipes");
    EXPECT_EQ(env->settings().joinSeparatorRaw(), "semicolon");

    panel->setOverlay(PanelOverlay{PanelOverlay::JoinPaste{panel->items()}});
    const QVariantList separators = panel->overlayArguments().value("separators").toList();
    // The count is asserted before the entries are read by index. Seven matches the known values
    // in the join test above, and in the same order semicolon is at 5 and numbered at 4. The
    // preview shows a line break as a visible sign, so it fits on one line.
    ASSERT_EQ(separators.size(), 7);
    EXPECT_EQ(separators[5].toMap().value("raw").toString(), "semicolon");
    EXPECT_EQ(separators[5].toMap().value("label").toString(), "Semikolon");
    EXPECT_EQ(separators[4].toMap().value("preview").toString(), "1. Eins ⏎ 2. Zwei");
}

// --- Snippet editor -------------------------------------------------------------------------

TEST_F(PanelOverlayCardsTest, SnippetSaveRules) {
    const Board board = makeBoard("Snippets");
    const BoardItem older = addItem(board, "alt");
    // Built by hand and put on the board with a title, to have an item whose content cannot be
    // edited as text.
    ClipItem picture;
    picture.kind = ClipItemKind::image;
    picture.imageData = pngImage(4, 4);
    picture.thumbnailData = QByteArray("thumb");
    picture.createdAt = now();
    const BoardItem image = boardStore().insertItemAtTop(picture, *board.id, QStringLiteral("Bild"));
    const BoardItem text = addItem(board, "Text", QStringLiteral("Titel"));
    panel->reload(false);
    // Reads the board anew on each call, so it shows what a save has written and not the copies
    // taken at the start. An unknown id gives an empty item, which lets the expectations fail
    // instead of stopping the program.
    const auto itemByID = [&](qint64 id) {
        for (const BoardItem& item : boardStore().items(*board.id)) {
            if (item.id == id) return item;
        }
        return BoardItem{};
    };

    // New, untitled and titled: on top of the board.
    panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, std::nullopt}});
    QVariantMap args = panel->overlayArguments();
    EXPECT_FALSE(args.value("isExisting").toBool());
    EXPECT_TRUE(args.value("textEditable").toBool());
    EXPECT_EQ(args.value("title").toString(), "");
    panel->saveSnippet("", QStringLiteral("erstes"));
    expectClosedAndFocused("new untitled");
    BoardItem top = boardStore().items(*board.id).first();
    EXPECT_EQ(top.content.plainText, "erstes");
    // An empty title field is stored as no title, not as an empty string. The last part of this
    // test expects the same when an existing title is cleared.
    EXPECT_EQ(top.title, std::nullopt);

    panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, std::nullopt}});
    panel->saveSnippet("Gruß", QStringLiteral("zweites"));
    // Read again from the store, because the second new snippet has to come before the first one.
    top = boardStore().items(*board.id).first();
    EXPECT_EQ(top.content.plainText, "zweites");
    EXPECT_EQ(top.title, "Gruß");

    // New without a text: nothing stored, the card closes.
    const qsizetype count = boardStore().items(*board.id).size();
    panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, std::nullopt}});
    // An invalid QVariant stands for no text at all, which is not the same as an empty string. A
    // title alone does not make a snippet, so the count from before has to hold.
    panel->saveSnippet("nur Titel", QVariant());
    expectClosedAndFocused("new without text");
    EXPECT_EQ(boardStore().items(*board.id).size(), count);

    // An existing image item: only its title changes; the card gets no text to edit.
    panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, image}});
    args = panel->overlayArguments();
    EXPECT_TRUE(args.value("isExisting").toBool());
    EXPECT_FALSE(args.value("textEditable").toBool());
    EXPECT_EQ(args.value("title").toString(), "Bild");
    // The card for an image has no text field and so hands over no text. The same empty value that
    // stops a new snippet must here let the title through and leave the picture as it is.
    panel->saveSnippet("Foto", QVariant());
    EXPECT_EQ(itemByID(*image.id).title, "Foto");
    EXPECT_EQ(itemByID(*image.id).content.kind, ClipItemKind::image);

    // An existing text item: title and text; an empty title removes it.
    panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, text}});
    args = panel->overlayArguments();
    EXPECT_EQ(args.value("text").toString(), "Text");
    EXPECT_EQ(args.value("title").toString(), "Titel");
    EXPECT_TRUE(args.value("textEditable").toBool());
    panel->saveSnippet("", QStringLiteral("Neuer Text"));
    EXPECT_EQ(itemByID(*text.id).title, std::nullopt);
    EXPECT_EQ(itemByID(*text.id).content.plainText, "Neuer Text");
    // The neighbour on the same board keeps its text, so the update has reached the one item it
    // was meant for.
    EXPECT_EQ(itemByID(*older.id).content.plainText, "alt");
}

TEST_F(PanelOverlayCardsTest, SnippetStoreFailuresAreShown) {
    const Board board = makeBoard("Snippets");
    const BoardItem item = addItem(board, "alt", QStringLiteral("Titel"));
    panel->reload(false);
    struct Case {
        const char* name;
        std::optional<BoardItem> existing;
        bool inserts;
    };
    // Each case blocks the kind of write its save needs: a new snippet is inserted, an existing
    // one is updated. Blocking the other kind would let the save succeed.
    for (const Case& c : {Case{"new", std::nullopt, true}, Case{"existing", item, false}}) {
        panel->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*board.id, c.existing}});
        {
            StoreFaults faults(env->database());
            if (c.inserts) {
                faults.failInserts("boardItem");
            } else {
                faults.failUpdates("boardItem");
            }
            panel->saveSnippet("Neu", QStringLiteral("neu"));
        }
        expectClosedAndFocused(c.name);
        EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure) << c.name;
        EXPECT_TRUE(panel->toast()->isVisible()) << c.name;
        // One expectation serves both: after the failed insert there is no second item, and after
        // the failed update the old text is still there.
        EXPECT_EQ(boardTexts(*board.id), QStringList({"alt"})) << c.name;
    }
}

// --- Clip title, saved-search rename ---------------------------------------------------------

TEST_F(PanelOverlayCardsTest, ClipTitle) {
    ClipItem clip = storeText("Rechnung 42");
    panel->reload(false);
    struct Case {
        const char* name;
        QString title;
        bool fails;
        std::optional<QString> stored;
        QString toast;  // "" = none
        PanelToast::Kind kind;
    };
    // The cases build on one another and share a clip. The first names it, the second removes that
    // name, and the third fails on a clip without one, so no title is expected afterwards. Another
    // order would need other values in the stored column.
    const QList<Case> cases = {
        {"named", "Rechnung", false, "Rechnung", "Benannt: „Rechnung“", PanelToast::Kind::success},
        {"empty removes, no toast", "", false, std::nullopt, "", PanelToast::Kind::success},
        {"failed: no success", "Anders", true, std::nullopt, "", PanelToast::Kind::failure},
    };
    for (const Case& c : cases) {
        // Empties the message left by the case before. Otherwise "Benannt: …" would still be there
        // when the second case expects no toast.
        panel->toast()->show(QString());
        panel->openRenameClip(row(h(clip)));
        // The card has to open with the title as it is now: empty in the first case, "Rechnung" in
        // the second, and empty again in the third.
        EXPECT_EQ(panel->overlayArguments().value("currentTitle").toString(),
                  row(h(clip)).clip.customTitle.value_or(QString()))
            << c.name;
        {
            StoreFaults faults(env->database());
            if (c.fails) faults.failUpdates("clipItem");
            panel->saveClipTitle(c.title);
        }
        expectClosedAndFocused(c.name);
        // First the store, then the panel's own row. The two can differ if the save works but the
        // list is not rebuilt.
        EXPECT_EQ(storedClip(*clip.id)->customTitle, c.stored) << c.name;
        EXPECT_EQ(row(h(clip)).clip.customTitle, c.stored) << c.name << ": rows reloaded";
        if (c.kind == PanelToast::Kind::failure) {
            EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure) << c.name;
            // After a failure the exact words are left open, but there must be some, and they must
            // not be those of a success.
            EXPECT_FALSE(panel->toast()->message().startsWith("Benannt")) << c.name;
            EXPECT_FALSE(panel->toast()->message().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(panel->toast()->message(), c.toast) << c.name;
        }
    }
}

TEST_F(PanelOverlayCardsTest, CollectionRename) {
    panel->setQuery("rechnung");
    panel->saveSearchAsCollection();
    ASSERT_EQ(panel->collections().size(), 1);
    // Kept from before the renames so that the id can be compared at the end: a rename has to
    // change the collection in place and not replace it by a new one.
    const SmartCollection collection = panel->collections().first();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString expected;
        bool focused;
    };
    // The first case sets the name and the other three must leave it, so they all expect "Monat".
    // Spaces and tabs are trimmed at both ends, and a name of blanks alone counts as none. A tap
    // beside the field also ends the renaming but does not bring the focus back, as the user has
    // turned to something else.
    const QList<Case> cases = {
        {"save trims", [&] { panel->saveCollectionRename(" \tMonat\t "); }, "Monat", true},
        {"blank keeps", [&] { panel->saveCollectionRename("   "); }, "Monat", true},
        {"cancel", [&] { panel->cancelCollectionRename(); }, "Monat", true},
        {"tap beside", [&] { panel->dismissCollectionRename(); }, "Monat", false},
    };
    for (const Case& c : cases) {
        // Fetched again for each case, since the first one changes the name and a copy from before
        // would start from the old one.
        panel->setRenamingCollection(panel->collections().first());
        panel->setSearchFocused(false);
        c.act();
        EXPECT_FALSE(panel->renamingCollectionActive()) << c.name;
        EXPECT_EQ(panel->searchFocused(), c.focused) << c.name;
        EXPECT_EQ(panel->collections().first().name, c.expected) << c.name;
        // The panel's list and the stored setting are both checked; a rename held in the panel
        // alone would be lost at the next start.
        EXPECT_EQ(env->settings().smartCollections().first().name, c.expected) << c.name;
        EXPECT_EQ(panel->collections().first().id, collection.id) << c.name;
    }
}

// --- Pastes of computed texts and the quick actions' openers --------------------------------

TEST_F(PanelOverlayCardsTest, ComputedTextsArePastedAsPlainTextClips) {
    struct Case {
        const char* name;
        std::function<void()> act;
        QString pasted;
    };
    // The first way pastes without a card, the next two close the card they come from. For the
    // colours, blanks around the value are ignored and the last two of eight digits are the
    // opacity: hex 80 is 128, and 128 / 255 is about 0.5. Three digits are doubled, so "#0f0"
    // becomes 0, 255, 0, and without an opacity the form is rgb.
    const QList<Case> cases = {
        {"computed text", [&] { panel->pasteComputedText("Ergebnis"); }, "Ergebnis"},
        {"from a card",
         [&] {
             panel->setOverlay(PanelOverlay{PanelOverlay::TemplateFill{"Hallo {{vorname}}"}});
             panel->closeAndPasteText("Hallo Anna");
         },
         "Hallo Anna"},
        {"from the detached edit card",
         [&] {
             panel->setOverlay(PanelOverlay{PanelOverlay::Draft{"Entwurf"}});
             panel->closeAndPasteText("Entwurf, bearbeitet");
         },
         "Entwurf, bearbeitet"},
        {"colour as rgb", [&] { panel->pasteColorAsRGB(" #FF000080\n"); }, "rgba(255, 0, 0, 0.5)"},
        {"opaque colour", [&] { panel->pasteColorAsRGB("#0f0"); }, "rgb(0, 255, 0)"},
    };
    for (const Case& c : cases) {
        neighbours.pasted.clear();
        neighbours.pastedPlain.clear();
        c.act();
        EXPECT_FALSE(panel->hasOverlay()) << c.name;
        ASSERT_EQ(neighbours.pasted.size(), 1) << c.name;
        // Compares whole clips and not just their texts, so a computed text has to look like a
        // clip freshly made from that text.
        EXPECT_EQ(neighbours.pasted.first(), ClipItem::fromText(c.pasted, now())) << c.name;
        EXPECT_TRUE(neighbours.pastedPlain.first()) << c.name;
    }
    // The texts went to the paste and not into the history.
    EXPECT_EQ(clips().clipCount(), 0);

    neighbours.pasted.clear();
    // A text that is no colour is not passed on unchanged: nothing is pasted.
    panel->pasteColorAsRGB("kein Farbwert");
    EXPECT_TRUE(neighbours.pasted.isEmpty());
}

TEST_F(PanelOverlayCardsTest, OpenersStoreTheirCards) {
    struct Case {
        const char* name;
        std::function<void()> open;
        QString keyPrefix;  // "" = no card
        QVariantMap arguments;
    };
    // Chosen so that code points and UTF-16 units give different orders. The emoji U+1F600 begins
    // with the unit D83D, which is below FF21, so comparing units would put it before the wide
    // letter; by code point it comes last. The blank line is dropped, the blanks around "a" are
    // trimmed, and the second "a" stays.
    const QString unsorted = "b\n\n  a  \nB\n\U0001F600\n\uFF21\na";
    // The JSON draft is laid out afresh, with its keys in order and the slash unescaped. Unique
    // lines are compared after trimming and without regard to case, and the first spelling stays:
    // "x", "X", " y " and "x" leave "x" and "y". Input that is no JSON, or a card name that is not
    // known, opens nothing.
    const QList<Case> cases = {
        {"json", [&] { panel->openFormattedJSONDraft(R"( {"b":1,"a":"x/y"} )"); }, "draft-",
         {{"text", "{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}"}}},
        {"no json", [&] { panel->openFormattedJSONDraft("kein JSON"); }, "", {}},
        {"sorted by code point", [&] { panel->openSortedLinesDraft(unsorted); }, "draft-",
         {{"text", "B\na\na\nb\n\uFF21\n\U0001F600"}}},
        {"unique", [&] { panel->openUniqueLinesDraft("x\nX\n y \nx"); }, "draft-",
         {{"text", "x\ny"}}},
        {"draft", [&] { panel->openTextOverlay("dekodiert", "draft"); }, "draft-",
         {{"text", "dekodiert"}}},
        {"reply", [&] { panel->openTextOverlay("Frage?", "replyComposer"); }, "reply-",
         {{"sourceText", "Frage?"}}},
        {"unknown case", [&] { panel->openTextOverlay("x", "aiTask"); }, "", {}},
        {"summary", [&] { panel->openSummaryTask("Langer Text"); }, "aiTask-Zusammenfassen-",
         {{"title", "Zusammenfassen"},
          {"task", "Fasse den folgenden Text in wenigen Stichpunkten zusammen."},
          {"sourceText", "Langer Text"}}},
    };
    for (const Case& c : cases) {
        // Each case starts without a card. Otherwise the one before could pass for the result, or
        // make the cases that expect none fail.
        panel->closeOverlay();
        c.open();
        if (c.keyPrefix.isEmpty()) {
            EXPECT_FALSE(panel->hasOverlay()) << c.name;
            continue;
        }
        // Just the beginning of the key is compared; it tells the kind of card and, for a task,
        // its title.
        EXPECT_TRUE(panel->overlayKeyValue().startsWith(c.keyPrefix))
            << c.name << ": " << panel->overlayKeyValue().toStdString();
        // The whole map is compared, so an argument too many is noticed as well as one that is
        // missing.
        EXPECT_EQ(panel->overlayArguments(), c.arguments) << c.name;
    }
    EXPECT_TRUE(neighbours.pasted.isEmpty());
}

TEST_F(PanelOverlayCardsTest, ArgumentsOfTheRemainingCases) {
    const ClipItem clip = storeText("Zeile");
    const ClipItem image = storeImage(pngImage(4, 4));
    panel->reload(false);
    EXPECT_TRUE(panel->overlayArguments().isEmpty());

    panel->openEditBeforePaste(row(h(clip)));
    EXPECT_EQ(panel->overlayArguments(), QVariantMap({{"text", "Zeile"}}));
    // An image has no text to edit, so the card opens with an empty field instead of leaving the
    // key out.
    panel->openEditBeforePaste(row(h(image)));
    EXPECT_EQ(panel->overlayArguments(), QVariantMap({{"text", ""}}));
    panel->setOverlay(PanelOverlay{PanelOverlay::TemplateFill{"Hallo {{vorname}}"}});
    EXPECT_EQ(panel->overlayArguments(), QVariantMap({{"templateText", "Hallo {{vorname}}"}}));
    // An open card without data also gives an empty map, so an empty map alone does not tell that
    // no card is open.
    panel->setOverlay(PanelOverlay{PanelOverlay::CommandPalette{}});
    EXPECT_TRUE(panel->overlayArguments().isEmpty());
    panel->setOverlay(PanelOverlay{PanelOverlay::AITask{"T", "Aufgabe", "Quelle"}});
    EXPECT_EQ(panel->overlayArguments(),
              QVariantMap({{"title", "T"}, {"task", "Aufgabe"}, {"sourceText", "Quelle"}}));

    // A callback of another card does nothing while this one is open.
    panel->saveClipTitle("x");
    panel->saveSnippet("x", QStringLiteral("y"));
    panel->pasteJoinedFromOverlay("comma");
    panel->boardPickerDidCreate("x");
    panel->saveBoardEditor("x", "#000000", "", false);
    EXPECT_TRUE(panel->overlayKeyValue().startsWith("aiTask-"));
    EXPECT_TRUE(boardStore().boards().isEmpty());
    EXPECT_TRUE(neighbours.pasted.isEmpty());
}
