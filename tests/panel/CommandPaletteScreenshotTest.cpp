// The command palette over the panel on a real X server, once at the top level and once with
// the "Einfügen als …" submenu open, kept as pictures for people to look at
// (test-artifacts/palette-top.png and palette-submenu.png in the build folder; the paths are
// printed).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <CommandPaletteModel.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QQuickItem>
#include <QTest>

namespace {

class CommandPaletteScreenshotTest : public PanelTest {};

TEST_F(CommandPaletteScreenshotTest, PaletteOverThePanelWithASubmenuOpen) {
    // Stops at once without a display, as the window could not be shown for a picture.
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    for (int i = 0; i < 8; ++i) {
        // The notes are spread over time: the first is 2400 seconds old, the last 300.
        storeText(QStringLiteral("Notiz %1: Rückfrage zum Angebot").arg(i + 1),
                  QStringLiteral("Thunderbird"), now().addSecs(-300 * (8 - i)));
    }
    storeText(QStringLiteral("Äpfel\nBirnen\nQuitten"), QStringLiteral("Terminal"));
    // Recorded before the palette opens, so that the top-level picture has a frequent section,
    // with the sorting row first.
    env->settings().recordPaletteUse(QStringLiteral("lines-sort"));
    env->settings().recordPaletteUse(QStringLiteral("lines-sort"));
    env->settings().recordPaletteUse(QStringLiteral("case-uppercased"));

    QmlPanelController::Desktop desktop;
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    // Delayed steps of the show run on the test's scheduler, so its time is moved on by hand. The
    // waits further down are real time, which the window needs for drawing.
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.model().openPalette();
    QTest::qWait(400);
    CommandPaletteModel* palette = controller.model().paletteModel();
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(keepWindowPicture(controller.window(), QStringLiteral("palette-top.png")).isEmpty());

    int parentIndex = -1;
    for (size_t i = 0; i < palette->visibleActions().size(); ++i) {
        if (palette->visibleActions()[i].id == QStringLiteral("case-parent")) parentIndex = int(i);
    }
    // With -1 the next call would do nothing and the second picture would show the top level
    // again.
    ASSERT_GE(parentIndex, 0) << "the case submenu is offered for a text";
    palette->performAt(parentIndex);
    // Row 0 is the back row, so this highlights the second child.
    palette->setSelectedIndex(2);
    QTest::qWait(300);
    ASSERT_TRUE(palette->inSubmenu());
    EXPECT_FALSE(
        keepWindowPicture(controller.window(), QStringLiteral("palette-submenu.png")).isEmpty());

    // The collector was made before the controller, so warnings from loading the panel count as
    // well.
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
