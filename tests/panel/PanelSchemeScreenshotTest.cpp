// The panel in the light and the dark scheme and its detached windows, on a real X server, kept
// as pictures for people to look at (test-artifacts/panel-<scheme>.png,
// detached-edit-<scheme>.png and detached-task-<scheme>.png in the build folder).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>

#include <QmlPanelController.h>

#include <DetachedOverlayPanel.h>
#include <FakeColorSchemeSource.h>
#include <FloatingPanel.h>

#include <QQuickItem>
#include <QTest>

#include <QuickTestSupport.h>

namespace {

// Adds sample content on top of the shared panel fixture. The test calls fill() before it builds
// its controller, so the clips and boards are already stored when the panel is first shown.
class PanelSchemeScreenshotTest : public PanelTest {
protected:
    // Stores one open and one locked board, nine clips of the same pattern and one with its own
    // text, so that the pictures have a filled list with umlauts, a dash, several source apps and
    // a pinned row.
    void fill() {
        makeBoard(QStringLiteral("Angebote"));
        makeBoard(QStringLiteral("Kunden"), true);
        const QStringList apps = {"Firefox", "Terminal", "Thunderbird"};
        // A higher number is a newer clip: i = 0 lies 4000 seconds back, i = 8 lies 800 seconds
        // back. The app names repeat after three clips, and i == 2 pins the third one.
        for (int i = 0; i < 9; ++i) {
            storeText(QStringLiteral("Notiz %1: Rückfrage zum Angebot für Kundin Meier").arg(i + 1),
                      apps[i % apps.size()], now().addSecs(-400 * (10 - i)), i == 2);
        }
        storeText(QStringLiteral("Rechnung März – bitte bis Freitag prüfen"),
                  QStringLiteral("Thunderbird"));
    }
};

TEST_F(PanelSchemeScreenshotTest, PanelAndDetachedWindowsInBothSchemes) {
    // Created before the controller, so that warnings from loading the QML are collected too.
    QmlWarnings warnings;
    fill();
    FakeColorSchemeSource scheme;
    QmlPanelController::Desktop desktop;
    // The panel gets the same clock that dated the clips, so the ages it works with do not depend
    // on when the test runs.
    desktop.clock = [this] { return now(); };
    desktop.colorScheme = &scheme;
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);

    // Both schemes run through the same controller, so the dark round also proves that an already
    // built panel takes on new colours.
    for (const ColorScheme kind : {ColorScheme::light, ColorScheme::dark}) {
        const QString name = kind == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        scheme.setScheme(kind);
        controller.showPanel();
        // Two clocks are at work. The scheduler is moved by hand, and this step runs what the show
        // has put off, such as letting the content appear. qWait further down spends real time,
        // which the window needs for drawing.
        scheduler.advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        QTest::qWait(400);
        // An empty result means that no picture was kept. EXPECT lets the remaining pictures still
        // be taken, while a window that is null or never exposed ends the test through ASSERT.
        EXPECT_FALSE(keepWindowPicture(controller.window(), "panel-" + name + ".png").isEmpty());

        // value(0) gives a default row instead of reading out of range if the list is empty.
        controller.model().openEditBeforePaste(controller.model().items().value(0));
        ASSERT_NE(controller.overlayWindow(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.overlayWindow()));
        QTest::qWait(300);
        EXPECT_FALSE(keepWindowPicture(controller.overlayWindow(), "detached-edit-" + name + ".png").isEmpty());
        // The panel dimmed behind the window.
        EXPECT_FALSE(keepWindowPicture(controller.window(), "panel-dimmed-" + name + ".png").isEmpty());

        // Replaces the edit card directly, without closing it first. The overlay window is asked
        // for again afterwards, so nothing here relies on both cards using the same window.
        controller.model().setOverlay(PanelOverlay{PanelOverlay::AITask{
            QStringLiteral("Zusammenfassen"), QStringLiteral("Fasse den folgenden Text zusammen."),
            QStringLiteral("Guten Tag Frau Meier,\n\nvielen Dank für Ihr Angebot. Wir hätten noch "
                           "zwei Rückfragen zum Liefertermin und zur Zahlung.\n\nFreundliche Grüße")}});
        ASSERT_NE(controller.overlayWindow(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.overlayWindow()));
        QTest::qWait(300);
        EXPECT_FALSE(keepWindowPicture(controller.overlayWindow(), "detached-task-" + name + ".png").isEmpty());
        controller.hidePanel();
    }
    // Taken after both rounds, so a warning from any card or scheme fails the test, with its text
    // in the message.
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
