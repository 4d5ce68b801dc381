// The item list under the real pointer on a real X server (xdotool through the X server): a
// pointer moved onto a row selects it, a row that comes under a resting pointer is not selected,
// and Ctrl and Shift clicks mark the rows the user clicked, no more. A Backspace held down on the
// keyboard deletes one row, however many repeats the X server sends. → enters a submenu of the
// row menu that the pointer opened.
#include "PanelTestSupport.h"

#include <QmlWarnings.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <Xdotool.h>

#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {

class PanelRowPointerXvfbTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
        // Newest first: the panel lists them as rows 0 to 4.
        for (int i = 4; i >= 0; --i) {
            ids.prepend("h" + QString::number(
                                  *storeText(QStringLiteral("Zeile %1").arg(i),
                                             std::nullopt, now().addSecs(-i))
                                       .id));
        }
        // The pointer rests outside the panel when it opens.
        ASSERT_TRUE(runXdotool({"mousemove", "2", "2"}));
        controller = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler,
                                                          taskRunner);
        controller->showPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        ASSERT_TRUE(waitUntil([&] { return row(4) != nullptr; })) << "the rows are drawn";
    }
    void TearDown() override {
        controller->hidePanel();
        const QStringList lines = warnings.take();
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
        controller.reset();
        PanelTest::TearDown();
    }

    QQuickItem* row(int index) const {
        auto* list = controller->rootItem()->property("itemList").value<QQuickItem*>();
        auto* view = list->property("view").value<QQuickItem*>();
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        return entry;
    }
    // A point on the row's text, left of its hover buttons, on the screen.
    QStringList onRow(int index) const {
        QQuickItem* entry = row(index);
        const QPoint at = entry->mapToGlobal(QPointF(60, entry->height() - 14)).toPoint();
        return {"mousemove", QString::number(at.x()), QString::number(at.y())};
    }
    QString selected() const { return controller->model().selectedID().value_or(QString()); }

    QmlWarnings warnings;
    QStringList ids;
    std::unique_ptr<QmlPanelController> controller;
};

TEST_F(PanelRowPointerXvfbTest, ThePointerSelectsTheRowsItMovesOntoNotThoseMovedUnderIt) {
    for (const int index : {2, 3, 1}) {
        ASSERT_TRUE(runXdotool(onRow(index)));
        EXPECT_TRUE(waitUntil([&] { return selected() == ids[index]; }))
            << "row " << index << ": selected " << selected().toStdString();
    }

    // The keyboard moves the selection away; a new clip moves another row under the pointer.
    QTest::keyClick(controller->window(), Qt::Key_Down);
    ASSERT_EQ(selected(), ids[2]);
    const QString newest = "h" + QString::number(*storeText(QStringLiteral("Neu")).id);
    controller->model().reloadItems(true);
    ASSERT_TRUE(waitUntil([&] { return row(5) != nullptr; }));
    // A window hands the pointer's place to the items that moved under it with a frame.
    QQuickWindow* window = controller->window();
    // The count outlives this test body: a frame already queued may still call the handler
    // after the disconnect.
    const auto frames = std::make_shared<int>(0);
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames, window] {
            if (++*frames < 2) window->update();
        });
    window->update();
    const bool drawn = waitUntil([&] { return *frames >= 2; });
    QObject::disconnect(counting);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(selected(), ids[2]) << "the row under the resting pointer is "
                                  << ids[0].toStdString() << ", the newest " << newest.toStdString();
}

TEST_F(PanelRowPointerXvfbTest, CtrlAndShiftClicksMarkTheRowsTheUserClicked) {
    struct Step {
        const char* what;
        int index;
        const char* modifier;  // xdotool's name of the key held for the click
        QList<int> marked;     // rows, in marking order
    };
    const Step steps[] = {
        {"Ctrl-click on row 1", 1, "ctrl", {1}},
        {"Ctrl-click on row 3", 3, "ctrl", {1, 3}},
        {"Ctrl-click on row 1 again", 1, "ctrl", {3}},
        {"Ctrl-click on row 0", 0, "ctrl", {3, 0}},
        {"Shift-click on row 4, from the anchor on row 1", 4, "shift", {1, 2, 3, 4}},
        {"Shift-click on row 0, same anchor", 0, "shift", {0, 1}},
    };
    for (const Step& step : steps) {
        QStringList expected;
        for (const int index : step.marked) expected << ids[index];
        ASSERT_TRUE(runXdotool(onRow(step.index) + QStringList{"keydown", step.modifier, "click",
                                                               "1", "keyup", step.modifier}));
        EXPECT_TRUE(waitUntil([&] {
            return controller->model().multiSelectedIDs() == expected &&
                   selected() == ids[step.index];
        })) << step.what << ": marked "
            << controller->model().multiSelectedIDs().join(',').toStdString() << ", selected "
            << selected().toStdString();
    }
    EXPECT_TRUE(neighbours.pasted.isEmpty()) << "a marking click pastes nothing";
}

// The X server repeats the held key about 25 times a second after half a second; Qt marks only
// some of those repeats as such.
TEST_F(PanelRowPointerXvfbTest, AHeldBackspaceDeletesOneRow) {
    ASSERT_TRUE(waitUntil([&] { return controller->window()->isActive(); }));
    ASSERT_EQ(selected(), ids[0]);
    ASSERT_TRUE(runXdotool({"keydown", "BackSpace"}));
    // Held for two seconds, as a user holds a key down.
    QTest::qWait(2000);
    ASSERT_TRUE(runXdotool({"keyup", "BackSpace"}));
    QTest::qWait(200);
    EXPECT_EQ(controller->model().items().size(), 4);
    EXPECT_EQ(selected(), ids[1]);
}

// A submenu opened by resting the pointer on its entry has no entry under the keyboard yet;
// → enters it at its first entry, as ↓ does (and as → does in a submenu opened by keys).
TEST_F(PanelRowPointerXvfbTest, RightEntersASubmenuOpenedByThePointer) {
    ASSERT_TRUE(waitUntil([&] { return controller->window()->isActive(); }));
    auto* list = controller->rootItem()->property("itemList").value<QQuickItem*>();
    ASSERT_TRUE(runXdotool(onRow(0) + QStringList{"click", "3"}));
    ASSERT_TRUE(waitUntil([&] {
        auto* menu = list->property("rowMenu").value<QObject*>();
        return menu != nullptr && menu->property("opened").toBool();
    })) << "no row menu after a right click";
    auto* menu = list->property("rowMenu").value<QObject*>();

    // The entry "Einfügen als ▸" and its submenu.
    QQuickItem* entry = nullptr;
    QObject* submenu = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && submenu == nullptr; ++i) {
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry != nullptr && entry->property("text").toString() == QStringLiteral("Einfügen als"))
            submenu = entry->property("subMenu").value<QObject*>();
    }
    ASSERT_NE(submenu, nullptr) << "no submenu entry \"Einfügen als\"";
    const QPoint onEntry = entry->mapToGlobal(QPointF(30, entry->height() / 2)).toPoint();
    ASSERT_TRUE(runXdotool({"mousemove", QString::number(onEntry.x()), QString::number(onEntry.y())}));
    ASSERT_TRUE(waitUntil([&] { return submenu->property("opened").toBool(); }))
        << "the resting pointer opens the submenu";
    ASSERT_EQ(submenu->property("currentIndex").toInt(), -1) << "no entry chosen by the pointer";

    ASSERT_TRUE(runXdotool({"key", "Right"}));
    EXPECT_TRUE(waitUntil([&] { return submenu->property("currentIndex").toInt() == 0; }))
        << "→ left the submenu at entry " << submenu->property("currentIndex").toInt();
    EXPECT_TRUE(submenu->property("opened").toBool());
    ASSERT_TRUE(runXdotool({"key", "Escape"}));
}

}  // namespace
