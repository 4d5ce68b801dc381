// The footer's status and key hints, and the empty state of the list, as tables.
#include <PanelEmptyState.h>
#include <PanelFooter.h>

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using Status = PanelFooter::Status;

// Joins keys and label with one space, so a table row can hold a hint as a single string and a
// failure prints readable text. The order of the hints is kept and therefore compared as well.
QStringList hintLines(const PanelFooter::Content& content) {
    QStringList lines;
    for (const PanelFooter::Hint& hint : content.hints) lines.append(hint.keys + " " + hint.label);
    return lines;
}

// Checks which status wins when several conditions hold: missing paste trust, then Ctrl held, then
// at least two marked rows, then stack marks, then the default legend.
TEST(PanelFooter, StatusTable) {
    struct Case {
        const char* name;
        PanelFooter::State state;
        Status status;
        QString barText;
    };
    // The arguments are positional and follow the order of precedence. The language keeps its
    // default, and the expected texts are German.
    const auto state = [](bool trusted, bool control, int marked, int stack, bool board) {
        PanelFooter::State s;
        s.pasteTrusted = trusted;
        s.controlHeld = control;
        s.markedCount = marked;
        s.stackCount = stack;
        s.boardShown = board;
        return s;
    };
    // With one marked row and two stack marks the marked bar does not appear, since it needs two
    // rows, so the stack bar shows "2 im Stapel". The count in the text belongs to the bar that
    // won: two marks and four stack marks give "2 ausgewählt". States without a bar leave the text
    // empty.
    const std::vector<Case> cases = {
        {"without paste trust the warning comes first, whatever else holds",
         state(false, true, 3, 2, false), Status::pasteWarning, ""},
        {"Ctrl held wins over three marks", state(true, true, 3, 0, false),
         Status::controlLegend, ""},
        {"two marks win over stack marks", state(true, false, 2, 4, false), Status::markedBar,
         "2 ausgewählt"},
        {"one mark and two stack marks: the stack bar", state(true, false, 1, 2, true),
         Status::stackBar, "2 im Stapel"},
        {"one mark alone: the default legend", state(true, false, 1, 0, false),
         Status::defaultLegend, ""},
    };
    for (const Case& c : cases) {
        const PanelFooter::Content content = PanelFooter::build(c.state);
        EXPECT_EQ(content.status, c.status) << c.name;
        EXPECT_EQ(content.barText, c.barText) << c.name;
        // The close hint is the same whatever the status. The extra parentheses keep the macro
        // from splitting the braced value at its comma.
        EXPECT_EQ(content.closeHint, (PanelFooter::Hint{"esc", "Schließen"})) << c.name;
    }
    const PanelFooter::Content warning = PanelFooter::build(state(false, false, 0, 0, false));
    EXPECT_EQ(warning.warningSymbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(warning.warningText,
              "Direkt-Einfügen inaktiv – ↩ legt den Inhalt in die Zwischenablage");
    EXPECT_EQ(warning.warningButton, "Einrichten …");
    // The warning takes the place of the key hints, so a state without paste trust lists none.
    EXPECT_TRUE(warning.hints.isEmpty());
    EXPECT_EQ(PanelFooter::build(state(true, false, 2, 0, false)).barSymbol,
              "checkmark.circle.fill");
    // A single stack mark is enough for its bar, while the marked bar above needs two rows.
    EXPECT_EQ(PanelFooter::build(state(true, false, 0, 1, false)).barSymbol,
              "square.stack.3d.up.fill");
}

TEST(PanelFooter, HintTable) {
    struct Case {
        const char* name;
        bool control;
        int marked;
        int stack;
        bool board;
        QStringList hints;
    };
    // A shown board changes the legends: with Ctrl held, pinning gives way to new and edit, so
    // five hints become six. The default legend drops paste-and-stay-open and gains sorting.
    const std::vector<Case> cases = {
        {"Ctrl legend, history", true, 0, 0, false,
         {"Strg+1–9 Schnell einfügen", "Strg+B Board", "Strg+P Pinnen", "Strg+Z Rückgängig",
          "Strg+⌫ Löschen"}},
        {"Ctrl legend, board", true, 0, 0, true,
         {"Strg+1–9 Schnell einfügen", "Strg+B Board", "Strg+N Neu", "Strg+E Bearbeiten",
          "Strg+Z Rückgängig", "Strg+⌫ Löschen"}},
        {"marked-rows bar", false, 2, 0, false,
         {"↩ Zusammen", "Alt+↩ Nacheinander", "Strg+K Aktionen", "Strg+B In Board"}},
        {"stack bar", false, 0, 1, false, {"Alt+↩ Stapel starten", "Strg+␣ Aus-/Abwählen"}},
        {"default legend, history", false, 0, 0, false,
         {"↩ Einfügen", "Strg+↩ Einfügen + offen", "␣ Ansehen", "Strg+K Aktionen",
          "Strg+B Board", "Strg+Umschalt+Klick Auswahl"}},
        {"default legend, board", false, 0, 0, true,
         {"↩ Einfügen", "␣ Ansehen", "Strg+N Neu", "Strg+E Bearbeiten", "Alt+↑↓ Sortieren"}},
    };
    for (const Case& c : cases) {
        // Paste trust is not set, so these rows rely on its default being true; with false the
        // hints would be empty. A fresh state per row keeps values from carrying over.
        PanelFooter::State state;
        state.controlHeld = c.control;
        state.markedCount = c.marked;
        state.stackCount = c.stack;
        state.boardShown = c.board;
        EXPECT_EQ(hintLines(PanelFooter::build(state)), c.hints) << c.name;
    }
}

TEST(PanelFooter, EnglishKeyNames) {
    PanelFooter::State state;
    state.language = AppLanguage::english;
    const PanelFooter::Content content = PanelFooter::build(state);
    // This is the last hint of the default history legend, "Strg+Umschalt+Klick" in German. It has
    // three parts to translate, so a part left in German would show.
    EXPECT_EQ(content.hints.last().keys, "Ctrl+Shift+Click");
    EXPECT_EQ(content.hints.last().label, "Selection");
    EXPECT_EQ(content.closeHint.label, "Close");
}

TEST(PanelEmptyState, Table) {
    struct Case {
        const char* name;
        int rows;
        QString query;
        bool board;
        // No title means that no empty state is expected at all; the symbol is then not compared.
        std::optional<QString> title;
        QString symbol;
    };
    // Rows decide first: with three rows and the query "x" nothing is shown. Without rows a query
    // comes before the board, so "foo" on a board reports no matches and not an empty board. The
    // query is not trimmed, so a single space counts.
    const std::vector<Case> cases = {
        {"rows: nothing shown", 1, "", false, std::nullopt, ""},
        {"rows and a query: nothing shown", 3, "x", true, std::nullopt, ""},
        {"a typed query", 0, "foo", true, "Keine Treffer", "magnifyingglass"},
        {"a lone space is a query", 0, " ", false, "Keine Treffer", "magnifyingglass"},
        {"a lone slash is a query", 0, "/", false, "Keine Treffer", "magnifyingglass"},
        {"empty history", 0, "", false, "Noch nichts kopiert", "sparkles.rectangle.stack"},
        {"empty board", 0, "", true, "Dieses Board ist noch leer", "tray"},
    };
    for (const Case& c : cases) {
        const std::optional<PanelEmptyState::Content> content =
            PanelEmptyState::build(c.rows, c.query, c.board, AppLanguage::german);
        // Ends the test on a mismatch, because the title is dereferenced below on the strength of
        // the content alone.
        ASSERT_EQ(content.has_value(), c.title.has_value()) << c.name;
        if (content) {
            EXPECT_EQ(content->title, *c.title) << c.name;
            EXPECT_EQ(content->symbol, c.symbol) << c.name;
            EXPECT_FALSE(content->hint.isEmpty()) << c.name;
        }
    }
    // Dereferenced without a check, as the empty history row of the table has already shown that
    // this input gives content.
    EXPECT_EQ(PanelEmptyState::build(0, "", false, AppLanguage::german)->hint,
              "Kopiere irgendwo etwas mit Strg+C – es erscheint sofort hier.");
}

}  // namespace
