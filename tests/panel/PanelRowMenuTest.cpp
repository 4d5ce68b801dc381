// The row context menu as entry lists, and the item actions behind it: filing rows on a board
// (with injected store failures), moving a board row, the paste stack and its marks, the
// paste that keeps the panel open.
#include "PanelTestSupport.h"

#include <StoreFaults.h>

#include <PanelItemActions.h>
#include <PanelRowMenu.h>

#include <PasteStackController.h>
#include <neighbours/HeadlessOnboardingController.h>
#include <neighbours/PanelController.h>

#include <algorithm>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

// The entries as one line each: a separator is "—", a submenu ends in " ▸".
QStringList titles(const std::vector<MenuRow>& entries) {
    QStringList lines;
    for (const MenuRow& entry : entries) {
        // Only separators and submenus get a mark, so a wrong entry kind shows up in the compared
        // lines. Everything else is listed by its text alone.
        switch (entry.kind) {
        case MenuRow::Kind::separator: lines.append(QStringLiteral("—")); break;
        case MenuRow::Kind::submenu: lines.append(entry.text + QStringLiteral(" ▸")); break;
        default: lines.append(entry.text); break;
        }
    }
    return lines;
}

// Accepts a submenu's title with or without its arrow and returns the first match, or null if
// there is none. The pointer leads into the given list, so that list has to outlive it.
const MenuRow* entryTitled(const std::vector<MenuRow>& entries, const QString& text) {
    for (const MenuRow& entry : entries) {
        if (entry.text == text || entry.text + QStringLiteral(" ▸") == text) return &entry;
    }
    return nullptr;
}

class PanelRowMenuTest : public PanelTest {
protected:
    // Works only for rows the panel currently lists, so a test must reload or select the right
    // board first. An unknown row is reported and yields an empty menu, which lets the test go on
    // without reading a null pointer.
    std::vector<MenuRow> menu(const QString& rowID) {
        const DisplayItem* row = DisplayItems::find(panel->items(), rowID);
        EXPECT_TRUE(row) << rowID.toStdString();
        return row ? panel->actions().itemContextMenu(*row) : std::vector<MenuRow>{};
    }
    // Chooses the entry reached through `path` (submenu titles, then the entry's title).
    void choose(const QString& rowID, const QStringList& path) {
        std::vector<MenuRow> entries = menu(rowID);
        for (const QString& step : path) {
            const MenuRow* entry = entryTitled(entries, step);
            // A failed assertion leaves only this helper, not the calling test, so callers still
            // have to check the outcome themselves.
            ASSERT_TRUE(entry) << step.toStdString();
            if (entry->kind == MenuRow::Kind::submenu) {
                entries = entry->children;
            } else {
                // Hands over nothing but the payload, so everything an entry does must be
                // contained in it.
                panel->runMenuEntry(entry->payload.toMap());
                return;
            }
        }
        // Reached when the path is empty or ends on a submenu.
        FAIL() << "no entry chosen";
    }
    // Looks by id through the 100 newest clips only. That is plenty for these tests, but a clip
    // further back would be taken for removed.
    bool inHistory(const ClipItem& clip) {
        const QList<ClipItem> left = clips().recent(100);
        return std::any_of(left.cbegin(), left.cend(),
                           [&](const ClipItem& x) { return x.id == clip.id; });
    }
    // Reads the store, not the panel, in the order the store returns. An item without text counts
    // as an empty string, so it still shows up in the comparison.
    QStringList boardTexts(const Board& board) {
        QStringList texts;
        for (const BoardItem& item : boardStore().items(*board.id)) {
            texts.append(item.content.plainText.value_or(QString()));
        }
        return texts;
    }
    // The row must be in the panel's current list, since the result of the search is used
    // unchecked. It is returned as a copy, so it stays usable after a reload.
    DisplayItem row(const QString& id) { return *DisplayItems::find(panel->items(), id); }
};

TEST_F(PanelRowMenuTest, MenusAsEntryLists) {
    // The store never keeps a pinned clip expiring; the menu is asked about such a row all
    // the same.
    ClipItem titled = textClip(QStringLiteral("123456"), now());
    // The clip is never stored, so it gets its id by hand.
    titled.id = 77;
    titled.isPinned = true;
    titled.expiresAt = now().addSecs(60);
    titled.customTitle = QStringLiteral("Code");
    // Built directly and given to the menu function, bypassing the panel, which could not list
    // such a row. Its own id as the only save target means it is filed alone.
    PanelRowMenu::State pinnedState;
    pinnedState.row = DisplayItem::historyRow(titled);
    pinnedState.saveTargetIDs = {pinnedState.row.id};
    const ClipItem image = storeImage(pngImage(2, 2));
    const ClipItem plain = storeText(QStringLiteral("plain"));
    const Board one = makeBoard(QStringLiteral("Eins"));
    ClipItem link = textClip(QStringLiteral("https://example.org"), now());
    link.kind = ClipItemKind::url;
    const BoardItem url = boardStore().insertItemAtTop(link, *one.id);
    const BoardItem note = addItem(one, QStringLiteral("note"));
    panel->reload(false);

    // Three entries depend on this clip: "Behalten" appears because it expires, "Pin entfernen"
    // because it is pinned, and "Titel ändern" because it has a title. The image row below has
    // none of these and reads "Pinnen" and "Titel geben".
    const QStringList titledRow = {
        "Einfügen", "Als reiner Text einfügen", "Behalten (Auto-Löschung entfernen)",
        "Einfügen als ▸", "Bearbeiten und einfügen …", "Aktionen … (Strg+K)",
        "Zum Stapel hinzufügen", "—", "In Board speichern ▸", "Pin entfernen",
        "Titel ändern … (Strg+R)", "—", "Löschen"};
    EXPECT_EQ(titles(PanelRowMenu::itemContextMenu(pinnedState)), titledRow)
        << "pinned, titled, expiring clip";
    // Deleting is the last entry, and it is the one marked as destructive.
    EXPECT_TRUE(PanelRowMenu::itemContextMenu(pinnedState).back().destructive);

    const QStringList imageRow = {"Einfügen", "Als reiner Text einfügen", "Zum Stapel hinzufügen",
                                  "—", "In Board speichern ▸", "Pinnen",
                                  "Titel geben … (Strg+R)", "—", "Löschen"};
    EXPECT_EQ(titles(menu(h(image))), imageRow) << "no plain text: no paste-as, edit, actions";

    // The children are copied in the same statement, while the temporary menu they belong to still
    // exists.
    const std::vector<MenuRow> pasteAs = entryTitled(menu(h(plain)), "Einfügen als ▸")->children;
    EXPECT_EQ(titles(pasteAs),
              QStringList({"GROSSBUCHSTABEN", "kleinbuchstaben", "Title Case", "Satzanfang groß",
                           "Ohne Zeilenumbrüche", "Ohne Leerraum am Rand"}));

    // The panel lists the rows of one section at a time, so the board has to be selected before
    // its rows can be looked up.
    panel->selectBoard(*one.id);
    const QStringList urlRow = {"Einfügen", "Als reiner Text einfügen", "Einfügen als ▸",
                                "Bearbeiten und einfügen …", "Aktionen … (Strg+K)",
                                "Zum Stapel hinzufügen", "—", "Titel ändern …", "—", "Löschen"};
    EXPECT_EQ(titles(menu(b(url))), urlRow) << "url board row, one board: no move";
    // The link row above offers a change of title here instead, so the two kinds of board row
    // differ in this entry.
    EXPECT_TRUE(entryTitled(menu(b(note)), "Bearbeiten …")) << "a text board row is edited";

    makeBoard(QStringLiteral("Zwei"));
    makeBoard(QStringLiteral("Drei"));
    panel->reload(true);
    // Kept in a variable because the pointer to the move entry leads into it.
    const std::vector<MenuRow> urlMenu = menu(b(url));
    const MenuRow* move = entryTitled(urlMenu, "Verschieben in ▸");
    ASSERT_TRUE(move) << "three boards";
    EXPECT_EQ(titles(move->children), QStringList({"Zwei", "Drei"})) << "its own board left out";
}

TEST_F(PanelRowMenuTest, MarkedRows) {
    // The ages put the rows in the order A, B, C, D, so an order of marking such as C, A, B cannot
    // be confused with the order of the list.
    const ClipItem a = storeText(QStringLiteral("A"), std::nullopt, now().addSecs(-1));
    const ClipItem b2 = storeText(QStringLiteral("B"), std::nullopt, now().addSecs(-2));
    const ClipItem c = storeText(QStringLiteral("C"), std::nullopt, now().addSecs(-3));
    const ClipItem d = storeText(QStringLiteral("D"), std::nullopt, now().addSecs(-4));
    makeBoard(QStringLiteral("Ziel"));
    panel->reload(false);

    // Two marked, the menu opened on an unmarked row.
    panel->setMultiSelection({h(a), h(b2)}, h(a));
    // Two kinds of entries go by different rows: those that paste several clips act on the marks,
    // while filing on a board acts on D alone.
    const std::vector<MenuRow> onD = menu(h(d));
    for (const char* multi : {"Zusammen einfügen …", "Nacheinander einfügen (jedes Strg+V)",
                              "Rückwärts nacheinander einfügen"}) {
        EXPECT_TRUE(entryTitled(onD, multi)) << multi;
    }
    const MenuRow* save = entryTitled(onD, "In Board speichern ▸");
    ASSERT_TRUE(save) << "the unmarked row is filed alone";
    // The ids to file are already in the payload of the board entry, so they are fixed when the
    // menu is built.
    EXPECT_EQ(save->children[0].payload.toMap().value("rows").toStringList(), QStringList({h(d)}));
    EXPECT_EQ(titles(save->children), QStringList({"Ziel", "—", "Neues Board …"}));

    // Three marked, the menu opened on one of them.
    env->panelController().showPanel();
    // The panel has to be visible beforehand, or its being hidden after the paste entry would
    // prove nothing.
    ASSERT_TRUE(env->panelController().isPanelVisible());
    panel->setMultiSelection({h(c), h(a), h(b2)}, h(c));
    const std::vector<MenuRow> onA = menu(h(a));
    // Opened on a marked row, the filing entry covers all three and says so in its title. Its
    // payload keeps the order of marking, not that of the list.
    const MenuRow* saveThree = entryTitled(onA, "3 Items in Board speichern ▸");
    ASSERT_TRUE(saveThree);
    EXPECT_EQ(saveThree->children[0].payload.toMap().value("rows").toStringList(),
              QStringList({h(c), h(a), h(b2)}));

    // The multi-row entries act on the marks even from an unmarked row: C, A, B reversed.
    choose(h(d), {"Rückwärts nacheinander einfügen"});
    // The queue is read in the order it will be pasted: C, A, B reversed is B, A, C.
    QStringList queued;
    for (const ClipItem& clip : env->pasteStack().queue()) queued.append(*clip.plainText);
    EXPECT_EQ(queued, QStringList({"B", "A", "C"}));
    // Starting the stack uses up the marks and hides the panel, so the keystrokes that follow can
    // go to another window.
    EXPECT_TRUE(panel->multiSelectedIDs().isEmpty());
    EXPECT_FALSE(env->panelController().isPanelVisible());

    // "Löschen" on one of several marked rows deletes that row only.
    panel->setMultiSelection({h(a), h(b2)}, h(a));
    choose(h(a), {"Löschen"});
    // Deletions are recorded in groups. One group with one clip shows that the second marked row
    // was not taken along.
    ASSERT_EQ(panel->deletedHistoryClips().size(), 1);
    ASSERT_EQ(panel->deletedHistoryClips()[0].size(), 1);
    EXPECT_EQ(panel->deletedHistoryClips()[0][0].id, a.id);
}

TEST_F(PanelRowMenuTest, StackMarks) {
    const ClipItem a = storeText(QStringLiteral("A"), std::nullopt, now().addSecs(-1));
    const ClipItem b2 = storeText(QStringLiteral("B"), std::nullopt, now().addSecs(-2));
    panel->reload(false);
    // B is marked first although A stands above it, so the expected order can only come from the
    // marking.
    choose(h(b2), {"Zum Stapel hinzufügen"});
    choose(h(a), {"Zum Stapel hinzufügen"});
    EXPECT_EQ(panel->stackIDs(), QStringList({h(b2), h(a)})) << "in marking order";
    EXPECT_TRUE(entryTitled(menu(h(a)), "Aus Stapel entfernen"));
    // The entry works as a switch: the first choice adds the row, the second takes it out and
    // leaves the other mark alone.
    choose(h(a), {"Aus Stapel entfernen"});
    EXPECT_EQ(panel->stackIDs(), QStringList({h(b2)})) << "twice on a row: as before";
}

// Without neighbours of their own, the keys run the panel's rules.
TEST_F(PanelRowMenuTest, PlainNeighboursRunTheStackRules) {
    PanelNeighbours plain;
    // A second panel model beside the fixture's own, sharing its environment and scheduler but not
    // its recording neighbours, so the actual stack rules run.
    PanelModel model(*env, plain, scheduler, taskRunner, [this] { return now(); });
    const ClipItem a = storeText(QStringLiteral("A"));
    model.reload(false);
    // Alt+Space marks the selected row, here the only one. Alt+Return then turns the marks into
    // the paste queue and clears them.
    EXPECT_TRUE(model.handleKeyPress(Qt::Key_Space, int(Qt::AltModifier)));
    EXPECT_EQ(model.stackIDs(), QStringList({h(a)}));
    EXPECT_TRUE(model.handleKeyPress(Qt::Key_Return, int(Qt::AltModifier)));
    ASSERT_EQ(env->pasteStack().queue().size(), 1);
    EXPECT_TRUE(model.stackIDs().isEmpty());
}

TEST_F(PanelRowMenuTest, OtherEntriesSetTheOverlayOrPaste) {
    const ClipItem a = storeText(QStringLiteral("Hello world"), std::nullopt, now().addSecs(-1));
    const ClipItem b2 = storeText(QStringLiteral("B"), std::nullopt, now().addSecs(-2));
    panel->reload(false);

    // B is not the first row, so the check below shows that the menu's row becomes the selected
    // one before the palette opens.
    choose(h(b2), {"Aktionen … (Strg+K)"});
    EXPECT_EQ(panel->selectedID(), h(b2));
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("palette"));
    panel->closeOverlay();

    choose(h(a), {"In Board speichern ▸", "Neues Board …"});
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("boardEditor"));
    // The board does not exist yet, so the row is kept aside while the editor is open.
    ASSERT_EQ(panel->pendingItemsForNewBoard().size(), 1);
    EXPECT_EQ(panel->pendingItemsForNewBoard()[0].id, h(a));
    panel->closeOverlay();

    choose(h(a), {"Einfügen als ▸", "GROSSBUCHSTABEN"});
    ASSERT_EQ(neighbours.pasted.size(), 1);
    EXPECT_EQ(neighbours.pasted[0].plainText, QStringLiteral("HELLO WORLD"));
    EXPECT_FALSE(neighbours.pasted[0].id) << "a new, unsaved clip";
    EXPECT_TRUE(neighbours.pastedPlain[0]);
    EXPECT_EQ(clips().recent(5)[0].plainText, QStringLiteral("Hello world")) << "row unchanged";
}

TEST_F(PanelRowMenuTest, SaveItemsToBoard) {
    // One call of saveItemsToBoard: what is filed, which database operations fail, and what must
    // be seen afterwards. An empty toast stands for the store's own error message.
    struct Case {
        const char* name;
        bool protectedTarget;
        int historyRows;
        bool otherBoardRow;
        bool ownBoardRow;
        // Receives the row from the other board because its id is known only once the case is
        // running.
        std::function<void(StoreFaults&, const BoardItem& other)> faults;
        QString toast;
        // True when the clips must be gone from the history, which happens only on a protected
        // board and only if their removal succeeded.
        bool historyLeft;
        // Whether the selected row is still the same afterwards. It can only change when the
        // selected clip leaves the history.
        bool selectionKept;
    };
    const auto none = [](StoreFaults&, const BoardItem&) {};
    // The number in the toast counts what has arrived: two clips and a moved row make 3, but if
    // the move fails only 2 are named. That fault is limited to updates of the one foreign row, so
    // the two inserts still succeed. In the last case the clip reaches the board but its removal
    // fails, so the toast leaves out the part about the history.
    const std::vector<Case> cases = {
        {"two clips and a board row on a protected board", true, 2, true, false, none,
         "3 Items → „Ziel“ – aus dem Verlauf entfernt", true, false},
        {"one clip on an open board", false, 1, false, false, none, "In „Ziel“ gespeichert",
         false, true},
        {"a board row on its own board stays and is counted", false, 0, false, true, none,
         "In „Ziel“ gespeichert", false, true},
        {"a failed move is not counted", false, 2, true, false,
         [](StoreFaults& f, const BoardItem& other) { f.failWhere(QStringLiteral("UPDATE"), QStringLiteral("boardItem"), QStringLiteral("OLD.id = %1").arg(*other.id)); },
         "2 Items → „Ziel“", false, true},
        {"nothing stored: the store's error, no success", false, 2, false, false,
         [](StoreFaults& f, const BoardItem&) { f.failInserts(QStringLiteral("boardItem")); }, "", false, true},
        {"a clip whose removal failed has not left the history", true, 1, false, false,
         [](StoreFaults& f, const BoardItem&) { f.failDeletes(QStringLiteral("clipItem")); },
         "In „Ziel“ gespeichert", false, true},
    };
    // Goes into every text, so no clip or board item of one case equals that of another.
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        const Board target = makeBoard(QStringLiteral("Ziel"), c.protectedTarget);
        const Board other = makeBoard(QStringLiteral("Andere"));
        // A protected board has to be unlocked for filing to go through; the test after this one
        // covers a board that cannot be opened.
        if (c.protectedTarget) env->setUnlockedBoardIDs({*target.id});
        const BoardItem otherItem = addItem(other, QStringLiteral("other %1").arg(round));
        // Is on the target in every case, even when it is not among the rows filed. After a failed
        // filing it must be the only item there.
        const BoardItem ownItem = addItem(target, QStringLiteral("own %1").arg(round));
        QList<ClipItem> history;
        for (int i = 0; i < c.historyRows; ++i) {
            history.append(storeText(QStringLiteral("clip %1.%2").arg(round).arg(i), std::nullopt,
                                     now().addSecs(-i)));
        }
        // Needed before the rows are looked up, because the helper finds only what the panel
        // lists.
        panel->reload(false);
        QList<DisplayItem> rows;
        for (const ClipItem& clip : history) rows.append(row(h(clip)));
        // Board rows are built by hand, since the panel is showing the history.
        if (c.otherBoardRow) rows.append(DisplayItem::boardRow(otherItem));
        if (c.ownBoardRow) rows.append(DisplayItem::boardRow(ownItem));
        // Selects the oldest clip, one of those being filed, so that its leaving the history has
        // to move the selection.
        if (!history.isEmpty()) panel->setSelectedID(h(history.back()));
        // Marks two rows when there are at least two, and none for a single row.
        panel->setMultiSelection(rows.size() >= 2 ? QStringList({rows[0].id, rows[1].id})
                                                  : QStringList(),
                                 std::nullopt);
        // Read only after both calls above, so that it holds the selection exactly as it stands
        // before the filing.
        const std::optional<QString> selected = panel->selectedID();

        // The faults are set up after the preparation and cleared right after the call, so neither
        // the stored test data nor the checks run into them.
        StoreFaults faults(env->database());
        c.faults(faults, otherItem);
        panel->actions().saveItemsToBoard(rows, target);
        faults.clear();

        if (c.toast.isEmpty()) {
            EXPECT_TRUE(panel->toast()->isVisible()) << c.name;
            EXPECT_FALSE(panel->toast()->message().contains(QStringLiteral("„Ziel“"))) << c.name;
            EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure) << c.name;
            // Nothing of the failed filing may be left on the board.
            EXPECT_EQ(boardTexts(target), QStringList({"own " + QString::number(round)}))
                << c.name;
        } else {
            EXPECT_EQ(panel->toast()->message(), c.toast) << c.name;
            EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::success) << c.name;
        }
        for (const ClipItem& clip : history) {
            EXPECT_EQ(!inHistory(clip), c.historyLeft) << c.name;
        }
        // The marks are cleared in every case, including the one where nothing could be stored.
        EXPECT_TRUE(panel->multiSelectedIDs().isEmpty()) << c.name;
        if (!history.isEmpty()) {
            EXPECT_EQ(panel->selectedID() == selected, c.selectionKept) << c.name;
        }
        // Clean slate for the next case.
        boardStore().deleteBoard(*target.id);
        // Both boards and the history are emptied, since the next case creates boards with the
        // same names.
        boardStore().deleteBoard(*other.id);
        clips().deleteAll();
        panel->reload(false);
    }
}

// "In Board speichern ▸ Privat" where Privat cannot be opened: the clip stays in the history
// and the toast says why; what was on the board stays there and opens once unlocking works.
TEST_F(PanelRowMenuTest, FilingOnABoardThatCannotOpenMovesNothing) {
    // The full text is compared because the user has to learn what to do, not only that nothing
    // was moved.
    const QString reason =
        QStringLiteral("Kein polkit-Agent fragt nach dem Passwort: den polkit-Agenten der "
                       "Arbeitsumgebung starten (etwa lxpolkit oder polkit-gnome).");
    const Board privat = makeBoard(QStringLiteral("Privat"), true);
    const Board other = makeBoard(QStringLiteral("Andere"));
    addItem(privat, QStringLiteral("schon drin"));
    const BoardItem otherItem = addItem(other, QStringLiteral("anderswo"));
    const ClipItem clip = storeText(QStringLiteral("Kontonummer 1234"));
    // Set after both boards have been filled, so from here on only the opening of the protected
    // board is affected.
    ownerAuth.setUnavailability(OwnerAuth::Unavailable::noAgent);
    panel->reload(false);
    panel->setSelectedID(h(clip));

    choose(h(clip), {"In Board speichern ▸", "Privat"});
    // Checked in the store and in the panel's list, since a row could vanish from one while
    // remaining in the other.
    EXPECT_TRUE(inHistory(clip));
    EXPECT_TRUE(DisplayItems::find(panel->items(), h(clip)));
    EXPECT_EQ(panel->selectedID(), h(clip));
    EXPECT_EQ(boardTexts(privat), QStringList({"schon drin"}));
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Nichts verschoben – „Privat“ lässt sich gerade nicht öffnen. ") +
                  reason);
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);

    // The other board must be shown for its row to have a menu. Moving from board to board has to
    // meet the same refusal as filing from the history.
    panel->selectBoard(*other.id);
    choose(b(otherItem), {"Verschieben in ▸", "Privat"});
    EXPECT_EQ(boardTexts(other), QStringList({"anderswo"})) << "no board row goes in either";

    // Unlocking works again: the board opens with what it held, and filing moves the clip.
    ownerAuth.setUnavailability(std::nullopt);
    // Selecting a protected board only starts the request for authentication. The section changes
    // once the answer has been given, so the order of these two calls matters.
    panel->selectBoard(*privat.id);
    ownerAuth.answer(true);
    ASSERT_EQ(panel->section().boardID, privat.id);
    ASSERT_EQ(panel->items().size(), 1);
    EXPECT_EQ(panel->items()[0].clip.plainText, QStringLiteral("schon drin"));
    // The panel now lists the board, so the history row is built from the stored clip instead of
    // being looked up. The clip goes to the top of the board and, as the board is protected,
    // leaves the history.
    panel->actions().saveItemsToBoard({DisplayItem::historyRow(clip)}, privat);
    EXPECT_FALSE(inHistory(clip));
    EXPECT_EQ(boardTexts(privat), QStringList({"Kontonummer 1234", "schon drin"}));
}

TEST_F(PanelRowMenuTest, MoveToAnotherBoard) {
    const Board a = makeBoard(QStringLiteral("A"));
    const Board b2 = makeBoard(QStringLiteral("B"));
    const BoardItem item = addItem(a, QStringLiteral("x"));
    panel->reload(false);
    panel->selectBoard(*a.id);
    {
        StoreFaults faults(env->database());
        // Moving a row is an update of its record, so failing updates on this table blocks the
        // move.
        faults.failUpdates(QStringLiteral("boardItem"));
        choose(b(item), {"Verschieben in ▸", "B"});
        EXPECT_FALSE(panel->toast()->message().startsWith(QStringLiteral("Verschoben")))
            << "a failed move is not announced";
        EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
        // The row is still on its first board, which is why the same choice can be repeated after
        // the fault is cleared.
        EXPECT_EQ(boardTexts(a), QStringList({"x"}));
        faults.clear();
    }
    choose(b(item), {"Verschieben in ▸", "B"});
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Verschoben nach „B“ – Strg+Z macht rückgängig"));
    EXPECT_EQ(boardTexts(b2), QStringList({"x"}));
    // The undo is called on the store directly, so this shows that the move was recorded there, as
    // the toast promises.
    EXPECT_TRUE(boardStore().undo()) << "the move is undoable";
    EXPECT_EQ(boardTexts(a), QStringList({"x"}));
}

TEST_F(PanelRowMenuTest, PasteMarkedAsStack) {
    QList<ClipItem> c;
    for (int i = 0; i < 3; ++i) {
        c.append(storeText(QStringLiteral("S%1").arg(i), std::nullopt, now().addSecs(-i)));
    }
    panel->reload(false);
    // Marked as S2, S0, S1, which differs from the order of the list. Removing S0 afterwards
    // leaves a gap in the middle of the marks.
    panel->setStackIDs({h(c[2]), h(c[0]), h(c[1])});
    clips().remove(*c[0].id);
    panel->reload(true);
    panel->actions().pasteMarkedAsStack();
    QStringList queued;
    for (const ClipItem& clip : env->pasteStack().queue()) queued.append(*clip.plainText);
    EXPECT_EQ(queued, QStringList({"S2", "S1"})) << "the gone row skipped, marking order kept";
    EXPECT_TRUE(panel->stackIDs().isEmpty());

    // Empties the queue of the first part, as otherwise the stack would still be active at the end
    // for that reason.
    env->pasteStack().cancel();
    // An id that belongs to no row, so every mark is skipped and no stack may start.
    panel->setStackIDs({QStringLiteral("h999")});
    panel->actions().pasteMarkedAsStack();
    EXPECT_FALSE(env->pasteStack().isActive()) << "none left: nothing";
}

TEST_F(PanelRowMenuTest, PasteKeepingThePanelOpen) {
    // Applies to the whole test, but what it does is checked on the history clips at the end.
    env->settings().setDeleteAfterPaste(true);
    const Board board = makeBoard(QStringLiteral("B"));
    // New items go to the top of the board, so they are added from last to first. The assertion
    // below confirms the order on which the checks of the next row depend.
    const BoardItem last = addItem(board, QStringLiteral("last"));
    const BoardItem templ = addItem(board, QStringLiteral("Hallo {{vorname}}"));
    const BoardItem first = addItem(board, QStringLiteral("first"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    ASSERT_EQ(rowIDs(), QStringList({b(first), b(templ), b(last)}));

    // The placeholder has to be filled in first, so the template overlay opens and nothing is
    // pasted yet.
    panel->actions().pasteKeepingPanelOpen(row(b(templ)));
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("template")) << "a template is intercepted";
    EXPECT_TRUE(neighbours.keptOpen.isEmpty());
    panel->closeOverlay();

    panel->actions().pasteKeepingPanelOpen(row(b(first)));
    ASSERT_EQ(neighbours.keptOpen.size(), 1);
    EXPECT_EQ(neighbours.keptOpen[0].plainText, QStringLiteral("first"));
    // The clip is pasted with its formatting, unlike the quick actions and "Einfügen als", which
    // paste plain text.
    EXPECT_FALSE(neighbours.keptOpenPlain[0]);
    // Compares both ways: the pasted item must have a time of use and the other two must have
    // none.
    for (const BoardItem& item : boardStore().items(*board.id)) {
        EXPECT_EQ(item.lastUsedAt.has_value(), item.id == first.id) << "only the pasted row is used";
    }
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Eingefügt – Panel bleibt offen"));
    EXPECT_EQ(panel->selectedID(), b(templ)) << "the next row";

    panel->setSelectedID(b(last));
    // At the end of the list the selection stays where it is and does not jump to the top.
    panel->actions().pasteKeepingPanelOpen(row(b(last)));
    EXPECT_EQ(panel->selectedID(), b(last)) << "none after the last";

    // A history clip: deleted after the paste only when the paste sent its key, and only
    // then announced as pasted.
    struct Case {
        PasteOutcome outcome;
        bool pasted;
    };
    // Only the outcome that sent the key counts as pasted. With the other two the clip must
    // survive, or the user would lose something that never reached its target.
    for (const Case c : {Case{PasteOutcome::writtenOnly, false}, Case{PasteOutcome::failed, false},
                         Case{PasteOutcome::pasted, true}}) {
        // The outcome's number in the text keeps the three clips distinct.
        const ClipItem clip = storeText(QStringLiteral("keep open %1").arg(int(c.outcome)));
        // The board is still selected from the first part, and the clip's row can only be found in
        // the history.
        panel->selectHistory();
        panel->reload(false);
        scheduler.advance(std::chrono::seconds(3));  // earlier toasts gone
        neighbours.pasteOutcome = c.outcome;
        panel->actions().pasteKeepingPanelOpen(row(h(clip)));
        EXPECT_EQ(panel->toast()->isVisible(), c.pasted) << int(c.outcome);
        // The clip is deleted with a delay, so time has to pass before its absence can be checked.
        // For the other outcomes the same second gives a wrong deletion the chance to show.
        scheduler.advance(std::chrono::seconds(1));
        EXPECT_EQ(!inHistory(clip), c.pasted) << int(c.outcome);
    }
}

TEST_F(PanelRowMenuTest, FooterWarningButtonHidesThePanelAndShowsTheSetup) {
    env->panelController().showPanel();
    // The button belongs to this warning, so the footer has to show it before the setup is opened.
    EXPECT_EQ(panel->footerValue().value("status").toString(), QStringLiteral("pasteWarning"));
    panel->openAccessibilitySetup();
    EXPECT_FALSE(env->panelController().isPanelVisible());
    // The environment hands out the general interface; the count of how often the setup was shown
    // exists only on the headless kind.
    auto* setup = dynamic_cast<HeadlessOnboardingController*>(&env->onboardingController());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->showCount(), 1);
    // The footer follows the polling, not the opening of the setup: one tick brings back the usual
    // legend.
    env->accessibilityPollTick();
    EXPECT_EQ(panel->footerValue().value("status").toString(), QStringLiteral("defaultLegend"));
}

}  // namespace
