// The board editor's start state, its choices and its save step.
#include <BoardEditorModel.h>

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Drives a BoardEditorModel through its setters, without a window or an event loop, and checks
// what it derives from them. The palette and symbol lists come back as variant maps, from which
// two helpers pick the entry flagged as selected. What leaves the model on submit() is caught by a
// Recorder, which turns each save signal into one Saved entry. A test that checks saving therefore
// connects its Recorder before it calls submit(), then looks at both the number of entries and
// their content.
struct Saved {
    QString name;
    QString colorHex;
    QString symbolName;
    bool isProtected = false;
};

// The connection captures this, so a Recorder has to stay where it was built and the editor must
// not emit save after it is gone. The tests declare the editor first and the Recorder second, in
// the same scope.
struct Recorder {
    explicit Recorder(BoardEditorModel& editor) {
        QObject::connect(&editor, &BoardEditorModel::save,
                         [this](const QString& n, const QString& c, const QString& s, bool p) {
                             // Filled by position: the signal's argument order has to match the
                             // field order of Saved, and swapping two of the strings would still
                             // compile.
                             saves.append({n, c, s, p});
                         });
    }
    QList<Saved> saves;
};

// Zero-based position of the first swatch flagged as selected, or -1 when the colour matches none.
int selectedSwatch(const BoardEditorModel& editor) {
    const QVariantList swatches = editor.swatches();
    for (int i = 0; i < swatches.size(); ++i) {
        if (swatches[i].toMap().value(QStringLiteral("selected")).toBool()) return i;
    }
    return -1;
}

// Expects exactly one selected cell. The empty string is a real result, the no-symbol cell, so a
// missing selection yields "?" to keep the two apart.
QString selectedSymbol(const BoardEditorModel& editor) {
    QStringList selected;
    for (const QVariant& cell : editor.symbolCells()) {
        const QVariantMap map = cell.toMap();
        if (map.value(QStringLiteral("selected")).toBool()) {
            selected.append(map.value(QStringLiteral("symbolName")).toString());
        }
    }
    EXPECT_EQ(selected.size(), 1);
    return selected.value(0, QStringLiteral("?"));
}

TEST(BoardEditorModelTest, ANewBoard) {
    BoardEditorModel editor;
    editor.setIsNew(true);
    editor.setColorHex(QStringLiteral("#42A5F5"));
    EXPECT_EQ(editor.heading(), QStringLiteral("Neues Board"));
    EXPECT_EQ(editor.saveTitle(), QStringLiteral("Anlegen"));
    EXPECT_FALSE(editor.canSave());
    // #42A5F5 is the sixth palette colour, hence index 5.
    EXPECT_EQ(selectedSwatch(editor), 5);
    EXPECT_EQ(selectedSymbol(editor), QString());
    EXPECT_FALSE(editor.isProtected());
}

TEST(BoardEditorModelTest, EditingAProtectedBoard) {
    BoardEditorModel editor;
    Recorder recorder(editor);
    editor.setIsNew(false);
    editor.setName(QStringLiteral("Rechnungen"));
    editor.setColorHex(QStringLiteral("#66BB6A"));
    editor.setSymbolName(QStringLiteral("folder"));
    editor.setIsProtected(true);
    EXPECT_EQ(editor.heading(), QStringLiteral("Board bearbeiten"));
    EXPECT_EQ(editor.saveTitle(), QStringLiteral("Sichern"));
    EXPECT_TRUE(editor.canSave());
    EXPECT_EQ(selectedSwatch(editor), 3);
    EXPECT_EQ(selectedSymbol(editor), QStringLiteral("folder"));
    EXPECT_TRUE(editor.submit());
    // Stops the test here if nothing was recorded, since saves[0] below needs an entry.
    ASSERT_EQ(recorder.saves.size(), 1);
    EXPECT_EQ(recorder.saves[0].name, QStringLiteral("Rechnungen"));
    EXPECT_EQ(recorder.saves[0].colorHex, QStringLiteral("#66BB6A"));
    EXPECT_EQ(recorder.saves[0].symbolName, QStringLiteral("folder"));
    EXPECT_TRUE(recorder.saves[0].isProtected);
}

TEST(BoardEditorModelTest, TheNameIsSavedTrimmedOfBlanksAndTabsAndNeverEmpty) {
    // A null saved means that submit() must refuse and emit nothing. Only the ends are trimmed:
    // "Zwei  Worte" keeps both inner blanks, while the no-break space and the em space around
    // "Neu" go.
    struct Case { const char* typed; bool canSave; const char* saved; };
    const Case cases[] = {
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"\t \t", false, nullptr},
        {"  Projekt X\t", true, "Projekt X"},
        {"Zwei  Worte", true, "Zwei  Worte"},
        {"\u00A0Neu\u2003", true, "Neu"},
        // A line break is no blank: it stays.
        {"\nNeu", true, "\nNeu"},
    };
    for (const Case& c : cases) {
        // A fresh editor and Recorder for each case, so the expected count is always one or zero.
        BoardEditorModel editor;
        Recorder recorder(editor);
        editor.setName(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor.canSave(), c.canSave) << c.typed;
        EXPECT_EQ(editor.submit(), c.canSave) << c.typed;
        if (c.saved) {
            ASSERT_EQ(recorder.saves.size(), 1) << c.typed;
            EXPECT_EQ(recorder.saves[0].name, QString::fromUtf8(c.saved)) << c.typed;
        } else {
            EXPECT_TRUE(recorder.saves.isEmpty()) << c.typed;
        }
    }
}

TEST(BoardEditorModelTest, ChoosingColourAndSymbol) {
    BoardEditorModel editor;
    Recorder recorder(editor);
    editor.setName(QStringLiteral("Board"));
    editor.setColorHex(QStringLiteral("#EF5350"));
    // The dot colour comes back in lower case with the alpha in front: #EF5350 becomes #ffef5350.
    EXPECT_EQ(editor.dotColor(), QStringLiteral("#ffef5350"));
    editor.setColorHex(QStringLiteral("#AB47BC"));
    EXPECT_EQ(selectedSwatch(editor), 6);
    // The no-symbol cell's dot follows the colour at once.
    EXPECT_EQ(editor.dotColor(), QStringLiteral("#ffab47bc"));
    editor.setSymbolName(QStringLiteral("star"));
    // Choosing the same symbol again keeps it selected; it does not toggle it off.
    editor.setSymbolName(QStringLiteral("star"));
    EXPECT_EQ(selectedSymbol(editor), QStringLiteral("star"));
    editor.setSymbolName(QString());
    EXPECT_EQ(selectedSymbol(editor), QString());
    editor.submit();
    ASSERT_EQ(recorder.saves.size(), 1);
    // The colour is saved as it was set, not in the dot's alpha form.
    EXPECT_EQ(recorder.saves[0].colorHex, QStringLiteral("#AB47BC"));
    EXPECT_EQ(recorder.saves[0].symbolName, QString());
}

TEST(BoardEditorModelTest, AColourOutsideThePaletteMarksNoSwatchAndIsKept) {
    BoardEditorModel editor;
    Recorder recorder(editor);
    editor.setIsNew(false);
    editor.setName(QStringLiteral("Alt"));
    editor.setColorHex(QStringLiteral("#123456"));
    EXPECT_EQ(selectedSwatch(editor), -1);
    editor.submit();
    ASSERT_EQ(recorder.saves.size(), 1);
    EXPECT_EQ(recorder.saves[0].colorHex, QStringLiteral("#123456"));
    // A text that is no colour shows a grey dot.
    editor.setColorHex(QStringLiteral("blau"));
    EXPECT_EQ(editor.dotColor(), QString());
}

TEST(BoardEditorModelTest, TheOffersInTheirOrder) {
    BoardEditorModel editor;
    QStringList colours;
    for (const QVariant& swatch : editor.swatches()) {
        colours.append(swatch.toMap().value(QStringLiteral("colorHex")).toString());
    }
    // The swatch indexes expected in the other tests (3, 5 and 6) depend on this order.
    EXPECT_EQ(colours, QStringList({"#EF5350", "#FF9800", "#FDD835", "#66BB6A", "#26C6DA",
                                    "#42A5F5", "#AB47BC", "#8D6E63"}));
    QStringList symbols;
    for (const QVariant& cell : editor.symbolCells()) {
        symbols.append(cell.toMap().value(QStringLiteral("symbolName")).toString());
    }
    // The empty name in front is the no-symbol cell.
    EXPECT_EQ(symbols, QStringList({"", "envelope", "terminal", "link", "folder",
                                    "chevron.left.forwardslash.chevron.right", "photo", "star",
                                    "book"}));
}

}  // namespace
