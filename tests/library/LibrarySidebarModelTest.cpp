// The sidebar's column and operations over the real board store: what it lists, new boards and
// groups, rename, context, dissolve, regrouping, and the owner's authentication before a
// locked board is edited, exported, deleted or loses its protection.
#include "SidebarTestSupport.h"

#include <AppLanguage.h>
#include <IconTable.h>

namespace {

// The class is empty because the shared set-up comes from SidebarTest. Deriving it gives the tests
// their own suite name, and GoogleTest builds a fresh fixture for each TEST_F, so only the loops
// inside a test have to clear up after earlier rounds.
class SidebarModelTest : public SidebarTest {};

// Rows are compared as text. The prefixes H, B, G and N mark headings, boards, groups and the
// named clips entry, two leading spaces mark a board inside a group, the number in brackets is a
// count, and a trailing star marks the selected row.
TEST_F(SidebarModelTest, ListsUngroupedBoardsThenGroupsThenNamedClips) {
    const BoardGroup work = boards().createGroup("Arbeit");
    const BoardGroup home = boards().createGroup("Privat");
    makeBoardIn("Mails", *work.id);
    makeBoard("Snippets");
    makeBoardIn("Code", *work.id);
    makeBoardIn("Rezepte", *home.id);
    // The flag is set on a copy and written to the store, so the column learns of it only through
    // the reload. Folded, "Privat" still counts one board, but "Rezepte" gets no row.
    BoardGroup folded = home;
    folded.isCollapsed = true;
    boards().updateGroup(folded);
    state->reload(*env);

    // The first board is selected by the reload; no "Quellen" without named clips.
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "B:Snippets", "G:Arbeit(2)", "  B:Mails *",
                                   "  B:Code", "G:Privat(1)"}));

    storeNamedClip("Gruss", "Freundliche Grüsse");
    state->reload(*env);
    // The six rows compared above are skipped, so this looks only at the section that the named
    // clip adds at the end.
    EXPECT_EQ(rows().mid(6), (QStringList{"H:QUELLEN", "N:Benannte Clips(1)"}));

    sidebar->showTitledClips();
    // Row 3 is "Mails", which carried the star before. Showing the named clips takes the selection
    // away from the board, so exactly one entry of the column stays marked.
    EXPECT_EQ(rows().mid(3, 1), QStringList{"  B:Mails"});
    EXPECT_EQ(rows().last(), "N:Benannte Clips(1) *");
    EXPECT_TRUE(state->showsTitledClips());

    sidebar->showBoard(storedBoardOrder().constFirst());
    EXPECT_FALSE(state->showsTitledClips());
    EXPECT_EQ(rows().last(), "N:Benannte Clips(1)");
}

// The colour index is the number of existing boards modulo 8: with 7 boards the new one takes
// entry 7, with 8 it wraps to entry 0, and with 9 it takes entry 1.
TEST_F(SidebarModelTest, NewBoardTakesThePaletteColourAtTheBoardCountModuloEight) {
    struct Case {
        int existing;
        int paletteIndex;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{7, 7}, Case{8, 0}, Case{9, 1}}) {
        SCOPED_TRACE(c.existing);
        // The rows are deleted by SQL, past the state, which still lists the last round's boards.
        // The reload below brings it into line with the table before the next board is created.
        executeSql("DELETE FROM board");
        for (int i = 0; i < c.existing; ++i) makeBoard(QStringLiteral("B%1").arg(i));
        state->reload(*env);
        // The editor opened by the previous round is still open here. Closing it first means that
        // an open editor further down can only come from this round's createNewBoard.
        sidebar->cancelBoardEditor();

        sidebar->createNewBoard();

        // No reload is called by the test after createNewBoard, so the new board must reach the
        // state through that call. It is expected at the end of the list.
        const Board created = state->boards().constLast();
        EXPECT_EQ(created.name, "Neues Board");
        EXPECT_EQ(created.colorHex, QString(kBoardPalette[size_t(c.paletteIndex)]));
        EXPECT_FALSE(created.symbolName);
        EXPECT_FALSE(created.isProtected);
        EXPECT_EQ(state->selectedBoardID(), created.id);
        // This is an ASSERT because the next line dereferences editingBoard(), which holds a board
        // only while the editor is open.
        ASSERT_TRUE(sidebar->isEditingBoard());
        EXPECT_EQ(sidebar->editingBoard()->id, created.id);
        EXPECT_EQ(sidebar->boardEditor()->name(), "Neues Board");
    }
}

TEST_F(SidebarModelTest, NewBoardWhileTheNamedClipsAreShownShowsTheBoard) {
    storeNamedClip("Gruss", "Hallo");
    state->reload(*env);
    sidebar->showTitledClips();

    sidebar->createNewBoard();

    EXPECT_FALSE(state->showsTitledClips());
    EXPECT_EQ(state->selectedBoardID(), state->boards().constLast().id);
    // Cancelling the editor keeps the board.
    sidebar->cancelBoardEditor();
    EXPECT_FALSE(sidebar->isEditingBoard());
    // The board is stored when the editor opens, not when it is saved, so cancelling leaves one
    // board under its default name.
    EXPECT_EQ(boards().boards().size(), 1);
}

TEST_F(SidebarModelTest, NewBoardThatCannotBeStoredOpensNothing) {
    const Board first = makeBoard("Erstes");
    state->reload(*env);
    // The fault is armed after "Erstes" is stored and loaded, so the set-up succeeds and the
    // insert from createNewBoard is the one that fails. The list and the selection must then stay
    // as they were.
    StoreFaults faults(env->database());
    faults.failInserts("board");

    sidebar->createNewBoard();

    EXPECT_FALSE(sidebar->isEditingBoard());
    EXPECT_EQ(state->selectedBoardID(), first.id);
    EXPECT_EQ(state->boards().size(), 1);
}

TEST_F(SidebarModelTest, NewBoardsAndGroupsAreNamedInTheInterfaceLanguage) {
    env->setAppLanguage(AppLanguage::english);

    sidebar->createNewBoard();
    sidebar->cancelBoardEditor();
    sidebar->createNewGroup();
    sidebar->cancelGroupRename();
    // German is set again before the names are read. That they still read "New Board" and "New
    // Group" shows that the name is stored as plain text on creation and not translated when it is
    // read.
    env->setAppLanguage(AppLanguage::german);

    EXPECT_EQ(boards().boards().constLast().name, "New Board");
    EXPECT_EQ(boards().groups().constLast().name, "New Group");
}

TEST_F(SidebarModelTest, NewGroupOpensItsRename) {
    boards().createGroup("Alt");
    state->reload(*env);

    sidebar->createNewGroup();

    EXPECT_EQ(state->groups().constLast().name, "Neue Gruppe");
    ASSERT_TRUE(sidebar->isRenamingGroup());
    // "Alt" exists already, so matching the last group proves that the rename opened for the new
    // group and not simply for the first one in the list.
    EXPECT_EQ(sidebar->renamingGroup()->id, state->groups().constLast().id);
    EXPECT_EQ(sidebar->groupName(), "Neue Gruppe");
    sidebar->cancelGroupRename();
    EXPECT_FALSE(sidebar->isRenamingGroup());
    EXPECT_EQ(boards().groups().constLast().name, "Neue Gruppe");
}

// Trimming removes only spaces and tabs, and a name that is empty afterwards leaves the old one in
// place. In " Zeile\n " both outer spaces go, but the line break stops the trim and stays, giving
// "Zeile\n".
TEST_F(SidebarModelTest, RenameStoresTheNameTrimmedOfSpacesAndTabs) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const QList<Case> cases = {
        {"Projekte", "Projekte"},
        {"  Projekte\t ", "Projekte"},
        {"\tA B ", "A B"},
        {"   ", "Alt"},
        {"", "Alt"},
        {" Zeile\n ", "Zeile\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each round starts without groups, so constFirst() below is the group of this case.
        executeSql("DELETE FROM boardGroup");
        const BoardGroup group = boards().createGroup("Alt");
        state->reload(*env);

        sidebar->startRename(*group.id);
        EXPECT_EQ(sidebar->groupName(), "Alt");
        sidebar->setGroupName(QString::fromUtf8(c.typed));
        sidebar->saveGroupRename();

        EXPECT_FALSE(sidebar->isRenamingGroup());
        EXPECT_EQ(boards().groups().constFirst().name, QString::fromUtf8(c.stored));
        // The state is compared as well as the store, without a reload by the test, so
        // saveGroupRename has to refresh the column itself.
        EXPECT_EQ(state->groups().constFirst().name, QString::fromUtf8(c.stored));
    }
}

TEST_F(SidebarModelTest, DissolvingTheActiveContextClearsItAndKeepsTheBoards) {
    const BoardGroup work = boards().createGroup("Arbeit");
    const BoardGroup home = boards().createGroup("Privat");
    const Board mails = makeBoardIn("Mails", *work.id);
    state->reload(*env);

    sidebar->activateContext(*home.id);
    EXPECT_TRUE(rowOf("groupHeader", *home.id).data(LibrarySidebarModel::IsActiveContextRole)
                    .toBool());
    sidebar->dissolveGroup(*work.id);
    EXPECT_EQ(env->activeContextGroupID(), home.id);  // another group: the context stays

    // "Privat" gets its board only now, so that dissolving the active group also has a board to
    // release. The reload makes the state aware of it first.
    const Board code = makeBoardIn("Code", *home.id);
    state->reload(*env);
    sidebar->dissolveGroup(*home.id);

    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
    EXPECT_TRUE(boards().groups().isEmpty());
    EXPECT_EQ(storedBoard(*mails.id)->groupId, std::nullopt);
    EXPECT_EQ(storedBoard(*code.id)->groupId, std::nullopt);
    // Both boards survive as ungrouped rows in the order they were made, and the selection stays
    // on "Mails" although its group is gone.
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "B:Mails *", "B:Code"}));
}

TEST_F(SidebarModelTest, ContextMenuSetsAndClearsTheWorkContext) {
    const BoardGroup work = boards().createGroup("Arbeit");
    state->reload(*env);
    sidebar->activateContext(*work.id);
    EXPECT_EQ(env->activeContextGroupID(), work.id);
    sidebar->deactivateContext();
    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
}

TEST_F(SidebarModelTest, MoveToGroupFilesTheBoardAndKeepsItsOrder) {
    const BoardGroup work = boards().createGroup("Arbeit");
    const Board a = makeBoard("A");
    const Board b = makeBoard("B");
    state->reload(*env);
    EXPECT_EQ(sidebar->groupMenu(),
              (QVariantList{QVariantMap{{"groupID", *work.id}, {"name", "Arbeit"}}}));

    // The target group travels as a QVariant holding the group's id. An invalid QVariant, used
    // further down, stands for no group.
    sidebar->moveBoardToGroup(*a.id, QVariant::fromValue(*work.id));
    EXPECT_EQ(storedBoard(*a.id)->groupId, work.id);
    // Ungrouped boards are listed before groups, so "A" moves below "B". The star moves with it,
    // because the selection follows the board and not the row position.
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "B:B", "G:Arbeit(1)", "  B:A *"}));

    sidebar->moveBoardToGroup(*a.id, QVariant());  // "Keine Gruppe"
    EXPECT_EQ(storedBoard(*a.id)->groupId, std::nullopt);
    // Moving changes the group only. Back outside the group, "A" stands before "B" again instead
    // of being appended at the end.
    EXPECT_EQ(storedBoardOrder(), (QList<qint64>{*a.id, *b.id}));
}

TEST_F(SidebarModelTest, CollapseIsStoredWithoutReload) {
    const BoardGroup work = boards().createGroup("Arbeit");
    makeBoardIn("Mails", *work.id);
    state->reload(*env);

    sidebar->toggleGroupCollapsed(*work.id);
    EXPECT_TRUE(boards().groups().constFirst().isCollapsed);
    // The test never reloads after the toggle, so the call must both write the flag and rebuild
    // the rows. The selected board loses its row while folded but remains selected, as the star
    // shows when the group is opened again.
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "G:Arbeit(1)"}));

    sidebar->toggleGroupCollapsed(*work.id);
    EXPECT_FALSE(boards().groups().constFirst().isCollapsed);
    EXPECT_EQ(rows(), (QStringList{"H:BOARDS", "G:Arbeit(1)", "  B:Mails *"}));
}

// Edit, export and delete of a locked board ask the owner first; the answer decides.
TEST_F(SidebarModelTest, LockedBoardAsksTheOwnerBeforeEditExportAndDelete) {
    enum class Action { edit, exportBoard, deleteBoard };
    struct Case {
        const char* name;
        Action action;
        bool authenticated;
    };
    const QList<Case> cases = {
        {"editDeclined", Action::edit, false},   {"editAllowed", Action::edit, true},
        {"exportDeclined", Action::exportBoard, false},
        {"exportAllowed", Action::exportBoard, true},
        {"deleteDeclined", Action::deleteBoard, false},
        {"deleteAllowed", Action::deleteBoard, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        executeSql("DELETE FROM board");
        // The unlocked set lives in the environment and not in the board table, so deleting the
        // boards does not empty it. Clearing it makes every round start with a locked board.
        env->setUnlockedBoardIDs({});
        const Board secret = makeBoard("Geheim", true);
        state->reload(*env);
        // The recorded questions and prompts add up over the rounds, so each case is measured
        // against the counts taken here.
        const int askedBefore = int(ownerAuth.reasons().size());
        const int promptsBefore = int(prompt.titles().size());

        switch (c.action) {
        case Action::edit: sidebar->editBoard(*secret.id); break;
        case Action::exportBoard: sidebar->exportBoard(*secret.id); break;
        case Action::deleteBoard: sidebar->deleteBoard(*secret.id); break;
        }
        // Nothing happens before the owner answered.
        ASSERT_EQ(ownerAuth.reasons().size(), askedBefore + 1);
        EXPECT_EQ(ownerAuth.reasons().constLast(), QStringLiteral("Board „Geheim“ entsperren"));
        EXPECT_FALSE(sidebar->isEditingBoard());
        EXPECT_EQ(prompt.titles().size(), promptsBefore);
        EXPECT_TRUE(storedBoard(*secret.id));

        ownerAuth.answer(c.authenticated);

        // After an allowed delete the board is gone and its unlock is left unasserted. In the
        // other five cases the board is unlocked exactly when the owner agreed.
        if (c.action != Action::deleteBoard || !c.authenticated) {
            EXPECT_EQ(env->unlockedBoardIDs().contains(*secret.id), c.authenticated);
        }
        EXPECT_EQ(sidebar->isEditingBoard(), c.action == Action::edit && c.authenticated);
        EXPECT_EQ(prompt.titles().size(),
                  promptsBefore + (c.action == Action::exportBoard && c.authenticated ? 1 : 0));
        EXPECT_EQ(storedBoard(*secret.id).has_value(),
                  !(c.action == Action::deleteBoard && c.authenticated));
        // An allowed export leaves its prompt waiting. Answering with nothing cancels it, so that
        // it does not carry over into the next round.
        if (prompt.pendingCount() > 0) prompt.answer(std::nullopt);
        sidebar->cancelBoardEditor();
    }
}

// The question depends on the board being locked at that moment. "Geheim" is protected but already
// unlocked, so it is edited and deleted as freely as the unprotected "Offen".
TEST_F(SidebarModelTest, UnlockedOrUnprotectedBoardsNeedNoAuthentication) {
    const Board open = makeBoard("Offen");
    const Board secret = makeBoard("Geheim", true);
    unlock(secret);
    state->reload(*env);

    sidebar->editBoard(*secret.id);
    EXPECT_TRUE(sidebar->isEditingBoard());
    sidebar->cancelBoardEditor();
    sidebar->deleteBoard(*open.id);
    sidebar->deleteBoard(*secret.id);

    EXPECT_TRUE(ownerAuth.reasons().isEmpty());
    EXPECT_TRUE(boards().boards().isEmpty());
}

TEST_F(SidebarModelTest, SwitchingProtectionOffAsksAndDeclinedClosesTheEditorUnsaved) {
    for (const bool authenticated : {false, true}) {
        SCOPED_TRACE(authenticated);
        executeSql("DELETE FROM board");
        const Board secret = makeBoard("Geheim", true);
        unlock(secret);
        state->reload(*env);
        // The board is unlocked, so the editor opens without a question. The answer given below
        // therefore belongs to the save that drops the protection.
        sidebar->editBoard(*secret.id);

        sidebar->saveEditedBoard("Offen", "#66BB6A", "star", false);
        EXPECT_TRUE(sidebar->isEditingBoard());  // waiting for the owner
        ownerAuth.answer(authenticated);

        EXPECT_FALSE(sidebar->isEditingBoard());
        // A refusal discards the whole edit and not just the protection change: name and symbol
        // must also be the old ones.
        const Board stored = *storedBoard(*secret.id);
        EXPECT_EQ(stored.name, authenticated ? "Offen" : "Geheim");
        EXPECT_EQ(stored.isProtected, !authenticated);
        // Both branches need a common type, which is why the symbol is spelled out as an optional
        // next to std::nullopt.
        EXPECT_EQ(stored.symbolName, authenticated ? std::optional<QString>("star")
                                                   : std::nullopt);
    }
}

TEST_F(SidebarModelTest, SavingAProtectedBoardLocksItAgainAndKeepsOrderAndGroup) {
    const BoardGroup work = boards().createGroup("Arbeit");
    makeBoard("Vorher");
    const Board board = makeBoardIn("Notizen", *work.id);
    state->reload(*env);
    // The board is not protected yet, but its id is already in the unlocked set. If saving left it
    // there, the newly protected board would show as open at once.
    unlock(board);  // unlocked earlier

    sidebar->editBoard(*board.id);
    sidebar->boardEditor()->setIsProtected(true);
    sidebar->boardEditor()->setName("Geheim");
    ASSERT_TRUE(sidebar->boardEditor()->submit());

    const Board stored = *storedBoard(*board.id);
    EXPECT_EQ(stored.name, "Geheim");
    EXPECT_TRUE(stored.isProtected);
    // The editor supplies name, colour, symbol and protection. Group, order and creation time must
    // be carried over from the stored board, or saving would move it in the column.
    EXPECT_EQ(stored.groupId, work.id);
    EXPECT_EQ(stored.sortOrder, board.sortOrder);
    EXPECT_EQ(stored.createdAt, board.createdAt);
    EXPECT_FALSE(env->unlockedBoardIDs().contains(*board.id));
    EXPECT_TRUE(ownerAuth.reasons().isEmpty());
    EXPECT_EQ(rowOf("board", *board.id).data(LibrarySidebarModel::LockSymbolRole), "lock.fill");
}

TEST_F(SidebarModelTest, LockSymbolFollowsTheUnlockedSet) {
    const Board secret = makeBoard("Geheim", true);
    const Board open = makeBoard("Offen");
    state->reload(*env);
    EXPECT_EQ(rowOf("board", *secret.id).data(LibrarySidebarModel::LockSymbolRole), "lock.fill");
    EXPECT_EQ(rowOf("board", *open.id).data(LibrarySidebarModel::LockSymbolRole), "");
    // No reload follows, so the row has to read the unlocked set live. An unprotected board has an
    // empty lock symbol.
    unlock(secret);
    EXPECT_EQ(rowOf("board", *secret.id).data(LibrarySidebarModel::LockSymbolRole), "lock.open");
}

// The panel empties the unlocked set when it hides: the board on screen locks again, and what
// was typed into the editor is stored before its items leave the screen.
TEST_F(SidebarModelTest, WithdrawnUnlockSavesThePendingEditAndShowsTheLock) {
    const Board secret = makeBoard("Geheim", true);
    addText(secret, "vertraulich");
    unlock(secret);
    state->reload(*env);
    ASSERT_EQ(state->items().size(), 1);
    QStringList events;
    // The callback notes how many items are loaded when it runs. "items 1" proves that the flush
    // came before the list was emptied; the wrong order would give "items 0".
    sidebar->setFlushPendingEdit([&] {
        events.append(QStringLiteral("flush, items %1").arg(state->items().size()));
    });

    env->setUnlockedBoardIDs({});

    EXPECT_EQ(events, QStringList{"flush, items 1"});
    EXPECT_TRUE(state->isSelectionLocked());
    EXPECT_TRUE(state->items().isEmpty());
    EXPECT_EQ(state->selectedBoardID(), secret.id);

    // Another board's unlock going away changes nothing on screen.
    const Board open = makeBoard("Offen");
    state->reload(*env);
    sidebar->showBoard(*open.id);
    unlock(secret);
    env->setUnlockedBoardIDs({});
    EXPECT_EQ(events.size(), 1);
    EXPECT_FALSE(state->isSelectionLocked());
}

TEST_F(SidebarModelTest, EverySymbolOfTheColumnIsInTheIconTable) {
    const BoardGroup work = boards().createGroup("Arbeit");
    makeBoardIn("Mails", *work.id, true);
    boards().createBoard("Eigenes", "#42A5F5", QStringLiteral("star"), false);
    const Board secret = makeBoard("Offen", true);
    unlock(secret);
    storeNamedClip("Gruss", "Hallo");
    state->reload(*env);
    // The header is marked as targeted before the rows are read, so the symbol collected for it is
    // the one it has in that state.
    sidebar->updateGroupHeaderTargeting(true, *work.id);

    QStringList symbols;
    for (int i = 0; i < sidebar->rowCount(); ++i) {
        const QModelIndex at = sidebar->index(i);
        // A board with its own symbol, here "star", is left out, since that symbol is data of the
        // board and not one the column picks.
        if (!at.data(LibrarySidebarModel::HasOwnSymbolRole).toBool()) {
            symbols.append(at.data(LibrarySidebarModel::SymbolRole).toString());
        }
        symbols.append(at.data(LibrarySidebarModel::LockSymbolRole).toString());
    }
    // Boards without a lock return an empty symbol. Qt treats a null and an empty string as equal,
    // so this removes them all.
    symbols.removeAll(QString());
    // This makes sure that the rows above really produced each expected symbol. Without it the
    // loop below would also pass on an empty list.
    for (const QString& symbol : {"circle.fill", "folder.fill", "tag", "lock.fill",
                                  "lock.open"}) {
        EXPECT_TRUE(symbols.contains(symbol)) << symbol.toStdString();
    }
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
    // The bottom bar's and the header's symbols.
    for (const char* symbol : {"plus.square", "folder.badge.plus", "square.and.arrow.down",
                               "chevron.right", "folder"}) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol;
    }
}

}  // namespace
