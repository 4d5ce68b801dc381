// The overlay host inside the panel window: which card each overlay shows and how wide, the
// dimmed backdrop that closes it, the keyboard held by the card, the cards' results reaching
// the panel's operations, and the rename layer of a saved search.
#include "PanelControllerTestSupport.h"

#include <EventLoopWait.h>
#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

class OverlayHostTest : public PanelControllerTest {
protected:
    void SetUp() override {
        PanelControllerTest::SetUp();
        build();
    }

    QQuickWindow* window() { return controller->window(); }

    void settle(int milliseconds = 40) { runEventLoopFor(milliseconds); }

    QQuickItem* host() {
        return controller->rootItem()->property("overlayHost").value<QQuickItem*>();
    }
    QQuickItem* card() { return host()->property("card").value<QQuickItem*>(); }
    QQuickItem* collectionCard() {
        return host()->property("collectionCard").value<QQuickItem*>();
    }
    QQuickItem* child(QQuickItem* item, const char* name) {
        auto* found = item ? item->findChild<QQuickItem*>(QString::fromUtf8(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
        settle();
    }
    void clickAt(QPointF point) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, point.toPoint());
        settle();
    }
    // A point of the dimmed backdrop beside the card.
    QPointF besideTheCard() { return QPointF(12, window()->height() - 12); }

    DisplayItem rowFor(const ClipItem& clip) {
        for (const DisplayItem& row : model().items()) {
            if (row.id == h(clip)) return row;
        }
        ADD_FAILURE() << "no row";
        return {};
    }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
};

TEST_F(OverlayHostTest, EachOverlayShowsItsCardWithItsWidth) {
    const Board board = makeBoard(QStringLiteral("Arbeit"));
    const BoardItem item = addItem(board, QStringLiteral("Gruß"));
    const ClipItem clip = storeText(QStringLiteral("Notiz"));
    controller->showPanel();
    settle();
    const DisplayItem row = rowFor(clip);
    struct Case { const char* name; PanelOverlay overlay; const char* type; int width; };
    const Case cases[] = {
        {"picker", {PanelOverlay::BoardPicker{{row}}}, "BoardPickerOverlay", 300},
        {"new board", {PanelOverlay::BoardEditor{std::nullopt}}, "BoardEditorOverlay", 340},
        {"board", {PanelOverlay::BoardEditor{board}}, "BoardEditorOverlay", 340},
        {"snippet", {PanelOverlay::SnippetEditor{*board.id, item}}, "SnippetEditorOverlay", 400},
        {"join", {PanelOverlay::JoinPaste{{row, row}}}, "JoinPasteOverlay", 340},
        {"rename", {PanelOverlay::RenameClip{row}}, "RenameClipOverlay", 360},
        {"edit before paste", {PanelOverlay::EditBeforePaste{row}}, nullptr, 0},
        {"draft", {PanelOverlay::Draft{QStringLiteral("Entwurf")}}, nullptr, 0},
        {"AI task", {PanelOverlay::AITask{"T", "t", "s"}}, nullptr, 0},
        {"reply", {PanelOverlay::ReplyComposer{QStringLiteral("Hallo")}}, nullptr, 0},
    };
    auto* backdrop = host()->findChild<QQuickItem*>(QStringLiteral("overlayBackdrop"));
    ASSERT_NE(backdrop, nullptr);
    for (const Case& c : cases) {
        model().setOverlay(c.overlay);
        // The layer fades in and counts as shown from its first frame on; for a card in a window
        // of its own that frame comes only after the window has been made and drawn.
        EXPECT_TRUE(waitUntil([&] { return backdrop->isVisible(); })) << c.name;
        QQuickItem* shown = card();
        if (c.type == nullptr) {
            EXPECT_EQ(shown, nullptr) << c.name;
        } else {
            ASSERT_NE(shown, nullptr) << c.name;
            EXPECT_TRUE(QString::fromUtf8(shown->metaObject()->className())
                            .startsWith(QString::fromUtf8(c.type)))
                << c.name << ": " << shown->metaObject()->className();
            EXPECT_EQ(shown->width(), c.width) << c.name;
            // Centred over the panel.
            const QPointF centre = shown->mapToItem(controller->rootItem(),
                                                    QPointF(shown->width() / 2, shown->height() / 2));
            EXPECT_NEAR(centre.x(), controller->rootItem()->width() / 2, 1) << c.name;
        }
        model().closeOverlay();
        EXPECT_TRUE(waitUntil([&] { return !backdrop->isVisible(); })) << c.name;
        EXPECT_EQ(card(), nullptr) << c.name;
    }
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(OverlayHostTest, AClickOnTheBackdropClosesTheCardAndOneOnTheCardDoesNot) {
    const ClipItem clip = storeText(QStringLiteral("Notiz"));
    controller->showPanel();
    settle();
    model().renameRow(h(clip));
    settle(250);
    ASSERT_NE(card(), nullptr);
    // The card's heading: no control there.
    clickAt(card()->mapToScene(QPointF(card()->width() - 8, 8)));
    EXPECT_TRUE(model().hasOverlay());
    clickAt(besideTheCard());
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_TRUE(model().searchFocused());
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(OverlayHostTest, TheCardHoldsTheKeyboardAndThePanelKeysAreOff) {
    makeBoard(QStringLiteral("Arbeit"));
    makeBoard(QStringLiteral("Garten"));
    const ClipItem second = storeText(QStringLiteral("zweite"));
    const ClipItem first = storeText(QStringLiteral("erste"));
    controller->showPanel();
    settle();
    ASSERT_EQ(model().selectedIDValue(), h(first));
    model().openBoardPickerForRow(h(first));
    settle(200);
    ASSERT_NE(card(), nullptr);
    QQuickItem* field = child(card(), "filterField");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(model().searchFocused());
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Backspace);
    settle();
    // The picker moved, the panel's selection and rows did not.
    EXPECT_EQ(card()->property("model").value<QObject*>()->property("selectedIndex").toInt(), 1);
    EXPECT_EQ(model().selectedIDValue(), h(first));
    EXPECT_EQ(model().items().size(), 2);
    (void)second;
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(OverlayHostTest, TheCardsResultsReachThePanel) {
    const Board board = makeBoard(QStringLiteral("Arbeit"));
    const ClipItem clip = storeText(QStringLiteral("Notiz"));
    controller->showPanel();
    settle();

    // Rename: the title is stored trimmed.
    model().renameRow(h(clip));
    settle(200);
    typeText(" Team-Link ");
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(clips().recent(10).value(0).customTitle.value_or(QString()), QStringLiteral("Team-Link"));

    // Picker: Return on the first board files the row there.
    model().openBoardPickerForRow(h(clip));
    settle(200);
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(boardStore().items(*board.id).size(), 1);

    // Picker, create row with a typed name: a new board.
    model().openBoardPickerForRow(h(clip));
    settle(200);
    typeText("Neu");
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(boardStore().boards().size(), 2);

    // Picker, create row without a name: the board editor takes its place, and its save
    // makes the board and files the row there.
    model().openBoardPickerForRow(h(clip));
    settle(200);
    for (int i = 0; i < 5; ++i) QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Return);
    settle(250);
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(QString::fromUtf8(card()->metaObject()->className()).startsWith("BoardEditorOverlay"));
    typeText("Drittes");
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model().hasOverlay());
    const QList<Board> boards = boardStore().boards();
    ASSERT_EQ(boards.size(), 3);
    EXPECT_EQ(boards.last().name, QStringLiteral("Drittes"));
    EXPECT_EQ(boardStore().items(*boards.last().id).size(), 1);
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(OverlayHostTest, TheSavedSearchRenameLayer) {
    controller->showPanel();
    settle();
    SmartCollection collection;
    collection.name = QStringLiteral("Angebote");
    ASSERT_TRUE(env->settings().setSmartCollections({collection}));
    model().reload(true);
    model().setRenamingCollection(collection);
    settle(250);
    QQuickItem* shown = collectionCard();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 320);
    QQuickItem* field = child(shown, "nameField");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Angebote"));
    EXPECT_TRUE(field->hasActiveFocus());
    // A click beside the card closes it and leaves the focus alone.
    clickAt(besideTheCard());
    EXPECT_FALSE(model().renamingCollectionActive());
    EXPECT_FALSE(model().searchFocused());

    // Save with a name typed around blanks: stored trimmed, search focused.
    model().setRenamingCollection(collection);
    settle(250);
    shown = collectionCard();
    ASSERT_NE(shown, nullptr);
    child(shown, "nameField")->setProperty("text", QStringLiteral("  Kunden "));
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model().renamingCollectionActive());
    EXPECT_TRUE(model().searchFocused());
    EXPECT_EQ(env->settings().smartCollections().value(0).name, QStringLiteral("Kunden"));

    // Escape closes the layer; the panel stays.
    model().setRenamingCollection(collection);
    settle(250);
    controller->window()->cancelOperation();
    EXPECT_FALSE(model().renamingCollectionActive());
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_TRUE(warnings.take().isEmpty());
}

}  // namespace
