// The panel with 20 clips on a real X server, kept as a picture for people to look at
// (test-artifacts/panel.png in the build folder; the path is printed).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <QuickTestSupport.h>

#include <cstdio>

namespace {

// Both tests fill the fixture's store with clips, build a real controller on the fixture's parts,
// show the panel and save a picture of its window. The picture is for people to look at; the tests
// themselves check only row counts, the picture's size or that it was kept, and that QML gave no
// warnings. Two kinds of time are at work: the scheduler is moved on by hand, while the QTest
// waits let real time pass so that the window can draw.
class PanelWindowScreenshotTest : public PanelTest {};

TEST_F(PanelWindowScreenshotTest, PanelWithTwentyClips) {
    QmlWarnings warnings;
    const QStringList apps = {"Firefox", "Terminal", "Thunderbird", "LibreOffice"};
    // Clips run from oldest to newest, ten minutes apart: i = 0 is 12000 s old, i = 15 is 3000 s
    // old. These 16 and the four below make the 20 checked later.
    for (int i = 0; i < 16; ++i) {
        storeText(QStringLiteral("Notiz %1: Angebot für das Projekt Tavrin, Rückfrage an Kundin").arg(i + 1),
                  apps[i % apps.size()], now().addSecs(-600 * (20 - i)), i == 3);
    }
    ClipItem colour;
    colour.kind = ClipItemKind::color;
    colour.plainText = QStringLiteral("#3366FF");
    colour.byteSize = 7;
    colour.createdAt = now().addSecs(-90);
    clips().insert(colour);
    ClipItem link;
    link.kind = ClipItemKind::url;
    link.plainText = QStringLiteral("https://example.org/angebot?id=42");
    // The character count equals the byte count only because this address is plain ASCII.
    link.byteSize = link.plainText->size();
    link.createdAt = now().addSecs(-60);
    link.sourceAppName = QStringLiteral("Firefox");
    clips().insert(link);
    ClipItem code;
    code.kind = ClipItemKind::text;
    code.plainText = QStringLiteral("482913");
    code.byteSize = 6;
    code.createdAt = now().addSecs(-30);
    code.expiresAt = now().addSecs(45);
    clips().insert(code);
    storeText(QStringLiteral("Rechnung März – bitte bis Freitag prüfen"), QStringLiteral("Thunderbird"));

    QmlPanelController::Desktop desktop;
    // The controller reads the same clock that stamped the clips, so ages and the 45 s left on the
    // code agree with the stored times.
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    controller.model().setQuery(QStringLiteral("an"));
    // The query ends empty, so the list is unfiltered again when its 20 rows are counted.
    controller.model().setQuery(QString());
    scheduler.advance(std::chrono::milliseconds(100));  // the preview follows the selection
    controller.model().showToast(QStringLiteral("Sammlung gesichert: „Angebote“"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QTest::qWait(400);
    EXPECT_EQ(controller.model().items().size(), 20);

    const QImage picture = controller.window()->grabWindow();
    ASSERT_FALSE(picture.isNull());
    const QString folder = QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR);
    // QImage::save does not create missing folders.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/panel.png");
    ASSERT_TRUE(picture.save(path));
    std::printf("Tavrin: panel screenshot: %s\n", path.toUtf8().constData());
    // The grab is in device pixels: a 720 x 480 window at ratio 2 gives 1440 x 960.
    EXPECT_EQ(picture.size(), controller.window()->size() * controller.window()->devicePixelRatio());

    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// The row menu open over the list and the footer's stack bar (test-artifacts/panel-row-menu.png).
TEST_F(PanelWindowScreenshotTest, RowMenuAndFooter) {
    QmlWarnings warnings;
    makeBoard(QStringLiteral("Angebote"));
    makeBoard(QStringLiteral("Kunden"), true);
    makeBoard(QStringLiteral("Vorlagen"));
    QList<ClipItem> stored;
    for (int i = 0; i < 8; ++i) {
        stored.append(storeText(QStringLiteral("Notiz %1: Rückfrage zum Angebot").arg(i + 1),
                                QStringLiteral("Thunderbird"), now().addSecs(-300 * (8 - i))));
    }
    env->accessibilityPollTick();

    QmlPanelController::Desktop desktop;
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QList<DisplayItem> rows = controller.model().items();
    // Rows 0 to 2 are indexed below.
    ASSERT_GE(rows.size(), 3);
    controller.model().setStackIDs({rows[2].id, rows[0].id});
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    // QML functions take their arguments as QVariant, so the id is wrapped. The call's result is
    // not looked at; the rowMenu check below catches a menu that did not open.
    QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, rows[1].id));
    QTest::qWait(400);
    ASSERT_NE(list->property("rowMenu").value<QObject*>(), nullptr);

    EXPECT_FALSE(keepWindowPicture(controller.window(), QStringLiteral("panel-row-menu.png")).isEmpty());

    // Taken while the controller still lives, so warnings from its teardown are not counted.
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
