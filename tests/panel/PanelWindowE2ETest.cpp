// End to end on a real X server with a window manager: a text window is in front, Ctrl+Alt+V
// opens the panel over it, typing filters the list, Return pastes the selected clip into the
// text window and the panel hides. Also writes how long the panel took from the hot key (and
// from the show call) to its first frame with the first rows.
#include <QmlWarnings.h>

#include <AppEnvironment.h>
#include <AppStorage.h>
#include <HotKeyRouter.h>
#include <QtTaskRunner.h>
#include <QmlPanelController.h>

#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeTextRecognizer.h>
#include <QtScheduler.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XTestSyntheticInput.h>
#include <linux/XcbHotKeys.h>

#include <ClipStore.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <PanelModel.h>

#include <FloatingPanel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QQuickStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <QuickTestSupport.h>
#include <Xdotool.h>

#include <cstdio>

namespace {

bool xdotool(const QStringList& arguments) { return runXdotool(arguments); }

TEST(PanelWindowE2ETest, HotKeyTypeReturnPastesIntoTheTextWindow) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb-openbox.sh)";
    QmlWarnings warnings;

    FakeSettingsBackend settingsBackend;
    SettingsBackend::setStandard(&settingsBackend);
    QtClipboard clipboard;
    X11WindowSystem windowSystem;
    XTestSyntheticInput syntheticInput;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer textRecognizer;
    QtScheduler scheduler;
    QtTaskRunner taskRunner;

    AppEnvironmentParts parts;
    parts.settingsBackend = &settingsBackend;
    parts.clipboard = &clipboard;
    parts.windowSystem = &windowSystem;
    parts.syntheticInput = &syntheticInput;
    parts.keyWatcher = &keyWatcher;
    parts.textRecognizer = &textRecognizer;
    parts.scheduler = &scheduler;
    parts.taskRunner = &taskRunner;
    parts.storage = AppStorage::inMemory();
    parts.writeDiagnostic = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    };
    parts.makePanelController = [&](AppEnvironment& environment) {
        return std::make_unique<QmlPanelController>(environment, windowSystem, scheduler,
                                                    taskRunner);
    };
    AppEnvironment env(std::move(parts));
    // The paste is checked in the text field; the old clipboard need not come back.
    env.settings().defaults().setValue(QStringLiteral("restoreClipboard"), false);

    // Enough history for a full first page of rows.
    for (int i = 0; i < 120; ++i) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = QStringLiteral("Notiz %1 über das Projekt").arg(i);
        item.byteSize = item.plainText->toUtf8().size();
        item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-1000 + i);
        env.store().insert(item);
    }
    ClipItem wanted;
    wanted.kind = ClipItemKind::text;
    wanted.plainText = QStringLiteral("Zielsatz für das Textfeld");
    wanted.byteSize = wanted.plainText->toUtf8().size();
    wanted.createdAt = QDateTime::currentDateTimeUtc().addSecs(-2000);
    env.store().insert(wanted);
    env.start();

    auto& controller = static_cast<QmlPanelController&>(env.panelController());
    ASSERT_NE(controller.window(), nullptr);

    XcbHotKeys hotKeys(&settingsBackend);
    HotKeyRouter router(hotKeys, taskRunner, HotKeyRouter::actionsFor(env));
    router.registerHotKeys();

    QLineEdit editor;
    editor.setWindowTitle(QStringLiteral("Editor"));
    editor.resize(500, 40);
    editor.move(50, 50);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    const quint64 editorWindow = editor.window()->winId();
    ASSERT_TRUE(waitUntil([&] {
        const auto front = windowSystem.frontmostWindow();
        return front && front->id == editorWindow && editor.hasFocus();
    })) << "the text window did not come to the front";
    // The panel warms up at launch without being seen or taking the keyboard.
    ASSERT_TRUE(waitUntil([&] { return controller.isWarm(); })) << "the panel did not warm up";
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(controller.isPanelVisible());
    QTest::qWait(100);
    EXPECT_EQ(windowSystem.frontmostWindow()->id, editorWindow);
    EXPECT_TRUE(editor.hasFocus());

    // The hot key, as a user would press it.
    int framesAfterShow = 0;
    QElapsedTimer sinceKey;
    qint64 keyToFrame = -1;
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &editor, [&] {
        if (controller.isPanelVisible() && controller.model().items().size() >= 50 &&
            keyToFrame < 0) {
            keyToFrame = sinceKey.elapsed();
        }
        ++framesAfterShow;
    });
    sinceKey.start();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+alt+v"}));
    ASSERT_TRUE(waitUntil([&] { return keyToFrame >= 0; })) << "the panel did not show";
    EXPECT_EQ(controller.pasteTarget()->id, editorWindow);
    EXPECT_EQ(controller.model().items().size(), 121);
    ASSERT_TRUE(waitUntil([&] {
        const auto front = windowSystem.frontmostWindow();
        return front && front->id == controller.window()->winId();
    })) << "the panel did not take the keyboard";

    // Typing filters the list.
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "zielsatz"}));
    ASSERT_TRUE(waitUntil([&] { return controller.model().query() == "zielsatz"; }))
        << controller.model().query().toStdString();
    EXPECT_EQ(controller.model().items().size(), 1);

    // Return pastes the selected clip into the text window and hides the panel.
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return editor.text() == *wanted.plainText; }, 8000))
        << "text field holds: " << editor.text().toStdString();
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(env.settings().didTryPaste());

    // The show itself, without the X round trip of the key: hide, then show by call.
    QTest::qWait(200);
    QElapsedTimer sinceShow;
    qint64 showToFrame = -1;
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &editor, [&] {
        if (showToFrame < 0 && controller.isPanelVisible()) showToFrame = sinceShow.elapsed();
    });
    sinceShow.start();
    controller.showPanel();
    ASSERT_TRUE(waitUntil([&] { return showToFrame >= 0; }));
    controller.hidePanel();

    std::printf("Tavrin: panel: hot key -> first frame with %d rows: %lld ms; "
                "show call -> first frame: %lld ms\n",
                int(controller.model().items().size()), static_cast<long long>(keyToFrame),
                static_cast<long long>(showToFrame));
    std::fflush(stdout);

    const QStringList lines = warnings.take();
    for (const QString& line : lines) {
        // Only the views' own warnings count here; the desktop's may vary.
        EXPECT_FALSE(line.contains(QLatin1String("qrc:/tavrin/panel"))) << line.toStdString();
    }
    SettingsBackend::setStandard(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
