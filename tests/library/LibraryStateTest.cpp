// The library window's state: reload and board choice, the lock of protected boards, search,
// the five orders, selection repair, adopting named clips and replacing edited items.
#include "LibraryTestSupport.h"

#include <QSignalSpy>

namespace {

// A fixed time in UTC keeps the minute offsets independent of the clock and the time zone of the
// machine.
const QDateTime kBase(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// A hand-made item: `created` and `used` are minutes after kBase (used < 0: never used).
BoardItem item(qint64 id, std::optional<QString> title, std::optional<QString> text,
               ClipItemKind kind = ClipItemKind::text, int created = 0, int used = -1) {
    // These items never touch the store. They feed the static functions filteredAndSorted and
    // replaceItem, so the board id needs no matching board.
    BoardItem it;
    it.id = id;
    it.boardID = 1;
    it.title = std::move(title);
    it.content.kind = kind;
    it.content.plainText = std::move(text);
    it.content.createdAt = kBase.addSecs(created * 60);
    // Zero is a real time, 09:00 on the base day, while a negative value leaves lastUsedAt empty.
    // The orders by use treat an empty value as never used.
    if (used >= 0) it.lastUsedAt = kBase.addSecs(used * 60);
    return it;
}

QList<qint64> ids(const QList<BoardItem>& items) {
    QList<qint64> result;
    // An item without an id appears as -1, so it shows up in a comparison instead of being
    // dereferenced while empty.
    for (const BoardItem& it : items) result.append(it.id.value_or(-1));
    return result;
}

using Mode = LibraryState::SortMode;

TEST(LibraryStateFilterAndSort, SearchAndOrderTable) {
    // The search looks at the title and the text, and at the kind label for untitled items without
    // text. "Rechnung" therefore finds item 1 by its title and item 5 by its text, and "bild"
    // finds the image although it has neither.
    const QList<BoardItem> invoice = {
        item(1, QStringLiteral("RECHNUNG 2024"), QStringLiteral("Betrag")),
        item(2, std::nullopt, QStringLiteral("Gruß\nzweite Zeile")),
        item(3, std::nullopt, std::nullopt, ClipItemKind::image),
        item(4, std::nullopt, QString()),
        item(5, QStringLiteral("Angebot"), QStringLiteral("rechnung folgt")),
    };
    // created (min) and last use (min, −1 never) chosen so every order differs from the others.
    const QList<BoardItem> usage = {
        item(11, QStringLiteral("beta"), QStringLiteral("b"), ClipItemKind::text, 5, -1),
        item(12, QStringLiteral("Alpha"), QStringLiteral("a"), ClipItemKind::text, 9, 30),
        item(13, QStringLiteral("alpha"), QStringLiteral("a2"), ClipItemKind::text, 1, -1),
        item(14, QStringLiteral("Gamma"), QStringLiteral("g"), ClipItemKind::text, 7, 10),
        item(15, QStringLiteral("ALPHA"), QStringLiteral("a3"), ClipItemKind::text, 3, 20),
    };
    // Each case points at one of the two lists above instead of copying it. Both are locals of
    // this test and outlive the loop.
    struct Case {
        const char* name;
        const QList<BoardItem>* loaded;
        QString search;
        Mode mode;
        QList<qint64> expected;
    };
    // In the last case the search keeps 12, 13 and 15, and the order is then applied to those
    // alone: 13 was never used, 15 was used at minute 20 and 12 at minute 30, giving 13, 15, 12.
    const std::vector<Case> cases = {
        {"empty search shows all, as loaded", &invoice, "", Mode::manual, {1, 2, 3, 4, 5}},
        {"only spaces shows all", &invoice, "   ", Mode::manual, {1, 2, 3, 4, 5}},
        {"spaces and tabs trimmed, case ignored", &invoice, "  Rechnung \t", Mode::manual,
         {1, 5}},
        {"line breaks are not trimmed", &invoice, "\nRechnung", Mode::manual, {}},
        {"a line break inside the text is found", &invoice, "gruß\nzweite", Mode::manual, {2}},
        {"untitled image found by its label", &invoice, "bild", Mode::manual, {3}},
        {"empty untitled text found by the kind label", &invoice, "text", Mode::manual, {4}},
        {"plain substring, no accent folding", &invoice, "gruss", Mode::manual, {}},
        {"nothing matches", &invoice, "xyz", Mode::manual, {}},
        {"newest first", &usage, "", Mode::newest, {12, 14, 11, 15, 13}},
        {"title A to Z, case ignored, equal labels keep their order", &usage, "", Mode::title,
         {12, 13, 15, 11, 14}},
        {"last used first, never used last in loaded order", &usage, "", Mode::lastUsed,
         {12, 15, 14, 11, 13}},
        {"never used first in loaded order, then longest ago", &usage, "", Mode::rarelyUsed,
         {11, 13, 14, 15, 12}},
        {"search then order", &usage, "alpha", Mode::rarelyUsed, {13, 15, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(LibraryState::filteredAndSorted(*c.loaded, c.search, c.mode)), c.expected);
    }
}

// The title order follows the current locale's collation, not code points, case ignored.
TEST(LibraryStateFilterAndSort, TitleOrderFollowsTheLocale) {
    // By code points both words with an umlaut would come after "Zebra". German collation puts
    // them next to "apfel", and since case is ignored, items 2 and 4 count as equal and keep their
    // loaded order.
    const QList<BoardItem> loaded = {
        item(1, QStringLiteral("Zebra"), QString()),  item(2, QStringLiteral("äpfel"), QString()),
        item(3, QStringLiteral("Birne"), QString()),  item(4, QStringLiteral("Äpfel"), QString()),
        item(5, QStringLiteral("apfel"), QString()),
    };
    // A default-constructed QLocale takes the current default, which is shared by the whole
    // process. It is kept so that it can be put back for the other tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QList<qint64> german = ids(LibraryState::filteredAndSorted(loaded, "", Mode::title));
    // The default is restored before the comparison, so the sorting above is the only work done
    // under the German locale.
    QLocale::setDefault(before);
    EXPECT_EQ(german, (QList<qint64>{5, 2, 4, 3, 1}));
}

TEST(LibraryStateSortMode, RawValuesAndLabels) {
    struct Case { Mode mode; const char* raw; const char* label; };
    const std::vector<Case> cases = {
        {Mode::manual, "manual", "Manuell"},
        {Mode::newest, "newest", "Neueste zuerst"},
        {Mode::title, "title", "Titel"},
        {Mode::lastUsed, "lastUsed", "Zuletzt verwendet"},
        {Mode::rarelyUsed, "rarelyUsed", "Selten genutzt"},
    };
    // The loop indexes kAllSortModes by the position of the case, so differing lengths must stop
    // the test here. Equal length also means that a newly added mode needs a row in this table.
    ASSERT_EQ(LibraryState::kAllSortModes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(LibraryState::kAllSortModes[i], c.mode) << "menu order";
        EXPECT_EQ(LibraryState::rawValue(c.mode), c.raw);
        // rawValue and sortModeFromRawValue must undo each other for every mode in the menu.
        EXPECT_EQ(LibraryState::sortModeFromRawValue(c.raw), c.mode);
        EXPECT_EQ(LibraryState::labelKey(c.mode), QString::fromUtf8(c.label));
    }
    // Reading a raw value is exact: another case, a trailing space, an empty string or an unknown
    // word gives no mode rather than a nearby one.
    for (const char* other : {"", "Manual", "title ", "oldest"}) {
        EXPECT_FALSE(LibraryState::sortModeFromRawValue(other)) << other;
    }
}

// The fixture adds nothing to LibraryTest. It gives the tests that need a store and an environment
// their own suite, apart from the plain TESTs on static functions above.
class LibraryStateTest : public LibraryTest {};

// The sort menu in English: "Titel" stayed German there.
TEST_F(LibraryStateTest, SortMenuTitlesInEnglish) {
    const std::vector<std::pair<Mode, const char*>> cases = {
        {Mode::manual, "Manual"},          {Mode::newest, "Newest First"}, {Mode::title, "Title"},
        {Mode::lastUsed, "Recently Used"}, {Mode::rarelyUsed, "Rarely Used"},
    };
    env->setAppLanguage(AppLanguage::english);
    for (const auto& [mode, english] : cases) {
        // label() takes no environment and still follows the language set through env, whereas
        // labelKey() in the table above gives the German key.
        EXPECT_EQ(LibraryState::label(mode), QString::fromUtf8(english)) << english;
    }
    // The language is put back because label() reads it from outside this test's state object.
    env->setAppLanguage(AppLanguage::german);
}

// Reload keeps the chosen board if it still exists and otherwise takes the first one in the list.
// Without boards it leaves no choice and no items.
TEST_F(LibraryStateTest, ReloadKeepsOrRepairsTheChosenBoard) {
    struct Case {
        const char* name;
        int boardCount;
        int chosen;        // index of the chosen board, −1 none
        bool deleteChosen;
        int expected;      // index of the board chosen after the reload, −1 none
    };
    const std::vector<Case> cases = {
        {"no boards: none chosen, nothing loaded", 0, -1, false, -1},
        {"nothing chosen: the first board", 3, -1, false, 0},
        {"a chosen board stays", 3, 2, false, 2},
        {"a deleted board gives way to the first", 3, 2, true, 0},
        {"the first deleted gives way to the new first", 2, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp before the body and runs TearDown after it. The loop
        // calls both itself to give each case an empty store, and the SetUp after the loop
        // provides the fixture for the final TearDown.
        SetUp();
        QList<Board> made;
        for (int i = 0; i < c.boardCount; ++i) {
            made.append(makeBoard(QStringLiteral("B%1").arg(i)));
            addText(made.last(), QStringLiteral("item of B%1").arg(i));
        }
        // The id is set directly, without loading any items, so that whatever is shown later comes
        // from the reload.
        state->setSelectedBoardID(c.chosen >= 0 ? made[c.chosen].id : std::nullopt);
        if (c.deleteChosen) {
            boards().deleteBoard(*made[c.chosen].id);
            // The list is shortened along with the store, so `expected` counts among the remaining
            // boards. With two boards and the first deleted, index 0 means "B1".
            made.removeAt(c.chosen);
        }
        state->reload(*env);
        if (c.expected < 0) {
            EXPECT_FALSE(state->selectedBoardID());
            EXPECT_TRUE(state->items().isEmpty());
            EXPECT_TRUE(state->loadedItems().isEmpty());
        } else {
            EXPECT_EQ(state->selectedBoardID(), made[c.expected].id);
            // The item text names its board, so this proves that the items were loaded from the
            // chosen board and not only that its id was set.
            EXPECT_EQ(titlesOf(state->items()),
                      QStringList{QStringLiteral("item of ") + made[c.expected].name});
            EXPECT_EQ(state->boards().size(), made.size());
        }
        TearDown();
    }
    SetUp();
}

TEST_F(LibraryStateTest, ReloadReadsGroupsBoardsAndNamedClipsAndLeavesTheViewAlone) {
    boards().createGroup(QStringLiteral("Arbeit"));
    const Board board = makeBoard(QStringLiteral("Vorlagen"));
    addText(board, QStringLiteral("Hallo"));
    storeNamedClip(QStringLiteral("älter"), QStringLiteral("eins"));
    storeNamedClip(QStringLiteral("neuer"), QStringLiteral("zwei"));
    state->setSearchText(QStringLiteral("x"));
    state->setSortMode(Mode::title);
    // This clears the board selection. The reload then picks the first board again, yet must not
    // leave the named clips view for it.
    state->showTitledClips();

    state->reload(*env);

    EXPECT_EQ(state->groups().size(), 1);
    EXPECT_EQ(state->boards().size(), 1);
    // The clip stored last comes first.
    EXPECT_EQ(state->titledClips(),
              (QList<TitledClip>{{"neuer", "zwei"}, {"älter", "eins"}}));
    EXPECT_TRUE(state->showsTitledClips()) << "the named clips stay until a board is chosen";
    EXPECT_EQ(state->selectedBoardID(), board.id);
    // "x" matches no item here. The reload must still keep the search text and must not reset it
    // to make something visible.
    EXPECT_EQ(state->searchText(), "x");
    EXPECT_EQ(state->sortMode(), Mode::title);
}

TEST_F(LibraryStateTest, ProtectedBoardLocksUntilUnlocked) {
    const Board vault = makeBoard(QStringLiteral("Tresor"), true);
    const BoardItem secret = addText(vault, QStringLiteral("geheim"));
    state->reload(*env);
    // A selection is planted on purpose, so that its absence below shows that a locked board gives
    // up the selected ids along with the items.
    state->setSelectedItemIDs({*secret.id});
    state->showBoard(*vault.id, *env);
    EXPECT_TRUE(state->isSelectionLocked());
    EXPECT_TRUE(state->items().isEmpty());
    EXPECT_TRUE(state->loadedItems().isEmpty());
    EXPECT_TRUE(state->selectedItemIDs().isEmpty());

    env->setUnlockedBoardIDs({*vault.id});
    // The test selects the board again after the unlock, because the items have to be read anew.
    state->selectBoard(*env);
    EXPECT_FALSE(state->isSelectionLocked());
    EXPECT_EQ(ids(state->items()), QList<qint64>{*secret.id});
    // Nothing was selected after the lock, so the repair picks the first shown item, which is the
    // only one here.
    EXPECT_EQ(state->selectedItemIDs(), QList<qint64>{*secret.id});
}

TEST_F(LibraryStateTest, SelectionRepairAfterSearch) {
    const Board board = makeBoard(QStringLiteral("B"));
    const BoardItem a = addText(board, QStringLiteral("apfel"));
    const BoardItem b = addText(board, QStringLiteral("birne"));
    const BoardItem c = addText(board, QStringLiteral("banane"));
    // Shown top first: c, b, a.
    struct Case {
        const char* name;
        QList<qint64> selected;
        QString search;
        QList<qint64> expected;
    };
    // In the second case "a" matches "apfel" and "banane" but not "birne". The surviving ids stay
    // in the order they were selected, a then c, although the list shows c above a.
    const std::vector<Case> cases = {
        {"only one still shown", {*a.id, *b.id}, "birne", {*b.id}},
        {"kept in their order", {*a.id, *c.id, *b.id}, "a", {*a.id, *c.id}},
        {"none shown: the first shown alone", {*a.id, *b.id}, "banane", {*c.id}},
        {"empty selection: the first shown", {}, "", {*c.id}},
        {"nothing shown: empty", {*a.id}, "kiwi", {}},
    };
    state->showBoard(*board.id, *env);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        state->setSelectedItemIDs(k.selected);
        state->setSearchText(k.search);
        // The returned list is ignored. The call matters for its side effect, which drops ids that
        // are no longer shown and falls back to the first shown item.
        state->visibleItems(*env);
        EXPECT_EQ(state->selectedItemIDs(), k.expected);
    }
}

TEST_F(LibraryStateTest, SelectedItemOnlyForExactlyOneShownId) {
    const Board board = makeBoard(QStringLiteral("B"));
    const BoardItem a = addText(board, QStringLiteral("eins"));
    const BoardItem b = addText(board, QStringLiteral("zwei"));
    state->reload(*env);
    state->setSelectedItemIDs({*a.id});
    ASSERT_TRUE(state->selectedItem());
    EXPECT_EQ(state->selectedItem()->id, a.id);
    state->setSelectedItemIDs({*a.id, *b.id});
    EXPECT_FALSE(state->selectedItem()) << "two selected";
    // The setter accepts an id that belongs to no item. It is selectedItem() that looks it up
    // among the shown items and finds none.
    state->setSelectedItemIDs({4711});
    EXPECT_FALSE(state->selectedItem()) << "an id not shown";
    state->setSelectedItemIDs({});
    EXPECT_FALSE(state->selectedItem());
    // The board choice does not depend on the item selection, which is empty at this point.
    EXPECT_EQ(state->selectedBoard()->name, "B");
}

TEST_F(LibraryStateTest, AdoptTitledClip) {
    const Board board = makeBoard(QStringLiteral("Ziel"));
    addText(board, QStringLiteral("alt"));
    storeNamedClip(QStringLiteral("Gruß"), QStringLiteral("Viele Grüße"));
    state->reload(*env);
    ASSERT_EQ(state->titledClips().size(), 1);

    // Past the end: nothing, and no reload (a board made since stays unseen).
    makeBoard(QStringLiteral("später"));
    // With one named clip, index 0 is the only valid one. 1 is just past the end, 99 is far beyond
    // it and -1 lies below the start.
    for (int index : {1, 99, -1}) {
        EXPECT_FALSE(state->adoptTitledClip(index, *board.id, *env)) << index;
    }
    // The second board was stored after the last reload, so a count of 1 proves that the refused
    // calls did not reload.
    EXPECT_EQ(state->boards().size(), 1);
    // A drag's clip that no longer sits at its index.
    EXPECT_FALSE(state->adoptTitledClip(0, *board.id, *env, TitledClip{"Gruß", "anders"}));
    EXPECT_EQ(boards().items(*board.id).size(), 1);

    // The last argument is the clip the caller expects at that index. Title and text must both
    // match, which prevents adopting a different clip if the list has changed since a drag began.
    EXPECT_TRUE(state->adoptTitledClip(0, *board.id, *env, TitledClip{"Gruß", "Viele Grüße"}));
    EXPECT_EQ(state->boards().size(), 2) << "reloaded";
    const QList<BoardItem> stored = boards().items(*board.id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].title, "Gruß");
    EXPECT_EQ(stored[0].content.plainText, "Viele Grüße");
    EXPECT_EQ(stored[0].content.kind, ClipItemKind::text);
    // The size is counted in UTF-8 bytes and not in characters: "Viele Grüße" has 11 characters
    // but 13 bytes, as "ü" and "ß" take two each.
    EXPECT_EQ(stored[0].content.byteSize, QStringLiteral("Viele Grüße").toUtf8().size());
    EXPECT_EQ(titlesOf(state->items()).first(), "Gruß") << "on top of the shown board";
    EXPECT_EQ(state->titledClips().size(), 1) << "the named clip stays";
}

TEST_F(LibraryStateTest, ReplaceItem) {
    // Two items share id 2, so the title case can show that only the first match is changed.
    QList<BoardItem> list = {item(1, QStringLiteral("a"), QStringLiteral("x")),
                             item(2, std::nullopt, QStringLiteral("y"), ClipItemKind::url),
                             item(2, QStringLiteral("zweite 2"), QStringLiteral("z"))};
    struct Case {
        const char* name;
        qint64 id;
        std::optional<QString> title;
        std::optional<QString> text;
        QList<BoardItem> expected;
    };
    // The two optional arguments differ in meaning. An empty title removes the title, while an
    // empty text leaves the stored text alone, so this expected list differs in the title only.
    QList<BoardItem> titleOnly = list;
    titleOnly[1].title = QStringLiteral("neu");
    QList<BoardItem> both = list;
    both[0].title = std::nullopt;
    both[0].content.plainText = QStringLiteral("neuer Text");
    const std::vector<Case> cases = {
        {"unknown id leaves the list", 7, QStringLiteral("t"), QStringLiteral("u"), list},
        {"no text: only the (first matching) title", 2, QStringLiteral("neu"), std::nullopt,
         titleOnly},
        {"none removes the title, the text is set", 1, std::nullopt, QStringLiteral("neuer Text"),
         both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<BoardItem> changed = list;
        LibraryState::replaceItem(changed, c.id, c.title, c.text);
        EXPECT_EQ(changed, c.expected);
    }
    QList<BoardItem> withoutID = {item(1, QStringLiteral("a"), std::nullopt)};
    withoutID[0].id = std::nullopt;
    const QList<BoardItem> before = withoutID;
    LibraryState::replaceItem(withoutID, -1, QStringLiteral("b"), std::nullopt);
    EXPECT_EQ(withoutID, before) << "an item without an id never matches";
}

TEST_F(LibraryStateTest, ShowingNamedClipsAndBoardsSetsTheirFields) {
    const Board board = makeBoard(QStringLiteral("B"));
    addText(board, QStringLiteral("eins"));
    state->reload(*env);
    ASSERT_EQ(state->items().size(), 1);
    // The spy is attached after the reload, so it counts only what showTitledClips sends: one
    // signal for emptying the list, although several fields change.
    QSignalSpy itemsSpy(state.get(), &LibraryState::itemsChanged);
    state->showTitledClips();
    EXPECT_TRUE(state->showsTitledClips());
    EXPECT_FALSE(state->selectedBoardID());
    EXPECT_TRUE(state->items().isEmpty());
    EXPECT_FALSE(state->isSelectionLocked());
    EXPECT_EQ(itemsSpy.count(), 1);

    state->showBoard(*board.id, *env);
    EXPECT_FALSE(state->showsTitledClips());
    EXPECT_EQ(state->items().size(), 1);
}

TEST_F(LibraryStateTest, FailedReadsGiveEmptyLists) {
    const Board board = makeBoard(QStringLiteral("B"));
    addText(board, QStringLiteral("eins"));
    state->reload(*env);
    // The item table goes first while the board table can still be read. A board whose items
    // cannot be loaded then shows as empty, which must not be mistaken for locked.
    executeSql(QStringLiteral("DROP TABLE boardItem"));
    state->selectBoard(*env);
    EXPECT_TRUE(state->items().isEmpty());
    EXPECT_FALSE(state->isSelectionLocked());
    executeSql(QStringLiteral("DROP TABLE board"));
    state->reload(*env);
    EXPECT_TRUE(state->boards().isEmpty());
    // A failed read of the boards acts like an empty library, so the earlier choice must not
    // survive as an id without a board.
    EXPECT_FALSE(state->selectedBoardID());
}

}  // namespace
