// The overlay cards load and bind without a single warning in every state they show, and their
// controls report what the user did: typed text, keys, buttons.
#include "PanelViewTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <IconImageProvider.h>
#include <IconTable.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Exercises the overlay cards on their own, outside the panel: initial properties go in, input
// follows, and signals come out. load creates a card and lets it settle, and the helpers then find
// its controls by object name. Signal spies are attached between load and the first input, or an
// emission would be missed. Keys are sent to the window and land on whichever item has the focus,
// so keyboard tests first wait for the card to take it. Every test ends by checking for warnings,
// so a broken binding fails it even if the signals are right.
QVariantMap boardMap(qint64 id, const QString& name, const QString& colour) {
    return {{"id", id}, {"name", name}, {"colorHex", colour}, {"symbolName", QVariant()},
            {"isProtected", false}};
}

// "ar" occurs in the first two names but not in the third, which the filter test relies on. The
// last colour is deliberately not a colour value.
QVariantList threeBoards() {
    return {boardMap(1, "Arbeit", "#EF5350"), boardMap(2, "Garten", "#66BB6A"),
            boardMap(3, "Büro", "kein")};
}

class OverlayCardsViewTest : public PanelCardViewTest {
protected:
    OverlayCardsViewTest() : PanelCardViewTest(QSize(560, 480)) {}

    // Loads qrc:/tavrin/panel/qml/<file> with the icons and texts and `properties`.
    QQuickItem* load(const QString& file, QVariantMap properties) {
        properties.insert("texts", QVariant::fromValue(texts.get()));
        // The cards named here get no icons, since setting a property that a component does not
        // declare causes a warning. A new card that has no icons property belongs in this list.
        if (file != "PasteEditOverlay.qml" && file != "RenameClipOverlay.qml" &&
            file != "CollectionRenameCard.qml" && file != "SnippetEditorOverlay.qml" &&
            file != "JoinPasteOverlay.qml") {
            properties.insert("icons", QVariant::fromValue(&icons));
        }
        QQuickItem* item = create(file, properties);
        // Null means that the card could not be created, so the tests assert on the result before
        // using it.
        if (item == nullptr) return nullptr;
        settle();
        return item;
    }

    // A missing name is recorded as a failure here but does not end the test; the caller gets
    // null.
    QQuickItem* child(QQuickItem* card, const char* name) {
        QQuickItem* found = find(card, QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(QQuickItem* card, const char* buttonName) {
        QQuickItem* button = child(card, buttonName);
        // Emits the button's signal directly, without a mouse event. This would work on a disabled
        // or hidden button too, so those states are checked separately.
        if (button) QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    // QTest has no keyClicks for a QWindow.
    void typeText(const char* text) {
        // Sends one key per char, so the text has to be ASCII: an umlaut in UTF-8 would arrive as
        // two keys.
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
        settle();
    }

};

TEST_F(OverlayCardsViewTest, EveryCardLoadsInEveryStateWithoutWarnings) {
    // The states include the sparse ones, such as no boards, no properties at all and an unknown
    // separator, where bindings meet empty or unexpected values.
    struct Case { const char* name; const char* file; QVariantMap properties; int width; };
    const Case cases[] = {
        {"picker", "BoardPickerOverlay.qml",
         {{"boards", threeBoards()}, {"contextBoardIDs", QVariantList{1}}}, 300},
        {"picker, move, no boards", "BoardPickerOverlay.qml",
         {{"boards", QVariantList()}, {"isMove", true}}, 300},
        {"new board", "BoardEditorOverlay.qml", {{"isNew", true}, {"colorHex", "#42A5F5"}}, 340},
        {"edited board", "BoardEditorOverlay.qml",
         {{"isNew", false}, {"name", "Rechnungen"}, {"colorHex", "#66BB6A"},
          {"symbolName", "folder"}, {"isProtected", true}}, 340},
        {"new snippet", "SnippetEditorOverlay.qml", {}, 400},
        {"code snippet", "SnippetEditorOverlay.qml",
         {{"isExisting", true}, {"title", "Schleife"}, {"text", "for (;;) { }"}}, 400},
        {"image title", "SnippetEditorOverlay.qml",
         {{"isExisting", true}, {"textEditable", false}, {"title", "Logo"}}, 400},
        {"rename untitled", "RenameClipOverlay.qml", {}, 360},
        {"rename titled", "RenameClipOverlay.qml", {{"currentTitle", "IBAN privat"}}, 360},
        {"collection", "CollectionRenameCard.qml", {{"name", "Angebote"}}, 320},
        {"paste edit", "PasteEditOverlay.qml", {{"text", "Hallo\nWelt"}}, 460},
        {"join", "JoinPasteOverlay.qml", {{"count", 3}, {"separator", "comma"}}, 340},
        {"join, unknown separator", "JoinPasteOverlay.qml",
         {{"count", 2}, {"separator", "x"}}, 340},
    };
    for (const Case& c : cases) {
        QQuickItem* card = load(QString::fromUtf8(c.file), c.properties);
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_EQ(card->width(), c.width) << c.name;
        // A minimum height shows that the content was laid out, without tying the test to exact
        // font sizes.
        EXPECT_GT(card->height(), 60) << c.name;
        expectNoWarnings(c.name);
    }
}

TEST_F(OverlayCardsViewTest, ThePickerTakesTheKeyboardAndReportsTheChoice) {
    QQuickItem* card = load("BoardPickerOverlay.qml", {{"boards", threeBoards()}});
    ASSERT_NE(card, nullptr);
    // The cards are QML types without a C++ class, so the spies name their signals by string; a
    // parameter declared var in QML arrives as QVariant.
    QSignalSpy selected(card, SIGNAL(select(QVariant)));
    QSignalSpy created(card, SIGNAL(create(QString)));
    // The wait gives the card time to move the focus to its field.
    settle(150);
    QQuickItem* field = child(card, "filterField");
    ASSERT_TRUE(field->hasActiveFocus());
    // The filter ignores case and matches inside a name: "ar" leaves "Arbeit" and "Garten", the
    // first is highlighted, and Down moves to "Garten".
    typeText("ar");
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toMap().value("name").toString(), QStringLiteral("Garten"));
    // Typing again highlights the first row; nothing matches, so that is the create row.
    typeText("x");
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(created.size(), 1);
    // The card stays open after a choice and keeps its filter text, so the added "x" makes "arx".
    // No board matches that, and Return reports it as the name of a new board.
    EXPECT_EQ(created[0][0].toString(), QStringLiteral("arx"));
    expectNoWarnings("picker keys");
}

TEST_F(OverlayCardsViewTest, TheBoardEditorSavesOnReturnOnlyWithAName) {
    QQuickItem* card = load("BoardEditorOverlay.qml", {{"isNew", true}, {"colorHex", "#42A5F5"}});
    ASSERT_NE(card, nullptr);
    QSignalSpy saved(card, SIGNAL(save(QString,QString,QString,bool)));
    settle(150);
    ASSERT_TRUE(child(card, "nameField")->hasActiveFocus());
    EXPECT_FALSE(child(card, "saveButton")->isEnabled());
    // Blanks alone do not count as a name, so Return reports nothing.
    typeText("  ");
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(saved.size(), 0);
    // The two blanks are still in the field, so it now holds "  Projekt X "; the saved name is
    // trimmed at both ends.
    typeText("Projekt X ");
    EXPECT_TRUE(child(card, "saveButton")->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), QStringLiteral("Projekt X"));
    EXPECT_EQ(saved[0][1].toString(), QStringLiteral("#42A5F5"));
    // No symbol was picked, and the signal carries that as an empty string.
    EXPECT_EQ(saved[0][2].toString(), QString());
    EXPECT_FALSE(saved[0][3].toBool());
    expectNoWarnings("board editor");
}

TEST_F(OverlayCardsViewTest, EditBeforePastePastesAnyNonEmptyTextUnchanged) {
    QQuickItem* card = load("PasteEditOverlay.qml", {{"text", "Hallo"}});
    ASSERT_NE(card, nullptr);
    QSignalSpy pasted(card, SIGNAL(paste(QString)));
    QSignalSpy cancelled(card, SIGNAL(cancel()));
    settle(150);
    QQuickItem* button = child(card, "pasteButton");
    EXPECT_TRUE(button->isEnabled());
    // pasteEditor wraps the item that takes the input; its editor property gives access to that
    // inner item, which holds the focus and the text.
    auto* editor = child(card, "pasteEditor")->property("editor").value<QQuickItem*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasActiveFocus());
    editor->setProperty("text", QString());
    settle();
    EXPECT_FALSE(button->isEnabled());
    // Unlike a board name, a single blank is enough here: only an empty text disables the button.
    editor->setProperty("text", QStringLiteral(" "));
    settle();
    EXPECT_TRUE(button->isEnabled());
    click(card, "pasteButton");
    editor->setProperty("text", QStringLiteral("\n Text \n"));
    // Ctrl+Return pastes from the keyboard, and the line breaks around the text are kept.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[0][0].toString(), QStringLiteral(" "));
    EXPECT_EQ(pasted[1][0].toString(), QStringLiteral("\n Text \n"));
    click(card, "cancelButton");
    EXPECT_EQ(cancelled.size(), 1);
    expectNoWarnings("paste edit");
}

TEST_F(OverlayCardsViewTest, TheCollectionNameIsPassedAsTyped) {
    struct Case { const char* typed; const char* how; };
    // The card neither trims nor rejects a name, not even an empty one; that is left to whoever
    // receives the signal. Both ways of saving are covered.
    const Case cases[] = {{"  Neu  ", "button"}, {"", "button"}, {" Angebote 2 ", "return"}};
    for (const Case& c : cases) {
        QQuickItem* card = load("CollectionRenameCard.qml", {{"name", "Angebote"}});
        ASSERT_NE(card, nullptr);
        QSignalSpy saved(card, SIGNAL(save(QString)));
        settle(150);
        QQuickItem* field = child(card, "nameField");
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("Angebote"));
        field->setProperty("text", QString::fromUtf8(c.typed));
        if (QByteArray(c.how) == "button") {
            click(card, "saveButton");
        } else {
            // The card gives its field the keyboard a moment after it appears.
            ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
            QTest::keyClick(window.get(), Qt::Key_Return);
        }
        ASSERT_EQ(saved.size(), 1) << c.typed;
        EXPECT_EQ(saved[0][0].toString(), QString::fromUtf8(c.typed));
        // Taking the card off the list before deleting it leaves no dangling pointer there, and
        // the next round starts without an older card that could hold the keyboard.
        delete loaded.takeLast();
    }
    expectNoWarnings("collection rename");
}

TEST_F(OverlayCardsViewTest, RenameOffersRemovalOnlyForATitledClip) {
    QQuickItem* untitled = load("RenameClipOverlay.qml", {});
    ASSERT_NE(untitled, nullptr);
    EXPECT_FALSE(child(untitled, "removeButton")->isVisible());
    QQuickItem* titled = load("RenameClipOverlay.qml", {{"currentTitle", "IBAN"}});
    ASSERT_NE(titled, nullptr);
    QSignalSpy saved(titled, SIGNAL(save(QString)));
    EXPECT_TRUE(child(titled, "removeButton")->isVisible());
    // Removing a title is reported through the same save signal, with an empty string.
    click(titled, "removeButton");
    child(titled, "titleField")->setProperty("text", QStringLiteral(" IBAN neu\t"));
    // Setting text from code does not emit textEdited, which a text field sends only for user
    // input, so the test emits it itself.
    QMetaObject::invokeMethod(child(titled, "titleField"), "textEdited");
    click(titled, "saveButton");
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0][0].toString(), QString());
    // The leading blank and the trailing tab are trimmed, unlike in the collection card.
    EXPECT_EQ(saved[1][0].toString(), QStringLiteral("IBAN neu"));
    expectNoWarnings("rename");
}

TEST_F(OverlayCardsViewTest, TheSnippetEditorShowsTheTextEditorOnlyWhereTheTextIsEdited) {
    QQuickItem* image = load("SnippetEditorOverlay.qml",
                             {{"isExisting", true}, {"textEditable", false}, {"title", ""}});
    ASSERT_NE(image, nullptr);
    QSignalSpy saved(image, SIGNAL(save(QString,QVariant)));
    EXPECT_FALSE(child(image, "textEditor")->isVisible());
    // Without an editable text there is nothing to require, so saving is possible even with an
    // empty title.
    EXPECT_TRUE(child(image, "saveButton")->isEnabled());
    click(image, "saveButton");
    ASSERT_EQ(saved.size(), 1);
    // The text argument is null rather than an empty string, which lets the receiver tell "no text
    // edited" from "text cleared".
    EXPECT_TRUE(saved[0][1].isNull());

    QQuickItem* fresh = load("SnippetEditorOverlay.qml", {});
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(child(fresh, "textEditor")->isVisible());
    EXPECT_FALSE(child(fresh, "saveButton")->isEnabled());
    // A text alone enables saving; the title is still empty.
    child(fresh, "textEditor")->setProperty("text", QStringLiteral("x"));
    settle();
    EXPECT_TRUE(child(fresh, "saveButton")->isEnabled());
    expectNoWarnings("snippet");
}

// The title takes the keyboard a moment after the snippet editor shows. On a busy machine that
// moment can come after a click into the text: what is typed there stays whole.
TEST_F(OverlayCardsViewTest, TheTextClickedBeforeTheTitleTookTheKeyboardKeepsIt) {
    QQuickItem* card = load("SnippetEditorOverlay.qml", {});
    ASSERT_NE(card, nullptr);
    // The timer is looked up so that the test can trigger the late moment itself instead of
    // depending on how fast the machine is.
    auto* titleFocus = card->findChild<QObject*>(QStringLiteral("firstFocusTimer"));
    ASSERT_NE(titleFocus, nullptr);
    auto* text = child(card, "textEditor")->property("editor").value<QQuickItem*>();
    ASSERT_NE(text, nullptr);
    // The click position is taken after the next frame, when the editor has its final place.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreAfterNextFrame(window.get(), text));
    settle();
    typeText("Ja");
    // Emits the timer's signal in the middle of the word. If the title took the focus now, "na"
    // would land there and the text would stay "Ja".
    QMetaObject::invokeMethod(titleFocus, "triggered");
    settle();
    typeText("na");
    EXPECT_EQ(child(card, "textEditor")->property("text").toString(), QStringLiteral("Jana"));
    EXPECT_EQ(child(card, "titleField")->property("text").toString(), QString());
    expectNoWarnings("a late moment");
}

TEST_F(OverlayCardsViewTest, TheJoinCardTakesTheKeyboardAndReportsEachChoiceAtOnce) {
    QQuickItem* card = load("JoinPasteOverlay.qml", {{"count", 3}, {"separator", "unbekannt"}});
    ASSERT_NE(card, nullptr);
    QSignalSpy chosen(card, SIGNAL(choose(QString)));
    QSignalSpy pasted(card, SIGNAL(paste(QString)));
    QSignalSpy cancelled(card, SIGNAL(cancel()));
    settle(150);
    // The card itself holds the focus, not a field in it, so the arrow keys reach it directly.
    EXPECT_TRUE(card->hasActiveFocus());
    // An unknown stored value shows the first separator and is not rewritten by showing.
    EXPECT_TRUE(child(card, "separator-newline")->property("checked").toBool());
    EXPECT_EQ(chosen.size(), 0);
    // Down moves from the first separator to the second and reports "comma" at once; Return then
    // pastes that same value.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("comma"));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0][0].toString(), QStringLiteral("comma"));
    // A click on a row chooses it; "Abbrechen" keeps the choice made.
    QMetaObject::invokeMethod(child(card, "separator-semicolon"), "clicked");
    click(card, "cancelButton");
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].toString(), QStringLiteral("semicolon"));
    EXPECT_EQ(cancelled.size(), 1);
    // Cancelling adds no paste and does not take back the choice: the one paste counted is the
    // earlier "comma".
    EXPECT_EQ(pasted.size(), 1);
    expectNoWarnings("join");
}

}  // namespace
