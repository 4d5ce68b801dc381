/*
 * Checks the panel's plain value types without building a panel, a window or a store. A search
 * state is compared with saved searches, asked whether it is worth saving and resolved to the
 * board it searches. Filters are then applied to single rows at a fixed time, rows are sorted by
 * their last use, and the ids of rows and the keys of overlay cards are compared. The larger tests
 * are tables whose entries carry a name, which is printed when the entry fails. No state is shared
 * between the tests, so their order does not matter.
 */
#include <DisplayItem.h>
#include <PanelOverlay.h>
#include <PanelSearchState.h>

#include <gtest/gtest.h>

namespace {

// Builds a saved search from raw strings, the way kind and date are held in a SmartCollection.
// That lets a case pass a raw value that no enum value stands for. The name is fixed because it is
// no input to the comparison under test.
SmartCollection saved(QString query, std::optional<QString> kind, std::optional<QString> app,
                      std::optional<QString> date, bool historyOnly) {
    SmartCollection c;
    c.name = QStringLiteral("s");
    c.query = query;
    c.kindRaw = kind;
    c.appName = app;
    c.dateRaw = date;
    c.historyOnly = historyOnly;
    return c;
}

// One line of the table: the state and the collection are held by value, so no case can change the
// input of another.
struct MatchCase {
    const char* name;
    PanelSearchState state;
    SmartCollection collection;
    bool expected;
};

// The base state and the saved search agree in query, kind, app and date. Most cases then change
// one side in one place, so a failure points to the field that was compared wrongly.
TEST(PanelSearchState, MatchesCurrentSearchTable) {
    PanelSearchState base;
    base.query = QStringLiteral("rechnung");
    base.filters.kind = ClipItemKind::url;
    base.filters.appName = QStringLiteral("Firefox");
    base.filters.date = DateFilter::week;
    const SmartCollection same = saved(QStringLiteral("rechnung"), QStringLiteral("url"),
                                       QStringLiteral("Firefox"), QStringLiteral("week"), false);

    // Copies the base, applies the change to the copy and returns it. The base itself stays as it
    // is, so the cases do not build on one another.
    auto with = [&](auto change) {
        PanelSearchState s = base;
        change(s);
        return s;
    };
    // The query is compared without surrounding blanks on either side, and the app name with
    // regard to case. A history or board scope in the state prevents a match, whereas the section,
    // other contexts and a removed scope are ignored. A raw kind or date that cannot be read
    // counts as no filter: "bogus" therefore matches a state whose kind was reset.
    const std::vector<MatchCase> cases = {
        {"all equal", base, same, true},
        // A saved search is stored trimmed: the same words with blanks around are the same search.
        {"query with blanks around", with([](auto& s) { s.query = " rechnung\t"; }), same, true},
        {"saved query with blanks around", base,
         saved(QStringLiteral(" rechnung "), QStringLiteral("url"), QStringLiteral("Firefox"),
               QStringLiteral("week"), false),
         true},
        {"other words", with([](auto& s) { s.query = "rechnungen"; }), same, false},
        {"other kind", with([](auto& s) { s.filters.kind = ClipItemKind::text; }), same, false},
        {"app case differs", with([](auto& s) { s.filters.appName = QStringLiteral("firefox"); }),
         same, false},
        {"date missing", with([](auto& s) { s.filters.date.reset(); }), same, false},
        {"history-only differs", with([](auto& s) { s.scopeHistoryOnly = true; }), same, false},
        {"board scope set", with([](auto& s) { s.scopeBoardID = 4; }), same, false},
        {"section plays no part", with([](auto& s) { s.section = PanelSection::board(3); }), same,
         true},
        {"other contexts play no part", with([](auto& s) { s.includeOtherContexts = true; }), same,
         true},
        {"removed scope plays no part", with([](auto& s) { s.boardScopeRemoved = true; }), same,
         true},
        {"unknown kind raw is no kind filter",
         with([](auto& s) { s.filters.kind.reset(); }),
         saved(QStringLiteral("rechnung"), QStringLiteral("bogus"), QStringLiteral("Firefox"),
               QStringLiteral("week"), false),
         true},
        {"unknown date raw is no date filter",
         with([](auto& s) { s.filters.date.reset(); }),
         saved(QStringLiteral("rechnung"), QStringLiteral("url"), QStringLiteral("Firefox"),
               QStringLiteral("sometime"), false),
         true},
        {"none app equals none", with([](auto& s) { s.filters.appName.reset(); }),
         saved(QStringLiteral("rechnung"), QStringLiteral("url"), std::nullopt,
               QStringLiteral("week"), false),
         true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(c.state.matchesCurrentSearch(c.collection), c.expected) << c.name;
    }
}

// A query counts when something is left after trimming and it does not start as a slash command. A
// kind filter is enough by itself, even beside a slash query.
TEST(PanelSearchState, SomethingToSave) {
    PanelSearchState s;
    EXPECT_FALSE(s.hasSomethingToSave());
    s.query = QStringLiteral(" \t ");
    EXPECT_FALSE(s.hasSomethingToSave());
    s.query = QStringLiteral("/upper");
    EXPECT_FALSE(s.hasSomethingToSave());
    s.filters.kind = ClipItemKind::text;
    EXPECT_TRUE(s.hasSomethingToSave()) << "a slash query with a kind filter";
    // Starts from a fresh state, because the kind filter set above would make the answer true
    // whatever the scope is.
    s = {};
    s.scopeHistoryOnly = true;
    EXPECT_FALSE(s.hasSomethingToSave()) << "the history scope alone is not enough";
}

// The effective query is the trimmed text, and it is empty for blanks and for a slash query. The
// second half shows which setting decides the searched board when several are set.
TEST(PanelSearchState, EffectiveQueryAndScopeBoard) {
    PanelSearchState s;
    s.query = QStringLiteral("  \n ");
    // A null and an empty QString compare equal, so this accepts either of them.
    EXPECT_EQ(s.effectiveQuery(), QString());
    s.query = QStringLiteral("/calc");
    EXPECT_EQ(s.effectiveQuery(), QString());
    s.query = QStringLiteral("  foo\n");
    EXPECT_EQ(s.effectiveQuery(), QStringLiteral("foo"));

    Board one;
    one.id = 1;
    Board two;
    two.id = 2;
    const QList<Board> boards = {one, two};
    // The settings pile up from here on, which shows their rank. The section gives board 1 until
    // the implicit scope is removed, an explicit scopeBoardID of 2 wins over that removal, and the
    // history scope wins over both.
    s.section = PanelSection::board(1);
    EXPECT_EQ(s.searchScopeBoard(boards)->id, 1) << "the shown board scopes the search";
    s.boardScopeRemoved = true;
    EXPECT_FALSE(s.searchScopeBoard(boards)) << "implicit scope removed";
    s.scopeBoardID = 2;
    EXPECT_EQ(s.searchScopeBoard(boards)->id, 2);
    s.scopeBoardID = 9;
    EXPECT_FALSE(s.searchScopeBoard(boards)) << "a missing scope board does not fall back";
    s.scopeHistoryOnly = true;
    // Back to a board that exists, so that the empty result comes from the history scope and not
    // from the missing board 9.
    s.scopeBoardID = 2;
    EXPECT_FALSE(s.searchScopeBoard(boards));
}

// Time and zone are fixed and handed to matches(), so the day borders do not depend on the machine
// that runs the test.
TEST(PanelFilters, RowFilterTable) {
    const QTimeZone zone("Europe/Zurich");
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), zone);
    // Builds a row with just the fields the filters look at. The kind defaults to text, which is
    // what makes the image filter refuse its row.
    auto row = [](std::optional<QString> app, QDateTime created,
                  ClipItemKind kind = ClipItemKind::text) {
        DisplayItem r;
        r.clip.kind = kind;
        r.clip.sourceAppName = app;
        r.clip.createdAt = created;
        return r;
    };
    // Each filter sets at most one field. A field left unset lets all rows through, so a case
    // tests one condition at a time.
    PanelFilters none;
    PanelFilters app;
    app.appName = QStringLiteral("Mail");
    PanelFilters yesterday;
    yesterday.date = DateFilter::yesterday;
    PanelFilters week;
    week.date = DateFilter::week;
    PanelFilters image;
    image.kind = ClipItemKind::image;

    struct Case {
        const char* name;
        PanelFilters filters;
        DisplayItem row;
        bool expected;
    };
    // Yesterday means the calendar day: with now at 10:00, a clip from 23:59 the evening before
    // passes, while one from 00:00 today does not. Week is a sliding span of 7 * 86400 = 604800
    // seconds with an open border: exactly that age fails, one second less passes.
    const std::vector<Case> cases = {
        {"no filter passes", none, row(std::nullopt, now), true},
        {"app matches", app, row(QStringLiteral("Mail"), now), true},
        {"no source app never matches a set app filter", app, row(std::nullopt, now), false},
        {"yesterday 23:59", yesterday,
         row(std::nullopt, QDateTime(QDate(2026, 3, 1), QTime(23, 59), zone)), true},
        {"today 00:00 is not yesterday", yesterday,
         row(std::nullopt, QDateTime(QDate(2026, 3, 2), QTime(0, 0), zone)), false},
        {"week is strictly later", week, row(std::nullopt, now.addSecs(-604800)), false},
        {"week one second inside", week, row(std::nullopt, now.addSecs(-604799)), true},
        {"kind differs", image, row(std::nullopt, now), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filters.matches(c.row, now, zone), c.expected) << c.name;
    }
}

// Traced through the input a, b, c, d, e: c was used at 12:00 and comes first, a and e share 10:00
// and keep their input order, and b and d have no date and follow in their input order.
TEST(DisplayItem, RecentUseOrderingIsStableAndPutsUndatedLast) {
    const QDateTime ten(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    auto row = [](QString id, std::optional<QDateTime> used) {
        DisplayItem r;
        r.id = id;
        r.lastUsedAt = used;
        return r;
    };
    const QList<DisplayItem> sorted = DisplayItems::sortedByRecentUse(
        {row("a", ten), row("b", std::nullopt), row("c", ten.addSecs(7200)),
         row("d", std::nullopt), row("e", ten)});
    QStringList ids;
    for (const DisplayItem& r : sorted) ids.append(r.id);
    EXPECT_EQ(ids, QStringList({"c", "a", "e", "b", "d"}));
}

// A row id is a prefix plus the stored number: "b12" for a board item, "h" for a history clip. The
// repeated form puts an "r" in front, because the same item can stand in the list twice and the
// two rows must be told apart.
TEST(DisplayItem, RowFormsAndEquality) {
    BoardItem item;
    item.id = 12;
    item.boardID = 3;
    item.title = QStringLiteral("Gruss");
    const DisplayItem row = DisplayItem::boardRow(item);
    const DisplayItem repeated = DisplayItem::repeatedRow(row);
    EXPECT_EQ(row.id, QStringLiteral("b12"));
    EXPECT_EQ(repeated.id, QStringLiteral("rb12"));
    EXPECT_NE(row, repeated);
    DisplayItem later = row;
    later.lastUsedAt = QDateTime::currentDateTimeUtc();
    EXPECT_NE(row, later) << "rows differing only in lastUsedAt are unequal";
    // A clip that has no id yet still gets a row id, with 0 in place of the number.
    EXPECT_EQ(DisplayItem::historyRow(ClipItem{}).id, QStringLiteral("h0"));
    EXPECT_EQ(PanelSection::board(3), PanelSection::board(3));
    EXPECT_NE(PanelSection::board(3), PanelSection::board(4));
    EXPECT_NE(PanelSection::board(3), PanelSection::history());
}

// The key tells whether two overlay values count as the same card. Some cards have a fixed key
// whatever they hold, such as the picker with or without rows. Others take part of their content
// into it, such as the row id for editing, the text for a draft or the title for a task.
TEST(PanelOverlay, KeyTable) {
    DisplayItem row;
    row.id = QStringLiteral("h7");
    // Returns an optional. Keys are compared with each other as they are, and dereferenced where
    // the exact string matters.
    auto key = [](PanelOverlay::Case c) { return overlayKey(PanelOverlay{std::move(c)}); };
    EXPECT_FALSE(overlayKey(std::nullopt));
    EXPECT_EQ(key(PanelOverlay::BoardPicker{{row}}), key(PanelOverlay::BoardPicker{}));
    EXPECT_EQ(*key(PanelOverlay::BoardPicker{}), QStringLiteral("picker"));
    EXPECT_EQ(*key(PanelOverlay::EditBeforePaste{row}), QStringLiteral("edit-h7"));
    EXPECT_EQ(key(PanelOverlay::Draft{"a"}), key(PanelOverlay::Draft{"a"}));
    EXPECT_NE(key(PanelOverlay::Draft{"a"}), key(PanelOverlay::Draft{"b"}));
    EXPECT_EQ(key(PanelOverlay::AITask{"T", "one", "src"}), key(PanelOverlay::AITask{"T", "two", "src"}))
        << "the task text is not part of the key";
    EXPECT_NE(key(PanelOverlay::AITask{"T", "one", "src"}), key(PanelOverlay::AITask{"U", "one", "src"}));
    EXPECT_NE(key(PanelOverlay::ReplyComposer{"x"}), key(PanelOverlay::ReplyComposer{"y"}));
    EXPECT_EQ(*key(PanelOverlay::CommandPalette{}), QStringLiteral("palette"));
    EXPECT_EQ(*key(PanelOverlay::SnippetEditor{}), QStringLiteral("snippet"));
    EXPECT_EQ(*key(PanelOverlay::TemplateFill{}), QStringLiteral("template"));
    EXPECT_EQ(*key(PanelOverlay::RenameClip{row}), QStringLiteral("rename"));
    EXPECT_EQ(*key(PanelOverlay::JoinPaste{}), QStringLiteral("join"));
    EXPECT_EQ(*key(PanelOverlay::BoardEditor{}), QStringLiteral("boardEditor"));
}

}  // namespace
