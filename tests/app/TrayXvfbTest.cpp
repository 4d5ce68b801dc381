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
#include <SqliteFaults.h>

#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

namespace {

class TrayXvfbTest : public AppEnvironmentTest {};

// Counts the paint events of the widget it is installed on.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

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

// Copies while the menu is closed cost it nothing: no entry is made again (a copy cost a whole
// new menu, symbols drawn again, on every copy). Opened after them, the menu shows the newest
// clips in its entries, and the entry chosen pastes the clip it shows.
TEST_F(TrayXvfbTest, CopiesUpdateTheClosedMenuInPlaceAndItOpensWithTheNewestClips) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));
    build();
    syntheticInput.setTrusted(true);
    env->start();
    for (int i = 0; i < 5; ++i) storeText(QStringLiteral("Ältere Notiz %1").arg(i));
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    tray.show();
    QMenu& menu = tray.menu();
    const auto entry = [&menu](const QString& text) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) == text) return action;
        }
        return nullptr;
    };
    const QList<QAction*> entriesBefore = menu.actions();
    QList<QPointer<QAction>> kept;
    for (QAction* action : entriesBefore) kept.append(action);
    ASSERT_NE(entry(QStringLiteral("Ältere Notiz 4")), nullptr);

    for (int i = 0; i < 12; ++i) {
        storeText(QStringLiteral("Neue Notiz %1").arg(i));
        env->bumpRefreshToken();  // as a stored copy does
        QCoreApplication::processEvents();
    }
    for (const QPointer<QAction>& action : kept) {
        EXPECT_FALSE(action.isNull()) << "an entry was made again on a copy";
    }
    EXPECT_EQ(menu.actions(), entriesBefore);

    menu.popup(QPoint(QGuiApplication::primaryScreen()->size().width() - 10, 30));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    for (int i = 7; i < 12; ++i) {
        EXPECT_NE(entry(QStringLiteral("Neue Notiz %1").arg(i)), nullptr) << i;
    }
    EXPECT_EQ(entry(QStringLiteral("Neue Notiz 6")), nullptr) << "only the five newest";
    EXPECT_EQ(entry(QStringLiteral("Ältere Notiz 4")), nullptr);
    EXPECT_EQ(menu.actions(), entriesBefore) << "the entries are updated in place";
    QAction* newest = entry(QStringLiteral("Neue Notiz 11"));
    ASSERT_NE(newest, nullptr);
    newest->trigger();
    menu.hide();
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(clipboard.read().plainText(), QStringLiteral("Neue Notiz 11"));
}

// The tray icon is painted again only when it changes: a copy in active mode, which does not
// bounce, leaves it alone (each copy set the same icon again, and the icon's window was painted,
// with a round trip to the X server, on the main thread); a copy in forgetful mode still
// bounces it.
TEST_F(TrayXvfbTest, OnlyACopyThatBouncesTheIconPaintsIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));
    build();
    env->start();
    ASSERT_EQ(env->captureMode(), CaptureMode::active);
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    tray.show();
    ASSERT_TRUE(tray.usesTray());

    // Qt's window for the icon, which the tray host embeds.
    QWidget* iconWindow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
                    widget->isVisible()) {
                    iconWindow = widget;
                }
            }
            return iconWindow != nullptr;
        },
        10'000));
    PaintCounter paints;
    iconWindow->installEventFilter(&paints);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 10'000))
        << "the embedded icon was never painted";

    const auto copy = [this](const QString& text) {
        const qint64 before = env->captureBump();
        CapturedContent content;
        content.plainText = text;
        env->handleCapture(content);
        return QTest::qWaitFor([&] { return env->captureBump() > before; }, 5'000);
    };
    paints.count = 0;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(copy(QStringLiteral("Notiz %1").arg(i)));
    // Long enough for a bounce to run to its end.
    QTest::qWait(TrayController::kBounceFrameMilliseconds * 10);
    EXPECT_EQ(paints.count, 0) << "active mode does not bounce: the icon stays as it is";

    env->setCaptureMode(CaptureMode::forgetful);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 5'000))
        << "the forgetful mode's symbol";
    paints.count = 0;
    ASSERT_TRUE(copy(QStringLiteral("Vergängliche Notiz")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count >= 2; }, 5'000))
        << "a copy in forgetful mode bounces the icon";
}

// A database that may not be written: the tray icon carries its warning badge, the menu leads
// with the row that tells why, and one message says so; all of it goes once clips are stored
// again. Screenshots of the icon with its message and of the open menu are kept.
TEST_F(TrayXvfbTest, HistoryThatCannotBeSavedShowsInTheTray) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tavrin.sqlite"));
    AppDatabase::openFile(path);
    ReadOnlyFileSwitch files;
    files.setReadOnly(true);
    AppEnvironmentParts p = parts();
    p.storage.database = std::make_unique<AppDatabase>(AppDatabase::openFile(path));
    build(std::move(p));
    syntheticInput.setTrusted(true);
    env->start();
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    QSignalSpy messages(&tray, &TrayController::messageShown);
    tray.show();
    ASSERT_TRUE(tray.usesTray());

    const auto copy = [this](const QString& text) {
        CapturedContent content;
        content.plainText = text;
        env->handleCapture(content);
    };
    copy(QStringLiteral("Notiz für später"));
    scheduler.advance(std::chrono::seconds(20));
    ASSERT_TRUE(env->historySaveFailing());
    QCoreApplication::processEvents();  // the menu rebuild
    EXPECT_TRUE(tray.iconState().warning());
    EXPECT_EQ(tray.trayIcon().toolTip(),
              QStringLiteral("Tavrin – Verlauf kann nicht gespeichert werden"));
    ASSERT_EQ(messages.count(), 1);
    const QString message = messages.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(QStringLiteral("schreibgeschützt"))) << message.toStdString();
    ASSERT_FALSE(tray.menu().actions().isEmpty());
    EXPECT_EQ(tray.menu().actions().first()->text(),
              QStringLiteral("Verlauf kann nicht gespeichert werden …"));

    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
    QScreen* screen = QGuiApplication::primaryScreen();
    QTest::qWait(500);  // the icon and the message balloon paint
    const QString iconShot = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/tray-history-unsaved.png");
    EXPECT_TRUE(screen->grabWindow(0).save(iconShot));  // the balloon may sit anywhere
    std::printf("artifact: %s\n", iconShot.toUtf8().constData());

    // Failing on, and more copies, tell nothing new; choosing the row tells it again.
    copy(QStringLiteral("Noch eine Notiz"));
    scheduler.advance(std::chrono::minutes(2));
    EXPECT_EQ(messages.count(), 1);
    QMenu& menu = tray.menu();
    menu.popup(QPoint(screen->size().width() - 10, 30));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(200);
    const QString menuShot = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/tray-menu-history-unsaved.png");
    EXPECT_TRUE(screen->grabWindow(0).copy(menu.geometry().adjusted(-16, -16, 16, 16)).save(menuShot));
    std::printf("artifact: %s\n", menuShot.toUtf8().constData());
    menu.actions().first()->trigger();
    menu.hide();
    EXPECT_EQ(messages.count(), 2);

    // Writable again: the next try stores both copies and the warning goes.
    files.setReadOnly(false);
    scheduler.advance(std::chrono::seconds(30));
    EXPECT_FALSE(env->historySaveFailing());
    EXPECT_EQ(rowCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray.iconState().warning());
    EXPECT_EQ(tray.trayIcon().toolTip(), QStringLiteral("Tavrin"));
    EXPECT_EQ(tray.menu().actions().first()->text().section(QLatin1Char('\t'), 0, 0),
              QStringLiteral("Verlauf öffnen"));
    EXPECT_EQ(messages.count(), 2);
}

// A notice given while the tray host has not yet embedded the icon (right after the start, as
// the notice of damaged settings is) waits for the icon's place instead of standing in the
// screen's corner.
TEST_F(TrayXvfbTest, ANoticeAtTheStartStandsBesideTheIcon) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    tray.show();
    ASSERT_TRUE(tray.usesTray());
    emit env->userNotice(QStringLiteral("Die Einstellungen waren beschädigt."));
    QWidget* balloon = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0 &&
                    widget->isVisible()) {
                    balloon = widget;
                }
            }
            return balloon != nullptr;
        },
        10'000))
        << "no balloon";
    const QRect icon = tray.trayIcon().geometry();
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_TRUE(balloon->geometry().adjusted(-24, -24, 24, 24).intersects(icon))
        << "balloon at " << balloon->x() << "," << balloon->y() << ", icon at " << icon.x()
        << "," << icon.y();
}
