// The command palette in the real panel window (offscreen): the palette hot key through the
// router and the panel controller, the card the overlay host shows for it, its keys, and the
// highlighted row kept in view while moving down a long list.
#include "PanelControllerTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <CommandPaletteModel.h>
#include <FakeHotKeys.h>
#include <HotKeyRouter.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QQuickItem>
#include <QTest>

namespace {

// Joins the hot key router to the real controller, with fake keys in place of the system's. A test
// fires the key, lets the queued work run and then reads the card from the QML items.
class CommandPaletteViewTest : public PanelControllerTest {
protected:
    void SetUp() override {
        PanelControllerTest::SetUp();
        // The controller has to exist before the callbacks below are used, since they call it
        // directly.
        build();
        // The combination is set before the router registers the key, so that there is one to
        // register.
        hotKeys.setShortcut(HotKeyNames::openPalette,
                            KeyCombination(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
        HotKeyRouter::Actions actions;
        // The callbacks read the controller from the fixture on each call and hold no pointer of
        // their own.
        actions.isPanelVisible = [this] { return controller->isPanelVisible(); };
        actions.showPanel = [this] { controller->showPanel(); };
        actions.hidePanel = [this] { controller->hidePanel(); };
        router = std::make_unique<HotKeyRouter>(hotKeys, taskRunner, actions);
        router->registerOpenPalette();
        // As the composition root wires it.
        QObject::connect(router.get(), &HotKeyRouter::openPaletteRequested, env.get(),
                         &AppEnvironment::openPaletteRequested);
    }
    void TearDown() override {
        // The router goes first, because its callbacks reach into the controller that the base
        // tears down.
        router.reset();
        PanelControllerTest::TearDown();
    }

    QQuickWindow* window() { return controller->window(); }

    // Runs the real event loop so that bindings, layout and focus can catch up. The scheduler and
    // the task runner do not move by this and are advanced separately.
    void settle(int milliseconds = 40) { runEventLoopFor(milliseconds); }
    void typeText(const QString& text) {
        // Each character is sent as a Latin-1 key click. A character outside that set would become
        // a null character, so the texts typed here keep to plain letters, digits and blanks.
        for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
        settle();
    }
    QQuickItem* host() {
        return controller->rootItem()->property("overlayHost").value<QQuickItem*>();
    }
    // Read from the host on each call, because the card changes with the overlay and is null
    // without one. Anything that goes through it, such as the list, needs an open card.
    QQuickItem* card() { return host()->property("card").value<QQuickItem*>(); }
    QQuickItem* list() { return card()->property("list").value<QQuickItem*>(); }

    // The hot key pressed and released, and the main-queue turns it takes.
    void pressPaletteHotKey() {
        // The action hangs on the release of the key. The request then waits in the main queue
        // until the task runner is told to run it.
        hotKeys.release(HotKeyNames::openPalette);
        taskRunner.runMain();
        settle();
    }

    // The highlighted row's delegate lies wholly inside the list's viewport.
    ::testing::AssertionResult selectionInView() {
        const int index = model().paletteModel()->selectedIndex();
        QQuickItem* view = list();
        QQuickItem* row = nullptr;
        // The list view's C++ class is not public, so its method is called by name. It gives null
        // for a row that has no delegate at the moment, which happens to rows far outside the
        // view.
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, index));
        if (!row) return ::testing::AssertionFailure() << "row " << index << " not made";
        // The row's position is relative to the whole content. Taking off the scroll offset gives
        // its place in the viewport: a row at 300 with the content scrolled by 100 appears at 200.
        const double top = row->y() - view->property("contentY").toDouble();
        const double bottom = top + row->height();
        // Half a pixel is allowed at both edges for rounding in the layout.
        if (top < -0.5 || bottom > view->height() + 0.5) {
            return ::testing::AssertionFailure()
                   << "row " << index << " at " << top << ".." << bottom << " of "
                   << view->height();
        }
        return ::testing::AssertionSuccess();
    }

    FakeHotKeys hotKeys;
    // As a member it exists before SetUp runs, so warnings from building the window are caught
    // too.
    QmlWarnings warnings;
    std::unique_ptr<HotKeyRouter> router;
};

// Showing the panel resets its overlay, so the palette has to be opened after that reset. Opened
// earlier, it would be closed again by the show.
TEST_F(CommandPaletteViewTest, TheHotKeyShowsAHiddenPanelWithThePaletteOpenAfterTheShowsReset) {
    storeText(QStringLiteral("Alpha"));
    ASSERT_FALSE(controller->isPanelVisible());

    pressPaletteHotKey();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(model().overlayKeyValue(), QStringLiteral("palette"));
    ASSERT_NE(model().paletteModel(), nullptr);

    // The show's later steps (content appearing, the search field refocused) leave it open.
    scheduler.advance(std::chrono::seconds(1));
    taskRunner.runAll();
    settle(150);
    EXPECT_EQ(model().overlayKeyValue(), QStringLiteral("palette"));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->width(), 380);
    // The list may take up to 280, and 60 is left for the rest of the card.
    EXPECT_LE(card()->height(), 280 + 60);
    QQuickItem* field = card()->property("searchField").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus()) << "the search field takes the keyboard";
    EXPECT_TRUE(warnings.take().isEmpty());
}

// With the panel already visible the key neither hides it nor waits for the open card to be
// closed.
TEST_F(CommandPaletteViewTest, TheHotKeyReplacesAnOpenCard) {
    storeText(QStringLiteral("Alpha"));
    controller->showPanel();
    settle();
    // The card needs a clip to rename, which is why one is stored and the panel shown first.
    model().setOverlay(PanelOverlay{PanelOverlay::RenameClip{model().items().first()}});
    settle();
    ASSERT_EQ(model().overlayKeyValue(), QStringLiteral("rename"));

    pressPaletteHotKey();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(model().overlayKeyValue(), QStringLiteral("palette"));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->objectName(), QString());
    // The palette's card is recognised by this property, which shows that the content was really
    // exchanged and not just the key of the overlay.
    EXPECT_TRUE(card()->property("paletteModel").isValid());
    EXPECT_TRUE(warnings.take().isEmpty());
}

// Forty rows are far more than the list can show at once, so the view must scroll along with the
// highlight.
TEST_F(CommandPaletteViewTest, TheCardKeepsTheHighlightedRowInViewMovingDownALongList) {
    controller->showPanel();
    settle();
    model().openPalette();
    settle(150);
    ASSERT_NE(card(), nullptr);
    std::vector<PaletteAction> rows;
    for (int i = 0; i < 40; ++i) {
        PaletteAction action;
        action.id = QStringLiteral("row-%1").arg(i);
        action.title = QStringLiteral("Aktion Nummer %1").arg(i);
        action.symbol = QStringLiteral("sparkles");
        // An empty answer: the palette stays open after Return, which the steps further down rely
        // on.
        action.perform = [] { return std::optional<PaletteAction::Result>(); };
        rows.push_back(action);
    }
    // Replaces the panel's own actions, so that the number of rows and their titles are known.
    model().paletteModel()->setActions(rows);
    settle();
    EXPECT_LE(list()->height(), 280.0);
    EXPECT_LE(card()->height(), 280.0 + 60);

    // 42 presses for 39 steps. The last three must leave the highlight on row 39 and in view.
    for (int i = 1; i <= 39 + 3; ++i) {
        QTest::keyClick(window(), Qt::Key_Down);
        settle(10);
        EXPECT_EQ(model().paletteModel()->selectedIndex(), std::min(i, 39));
        EXPECT_TRUE(selectionInView()) << "after " << i << " presses";
    }
    EXPECT_GT(list()->property("contentY").toDouble(), 0.0);
    // These presses are sent without a pause between them, so the view must also end up right when
    // the highlight moves faster than the list is laid out.
    for (int i = 0; i < 39; ++i) QTest::keyClick(window(), Qt::Key_Up);
    settle();
    EXPECT_EQ(model().paletteModel()->selectedIndex(), 0);
    EXPECT_TRUE(selectionInView());
    EXPECT_NEAR(list()->property("contentY").toDouble(), 0.0, 0.5);

    // Typing reaches the filter and highlights the first hit; Return performs it.
    typeText(QStringLiteral("nummer 3"));
    settle();
    EXPECT_EQ(model().paletteModel()->filter(), QStringLiteral("nummer 3"));
    // "Aktion Nummer 3" and the ten titles from 30 to 39 contain the text, which makes 11.
    EXPECT_EQ(model().paletteModel()->visibleActions().size(), 11u);
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    // Row 3 is the first of the hits, and typing has put the highlight there.
    EXPECT_EQ(env->settings().paletteUsage().value("row-3"), 1);
    EXPECT_EQ(model().overlayKeyValue(), QStringLiteral("palette")) << "no answer: it stays";

    // Nothing found: the empty text.
    typeText(QStringLiteral("xyz"));
    settle();
    // Looked up by its object name within the card. It must also be visible, as the item could
    // exist while rows are shown.
    QQuickItem* empty = card()->findChild<QQuickItem*>(QStringLiteral("paletteEmptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(warnings.take().isEmpty());
}

// The same Backspace rule as in the model, now through the real text field, which sees the keys
// the palette does not take.
TEST_F(CommandPaletteViewTest, BackspaceInTheFieldLeavesASubmenuOnlyWithAnEmptyFilter) {
    controller->showPanel();
    settle();
    model().openPalette();
    settle(150);
    PaletteAction parentRow;
    parentRow.id = QStringLiteral("case-parent");
    parentRow.title = QStringLiteral("Einfügen als …");
    parentRow.symbol = QStringLiteral("textformat");
    PaletteAction child;
    child.id = QStringLiteral("case-uppercased");
    child.title = QStringLiteral("Einfügen als: GROSSBUCHSTABEN");
    child.symbol = QStringLiteral("textformat");
    // The children alone make the row a submenu. Neither row gets a function to perform, as the
    // test just opens and leaves the level.
    parentRow.children = std::vector<PaletteAction>{child};
    model().paletteModel()->setActions({parentRow});
    settle();

    // The parent is the single row and highlighted, so Return opens it.
    QTest::keyClick(window(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(model().paletteModel()->inSubmenu());
    typeText(QStringLiteral("gr"));
    settle();
    QTest::keyClick(window(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(model().paletteModel()->filter(), QStringLiteral("g"));
    // This press removed the last character. It was not empty when the key came, so the submenu
    // stays open and a further press is needed to leave.
    EXPECT_TRUE(model().paletteModel()->inSubmenu());
    QTest::keyClick(window(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(model().paletteModel()->filter(), QString());
    EXPECT_TRUE(model().paletteModel()->inSubmenu());
    QTest::keyClick(window(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(model().paletteModel()->inSubmenu());

    // Escape is the panel's: it closes the card.
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    // Escape closes the whole card from the top level, in a single press.
    EXPECT_FALSE(model().overlay());
    EXPECT_TRUE(warnings.take().isEmpty());
}

}  // namespace
