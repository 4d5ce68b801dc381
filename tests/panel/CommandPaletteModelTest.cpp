// The command palette's rules without a view: which rows a filter shows, the arrow keys, the
// Backspace rule of submenus, and performing a row (use counted first, result handed on).
#include "PanelTestSupport.h"

#include <CommandPaletteModel.h>
#include <SettingsStore.h>


namespace {

// An action that answers with a fixed result. Without a result it answers nothing, which is still
// an answer the handler receives.
PaletteAction leaf(const QString& id, const QString& title, const QString& keywords = {},
                   std::optional<PaletteAction::Result> result = std::nullopt) {
    PaletteAction action;
    action.id = id;
    action.title = title;
    action.symbol = QStringLiteral("textformat");
    action.keywords = keywords;
    // The result is captured by copy, since the function runs long after this helper has returned.
    action.perform = [result] { return result; };
    return action;
}

// A row that opens a submenu. It takes its texts from a leaf and differs in having children and
// nothing to perform.
PaletteAction parent(const QString& id, const QString& title, const QString& keywords,
                     std::vector<PaletteAction> children) {
    PaletteAction action = leaf(id, title, keywords);
    action.children = std::move(children);
    // Calling an empty function would throw, so the palette has to open the children of such a row
    // without trying to run it.
    action.perform = {};
    return action;
}

// The children carry the same keywords as the parent and the recent row. A filter such as
// "übersetz" thus fits all of them, and it is the palette's own rule that leaves the five children
// alone.
std::vector<PaletteAction> translationChildren() {
    const QString keywords = QStringLiteral("ki ai übersetzung translate translation language sprache");
    std::vector<PaletteAction> children;
    for (const char* language : {"german", "english", "french", "italian", "spanish"}) {
        children.push_back(leaf(QStringLiteral("ai-translate-") + language,
                                QStringLiteral("Übersetzen: ") + language, keywords));
    }
    return children;
}

// A list shaped like the panel's: a recent translation, the translation submenu, plain rows
// and the case submenu.
std::vector<PaletteAction> sampleActions() {
    const QString keywords = QStringLiteral("ki ai übersetzung translate translation language sprache");
    PaletteAction recent = leaf(QStringLiteral("ai-translate-recent"),
                                QStringLiteral("Übersetzen: Englisch"), keywords);
    // The row has its own id but counts under the key of the language it stands for, so uses from
    // either place add up.
    recent.usageID = QStringLiteral("ai-translate-english");
    return {
        recent,
        parent(QStringLiteral("ai-translate"), QStringLiteral("Übersetzen …"), keywords,
               translationChildren()),
        leaf(QStringLiteral("json-format"), QStringLiteral("JSON formatieren"),
             QStringLiteral("pretty print")),
        leaf(QStringLiteral("lines-sort"), QStringLiteral("Zeilen sortieren"),
             QStringLiteral("liste list sort lines alphabetisch alphabetical")),
        leaf(QStringLiteral("tidy"), QStringLiteral("Text bereinigen"),
             QStringLiteral("text clean tidy leerzeichen whitespace umbrüche aufräumen")),
        parent(QStringLiteral("case-parent"), QStringLiteral("Einfügen als …"),
               QStringLiteral("paste as case umwandeln groß klein upper lower"),
               {leaf(QStringLiteral("case-uppercased"), QStringLiteral("Einfügen als: GROSSBUCHSTABEN"),
                     QStringLiteral("case umwandeln")),
                leaf(QStringLiteral("case-lowercased"), QStringLiteral("Einfügen als: kleinbuchstaben"),
                     QStringLiteral("case umwandeln"))}),
        leaf(QStringLiteral("open-library"), QStringLiteral("Bibliothek öffnen (Boards verwalten)"),
             QStringLiteral("ODD Keywords")),
    };
}

// Reduces rows to their ids in order, which makes a whole list comparable in one expectation.
QStringList ids(const std::vector<PaletteAction>& actions) {
    QStringList out;
    for (const PaletteAction& action : actions) out.append(action.id);
    return out;
}

// Holds a palette filled with the sample list and the answers it hands on, in order. The use
// counts live in the environment's settings, so tests can write them beforehand and read them
// afterwards.
class CommandPaletteModelTest : public PanelTest {
protected:
    std::unique_ptr<CommandPaletteModel> palette;
    QList<std::optional<PaletteAction::Result>> results;

    void SetUp() override {
        // The base comes first because the palette is built on the settings of the environment it
        // sets up.
        PanelTest::SetUp();
        palette = std::make_unique<CommandPaletteModel>(env->settings());
        // Every answer is kept, an empty one as well, so a test can tell an action without a
        // result from one that did not run.
        palette->setResultHandler(
            [this](std::optional<PaletteAction::Result> result) { results.append(result); });
        palette->setActions(sampleActions());
    }
    void TearDown() override {
        // The palette goes before the environment whose settings it was given.
        palette.reset();
        PanelTest::TearDown();
    }

    QStringList visible() const { return ids(palette->visibleActions()); }
    // Finds the row in the list as it is shown now and gives -1 if it is not there. Look it up
    // again after each filter change, submenu or use, since all of these can move the rows.
    // performAt does nothing for -1, so a wrong id shows up as a missing effect.
    int indexOf(const QString& id) const { return int(visible().indexOf(id)); }
};

// While something is typed, a parent is replaced by those of its children that match by
// themselves; the words of the parent do not count. "upper" stands in the parent's keywords alone
// and finds nothing.
TEST_F(CommandPaletteModelTest, AFilterShowsTheMatchingRowsWithParentsOpenedOneLevel) {
    struct Case {
        QString filter;
        QStringList shown;
    };
    const QStringList translations = {"ai-translate-german", "ai-translate-english",
                                      "ai-translate-french", "ai-translate-italian",
                                      "ai-translate-spanish"};
    const Case cases[] = {
        // Empty: the top-level rows as given (no counts, so no frequent section).
        {"", {"ai-translate-recent", "ai-translate", "json-format", "lines-sort", "tidy",
              "case-parent", "open-library"}},
        // By title and keywords: the five children, never the recent row nor the parent.
        {"übersetz", translations},
        // Upper case is lowercased before both tests.
        {"ÜBERSETZ", translations},
        {"JSON", {"json-format"}},
        // A keyword match.
        {"pretty", {"json-format"}},
        {"alphabetical", {"lines-sort"}},
        // Keywords are matched as stored: a lowercased filter does not find "ODD".
        {"odd", {}},
        // Spaces and tabs around the filter do not count; a line break does.
        {" \tjson  ", {"json-format"}},
        {"json\n", {}},
        // A child of the case submenu, found by its title.
        {"kleinbuch", {"case-lowercased"}},
        // Keywords of the children, not those of the parent.
        {"upper", {}},
        {"umwandeln", {"case-uppercased", "case-lowercased"}},
        {"nichts dergleichen", {}},
        // Plain substring, no fuzzy matching.
        {"jsn", {}},
    };
    // The cases share one palette. Each filter replaces the one before, so no case depends on its
    // place in the table.
    for (const Case& c : cases) {
        palette->setFilter(c.filter);
        EXPECT_EQ(visible(), c.shown) << c.filter.toStdString();
        EXPECT_EQ(palette->frequentCount(), 0);
        // The list made for the view must have as many rows as the actions behind it, or an index
        // from the view would hit the wrong action.
        EXPECT_EQ(palette->rowsValue().size(), c.shown.size());
    }
}

// Rows used before are repeated at the top, the most used first, and remain in their usual place
// too. The copies have ids of their own that start with "freq-".
TEST_F(CommandPaletteModelTest, TheFrequentSectionLeadsWhileNothingIsTypedAndCountsForItsRow) {
    env->settings().recordPaletteUse(QStringLiteral("tidy"));
    env->settings().recordPaletteUse(QStringLiteral("tidy"));
    env->settings().recordPaletteUse(QStringLiteral("ai-translate-english"));
    // The uses were written straight to the settings, after the palette had built its rows.
    // Setting the list again builds them with the new counts.
    palette->setActions(sampleActions());

    EXPECT_EQ(palette->frequentCount(), 2);
    EXPECT_EQ(visible().mid(0, 3),
              (QStringList{"freq-tidy", "freq-ai-translate-english", "ai-translate-recent"}));
    // Two copies plus the seven rows of the top level.
    EXPECT_EQ(palette->rowsValue().size(), 9);

    // Anything but white space typed hides the section; white space keeps it.
    palette->setFilter(QStringLiteral("  "));
    EXPECT_EQ(palette->frequentCount(), 2);
    palette->setFilter(QStringLiteral("t"));
    EXPECT_EQ(palette->frequentCount(), 0);
    EXPECT_FALSE(visible().contains("freq-tidy"));
    // The section has to be back before the next step, which looks for one of its rows.
    palette->setFilter(QString());

    // The frequent copy counts under the key of the row it repeats.
    palette->performAt(indexOf("freq-ai-translate-english"));
    const QMap<QString, qint64> usage = env->settings().paletteUsage();
    // One use recorded above and one from the copy make 2, which shows that no second key was
    // started.
    EXPECT_EQ(usage.value("ai-translate-english"), 2);
    EXPECT_FALSE(usage.contains("freq-ai-translate-english"));

    // A palette left open after a row shows the new counts at once.
    palette->performAt(indexOf("json-format"));
    palette->performAt(indexOf("json-format"));
    // Three uses put this row ahead of the two others, which have two each. The index is looked up
    // each time because the first use adds a copy at the top and moves the plain row from 4 to 5.
    palette->performAt(indexOf("json-format"));
    EXPECT_EQ(palette->frequentCount(), 3);
    EXPECT_EQ(visible().first(), "freq-json-format");

    // Opening a submenu hides the section.
    palette->performAt(indexOf("case-parent"));
    EXPECT_EQ(palette->frequentCount(), 0);
}

TEST_F(CommandPaletteModelTest, ArrowKeysStopAtTheEndsAndTypingSelectsTheFirstRow) {
    // No use is recorded, so the rows are the seven of the sample list and the last index is 6.
    const int last = int(palette->visibleActions().size()) - 1;
    EXPECT_EQ(palette->selectedIndex(), 0);
    EXPECT_TRUE(palette->handleKey(Qt::Key_Up));
    EXPECT_EQ(palette->selectedIndex(), 0) << "Up on the first row stays";
    // Three presses more than there are rows below the end. Wrapping round or running past the
    // last row would show in the index.
    for (int i = 0; i < last + 3; ++i) EXPECT_TRUE(palette->handleKey(Qt::Key_Down));
    EXPECT_EQ(palette->selectedIndex(), last) << "Down on the last row stays, no wrap";
    EXPECT_TRUE(palette->handleKey(Qt::Key_Up));
    EXPECT_EQ(palette->selectedIndex(), last - 1);

    palette->setFilter(QStringLiteral("e"));
    // The highlight was on the last row but one, so 0 here comes from the changed filter.
    EXPECT_EQ(palette->selectedIndex(), 0) << "a changed filter selects the first row";

    // No rows: Down stays at 0 and Return does nothing.
    palette->setFilter(QStringLiteral("zzz"));
    EXPECT_TRUE(palette->handleKey(Qt::Key_Down));
    // With an empty list 0 is no row at all. Return must check this before it takes an action from
    // the list.
    EXPECT_EQ(palette->selectedIndex(), 0);
    EXPECT_TRUE(palette->handleKey(Qt::Key_Return));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(env->settings().paletteUsage().isEmpty());

    // Other keys reach the search field.
    EXPECT_FALSE(palette->handleKey(Qt::Key_A));
    EXPECT_FALSE(palette->handleKey(Qt::Key_Escape));
    EXPECT_FALSE(palette->handleKey(Qt::Key_Left));
}

// The palette takes Backspace just inside a submenu with an empty filter. The filter is not
// trimmed for this, so a single blank is still text that the field has to delete.
TEST_F(CommandPaletteModelTest, BackspaceLeavesASubmenuOnlyWhileTheFilterIsExactlyEmpty) {
    struct Case {
        const char* name;
        bool inSubmenu;
        QString filter;
        bool taken;
        bool inSubmenuAfter;
    };
    const Case cases[] = {
        {"submenu, empty filter", true, "", true, false},
        {"submenu, text in the filter", true, "eng", false, true},
        {"submenu, only a space (not trimmed)", true, " ", false, true},
        {"top level, empty filter", false, "", false, false},
        {"top level, text", false, "j", false, false},
    };
    for (const Case& c : cases) {
        // A case may end inside the submenu. Leaving it also clears the filter, which the lookup
        // on the next line needs: with "eng" left over, the parent row would not be listed.
        palette->leaveSubmenu();
        if (c.inSubmenu) palette->performAt(indexOf("ai-translate"));
        // Set after the submenu is open, so that the text belongs to the level under test.
        palette->setFilter(c.filter);
        // Starts away from the first row where the filter is empty, so that the return to 0 is a
        // visible effect of leaving.
        palette->setSelectedIndex(c.filter.isEmpty() ? 2 : 0);
        EXPECT_EQ(palette->handleKey(Qt::Key_Backspace), c.taken) << c.name;
        EXPECT_EQ(palette->inSubmenu(), c.inSubmenuAfter) << c.name;
        if (c.taken) {
            EXPECT_EQ(palette->filter(), QString()) << c.name;
            EXPECT_EQ(palette->selectedIndex(), 0) << c.name;
            EXPECT_EQ(visible().first(), "ai-translate-recent") << c.name;
        } else {
            // The palette hands the key back and leaves the text alone. If it shortened the filter
            // itself, the field would delete a second character.
            EXPECT_EQ(palette->filter(), c.filter) << c.name << ": the field deletes a character";
        }
    }
    // Opening a submenu and leaving it with Backspace are not uses.
    EXPECT_TRUE(env->settings().paletteUsage().isEmpty());
}

TEST_F(CommandPaletteModelTest, ASubmenuShowsItsBackRowFirstWhateverIsTyped) {
    palette->setFilter(QString());
    EXPECT_EQ(palette->placeholder(), QStringLiteral("Aktion suchen …"));
    palette->performAt(indexOf("ai-translate"));
    EXPECT_TRUE(palette->inSubmenu());
    // The back row takes index 0, so the first child is at 1.
    EXPECT_EQ(visible(), (QStringList{"__back", "ai-translate-german", "ai-translate-english",
                                      "ai-translate-french", "ai-translate-italian",
                                      "ai-translate-spanish"}));
    // The placeholder is the parent's title, "Übersetzen …", without the ellipsis and the blank
    // before it.
    EXPECT_EQ(palette->placeholder(), QStringLiteral("Übersetzen"));
    EXPECT_EQ(palette->visibleActions().front().title, QStringLiteral("Zurück"));
    EXPECT_EQ(palette->visibleActions().front().symbol, QStringLiteral("chevron.left"));
    EXPECT_TRUE(palette->rowsValue().first().toMap().value("isBack").toBool());

    palette->setFilter(QStringLiteral("SPAN"));
    // The back row is exempt from the filter. Without it a filter with no match would leave the
    // mouse no way out.
    EXPECT_EQ(visible(), (QStringList{"__back", "ai-translate-spanish"}));
    palette->setFilter(QStringLiteral("nichts"));
    EXPECT_EQ(visible(), QStringList{"__back"}) << "the back row stays when nothing matches";

    // The back row leaves the submenu and is never counted.
    palette->performAt(0);
    EXPECT_FALSE(palette->inSubmenu());
    EXPECT_EQ(palette->filter(), QString());
    EXPECT_TRUE(env->settings().paletteUsage().isEmpty());
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(CommandPaletteModelTest, PerformingCountsTheUseFirstThenHandsTheAnswerOn) {
    std::vector<PaletteAction> actions = sampleActions();
    // Empty until the action runs, so an action that never ran differs from one that saw a count
    // of 0. The action writes through a reference, so this variable has to outlive the calls
    // below.
    std::optional<qint64> countSeenByAction;
    // Indexes 2 and 3 are "json-format" and "lines-sort" in the sample list. Both are changed
    // before the list is moved into the palette.
    actions[2].perform = [this, &countSeenByAction]() -> std::optional<PaletteAction::Result> {
        countSeenByAction = env->settings().paletteUsage().value("json-format", 0);
        return PaletteAction::Result::draft(QStringLiteral("{\n}"));
    };
    actions[3].perform = [] { return std::optional(PaletteAction::Result::pasteText("a, b")); };
    palette->setActions(std::move(actions));

    palette->performAt(indexOf("json-format"));
    EXPECT_EQ(countSeenByAction, 1) << "the use is recorded before the action runs";
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0], PaletteAction::Result::draft(QStringLiteral("{\n}")));

    // The second row goes by way of the highlight and Return, which must lead to the same result
    // as a call with an index.
    palette->setSelectedIndex(indexOf("lines-sort"));
    EXPECT_TRUE(palette->handleKey(Qt::Key_Return));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1], PaletteAction::Result::pasteText(QStringLiteral("a, b")));

    // No answer is handed on as well.
    palette->performAt(indexOf("tidy"));
    ASSERT_EQ(results.size(), 3);
    // The handler is called with an empty optional. The caller thus learns that the action ran,
    // even though there is nothing to paste or edit.
    EXPECT_FALSE(results[2].has_value());

    // The recent translation counts under its language's key.
    palette->performAt(indexOf("ai-translate-recent"));
    EXPECT_EQ(env->settings().paletteUsage().value("ai-translate-english"), 1);
    EXPECT_FALSE(env->settings().paletteUsage().contains("ai-translate-recent"));

    // Opening a submenu counts nothing and answers nothing; out of range does nothing.
    const int before = int(results.size());
    palette->performAt(indexOf("case-parent"));
    palette->performAt(-1);
    // One past the last row. The submenu is open by now and shows the back row and two children,
    // so this is 3.
    palette->performAt(int(palette->visibleActions().size()));
    EXPECT_EQ(results.size(), before);
    EXPECT_FALSE(env->settings().paletteUsage().contains("case-parent"));
    // Still open, so neither bad index was taken for the back row at 0.
    EXPECT_TRUE(palette->inSubmenu());
    EXPECT_EQ(palette->selectedIndex(), 0);
}

// An open submenu is found again in the new list. If its parent is still offered, level and filter
// stay as they were; if not, the palette returns to a fresh top level.
TEST_F(CommandPaletteModelTest, ANewListKeepsAnOpenSubmenuStillOfferedAndLeavesOneGone) {
    palette->performAt(indexOf("case-parent"));
    palette->setFilter(QStringLiteral("klein"));
    palette->setActions(sampleActions());
    EXPECT_TRUE(palette->inSubmenu());
    EXPECT_EQ(palette->filter(), QStringLiteral("klein"));
    EXPECT_EQ(visible(), (QStringList{"__back", "case-lowercased"}));

    // The last two entries are "open-library" and "case-parent". Both go, and with the second the
    // submenu that is open.
    std::vector<PaletteAction> without = sampleActions();
    without.pop_back();
    without.pop_back();
    palette->setActions(std::move(without));
    EXPECT_FALSE(palette->inSubmenu());
    // "klein" was typed for the submenu and would hide nearly the whole top level, so it goes with
    // it.
    EXPECT_EQ(palette->filter(), QString());
    EXPECT_EQ(palette->selectedIndex(), 0);
}

}  // namespace
