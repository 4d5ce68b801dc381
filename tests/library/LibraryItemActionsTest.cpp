// What the user does with items in the library's middle column and with the named clips:
// copy, duplicate, move, delete, new snippet, drag payloads, adopting a named clip.
#include "LibraryTestSupport.h"

#include <ImageFixtures.h>
#include <StoreFaults.h>

#include <FakeClipboard.h>
#include <LibraryItemActions.h>

namespace {

// Each test calls an action with the clicked row and then checks both sides: what the store holds
// and what the state lists and selects. SetUp leaves the two boards empty and does not reload the
// state, so tests add their items first and reload afterwards, mostly through fill().
class LibraryItemActionsTest : public LibraryTest {
protected:
    std::unique_ptr<LibraryItemActions> actions;
    Board shown;
    Board other;

    void SetUp() override {
        LibraryTest::SetUp();
        actions = std::make_unique<LibraryItemActions>(*env, *state, clipboard);
        shown = makeBoard(QStringLiteral("Gezeigt"));
        other = makeBoard(QStringLiteral("Anderes"));
    }
    // The actions were built from *env and *state and go before the base's teardown for that
    // reason.
    void TearDown() override {
        actions.reset();
        LibraryTest::TearDown();
    }
    // Items with the texts given, top first as listed; the shown board then reloaded.
    QList<qint64> fill(const Board& board, const QStringList& texts) {
        // Every new item lands on top, so the texts are added from last to first: {"a", "b"} adds
        // b, then a, and the board reads a, b.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) addText(board, *it);
        state->reload(*env);
        // The IDs come top first. On a board that was empty, ids[0] belongs to the first text; on
        // a filled one the older items follow at the end.
        return idsOf(boards().items(*board.id));
    }
    // Reads the store, not the state. The marker keeps an item without plain text, such as an
    // image, distinguishable from one whose text is empty.
    QStringList storedTexts(const Board& board) {
        QStringList texts;
        for (const BoardItem& item : boards().items(*board.id)) {
            texts.append(item.content.plainText.value_or(QStringLiteral("<none>")));
        }
        return texts;
    }
};

TEST_F(LibraryItemActionsTest, RowActionsActOnTheSelectionOnlyWhenTheRowIsInIt) {
    struct Case {
        const char* name;
        // Positions instead of IDs, because the items are created anew for every case.
        QList<int> selected;  // positions
        int clicked;
        QStringList remaining;
        int selectedAfter;  // the repaired selection's size
    };
    // In the first row d is clicked while a, b and c are selected: just d goes and the selection
    // of three survives. In the second, c is one of the selected a, c and e, so all three go; with
    // none of them left, the selection falls back to the first item shown, which gives a size of
    // 1.
    const std::vector<Case> cases = {
        {"unselected row while three others are selected: that row", {0, 1, 2}, 3,
         {"a", "b", "c", "e"}, 3},
        {"one of three selected rows: all three", {0, 2, 4}, 2, {"b", "d"}, 1},
        {"nothing selected: the row", {}, 1, {"a", "c", "d", "e"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the board so that each case starts from exactly the five items.
        for (const BoardItem& item : boards().items(*shown.id)) boards().deleteItem(*item.id);
        const QList<qint64> ids = fill(shown, {"a", "b", "c", "d", "e"});
        QList<qint64> selected;
        for (int p : c.selected) selected.append(ids[p]);
        state->setSelectedItemIDs(selected);
        actions->deleteItems(ids[c.clicked]);
        EXPECT_EQ(storedTexts(shown), c.remaining);
        EXPECT_EQ(titlesOf(state->items()), c.remaining) << "the board's items reloaded";
        EXPECT_EQ(state->selectedItemIDs().size(), c.selectedAfter);
        if (c.selectedAfter == 1) {
            EXPECT_EQ(state->selectedItemIDs().first(), state->items().first().id)
                << "none left: the first shown";
        }
    }
}

TEST_F(LibraryItemActionsTest, DeleteGoesOnPastAFailingItem) {
    const QList<qint64> ids = fill(shown, {"a", "b", "c"});
    state->setSelectedItemIDs(ids);
    StoreFaults faults(env->database());
    // Just the row of "b" refuses to be deleted. As it is the middle one of three, the test fails
    // if the loop stops at the first error, because "c" would then remain.
    faults.failDeletes(QStringLiteral("boardItem"), ids[1]);
    actions->deleteItems(ids[0]);
    EXPECT_EQ(storedTexts(shown), QStringList{"b"});
    EXPECT_EQ(titlesOf(state->items()), QStringList{"b"});
}

TEST_F(LibraryItemActionsTest, MoveKeepsTheLastMovedFirstAndReloads) {
    const QList<qint64> ids = fill(shown, {"2", "4", "6", "8", "9"});
    fill(other, {"alt"});
    state->showBoard(*shown.id, *env);
    // Selected in the order 4, 8, 6.
    state->setSelectedItemIDs({ids[1], ids[3], ids[2]});
    actions->move(ids[3], *other.id);
    // Items are moved one after the other, each to the top of the target: 4, then 8 above it, then
    // 6, which gives 6, 8, 4 over the old "alt". The order is that of the selection, not that of
    // the rows on the board.
    EXPECT_EQ(storedTexts(other), (QStringList{"6", "8", "4", "alt"}));
    EXPECT_EQ(titlesOf(state->items()), (QStringList{"2", "9"}));

    // A failing move skips that one item and goes on.
    StoreFaults faults(env->database());
    faults.failUpdates(QStringLiteral("boardItem"), ids[0]);
    state->setSelectedItemIDs({ids[0], ids[4]});
    actions->move(ids[0], *other.id);
    EXPECT_EQ(titlesOf(state->items()), QStringList{"2"});
    EXPECT_EQ(storedTexts(other).first(), "9");
    // Needed because "2", the row refused so far, is the one moved next.
    faults.clear();
    // An unselected row moves alone.
    const BoardItem stays = addText(shown, QStringLiteral("bleibt"));
    // "bleibt" was added straight to the store; the state has to load the board again before the
    // item can be selected.
    state->selectBoard(*env);
    state->setSelectedItemIDs({*stays.id});
    actions->move(ids[0], *other.id);
    EXPECT_EQ(titlesOf(state->items()), QStringList{"bleibt"});
}

// The board on show is left out of the move menu, since its items are already there. A named clip
// belongs to no board, so the adopt menu lists all three, and so does the move menu while the
// named clips are shown.
TEST_F(LibraryItemActionsTest, MoveAndAdoptMenusListTheBoards) {
    makeBoard(QStringLiteral("Tresor"), true);
    state->reload(*env);
    state->showBoard(*shown.id, *env);
    auto names = [](const QVariantList& entries) {
        QStringList result;
        for (const QVariant& e : entries) result.append(e.toMap()[QStringLiteral("name")].toString());
        return result;
    };
    EXPECT_EQ(names(actions->moveTargets()), (QStringList{"Anderes", "Tresor"}));
    EXPECT_EQ(names(actions->adoptTargets()), (QStringList{"Gezeigt", "Anderes", "Tresor"}));
    state->showTitledClips();
    EXPECT_EQ(names(actions->moveTargets()).size(), 3);
}

// Unlike deleting and moving, duplicating ignores the selection: two rows are selected, yet the
// board grows from two items to three. The suffix "Kopie" is part of the stored title and stays
// the same in the English interface, and an untitled item must not receive a title made of the
// suffix alone.
TEST_F(LibraryItemActionsTest, DuplicateCopiesTheClickedRowOnTop) {
    struct Case {
        const char* name;
        std::optional<QString> title;
        AppLanguage language;
        std::optional<QString> copyTitle;
    };
    const std::vector<Case> cases = {
        {"titled", QStringLiteral("Angebot"), AppLanguage::german, QStringLiteral("Angebot Kopie")},
        {"titled, English interface", QStringLiteral("Angebot"), AppLanguage::english,
         QStringLiteral("Angebot Kopie")},
        {"untitled stays untitled", std::nullopt, AppLanguage::german, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->setAppLanguage(c.language);
        for (const BoardItem& item : boards().items(*shown.id)) boards().deleteItem(*item.id);
        addText(shown, QStringLiteral("zweites"));
        const BoardItem original = addText(shown, QStringLiteral("Text"), c.title);
        state->reload(*env);
        // Two rows selected: only the clicked one is duplicated; the selection stays.
        const QList<qint64> selected = idsOf(state->items());
        state->setSelectedItemIDs(selected);
        actions->duplicate(*original.id);
        const QList<BoardItem> stored = boards().items(*shown.id);
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored[0].title, c.copyTitle);
        EXPECT_EQ(stored[0].content.plainText, "Text");
        // The copy needs an ID of its own, otherwise a later edit or delete would hit the
        // original.
        EXPECT_NE(stored[0].id, original.id);
        EXPECT_EQ(state->items().size(), 3) << "the board reloaded";
        EXPECT_EQ(state->selectedItemIDs(), selected);
    }
    env->setAppLanguage(AppLanguage::german);
}

TEST_F(LibraryItemActionsTest, DuplicateOfAnImageKeepsTheFullImage) {
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage(64, 48);
    // These bytes differ from the image data, so a copy that took the thumbnail for the full image
    // would be noticed.
    image.thumbnailData = QByteArray("thumb");
    image.byteSize = image.imageData->size();
    const BoardItem original = boards().insertItemAtTop(image, *shown.id);
    state->reload(*env);
    // This is the condition that makes the test meaningful: the state's item has no image data, so
    // duplicating straight from the list would lose the picture. The full data has to be fetched
    // from the store.
    ASSERT_FALSE(state->items()[0].content.imageData) << "lists hold no full image";
    actions->duplicate(*original.id);
    const QList<BoardItem> stored = boards().items(*shown.id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(boards().fullImageData(*stored[0].id), image.imageData);
}

TEST_F(LibraryItemActionsTest, FailedDuplicateAndSnippetAddNothing) {
    const QList<qint64> ids = fill(shown, {"a"});
    StoreFaults faults(env->database());
    // Both actions insert a row, so one fault covers them. Neither may leave a half-made item
    // behind.
    faults.failInserts(QStringLiteral("boardItem"));
    actions->duplicate(ids[0]);
    actions->createSnippet();
    EXPECT_EQ(storedTexts(shown), QStringList{"a"});
    // The test sets no selection itself; "a" is selected since the reload, and a snippet that
    // could not be stored must not change that.
    EXPECT_EQ(state->selectedItemIDs(), QList<qint64>{ids[0]});
}

TEST_F(LibraryItemActionsTest, NewSnippetIsSelectedAlone) {
    const QList<qint64> ids = fill(shown, {"a", "b"});
    // Both old rows are selected beforehand, to show that the snippet replaces the selection and
    // does not join it.
    state->setSelectedItemIDs(ids);
    actions->createSnippet();
    const QList<BoardItem> stored = boards().items(*shown.id);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].title, "Neues Snippet");
    EXPECT_EQ(stored[0].content.plainText, "");
    EXPECT_EQ(stored[0].content.kind, ClipItemKind::text);
    EXPECT_EQ(state->selectedItemIDs(), QList<qint64>{*stored[0].id});

    // With the named clips on show there is no board to receive a snippet, so the call has to do
    // nothing.
    state->showTitledClips();
    actions->createSnippet();
    EXPECT_EQ(boards().items(*shown.id).size(), 3) << "no board chosen";
}

TEST_F(LibraryItemActionsTest, CopiesWritePlainTextAlone) {
    const BoardItem text = addText(shown, QStringLiteral("Nur der Text"), QStringLiteral("T"));
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    image.byteSize = image.imageData->size();
    const BoardItem picture = boards().insertItemAtTop(image, *shown.id);
    storeNamedClip(QStringLiteral("Gruß"), QStringLiteral("Viele Grüße"));
    state->reload(*env);

    const QString utf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
    // The clipboard starts with HTML from another program. Comparing the full list of types
    // afterwards shows that a copy replaces this content and does not add plain text beside it.
    Clipboard::Content rich;
    rich.setData(QStringLiteral("text/html"), "<b>alt</b>");
    clipboard.copyFromOtherProgram(rich);

    actions->copyToClipboard(*text.id);
    EXPECT_EQ(clipboard.read().types, QStringList{utf8});
    EXPECT_EQ(clipboard.read().dataFor(utf8), QByteArray("Nur der Text"));

    // An image item has no plain text to offer. Counting the writes also catches a copy that would
    // clear the clipboard or write the same content again.
    const int writes = clipboard.writeCount();
    actions->copyToClipboard(*picture.id);
    EXPECT_EQ(clipboard.writeCount(), writes) << "an image leaves the clipboard alone";

    actions->copyTitledClip(0);
    EXPECT_EQ(clipboard.read().types, QStringList{utf8});
    EXPECT_EQ(clipboard.read().dataFor(utf8), QStringLiteral("Viele Grüße").toUtf8());
    // There is one named clip, so index 5 is out of range and the previous content has to stay.
    actions->copyTitledClip(5);
    EXPECT_EQ(clipboard.read().dataFor(utf8), QStringLiteral("Viele Grüße").toUtf8());
}

TEST_F(LibraryItemActionsTest, DragPayloads) {
    const QList<qint64> ids = fill(shown, {"a", "b", "c"});
    // Selected as c, then a, against the order on the board. The payload keeps this order, one ID
    // per line, which is the form LibraryDragPayload::boardItemIDs() reads.
    state->setSelectedItemIDs({ids[2], ids[0]});
    struct Case { const char* name; qint64 row; QString payload; };
    const std::vector<Case> cases = {
        {"a selected row carries the selection in its order", ids[0],
         QString::number(ids[2]) + "\n" + QString::number(ids[0])},
        {"an unselected row carries itself", ids[1], QString::number(ids[1])},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actions->dragPayload(c.row), c.payload) << c.name;
    }
    // This test stores no named clip: the payload is formed from the index alone, so whoever takes
    // the drop has to check that the index exists.
    EXPECT_EQ(actions->titledClipDragPayload(2), "titledclip:2");
}

TEST_F(LibraryItemActionsTest, AdoptANamedClipIntoABoard) {
    fill(other, {"alt"});
    storeNamedClip(QStringLiteral("Adresse"), QStringLiteral("Hauptstraße 1"));
    state->reload(*env);
    state->showTitledClips();
    EXPECT_EQ(actions->titledClipAt(0),
              (QVariantMap{{"title", "Adresse"}, {"content", "Hauptstraße 1"}}));
    // An index past the end gives an empty map, which callers can test for.
    EXPECT_TRUE(actions->titledClipAt(1).isEmpty());
    // Adopting makes a copy: the new item lands on top of "alt" with the clip's name as its title,
    // the named clip itself remains, and the view does not switch to the target board.
    actions->adoptTitledClip(0, *other.id);
    const QList<BoardItem> stored = boards().items(*other.id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].title, "Adresse");
    EXPECT_EQ(stored[0].content.plainText, "Hauptstraße 1");
    EXPECT_EQ(state->titledClips().size(), 1) << "the clip stays named in the history";
    EXPECT_TRUE(state->showsTitledClips());
}

}  // namespace
