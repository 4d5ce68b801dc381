// The chip bar on a real X server: a board chip dragged with the real pointer (xdotool through
// the X server, Qt's own drag and drop) over another one takes its place and the order is
// stored; one picture of the panel with the work-context chip, three boards (one locked), two
// saved searches, a row menu opened by a real right click and the footer is kept in
// test-artifacts/panel-chips.png (the path is printed). At the smallest English panel the
// saved-search chip is whole.
#include "PanelTestSupport.h"

#include <QmlWarnings.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>
#include <PanelChipBar.h>
#include <PanelPlacement.h>

#include <BoardGroup.h>

#include <QDir>
#include <QElapsedTimer>
#include <XdotoolDrag.h>

#include <QProcess>
#include <QQuickItem>
#include <QTest>

#include <QuickTestSupport.h>

#include <cstdio>

namespace {

// Shows the real panel window and acts on it from outside: xdotool moves the pointer and presses
// buttons through the X server, and the results are read from the stores, the panel's model and
// the QML items. A test fills the stores first, then builds the controller, shows the panel and
// waits until it is exposed and settled, because screen positions are measured once. After the
// gesture it waits on a condition, since the panel handles the events after they are sent. QML
// warnings are collected from the start and checked at the end.
class PanelChipBarXvfbTest : public PanelTest {
protected:
    // The board chips as the bar shows them, left to right.
    static QList<QQuickItem*> boardChips(QmlPanelController& controller) {
        // The items are reached by property name, so chipBar and boardRepeater must keep these
        // names in the QML. The chips belong to the repeater: use them while the boards stay the
        // same and don't delete them.
        auto* bar = controller.rootItem()->property("chipBar").value<QQuickItem*>();
        auto* repeater = bar->property("boardRepeater").value<QQuickItem*>();
        QList<QQuickItem*> chips;
        const int count = repeater->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* chip = nullptr;
            // The repeater is known here just as a QQuickItem, so itemAt is called by name through
            // the meta-object. If the call fails, chip stays null and is appended as such.
            QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, chip),
                                      Q_ARG(int, i));
            chips.append(chip);
        }
        return chips;
    }

    // Screen coordinates, as xdotool moves the pointer on the screen and not within the window.
    // Valid as long as the window and the item stay where they are.
    static QPoint centre(QQuickItem* item) {
        return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    QStringList storedBoardNames() {
        QStringList names;
        for (const Board& board : boardStore().boards()) names.append(board.name);
        return names;
    }
};

TEST_F(PanelChipBarXvfbTest, DraggingChipCOntoAWithTheRealPointerStoresCABD) {
    // Without a display xdotool has nowhere to send the pointer.
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    // Created before the controller, so that warnings from loading the QML are caught too.
    QmlWarnings warnings;
    for (const char* name : {"Aaaa", "Bbbb", "Cccc", "Dddd"}) makeBoard(name);
    storeText("Notiz");

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // Gives the layout time to settle. The centres below are read once, and a chip that moved
    // afterwards would be missed.
    QTest::qWait(300);
    const QList<QQuickItem*> chips = boardChips(controller);
    // Makes the indexes 2 and 0 below valid.
    ASSERT_EQ(chips.size(), 4);
    const QPoint from = centre(chips[2]);
    const QPoint to = centre(chips[0]);

    // One xdotool run for the whole gesture: Qt's drag runs its own event loop until the
    // button comes up, so the steps cannot wait for each other here.
    QStringList arguments = {"mousemove", QString::number(from.x()), QString::number(from.y()),
                             "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the integer steps even and ends exactly on the target:
        // from 400 to 100, step 1 gives 400 - 300 / 12 = 375 and step 12 gives 100. The height
        // alternates by one pixel, so two steps in a row differ even if x stays the same.
        const int x = from.x() + (to.x() - from.x()) * i / steps;
        arguments << "mousemove" << QString::number(x) << QString::number(from.y() + (i % 2))
                  << "sleep" << "0.08";
    }
    // Ends on the exact centre and rests there before the release, so the panel has time to take
    // in the last chip.
    arguments << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep"
              << "0.3" << "mouseup" << "1";
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted(3000));
    // Polled instead of using waitForFinished(), which would block this thread. The panel runs in
    // the same process and has to handle the pointer events while xdotool sends them.
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    // xdotool is done once the button is up, but the panel may still have the release to handle.
    // The order is read after the drag has ended in the model.
    ASSERT_TRUE(waitUntil([&] { return !controller.model().chipBar()->boardDragActive(); }));
    QTest::qWait(200);

    EXPECT_EQ(storedBoardNames(), QStringList({"Cccc", "Aaaa", "Bbbb", "Dddd"}));
    // The panel's own order has to match the stored one, or the next reload would make the chips
    // jump.
    QStringList shown;
    for (const Board& board : controller.model().boards()) shown.append(board.name);
    EXPECT_EQ(shown, QStringList({"Cccc", "Aaaa", "Bbbb", "Dddd"}));
    // Nothing was filed on a board by the chip's own drop.
    for (const Board& board : boardStore().boards())
        EXPECT_TRUE(boardStore().items(*board.id).isEmpty()) << board.name.toStdString();

    controller.hidePanel();
    // Taken after hiding, so warnings from that step count as well. Only those that name the
    // panel's QML files fail the test.
    const QStringList lines = warnings.take();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
}

// More chips than the panel is wide: turns of an ordinary (vertical) mouse wheel over the bar,
// sent through the X server, bring the last chip into view and back again.
TEST_F(PanelChipBarXvfbTest, AVerticalWheelScrollsTheChipsSideways) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    // Fourteen long names, to make the chips wider than the panel.
    for (int i = 0; i < 14; ++i) makeBoard(QStringLiteral("Board Nummer %1").arg(i + 1));
    storeText("Notiz");

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QTest::qWait(300);
    auto* bar = controller.rootItem()->property("chipBar").value<QQuickItem*>();
    auto* strip = bar->property("strip").value<QQuickItem*>();
    ASSERT_NE(strip, nullptr);
    // The content must be wider than the strip. Otherwise there is nothing to scroll and reaching
    // the end would prove nothing.
    ASSERT_GT(strip->property("contentWidth").toReal(), strip->width()) << "chips past the edge";
    const QPoint over = strip->mapToGlobal(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
    // Turns the wheel with the pointer over the middle of the strip. An assertion in here leaves
    // just this lambda, so the test goes on to its own checks after a failure.
    const auto turn = [&](const char* button, int clicks) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {"mousemove", QString::number(over.x()), QString::number(over.y()), "sleep",
                       "0.1", "click", "--repeat", QString::number(clicks), "--delay", "30",
                       button});
        ASSERT_TRUE(xdotool.waitForStarted(3000));
        ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    };
    // The largest contentX: content 1500 wide in a strip of 600 can scroll by 900.
    const qreal end = strip->property("contentWidth").toReal() - strip->width();
    // In X a wheel turn is a button click: 5 is down and 4 is up. Sixty turns are meant to be more
    // than enough, as scrolling stops at the end.
    turn("5", 60);  // down
    // Waits, because the strip can still be moving after the last click. Half a pixel is allowed
    // for rounding.
    EXPECT_TRUE(waitUntil([&] { return strip->property("contentX").toReal() >= end - 0.5; }))
        << "at " << strip->property("contentX").toReal() << " of " << end;
    turn("4", 60);  // up
    EXPECT_TRUE(waitUntil([&] { return strip->property("contentX").toReal() <= 0.5; }))
        << "at " << strip->property("contentX").toReal();

    controller.hidePanel();
    const QStringList lines = warnings.take();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
}

TEST_F(PanelChipBarXvfbTest, ARowDraggedOntoABoardChipIsFiledThere) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    makeBoard("Aaaa");
    const Board target = makeBoard("Bbbb");
    // Five seconds older than the next clip, so the row to be dragged is the newest and sits at
    // index 0.
    storeText("älter", std::nullopt, now().addSecs(-5));
    storeText("Zum Ablegen");

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QTest::qWait(300);
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    QQuickItem* entry = nullptr;
    // The list gives null for a row it has not built, hence the check before its position is used.
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
    ASSERT_NE(entry, nullptr);
    // Grabbed 60 pixels from the left edge at half height, so the point doesn't depend on how wide
    // the row is.
    const QPoint from = entry->mapToGlobal(QPointF(60, entry->height() / 2)).toPoint();
    // Chips follow the order in which the boards were made, so index 1 is the target and Aaaa lies
    // before it.
    const QPoint to = centre(boardChips(controller)[1]);

    const QStringList arguments = xdotoolDragArguments(from, to, "0.3");
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted(3000));
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    // The store is asked until the item appears, because filing happens when the panel handles the
    // drop, which may be after xdotool has ended.
    ASSERT_TRUE(waitUntil([&] { return boardStore().items(*target.id).size() == 1; }))
        << "the row was not filed";
    EXPECT_EQ(boardStore().items(*target.id)[0].content.plainText, QStringLiteral("Zum Ablegen"));
    EXPECT_EQ(controller.model().toast()->message(), QStringLiteral("In „Bbbb“ gespeichert"));
    // The highlight has to go with the drop, as no leave need follow it.
    EXPECT_EQ(controller.model().chipBar()->dropTargetBoardID(), std::nullopt);
    // Nothing was pasted by the press on the row.
    EXPECT_TRUE(neighbours.pasted.isEmpty());

    controller.hidePanel();
    const QStringList lines = warnings.take();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
}

// The panel at its smallest with the English titles, a work context, four boards and a saved
// search: the saved-search chip is shown whole, not cut at the bar's right edge.
TEST_F(PanelChipBarXvfbTest, AtTheSmallestEnglishPanelTheSavedSearchChipIsWhole) {
    QmlWarnings warnings;
    // Set before the controller is built, so the chips are laid out with the English titles from
    // the start.
    env->setAppLanguage(AppLanguage::english);
    const BoardGroup work = boardStore().createGroup(QStringLiteral("Work"));
    for (const char* name : {"Offers", "Snippets", "Clients", "Customers"}) {
        const Board board = makeBoard(name);
        addItem(board, QStringLiteral("text for %1").arg(name));
        // One board in a group is enough for the context chip. No context is made active, so all
        // four boards keep their chips and take up room. The names are wrapped for the comparison
        // because == on two char pointers would compare addresses.
        if (QLatin1String(name) == QLatin1String("Offers"))
            boardStore().moveBoardToGroup(*board.id, work.id);
    }
    SmartCollection invoices;
    invoices.name = QStringLiteral("invoice");
    invoices.query = QStringLiteral("invoice");
    ASSERT_TRUE(env->settings().setSmartCollections({invoices}));
    storeText(QStringLiteral("invoice 42 for March"));

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // The resize goes through the window system and need not be done on return. The wait below
    // holds until the width has arrived, and the pause after it lets the chips be laid out anew.
    controller.window()->resize(PanelPlacement::kMinimumSize);
    auto* bar = controller.rootItem()->property("chipBar").value<QQuickItem*>();
    ASSERT_TRUE(waitUntil([&] {
        return controller.window()->width() == PanelPlacement::kMinimumSize.width();
    }));
    QTest::qWait(300);

    // Searches the item tree depth first and returns the first visible item with the title, or
    // null. It is a std::function because the lambda calls itself and needs a name with a known
    // type. The search's name must differ from the titles of the boards, or a board chip would be
    // found first.
    std::function<QQuickItem*(QQuickItem*)> chipTitled = [&](QQuickItem* item) -> QQuickItem* {
        for (QQuickItem* child : item->childItems()) {
            if (child->isVisible() && child->property("title").toString() == invoices.name)
                return child;
            if (QQuickItem* found = chipTitled(child)) return found;
        }
        return nullptr;
    };
    QQuickItem* chip = chipTitled(bar);
    ASSERT_NE(chip, nullptr);
    // The bar must be no wider than the panel. A bar reaching past the window would make the check
    // against its right edge worthless.
    ASSERT_LT(bar->width(), PanelPlacement::kMinimumSize.width() + 1);
    // Mapped into the bar's coordinates, which takes in every parent between the two, and any
    // scrolling with them. x on the chip itself would be relative to its direct parent.
    const QRectF onBar = chip->mapRectToItem(bar, QRectF(0, 0, chip->width(), chip->height()));
    EXPECT_GE(onBar.left(), 0);
    EXPECT_LE(onBar.right(), bar->width()) << "the chip ends " << onBar.right() - bar->width()
                                           << " px past the bar";
    controller.hidePanel();
    const QStringList lines = warnings.take();
    // Stricter than in the drag tests: a warning from any source fails here.
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// The same drag onto a protected board that cannot be opened here: the clip stays in the
// history and the panel's own toast says why, wrapped within the panel.
TEST_F(PanelChipBarXvfbTest, ARowDraggedOntoABoardThatCannotOpenStaysInTheHistory) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    makeBoard("Aaaa");
    const Board privat = makeBoard("Privat", true);
    storeText("älter", std::nullopt, now().addSecs(-5));
    const ClipItem clip = storeText("Kontonummer 1234");
    // Set before the panel is shown. The question can't be put at all, which is a different case
    // from an owner who refuses: a refusal stays silent, this one has to be explained.
    ownerAuth.setUnavailability(OwnerAuth::Unavailable::actionNotInstalled);

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QTest::qWait(300);
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
    ASSERT_NE(entry, nullptr);
    const QPoint from = entry->mapToGlobal(QPointF(60, entry->height() / 2)).toPoint();
    // Index 1 is the protected board, made second.
    const QPoint to = centre(boardChips(controller)[1]);

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), xdotoolDragArguments(from, to, "0.3"));
    ASSERT_TRUE(xdotool.waitForStarted(3000));
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    // The full text is compared, since it has to name the board and tell the user what to do about
    // it.
    const QString expected =
        QStringLiteral("Nichts verschoben – „Privat“ lässt sich gerade nicht öffnen. Zum "
                       "Entsperren fehlt Tavrins polkit-Aktion: im Tavrin-Quellordner „sudo make "
                       "install-policy“ ausführen.");
    QQuickItem* message = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up anew in each round, so message ends up as the item that carries the expected
        // text. The captured pointer is used for the geometry below.
        message = findItemNamed(controller.rootItem(), QStringLiteral("toastMessage"));
        return message && message->property("text").toString() == expected;
    })) << "the toast does not say why";
    QTest::qWait(400);  // the slide-in
    // Scene coordinates start at the window's top left corner, so 0 and the window's width are the
    // edges to stay within.
    const QRectF shownAt = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
    EXPECT_GE(shownAt.left(), 0);
    EXPECT_LE(shownAt.right(), controller.window()->width()) << "cut at the panel's edge";
    // More than one line shows that the long text was wrapped and not shortened to fit.
    EXPECT_GT(message->property("lineCount").toInt(), 1);
    EXPECT_TRUE(boardStore().items(*privat.id).isEmpty());
    // Both clips are still there. Asking for five leaves room to notice one too many.
    EXPECT_EQ(env->store().recent(5).size(), 2) << "the clip stays in the history";
    // The row has to remain in the panel's own list too, not just in the store.
    EXPECT_TRUE(DisplayItems::find(controller.model().items(), h(clip)));

    controller.hidePanel();
    const QStringList lines = warnings.take();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
}

TEST_F(PanelChipBarXvfbTest, PictureOfTheChipBar) {
    QmlWarnings warnings;
    const BoardGroup kunden = boardStore().createGroup(QStringLiteral("Kunden"));
    boardStore().createGroup(QStringLiteral("Privat"));
    const Board angebote = boardStore().createBoard(QStringLiteral("Angebote"),
                                                    QStringLiteral("#2E9E4F"), std::nullopt, false);
    boardStore().moveBoardToGroup(*angebote.id, kunden.id);
    const Board snippets = boardStore().createBoard(QStringLiteral("Snippets"),
                                                    QStringLiteral("#E8820C"), std::nullopt, false);
    const Board tresor = boardStore().createBoard(QStringLiteral("Tresor"),
                                                  QStringLiteral("#C62828"), std::nullopt, true);
    boardStore().moveBoardToGroup(*tresor.id, kunden.id);
    for (int i = 0; i < 3; ++i) addItem(angebote, QStringLiteral("Angebot %1").arg(i + 1));
    addItem(snippets, QStringLiteral("Mit freundlichen Grüßen"));
    addItem(tresor, QStringLiteral("PIN 4711"));
    SmartCollection invoices;
    invoices.name = QStringLiteral("Rechnungen");
    invoices.query = QStringLiteral("rechnung");
    SmartCollection images;
    images.name = QStringLiteral("Bilder heute");
    images.kindRaw = QStringLiteral("image");
    images.dateRaw = QStringLiteral("today");
    ASSERT_TRUE(env->settings().setSmartCollections({invoices, images}));
    const QStringList apps = {"Firefox", "Terminal", "Thunderbird"};
    for (int i = 0; i < 8; ++i) {
        // The clips are ten minutes apart: the first is 600 * 8 s, or 80 minutes, old and the last
        // 10 minutes. The source names repeat after three.
        storeText(QStringLiteral("Rechnung %1: bitte bis Freitag prüfen").arg(i + 1),
                  apps[i % apps.size()], now().addSecs(-600 * (8 - i)));
    }
    // With Kunden active, Angebote and Tresor show as its boards and Snippets because it has no
    // group, so all three chips are in the picture.
    env->setActiveContextGroupID(kunden.id);

    QmlPanelController::Desktop desktop;
    // The panel reads the same clock the clips were stamped with. With the real time their ages in
    // the picture could differ from run to run.
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    // The saved search "Rechnungen" is active, and typing offers suggestions.
    controller.model().chipBar()->applyCollection(invoices.id.toString(QUuid::WithoutBraces));
    controller.model().setQuery(QStringLiteral("rechnung"));
    // The scheduler moves by hand here, so work the query has put off would stay pending through
    // any real wait.
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QTest::qWait(500);
    // Context, history, three boards, new board, separator, two saved searches.
    EXPECT_EQ(controller.model().chipBar()->chipKeys().size(), 9);
    // Two marked rows put the stack bar into the footer.
    const QList<DisplayItem> rows = controller.model().items();
    // Guards rows[2] below.
    ASSERT_GE(rows.size(), 3);
    // Rows 0 and 2 are marked, so the row between them, whose menu is opened next, is not part of
    // the stack.
    controller.model().setStackIDs({rows[2].id, rows[0].id});

    // The second row's menu, opened by a right click through the X server.
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 1));
    ASSERT_NE(entry, nullptr);
    const QPoint at = entry->mapToGlobal(QPointF(80, entry->height() / 2)).toPoint();
    QProcess xdotool;
    // Button 3 is the right one. The pause lets the panel notice the pointer before the click.
    xdotool.start(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()),
                                              QString::number(at.y()), "sleep", "0.2", "click", "3"});
    ASSERT_TRUE(xdotool.waitForStarted(3000));
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    // rowMenu is null until a menu is open, so this waits for the click to be handled.
    ASSERT_TRUE(waitUntil([&] { return list->property("rowMenu").value<QObject*>() != nullptr; }))
        << "no row menu after a right click";
    QTest::qWait(400);

    // The returned path is empty when no picture was kept, so this check covers the saving as
    // well.
    EXPECT_FALSE(keepWindowPicture(controller.window(), QStringLiteral("panel-chips.png")).isEmpty());

    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
