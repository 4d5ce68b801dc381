// The filter-token suggestions for what is typed (one table), taking them, and switching the
// work context.
#include "PanelTestSupport.h"

#include <PanelFilterSuggestions.h>

#include <BoardGroup.h>

namespace {

// Fills the stores with two groups, three boards and two text clips, then types queries into the
// panel model and compares the titles it offers, order included. The table test runs its rows over
// one data set and clears the context and the panel between them. The other tests take a
// suggestion by its title, which is turned into the index the model expects, and read back the
// filters, scope, context and toast. A test that uses the groups or boards has to call build()
// first, since their ids exist only from then on.
class PanelFilterSuggestionsTest : public PanelTest {
public:
    BoardGroup kunden, privat;
    Board texte, angebote, tagebuch;

    // Groups "Kunden" and "Privat"; boards "Texte" (no group), "Angebote" (Kunden) and
    // "Tagebuch" (Privat); clips from "Terminal" and "Firefox".
    void build() {
        kunden = boardStore().createGroup(QStringLiteral("Kunden"));
        privat = boardStore().createGroup(QStringLiteral("Privat"));
        texte = makeBoard(QStringLiteral("Texte"));
        // The group id is handed over here, so the groups have to be created before their boards.
        angebote = makeBoard(QStringLiteral("Angebote"), false, kunden.id);
        tagebuch = makeBoard(QStringLiteral("Tagebuch"), false, privat.id);
        // The application names are test data too: "Terminal" begins with "te" like the board
        // "Texte", so one query reaches several sorts of suggestion.
        storeText(QStringLiteral("ls -la"), QStringLiteral("Terminal"));
        storeText(QStringLiteral("https://example.org"), QStringLiteral("Firefox"));
        // Suggested applications come from the listed rows, so the clips have to be in the list
        // before a query is typed.
        panel->reload(false);
    }

    // Public, because the table's lambdas reach the fixture through a plain reference, which gives
    // no access to the protected members of the base.
    AppEnvironment& envRef() { return *env; }
    PanelModel& model() { return *panel; }

    // Asks the model anew on each call, so the list follows the query, filters and context of that
    // moment.
    QStringList titles() {
        QStringList list;
        for (const PanelActionChip& chip : panel->filterSuggestions()) list.append(chip.title);
        return list;
    }

    // Takes the suggestion with this title as the chip's click does.
    void take(const QString& title) {
        const QStringList list = titles();
        const qsizetype i = list.indexOf(title);
        // Stops before an index of -1 reaches the model. The assertion leaves take() but not the
        // calling test, whose next expectations still run.
        ASSERT_GE(i, 0) << title.toStdString() << " not in " << list.join(", ").toStdString();
        panel->applyFilterSuggestion(int(i));
    }
};

// One row of the table: setUp brings the panel into a state, query is typed after it, and expected
// lists the titles in the order offered.
struct SuggestionCase {
    const char* name;
    std::function<void(PanelFilterSuggestionsTest&)> setUp;
    QString query;
    QStringList expected;
};

TEST_F(PanelFilterSuggestionsTest, TableOfTypedQueries) {
    using T = PanelFilterSuggestionsTest;
    const auto none = [](T&) {};
    // Reads the group id when the row runs and not when the table is written, which is why the
    // table can stand before build().
    const auto inKunden = [](T& t) {
        t.envRef().setActiveContextGroupID(t.kunden.id);
    };
    // For "te" without a context, the board "Texte", the kind "Text" and the application
    // "Terminal" begin with the letters and come in that order. In the context Kunden, "ta" yields
    // nothing, because "Tagebuch" belongs to Privat. A lone slash matches everything, and the two
    // groups and three boards already use up the five places.
    const std::vector<SuggestionCase> cases = {
        {"one character proposes nothing", none, "k", {}},
        {"one character and blanks propose nothing", none, "  t\t", {}},
        {"a slash alone lists the first five, groups first", none, "/",
         {"Kontext: Kunden", "Kontext: Privat", "in: Texte", "in: Angebote", "in: Tagebuch"}},
        {"a slash and letters list the matching ones", none, "/ver", {"nur Verlauf"}},
        {"a slash in a context offers leaving it", inKunden, "/kon",
         {"Kontext: Privat", "Kontext aus"}},
        {"ko offers every context", none, "ko", {"Kontext: Kunden", "Kontext: Privat"}},
        {"ko in a context offers the others, then leaving", inKunden, "ko",
         {"Kontext: Privat", "Kontext aus"}},
        {"a group's name", none, "kun", {"Kontext: Kunden"}},
        {"the active group's name offers nothing", inKunden, "kun", {}},
        {"al without a context", none, "al", {"überall"}},
        {"al in a context", inKunden, "al", {"Kontext aus", "überall"}},
        {"all in a context", inKunden, "all", {"Kontext aus", "überall"}},
        {"alle in a context", inKunden, "alle", {"Kontext aus", "überall"}},
        {"alles only everywhere", inKunden, "alles", {"überall"}},
        {"code is rich text", none, "code", {"Formatierter Text"}},
        {"te: boards, kinds and applications beginning with it", none, "te",
         {"in: Texte", "Text", "Terminal"}},
        {"upper case and blanks around do not matter", none, " TE ",
         {"in: Texte", "Text", "Terminal"}},
        {"boards of another context are not offered", inKunden, "ta", {}},
        {"woche", none, "woche", {"Letzte 7 Tage"}},
        {"monat", none, "monat", {"Letzte 30 Tage"}},
        {"the first three letters of heute", none, "heu", {"Heute"}},
        {"verlauf and history", none, "hist", {"nur Verlauf"}},
        {"überall in English", none, "every", {"überall"}},
        {"an application", none, "fire", {"Firefox"}},
        {"a kind filter hides the kinds", [](T& t) { t.model().setKindFilter(ClipItemKind::text); },
         "te", {"in: Texte", "Terminal"}},
        // The applications offered are those of the rows listed.
        {"a kind no row has leaves no application",
         [](T& t) { t.model().setKindFilter(ClipItemKind::url); }, "te", {"in: Texte"}},
        {"a date filter hides the dates", [](T& t) { t.model().setDateFilter(DateFilter::today); },
         "woche", {}},
        {"an application filter hides the applications",
         [](T& t) { t.model().setAppFilter(QStringLiteral("Mail")); }, "te",
         {"in: Texte", "Text"}},
        {"the scoped board is not offered again",
         [](T& t) { t.model().setScopeBoardID(t.texte.id); }, "te", {"Text"}},
        {"the history scope is not offered while set",
         [](T& t) { t.model().setScopeHistoryOnly(true); }, "ver", {}},
        {"everywhere is offered also with the history scope",
         [](T& t) { t.model().setScopeHistoryOnly(true); }, "über", {"überall"}},
    };
    build();
    for (const SuggestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The context belongs to the environment, so it is cleared separately from the panel's own
        // state.
        env->setActiveContextGroupID(std::nullopt);
        // Drops the filters and scopes of the row before. The url kind filter, for instance, would
        // otherwise still hide "Text" in the later row with the application filter.
        panel->resetForShow();
        // Has to follow the reset, which would wipe out what the row sets.
        c.setUp(*this);
        panel->setQuery(c.query);
        EXPECT_EQ(titles(), c.expected) << titles().join(", ").toStdString();
    }
}

TEST_F(PanelFilterSuggestionsTest, KeywordMatching) {
    // With the flag set an empty term matches; the third check shows that without the flag it does
    // not.
    EXPECT_TRUE(PanelFilterSuggestions::keywordMatches("kontext", true, ""));
    EXPECT_TRUE(PanelFilterSuggestions::keywordMatches("Kontext", false, "ko"));
    EXPECT_FALSE(PanelFilterSuggestions::keywordMatches("kontext", false, ""));
    // The keyword has to begin with the typed text, not the other way round: "alle" is longer than
    // "all" and so fails.
    EXPECT_FALSE(PanelFilterSuggestions::keywordMatches("all", false, "alle"));
    // Case is ignored beyond ASCII too, so "ü" finds "Ü".
    EXPECT_TRUE(PanelFilterSuggestions::keywordMatches("Überall", false, "über"));
}

TEST_F(PanelFilterSuggestionsTest, TakingASuggestionSetsItsTokenAndEmptiesTheQuery) {
    build();
    // Set beforehand so that taking a board has a history scope to replace.
    panel->setScopeHistoryOnly(true);
    panel->setQuery(QStringLiteral("tex"));
    // Picked by title and not by position, as the kind "Text" begins with the same letters.
    take(QStringLiteral("in: Texte"));
    EXPECT_EQ(panel->searchState().scopeBoardID, texte.id);
    EXPECT_FALSE(panel->scopeHistoryOnly());
    EXPECT_FALSE(panel->boardScopeRemoved());
    EXPECT_EQ(panel->query(), QString());

    panel->setQuery(QStringLiteral("verl"));
    take(QStringLiteral("nur Verlauf"));
    EXPECT_TRUE(panel->scopeHistoryOnly());
    // Board scope and history scope exclude each other, so taking one empties the other, in both
    // directions.
    EXPECT_EQ(panel->searchState().scopeBoardID, std::nullopt);

    panel->setQuery(QStringLiteral("überall"));
    take(QStringLiteral("überall"));
    EXPECT_FALSE(panel->scopeHistoryOnly());
    // "überall" leaves the history scope and also records that the board scope was removed, which
    // taking a board had left false.
    EXPECT_TRUE(panel->boardScopeRemoved());

    panel->setQuery(QStringLiteral("term"));
    take(QStringLiteral("Terminal"));
    EXPECT_EQ(panel->filters().appName, QStringLiteral("Terminal"));
    EXPECT_EQ(panel->query(), QString());
    panel->setQuery(QStringLiteral("bild"));
    // The kind is offered although the one row from Terminal is text: unlike the applications,
    // kinds do not depend on the listed rows.
    take(QStringLiteral("Bild"));
    EXPECT_EQ(panel->filters().kind, ClipItemKind::image);
    panel->setQuery(QStringLiteral("gest"));
    take(QStringLiteral("Gestern"));
    EXPECT_EQ(panel->filters().date, DateFilter::yesterday);

    panel->setQuery(QStringLiteral("priv"));
    // The typed letters match the group's own name, though the title begins with "Kontext:".
    take(QStringLiteral("Kontext: Privat"));
    EXPECT_EQ(env->activeContextGroupID(), privat.id);
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Kontext: Privat"));
    panel->setQuery(QStringLiteral("kontext"));
    // Offered because Privat is active at this point; without a context there is nothing to leave.
    take(QStringLiteral("Kontext aus"));
    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
    // The toast says more than the chip's title, so the two texts are checked separately.
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Kontext aus – alle Boards"));
    EXPECT_EQ(panel->query(), QString());
}

TEST_F(PanelFilterSuggestionsTest, TabTakesTheFirstSuggestionThroughTheModel) {
    build();
    panel->setQuery(QStringLiteral("woche"));
    EXPECT_EQ(panel->filterSuggestionChips().size(), 1);
    EXPECT_EQ(panel->filterSuggestionChips()[0].toMap()["title"], QStringLiteral("Letzte 7 Tage"));
    EXPECT_EQ(panel->filterSuggestionChips()[0].toMap()["symbol"], QStringLiteral("calendar"));
    panel->applyFilterSuggestion(0);
    EXPECT_EQ(panel->filters().date, DateFilter::week);
    // The taken suggestion emptied the query, and the date filter now set would hide the dates as
    // well.
    EXPECT_TRUE(panel->filterSuggestionChips().isEmpty());
    // An index that is no longer offered does nothing.
    panel->applyFilterSuggestion(3);
    EXPECT_EQ(panel->filters().date, DateFilter::week);
}

TEST_F(PanelFilterSuggestionsTest, ToggleWorkContext) {
    build();
    // Switching to the active context again does nothing and shows no toast.
    panel->toggleWorkContext(std::nullopt);
    EXPECT_FALSE(panel->toast()->isVisible());

    // Switched on first, so that the change of context can be seen to switch it off.
    panel->setIncludeOtherContexts(true);
    panel->toggleWorkContext(kunden.id);
    EXPECT_EQ(env->activeContextGroupID(), kunden.id);
    EXPECT_FALSE(panel->includeOtherContexts());
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Kontext: Kunden"));
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::info);
    // The token tells one toast from the next. If it stays the same after the repeated call, no
    // new toast was raised, which the unchanged message alone could not show.
    const int token = panel->toast()->token();
    panel->toggleWorkContext(kunden.id);
    EXPECT_EQ(panel->toast()->token(), token);

    // A board of the group stays shown while the group is active; a board of another group
    // moves the panel to the history; a board without a group stays.
    panel->selectBoard(*angebote.id);
    // Kunden is active up to here, so this call takes the context away from the shown board
    // "Angebote".
    panel->toggleWorkContext(privat.id);
    EXPECT_EQ(panel->section(), PanelSection::history());
    panel->selectBoard(*texte.id);
    panel->toggleWorkContext(kunden.id);
    EXPECT_EQ(panel->section(), PanelSection::board(*texte.id));

    // The same argument did nothing at the start of the test; now Kunden is active, so it ends the
    // context and raises a toast.
    panel->toggleWorkContext(std::nullopt);
    EXPECT_EQ(env->activeContextGroupID(), std::nullopt);
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Kontext aus – alle Boards"));
}

}  // namespace
