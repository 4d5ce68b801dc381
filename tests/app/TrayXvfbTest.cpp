// The tray icon on a real X server with a tray host (trayer): the icon is embedded, and its
// menu opens; a screenshot of the open menu is kept as a test artifact.

#include <QtApplicationEnvironment.h>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Registered before the shared test support's environment, so its application is a widget
// application on the X server.
const ::testing::Environment* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("tray-xvfb-test"));

}  // namespace

#include "AppTestSupport.h"

#include <TrayController.h>

#include <FakeHotKeys.h>

#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

class TrayXvfbTest : public AppEnvironmentTest {};

}  // namespace

TEST_F(TrayXvfbTest, IconAppearsInTheTrayAndItsMenuOpens) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    // The tray host takes its selection shortly after it maps its window.
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));

    build();
    syntheticInput.setTrusted(true);
    env->start();
    storeText(QStringLiteral("Meeting um 14 Uhr im Raum Säntis"));
    storeText(QStringLiteral("https://tavrin.app"));
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    tray.show();
    EXPECT_TRUE(tray.usesTray());
    EXPECT_EQ(tray.fallbackWindow(), nullptr);
    // The tray host sits at the top right, drawn light grey; the embedded icon is the only dark
    // ink inside it.
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect trayArea;
    int iconPixels = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage top = screen->grabWindow(0).toImage();
            trayArea = {};
            for (int y = 0; y < 40 && y < top.height(); ++y) {
                for (int x = top.width() - 300; x < top.width(); ++x) {
                    if (qGray(top.pixel(x, y)) >= 200) {
                        trayArea |= QRect(x, y, 1, 1);
                    }
                }
            }
            iconPixels = 0;
            for (int y = trayArea.top(); trayArea.isValid() && y <= trayArea.bottom(); ++y) {
                for (int x = trayArea.left(); x <= trayArea.right(); ++x) {
                    iconPixels += qGray(top.pixel(x, y)) < 80 ? 1 : 0;
                }
            }
            return iconPixels > 10;
        },
        10'000))
        << "the tray host never showed the icon";
    std::printf("tray area %d,%d %dx%d with %d icon pixels\n", trayArea.x(), trayArea.y(),
                trayArea.width(), trayArea.height(), iconPixels);

    QMenu& menu = tray.menu();
    menu.popup(QPoint(trayArea.right(), trayArea.bottom() + 1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(200);  // let the menu paint before the screenshot
    QStringList texts;
    for (QAction* action : menu.actions()) {
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Verlauf öffnen")));
    EXPECT_TRUE(texts.contains(QStringLiteral("https://tavrin.app")));

    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
    const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/tray-menu.png");
    const QPixmap shot = screen->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.copy(menu.geometry().united(trayArea).adjusted(-16, 0, 0, 16)).save(path));
    std::printf("artifact: %s\n", path.toUtf8().constData());
    menu.hide();
}
