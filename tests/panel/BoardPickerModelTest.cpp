// The board picker's filter, keys and results: what the user sees and gets for what they type.
#include <BoardPickerModel.h>

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Builds one board as the map the picker takes. The id, name and colour vary between tests. The
// symbol is an invalid QVariant, which stands for no symbol.
QVariantMap board(qint64 id, const QString& name, const QString& colour = QStringLiteral("#EF5350")) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
            {QStringLiteral("colorHex"), colour}, {QStringLiteral("symbolName"), QVariant()},
            {QStringLiteral("isProtected"), false}};
}

// Ids count up from 1 in the order of the names, so a test can name boards by position: context
// ids 1 and 2 are the first two names of the list.
QVariantList boards(const QStringList& names) {
    QVariantList list;
    qint64 id = 1;
    for (const QString& name : names) list.append(board(id++, name));
    return list;
}

// Reads the names back in row order. A row without a name would come out as an empty string and so
// show up as a difference in the comparison.
QStringList namesOf(const QVariantList& rows) {
    QStringList names;
    for (const QVariant& row : rows) names.append(row.toMap().value(QStringLiteral("name")).toString());
    return names;
}

// Records what the picker reports.
struct Results {
    // The lambdas hold this object's address, and no receiver is given that could end the
    // connections early. The recorder must therefore stay where it is for as long as the picker
    // can emit; a copy would stay empty while the original went on recording.
    explicit Results(BoardPickerModel& picker) {
        QObject::connect(&picker, &BoardPickerModel::select, [this](const QVariantMap& b) {
            selected.append(b.value(QStringLiteral("name")).toString());
        });
        QObject::connect(&picker, &BoardPickerModel::create,
                         [this](const QString& name) { created.append(name); });
    }
    // Names in the order of the signals. For created, a list holding one empty string means one
    // create signal with an empty name, while an empty list means no signal at all.
    QStringList selected;
    QStringList created;
};

// Filtering folds case but keeps umlauts apart from their base letters: "BÜ" finds "Büro", "buro"
// does not. Blanks are part of the search text, so " Arbeit" finds nothing.
TEST(BoardPickerModelTest, FilterIgnoresCaseButNotDiacriticsAndIsNotTrimmed) {
    struct Case { const char* filter; QStringList expected; };
    // The double blank in "Team  Intern" is there on purpose: a filter of two blanks matches that
    // name alone. "a" finds it as well, through "Team", but passes over "Ärger".
    const Case cases[] = {
        {"", {"Arbeit", "Garten", "Büro", "Team  Intern", "Ärger"}},
        {"ar", {"Arbeit", "Garten"}},
        {"ARB", {"Arbeit"}},
        {"buro", {}},
        {"BÜ", {"Büro"}},
        {"ä", {"Ärger"}},
        {"a", {"Arbeit", "Garten", "Team  Intern"}},
        {"  ", {"Team  Intern"}},
        {" Arbeit", {}},
        {"M  i", {"Team  Intern"}},
    };
    for (const Case& c : cases) {
        BoardPickerModel picker;
        picker.setBoards(boards({"Arbeit", "Garten", "Büro", "Team  Intern", "Ärger"}));
        // The table holds UTF-8 bytes, so they must be decoded as such for the umlaut cases to
        // mean what they show.
        picker.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(namesOf(picker.rows()), c.expected) << "filter \"" << c.filter << "\"";
        // The create row comes directly after the boards that match. With two matches it has index
        // 2, with no match it has index 0 and is the sole row.
        EXPECT_EQ(picker.createIndex(), c.expected.size()) << c.filter;
    }
}

// The highlight runs from 0 to the create row and stops at both ends. With three boards and no
// filter that is 0 to 3, where 3 creates and 0 to 2 select.
TEST(BoardPickerModelTest, KeysMoveWithinTheRowsAndTheCreateRowAndReturnActivates) {
    struct Case {
        const char* name;
        const char* filter;
        QList<int> keys;
        int expectedIndex;
        QStringList selected;
        QStringList created;
    };
    // With "ar" two boards remain and the create row moves up to index 2. Down, Down, Up therefore
    // goes 0, 1, 2, 1 and ends on "Garten", with nothing selected or created.
    const Case cases[] = {
        {"up on the first row stays", "", {Qt::Key_Up, Qt::Key_Up}, 0, {}, {}},
        {"down to the second board", "", {Qt::Key_Down}, 1, {}, {}},
        {"down as often as boards reaches the create row", "",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3, {}, {}},
        {"down on the create row stays", "",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3, {}, {}},
        {"return on the first row selects it", "", {Qt::Key_Return}, 0, {"Arbeit"}, {}},
        {"enter works as return", "", {Qt::Key_Down, Qt::Key_Enter}, 1, {"Garten"}, {}},
        {"return on the create row with no filter creates \"\"", "",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 3, {}, {""}},
        {"return on a filtered row selects the match", "ar", {Qt::Key_Down, Qt::Key_Return}, 1,
         {"Garten"}, {}},
        {"no match: the create row is highlighted, trimmed name", " Projekt X ",
         {Qt::Key_Return}, 0, {}, {"Projekt X"}},
        {"tabs are trimmed as well", "\tNeu\t", {Qt::Key_Return}, 0, {}, {"Neu"}},
        {"line breaks are not trimmed", "Neu\n", {Qt::Key_Return}, 0, {}, {"Neu\n"}},
        {"blanks only create \"\"", "   ", {Qt::Key_Return}, 0, {}, {""}},
        {"up then down from the create row", "ar", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 1,
         {}, {}},
    };
    for (const Case& c : cases) {
        BoardPickerModel picker;
        // Connected before the first key, since a signal sent earlier would be missed.
        Results results(picker);
        picker.setBoards(boards({"Arbeit", "Garten", "Büro"}));
        picker.setFilter(QString::fromUtf8(c.filter));
        for (const int key : c.keys) {
            // Up, Down, Return and Enter count as handled even when the highlight is already at an
            // end and cannot move.
            EXPECT_TRUE(picker.handleKey(key)) << c.name;
        }
        EXPECT_EQ(picker.selectedIndex(), c.expectedIndex) << c.name;
        // Both lists are compared in every case, so a key that moves the highlight and also
        // activates a row would be noticed.
        EXPECT_EQ(results.selected, c.selected) << c.name;
        EXPECT_EQ(results.created, c.created) << c.name;
    }
}

// False tells the caller that the key is still to be handled, here by the text field. The
// highlight must not move either.
TEST(BoardPickerModelTest, OtherKeysAreLeftToTheField) {
    BoardPickerModel picker;
    picker.setBoards(boards({"Arbeit"}));
    for (const int key : {int(Qt::Key_A), int(Qt::Key_Escape), int(Qt::Key_Tab),
                          int(Qt::Key_Left), int(Qt::Key_Space)}) {
        EXPECT_FALSE(picker.handleKey(key)) << key;
    }
    EXPECT_EQ(picker.selectedIndex(), 0);
}

TEST(BoardPickerModelTest, EveryFilterChangeHighlightsTheFirstRow) {
    BoardPickerModel picker;
    picker.setBoards(boards({"Arbeit", "Garten", "Büro"}));
    picker.handleKey(Qt::Key_Down);
    picker.handleKey(Qt::Key_Down);
    // The highlight has to be away from 0 first, otherwise the reset below could not be seen.
    ASSERT_EQ(picker.selectedIndex(), 2);
    picker.setFilter(QStringLiteral("a"));
    EXPECT_EQ(picker.selectedIndex(), 0);
    picker.handleKey(Qt::Key_Down);
    picker.setFilter(QStringLiteral("ar"));
    EXPECT_EQ(picker.selectedIndex(), 0);
    // The same text again is no change.
    picker.handleKey(Qt::Key_Down);
    picker.setFilter(QStringLiteral("ar"));
    // Still 1: setting an equal text leaves the highlight alone. A reset here would throw the user
    // back to the first row without any typing.
    EXPECT_EQ(picker.selectedIndex(), 1);
}

// With three boards, index 2 is "Büro" and index 3 the create row. The filter is empty, so the
// name handed on is empty too.
TEST(BoardPickerModelTest, ClickActivatesWithoutMovingTheHighlight) {
    BoardPickerModel picker;
    Results results(picker);
    picker.setBoards(boards({"Arbeit", "Garten", "Büro"}));
    picker.activate(2);
    picker.activate(3);
    EXPECT_EQ(results.selected, QStringList({"Büro"}));
    EXPECT_EQ(results.created, QStringList({""}));
    EXPECT_EQ(picker.selectedIndex(), 0);
}

TEST(BoardPickerModelTest, AHighlightPastTheEndAfterTheBoardsShrankChoosesTheCreateRow) {
    BoardPickerModel picker;
    Results results(picker);
    picker.setBoards(boards({"Arbeit", "Garten", "Büro"}));
    // Index 3 is the create row of three boards. Once one board is left, the rows are 0 and 1, and
    // the index points past both.
    picker.setSelectedIndex(3);
    picker.setBoards(boards({"Arbeit"}));
    // Setting the boards does not pull the highlight back, so the keys have to cope with an index
    // that is too large.
    EXPECT_EQ(picker.selectedIndex(), 3);
    // An index behind the last board is taken as the create row, so Return creates and no board is
    // looked up.
    picker.handleKey(Qt::Key_Return);
    EXPECT_EQ(results.created, QStringList({""}));
    picker.handleKey(Qt::Key_Down);
    // Down limits the index to the create row, which takes it from 3 back to 1.
    EXPECT_EQ(picker.selectedIndex(), 1);
}

// The label quotes the filter as typed, outer blanks included, although the name sent on creation
// is trimmed. Just an entirely empty filter gives the short label.
TEST(BoardPickerModelTest, CreateLabelAndPlaceholder) {
    BoardPickerModel picker;
    EXPECT_EQ(picker.createLabel(), QStringLiteral("Neues Board …"));
    picker.setFilter(QStringLiteral(" Projekt X "));
    EXPECT_EQ(picker.createLabel(), QStringLiteral("Neues Board „ Projekt X “ anlegen"));
    picker.setFilter(QStringLiteral("  "));
    EXPECT_EQ(picker.createLabel(), QStringLiteral("Neues Board „  “ anlegen"));
    // Text that looks like a format placeholder must come through unchanged. Putting it into the
    // label by repeated replacement could swallow the "%1".
    picker.setFilter(QStringLiteral("%@ %1"));
    EXPECT_EQ(picker.createLabel(), QStringLiteral("Neues Board „%@ %1“ anlegen"));
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Speichern in …"));
    picker.setIsMove(true);
    EXPECT_EQ(picker.placeholder(), QStringLiteral("Verschieben nach …"));
}

// The flag sits on the first board outside the context that follows one inside it. With ids 1 and
// 2 in the context that is the third row. With "en" the rows are "Ideen", "Reisen" and "Garten",
// none of them in the context, so there is nothing to divide.
TEST(BoardPickerModelTest, OneDividerBetweenTheContextBoardsAndTheOthers) {
    struct Case { const char* name; QVariantList contextIDs; const char* filter; QList<bool> dividers; };
    const Case cases[] = {
        {"first two of five in the context", {1, 2}, "", {false, false, true, false, false}},
        {"no context", {}, "", {false, false, false, false, false}},
        {"filter hides the context boards", {1, 2}, "en", {false, false, false}},
        {"all in the context", {1, 2, 3, 4, 5}, "", {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        BoardPickerModel picker;
        picker.setBoards(boards({"Arbeit", "Büro", "Ideen", "Reisen", "Garten"}));
        picker.setContextBoardIDs(c.contextIDs);
        picker.setFilter(QString::fromUtf8(c.filter));
        QList<bool> dividers;
        for (const QVariant& row : picker.rows()) {
            // A row without the flag reads as false here, the same as a row that sets it to false.
            dividers.append(row.toMap().value(QStringLiteral("dividerBefore")).toBool());
        }
        EXPECT_EQ(dividers, c.dividers) << c.name;
    }
}

TEST(BoardPickerModelTest, ABoardWithoutIdCountsAsMinusOneForTheContext) {
    BoardPickerModel picker;
    QVariantMap unsaved = board(0, QStringLiteral("Neu"));
    // The helper writes a number as id, so it is replaced by an invalid QVariant to get a board
    // without one.
    unsaved.insert(QStringLiteral("id"), QVariant());
    picker.setBoards({unsaved, board(7, QStringLiteral("Sieben"))});
    picker.setContextBoardIDs({-1});
    const QVariantList rows = picker.rows();
    ASSERT_EQ(rows.size(), 2);
    // A divider before the second row is possible only if the first board was counted as part of
    // the context, which holds just the id -1.
    EXPECT_TRUE(rows[1].toMap().value(QStringLiteral("dividerBefore")).toBool());
}

// Colours are compared as text with the alpha first, so "#66BB6A" becomes "#ff66bb6a". "grün"
// starts with a letter that is no hex digit and gives an empty string. In "#12G456" reading stops
// at the G, and the 12 lands in the lowest byte, which is blue.
TEST(BoardPickerModelTest, ABoardColourThatIsNoColourGivesNoDotColour) {
    BoardPickerModel picker;
    picker.setBoards({board(1, QStringLiteral("A"), QStringLiteral("#66BB6A")),
                      board(2, QStringLiteral("B"), QStringLiteral("grün")),
                      board(3, QStringLiteral("C"), QStringLiteral("#12G456"))});
    const QVariantList rows = picker.rows();
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("dotColor")).toString(), QStringLiteral("#ff66bb6a"));
    EXPECT_EQ(rows[1].toMap().value(QStringLiteral("dotColor")).toString(), QString());
    // The board colours' own lenient reading: the digits up to the first other character.
    EXPECT_EQ(rows[2].toMap().value(QStringLiteral("dotColor")).toString(), QStringLiteral("#ff000012"));
}

}  // namespace
