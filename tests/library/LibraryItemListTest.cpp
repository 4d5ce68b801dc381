// The library's middle column: the click selection, its four views, the header and footer
// texts, the unlock of a protected board, and what its rows show.
#include "LibraryTestSupport.h"

#include <LibraryItemList.h>
#include <LibraryItemListModel.h>

#include <QSignalSpy>

namespace {

using Selection = LibraryItemList::Selection;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// One click after another, each on the rows then shown; the selection and anchor carry over.
TEST(LibraryItemListSelection, ClickSequences) {
    // A step carries its own row list, so a search or a change of board between two clicks is just
    // another list. The last two fields are what the selection and anchor must be after the click.
    struct Step {
        const char* name;
        QList<qint64> shown;
        qint64 clicked;
        Qt::KeyboardModifiers modifiers;
        QList<qint64> selected;
        std::optional<qint64> anchor;
    };
    // An empty start means nothing selected and no anchor; {{5}, std::nullopt} means id 5 selected
    // with no anchor.
    struct Sequence {
        const char* name;
        Selection start;
        std::vector<Step> steps;
    };
    // The ids differ from their positions, so a range taken by id or by index would show up:
    // second to fourth row must give 5, 7, 9.
    const QList<qint64> rows = {3, 5, 7, 9, 11};
    // A plain click moves the anchor; a Shift-click replaces the selection with the span between
    // the anchor and the clicked row. In the second sequence the anchor is 5 and 11 was added with
    // Ctrl; Shift on 9 gives {5, 7, 9}, so 11 drops out. The -1 further down stands for a row
    // without an id. If the anchor isn't among the rows shown, Shift leaves both selection and
    // anchor alone.
    const std::vector<Sequence> sequences = {
        {"plain, Ctrl, Ctrl again, Shift with the anchor gone", {}, {
            {"plain click on 7", rows, 7, kNone, {7}, 7},
            {"Ctrl-click on 9 appends, anchor stays", rows, 9, kCtrl, {7, 9}, 7},
            {"Ctrl-click on 7 removes, anchor stays", rows, 7, kCtrl, {9}, 7},
            {"Shift-click while 7 is not shown changes nothing", {9, 11}, 11, kShift, {9}, 7},
        }},
        {"Shift ranges follow list order", {}, {
            {"plain click on the second row", rows, 5, kNone, {5}, 5},
            {"Ctrl-click on the fifth", rows, 11, kCtrl, {5, 11}, 5},
            {"Shift-click on the fourth: second to fourth", rows, 9, kShift, {5, 7, 9}, 5},
            {"Shift-click on the first: first and second", rows, 3, kShift, {3, 5}, 5},
        }},
        {"no anchor, a selection: Shift extends from its first id", {{5}, std::nullopt}, {
            {"Shift-click on 9", rows, 9, kShift, {5, 7, 9}, 5},
        }},
        {"no anchor, no selection: Shift selects the clicked row", {}, {
            {"Shift-click on 9", rows, 9, kShift, {9}, 9},
            {"then Shift-click on 3 extends from it", rows, 3, kShift, {3, 5, 7, 9}, 9},
        }},
        {"Ctrl+Shift toggles like Ctrl; Ctrl sets only a missing anchor", {}, {
            {"Ctrl+Shift on 7", rows, 7, kCtrlShift, {7}, 7},
            {"Ctrl+Shift on 3", rows, 3, kCtrlShift, {7, 3}, 7},
            {"Ctrl+Shift on 7 again", rows, 7, kCtrlShift, {3}, 7},
        }},
        {"rows without an id are skipped in a range", {{3}, 3}, {
            {"Shift-click past a row without id", {3, -1, 7}, 7, kShift, {3, 7}, 3},
        }},
        {"another board: Shift does nothing until a plain click", {{7}, 7}, {
            {"Shift-click in the other board", {20, 21}, 21, kShift, {7}, 7},
            {"Ctrl-click keeps the old anchor", {20, 21}, 20, kCtrl, {7, 20}, 7},
            {"plain click sets a new anchor", {20, 21}, 21, kNone, {21}, 21},
            {"Shift now works", {20, 21}, 20, kShift, {20, 21}, 21},
        }},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // The result of one step is the input of the next, so one wrong step can make the later
        // ones in its sequence fail too; read the first failure first.
        Selection selection = sequence.start;
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(step.name);
            // The click rule is static and works on its arguments alone, so this test needs no
            // column, board or state.
            selection = LibraryItemList::selectionAfterClick(selection, step.shown, step.clicked,
                                                             step.modifiers);
            // The comparison is sensitive to order: Ctrl appends in click order, as in {7, 3},
            // while a Shift range comes in list order even when the click is above the anchor, as
            // in {3, 5}.
            EXPECT_EQ(selection.selectedIDs, step.selected);
            EXPECT_EQ(selection.anchor, step.anchor);
        }
    }
}

// Builds the column over the environment and state of the base fixture. Tests arrange boards and
// items in the store, call state->reload(*env) so that the state sees them, and then read the
// column.
class LibraryItemListTest : public LibraryTest {
protected:
    // Held by pointer so that a test can destroy the column early, as the unlock test does while a
    // request is still open.
    std::unique_ptr<LibraryItemList> list;
    void SetUp() override {
        LibraryTest::SetUp();
        // Has to follow the base SetUp, because env and state are dereferenced here.
        list = std::make_unique<LibraryItemList>(*env, *state);
    }
    void TearDown() override {
        // The column was built from *env and *state, so it goes before the base class tears down.
        // Resetting a pointer that a test has already emptied does nothing.
        list.reset();
        LibraryTest::TearDown();
    }
    // Makes a new index for each read, so it stays usable after the model was reset or reordered
    // in between.
    QVariant rowData(int row, int role) {
        return list->rows()->data(list->rows()->index(row), role);
    }
};

TEST_F(LibraryItemListTest, ClicksWriteTheStateAndTheAnchor) {
    const Board board = makeBoard(QStringLiteral("B"));
    const BoardItem a = addText(board, QStringLiteral("a"));
    const BoardItem b = addText(board, QStringLiteral("b"));
    const BoardItem c = addText(board, QStringLiteral("c"));
    state->reload(*env);
    // Attached after the reload, so signals from loading the board aren't counted below.
    QSignalSpy selection(list.get(), &LibraryItemList::selectionChanged);
    list->select(QVariant::fromValue(*b.id), int(Qt::NoModifier));
    EXPECT_EQ(state->selectedItemIDs(), QList<qint64>{*b.id});
    // The rows are c, b, a with the anchor on b, so Shift on a spans the last two and leaves the
    // anchor where it was.
    list->select(QVariant::fromValue(*a.id), int(Qt::ShiftModifier));
    EXPECT_EQ(state->selectedItemIDs(), (QList<qint64>{*b.id, *a.id})) << "list order: c, b, a";
    EXPECT_EQ(list->selectionAnchor(), b.id);
    // A lower bound: the two clicks must be announced, but extra signals are no failure.
    EXPECT_GE(selection.count(), 2);
    // An empty QVariant is a click on a row without an id. Even without a modifier, which would
    // otherwise replace the selection, it changes nothing.
    list->select(QVariant(), int(Qt::NoModifier));
    EXPECT_EQ(state->selectedItemIDs(), (QList<qint64>{*b.id, *a.id})) << "a row without id";
    list->select(QVariant::fromValue(*c.id), int(Qt::ControlModifier));
    // Ctrl puts c at the end although it is the top row.
    EXPECT_EQ(state->selectedItemIDs(), (QList<qint64>{*b.id, *a.id, *c.id}));
}

TEST_F(LibraryItemListTest, TheColumnShowsOneOfFourViews) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString content;
    };
    // Declared outside the table because the lambdas capture them by reference; vault is filled
    // during the loop and needed again after it.
    Board open;
    Board vault;
    // The cases share one state and build on each other, so their order matters: the first needs
    // an empty store, and the last has to undo the flags left by the two before it.
    const std::vector<Case> cases = {
        {"no boards", [] {}, "noBoard"},
        {"a board", [&] {
             open = makeBoard(QStringLiteral("Offen"));
             state->reload(*env);
         }, "board"},
        {"the named clips", [&] { state->showTitledClips(); }, "titledClips"},
        {"a locked protected board", [&] {
             vault = makeBoard(QStringLiteral("Tresor"), true);
             state->reload(*env);
             state->showBoard(*vault.id, *env);
         }, "locked"},
        {"a chosen board that is gone", [&] {
             state->setShowsTitledClips(false);
             state->setIsSelectionLocked(false);
             // No board here has this id. The flags for named clips and for the lock are cleared
             // first, so that the missing board alone decides the view.
             state->setSelectedBoardID(4711);
         }, "noBoard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(list->content(), c.content);
    }
    // The last case left a selection without a board, so the vault is shown again to give the
    // title a name.
    state->showBoard(*vault.id, *env);
    EXPECT_EQ(list->lockedTitle(), QStringLiteral("„Tresor“ ist geschützt"));
}

TEST_F(LibraryItemListTest, HeaderAndFooterFollowTheShownRows) {
    const Board board = boards().createBoard(QStringLiteral("Rechnungen"),
                                             QStringLiteral("#ef5350"), std::nullopt, false);
    QList<qint64> ids;
    // Items 0 to 2 are \"Mahnung\" and 3 to 11 are \"Beleg\", which gives the 3 and 12 expected
    // below.
    for (int i = 0; i < 12; ++i) {
        ids.append(*addText(board, i < 3 ? QStringLiteral("Mahnung %1").arg(i)
                                         : QStringLiteral("Beleg %1").arg(i)).id);
    }
    state->reload(*env);
    EXPECT_EQ(list->boardName(), "Rechnungen");
    EXPECT_EQ(list->boardSymbol(), "circle.fill");
    EXPECT_FALSE(list->boardHasSymbol());
    EXPECT_EQ(list->boardColor(), "#ef5350");
    EXPECT_EQ(list->shownCount(), 12);

    struct Case {
        QString search;
        int count;
        bool clearButton;
        QString hint;
    };
    // Button and hint follow the typed text, not the number of rows: two spaces filter nothing and
    // leave 12 rows, yet the button shows. The hint is already \"Keine Treffer\" with 3 rows
    // found, and changes only when the text is empty.
    const std::vector<Case> cases = {
        {"mahnung", 3, true, "Keine Treffer"},
        {"  ", 12, true, "Keine Treffer"},
        {"", 12, false, "Noch leer – „+“ unten oder Items aus dem Panel (Strg+B) hierher"},
        {"nichts", 0, true, "Keine Treffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        list->setSearchText(c.search);
        EXPECT_EQ(list->shownCount(), c.count);
        EXPECT_EQ(list->rows()->rowCount(), c.count);
        EXPECT_EQ(list->showsClearButton(), c.clearButton);
        EXPECT_EQ(list->emptyListHint(), c.hint);
    }
    list->setSearchText(QStringLiteral("mahnung"));
    list->clearSearch();
    EXPECT_EQ(list->searchText(), "");
    EXPECT_EQ(list->shownCount(), 12) << "one press clears the text and the filter";

    state->setSelectedItemIDs({ids[0]});
    // A single selected item gives no count text; it starts at two.
    EXPECT_EQ(list->selectionCountText(), "");
    state->setSelectedItemIDs({ids[0], ids[1]});
    EXPECT_EQ(list->selectionCountText(), "2 ausgewählt");

    list->setSortMode(QStringLiteral("rarelyUsed"));
    EXPECT_EQ(state->sortMode(), LibraryState::SortMode::rarelyUsed);
    list->setSortMode(QStringLiteral("oldest"));
    EXPECT_EQ(list->sortMode(), "rarelyUsed") << "an unknown raw value is ignored";
    const QVariantList modes = list->sortModes();
    // Stops the test here if the list is shorter, since modes[4] is read next.
    ASSERT_EQ(modes.size(), 5);
    EXPECT_EQ(modes[4].toMap()[QStringLiteral("label")], "Selten genutzt");
    EXPECT_TRUE(modes[4].toMap()[QStringLiteral("isCurrent")].toBool());

    Board withSymbol = board;
    withSymbol.symbolName = QStringLiteral("star");
    withSymbol.colorHex = QStringLiteral("kein Farbwert");
    boards().updateBoard(withSymbol);
    // The update goes to the store; the column shows the new symbol and colour after the reload.
    state->reload(*env);
    EXPECT_EQ(list->boardSymbol(), "star");
    EXPECT_TRUE(list->boardHasSymbol());
    EXPECT_EQ(list->boardColor(), "") << "no colour: the view's secondary style";
}

TEST_F(LibraryItemListTest, UnlockAnsweredOrRefused) {
    const Board vault = makeBoard(QStringLiteral("Tresor"), true);
    const BoardItem secret = addText(vault, QStringLiteral("geheim"));
    state->reload(*env);
    ASSERT_EQ(list->content(), "locked");

    // unlock() only asks. The column stays locked until ownerAuth.answer() delivers the reply, and
    // a refusal leaves it able to ask again.
    list->unlock();
    ASSERT_EQ(ownerAuth.reasons(), QStringList{QStringLiteral("Board „Tresor“ entsperren")});
    ownerAuth.answer(false);
    EXPECT_EQ(list->content(), "locked");
    EXPECT_FALSE(env->unlockedBoardIDs().contains(*vault.id));

    list->unlock();
    ownerAuth.answer(true);
    EXPECT_EQ(list->content(), "board");
    EXPECT_TRUE(env->unlockedBoardIDs().contains(*vault.id));
    // The items of the board are loaded as part of the unlock, with no reload by the test.
    EXPECT_EQ(idsOf(state->items()), QList<qint64>{*secret.id});

    // An answer that comes after the column went does nothing.
    state->showBoard(*vault.id, *env);
    // Takes the unlock back, and selectBoard() then locks the selection again, so that a new
    // request can be opened.
    env->setUnlockedBoardIDs({});
    state->selectBoard(*env);
    list->unlock();
    // The column is destroyed with its request open. The late answer must neither touch it nor
    // unlock the state.
    list.reset();
    ownerAuth.answer(true);
    EXPECT_TRUE(state->isSelectionLocked());
}

TEST_F(LibraryItemListTest, RowsShowLabelSecondLineBadgeAndUsage) {
    const Board board = makeBoard(QStringLiteral("B"));
    struct Case {
        const char* name;
        std::optional<QString> title;
        QString text;
        QString label;
        bool hasTitle;
        QString secondLine;
        bool isTemplate;
    };
    // The label is the title or, without one, the first line of the text; the second line is
    // filled only for titled items. The badge needs a closed pair of double braces, so \"{{ b\"
    // and \"{datum}\" don't count.
    const std::vector<Case> cases = {
        {"titled: label over its text", QStringLiteral("Rechnung"), "Hallo", "Rechnung", true,
         "Hallo", false},
        {"untitled: the first line, no second line", std::nullopt, "Erste Zeile\nzweite",
         "Erste Zeile", false, "", false},
        {"a template field", std::nullopt, "Hallo {{vorname}}", "Hallo {{vorname}}", false, "",
         true},
        {"a gender switch only", std::nullopt, "{{g:Lieber|Liebe}} Kunde",
         "{{g:Lieber|Liebe}} Kunde", false, "", true},
        {"braces without a field", std::nullopt, "a {{ b", "a {{ b", false, "", false},
        {"single braces", std::nullopt, "{datum}", "{datum}", false, "", false},
    };
    // Items are listed top first: add in reverse so the rows follow the table.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        addText(board, it->text, it->title);
    }
    state->reload(*env);
    // Guards cases[row] below, where row numbers are used as table indexes.
    ASSERT_EQ(list->rows()->rowCount(), int(cases.size()));
    for (int row = 0; row < int(cases.size()); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowData(row, LibraryItemListModel::TitleRole).toString(), c.label);
        EXPECT_EQ(rowData(row, LibraryItemListModel::HasTitleRole).toBool(), c.hasTitle);
        EXPECT_EQ(rowData(row, LibraryItemListModel::SecondLineRole).toString(), c.secondLine);
        EXPECT_EQ(rowData(row, LibraryItemListModel::IsTemplateRole).toBool(), c.isTemplate);
        EXPECT_EQ(rowData(row, LibraryItemListModel::KindSymbolRole).toString(),
                  "text.alignleft");
        EXPECT_FALSE(rowData(row, LibraryItemListModel::ShowsUsageRole).toBool());
    }
    // Nothing was clicked: the reload itself selected the top row.
    EXPECT_EQ(rowData(0, LibraryItemListModel::IsSelectedRole).toBool(), true)
        << "the repaired selection";

    // The usage line, under "Selten genutzt" only.
    const qint64 used = *state->items()[1].id;
    boards().markUsed(used);
    // Moves the test's time on after the use was stored, so that it reads as yesterday.
    scheduler.advance(std::chrono::hours(26));
    state->reload(*env);
    list->setSortMode(QStringLiteral("rarelyUsed"));
    // Rarely used puts the items without a use first, so the one marked used, second before, is
    // now the last row.
    const int last = list->rows()->rowCount() - 1;
    EXPECT_TRUE(rowData(0, LibraryItemListModel::ShowsUsageRole).toBool());
    EXPECT_EQ(rowData(0, LibraryItemListModel::UsageTextRole).toString(), "Nie eingefügt");
    EXPECT_TRUE(rowData(0, LibraryItemListModel::NeverUsedRole).toBool());
    EXPECT_EQ(rowData(last, LibraryItemListModel::ItemIDRole).toLongLong(), used);
    EXPECT_EQ(rowData(last, LibraryItemListModel::UsageTextRole).toString(), "Zuletzt: gestern");
    EXPECT_FALSE(rowData(last, LibraryItemListModel::NeverUsedRole).toBool());

    env->setAppLanguage(AppLanguage::english);
    // The usage text follows the language without another reload or sort.
    EXPECT_EQ(rowData(0, LibraryItemListModel::UsageTextRole).toString(), "Never pasted");
    EXPECT_EQ(rowData(last, LibraryItemListModel::UsageTextRole).toString(), "Last used: yesterday");
    env->setAppLanguage(AppLanguage::german);
}

TEST(LibraryItemListModelTest, KindSymbols) {
    struct Case { ClipItemKind kind; const char* symbol; };
    const std::vector<Case> cases = {
        {ClipItemKind::text, "text.alignleft"}, {ClipItemKind::richText, "textformat"},
        {ClipItemKind::url, "link"},            {ClipItemKind::image, "photo"},
        {ClipItemKind::file, "doc"},            {ClipItemKind::color, "paintpalette"},
    };
    // A kind added to kAllClipItemKinds fails here until it gets a row in the table.
    ASSERT_EQ(cases.size(), kAllClipItemKinds.size());
    for (const Case& c : cases) {
        EXPECT_EQ(LibraryItemListModel::kindSymbol(c.kind), c.symbol);
    }
    BoardItem image;
    image.content.kind = ClipItemKind::image;
    EXPECT_FALSE(LibraryItemListModel::isTemplate(image)) << "no plain text, no badge";
}

// A select-all of thousands of files on a board: the rows hold its first paths only, and the
// search still finds a path anywhere in it, as it does a text.
TEST_F(LibraryItemListTest, TheSearchFindsAPathAnywhereInALongFileList) {
    const Board board = makeBoard(QStringLiteral("Projekt"));
    ClipItem files;
    files.kind = ClipItemKind::file;
    for (int i = 0; i < 20000; ++i)
        files.fileURLs.append(QStringLiteral("/home/anna/Projekt/Datei-%1.pdf").arg(i));
    // One path per line, which is the text the searches below run against, line breaks included.
    files.plainText = files.fileURLs.join(QLatin1Char('\n'));
    files.createdAt = now();
    const qint64 list20000 = *boards().insertItemAtTop(files, *board.id, std::nullopt).id;
    // Added after the file list, so it sits above it: a search matching both gives {note,
    // list20000}.
    const qint64 note = *addText(board, QStringLiteral("Datei-15000.pdf verschickt")).id;
    state->reload(*env);

    struct Case {
        const char* search;
        QList<qint64> found;
    };
    // Case and leading spaces don't matter, and a search may run across a line break: path 14999
    // is followed by another \"/home\". Path 19999 is the last, so the same search finds nothing
    // there, and 20000 was never made because the count starts at 0.
    const std::vector<Case> cases = {
        {"Datei-15000.pdf", {note, list20000}},
        {"  DATEI-19999.PDF", {list20000}},
        {"datei-14999.pdf\n/home", {list20000}},
        {"datei-7.pdf", {list20000}},
        {"Datei-20000.pdf", {}},
        {"verschickt", {note}},
        {"datei-19999.pdf\n/home", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        list->setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(idsOf(state->items()), c.found);
    }
    // Searches once more under another sort mode, which must find a path deep in the list as well.
    list->setSortMode(QStringLiteral("title"));
    list->setSearchText(QStringLiteral("Datei-12345.pdf"));
    EXPECT_EQ(idsOf(state->items()), QList<qint64>{list20000});

    for (const BoardItem& item : state->loadedItems())
        EXPECT_LE(item.content.fileURLs.size(), ClipItem::kListedFileCount);
}

TEST_F(LibraryItemListTest, ASavedEditChangesRowsWithoutAReset) {
    const Board board = makeBoard(QStringLiteral("B"));
    const BoardItem a = addText(board, QStringLiteral("a"));
    addText(board, QStringLiteral("b"));
    state->reload(*env);
    // Both spies start after the reload, so they see the edit alone.
    QSignalSpy resets(list->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(list->rows(), &QAbstractItemModel::dataChanged);
    state->replaceItemEverywhere(*a.id, QStringLiteral("neu"), std::nullopt);
    EXPECT_EQ(resets.count(), 0);
    // One changed row, one signal. A reset would make a view rebuild its rows instead of updating
    // the one edited.
    EXPECT_EQ(changes.count(), 1);
    // b was added later and sits on top, so a is row 1.
    EXPECT_EQ(rowData(1, LibraryItemListModel::TitleRole).toString(), "neu");
}

}  // namespace
