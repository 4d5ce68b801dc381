// The panel window controller: the paste target taken at show, the paste into it through the
// paste service (panel hidden first), the saved frame, the resign and Escape rules.
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <PasteService.h>

#include <QTest>

namespace {

using Handle = WindowSystem::WindowHandle;

class PanelWindowControllerTest : public PanelTest {
protected:
    void SetUp() override {
        useBasicControlsStyle();
        PanelTest::SetUp();
        windowSystem.setFrontmostWindow(kEditor);
        QmlPanelController::Desktop desktop;
        desktop.screens = [] {
            return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
        };
        desktop.primaryScreen = [] { return 0; };
        desktop.mousePosition = [] { return QPoint(800, 500); };
        controller = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler,
                                                          taskRunner, desktop);
        ASSERT_NE(controller->window(), nullptr);
    }
    void TearDown() override {
        controller.reset();
        PanelTest::TearDown();
    }

    SettingsBackend& settings() { return env->settings().defaults(); }
    bool isStored(const ClipItem& clip) {
        for (const ClipItem& stored : clips().recent(1000)) {
            if (stored.id == clip.id) return true;
        }
        return false;
    }

    static constexpr Handle kEditor{42};
    QmlWarnings warnings;
    std::unique_ptr<QmlPanelController> controller;
};

TEST_F(PanelWindowControllerTest, ShowRemembersTheFrontWindowAndCentresThePanel) {
    controller->showPanel();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->pasteTarget(), kEditor);
    EXPECT_TRUE(env->settings().didOpenPanel());
    // 720 x 480 centred on 1600 x 1000, raised by 60.
    EXPECT_EQ(controller->window()->position(), QPoint(440, 200));
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelWindowControllerTest, ReturnPastesTheSelectedClipIntoTheRememberedWindow) {
    const ClipItem first = storeText("zweiter");
    storeText("erster");
    env->settings().setDeleteAfterPaste(true);
    controller->showPanel();
    // Another window comes to the front while the panel is open (the panel itself, here).
    windowSystem.setFrontmostWindow(Handle{7});
    controller->model().setQuery(QStringLiteral("zweit"));
    ASSERT_EQ(controller->model().selectedID(), h(first));
    EXPECT_TRUE(controller->model().handleKeyPress(Qt::Key_Return, 0));
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_FALSE(controller->window()->isVisible());
    scheduler.runAll();
    EXPECT_EQ(windowSystem.frontmostWindow(), kEditor);
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    EXPECT_EQ(clipboard.read().data.value(QStringLiteral("text/plain;charset=utf-8")),
              QByteArray("zweiter"));
    EXPECT_TRUE(env->settings().didTryPaste());
    // Deleted after the paste, since the paste really sent its key.
    EXPECT_FALSE(isStored(first));
}

TEST_F(PanelWindowControllerTest, APasteThatSentNoKeyNeitherDeletesNorCountsAsTried) {
    const ClipItem clip = storeText("bleibt");
    env->settings().setDeleteAfterPaste(true);
    controller->showPanel();
    windowSystem.setActivationWorks(false);
    windowSystem.setFrontmostWindow(Handle{7});
    controller->model().pasteRow(h(clip), false);
    scheduler.runAll();
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0);
    EXPECT_FALSE(env->settings().didTryPaste());
    EXPECT_TRUE(isStored(clip));
}

TEST_F(PanelWindowControllerTest, HideSavesOnlyWhatChangedAndLocksBoards) {
    controller->showPanel();
    controller->hidePanel();
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedOriginKey));
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedSizeKey));

    controller->showPanel();
    controller->window()->setPosition(100, 120);
    env->setUnlockedBoardIDs({3});
    controller->hidePanel();
    EXPECT_EQ(settings().stringValue(PanelPlacement::kSavedOriginKey), "{100, 120}");
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedSizeKey));
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty());

    // The next show opens where the panel was left.
    controller->showPanel();
    EXPECT_EQ(controller->window()->position(), QPoint(100, 120));
    controller->window()->resize(800, 600);
    controller->hidePanel();
    EXPECT_EQ(settings().stringValue(PanelPlacement::kSavedSizeKey), "{800, 600}");
}

TEST_F(PanelWindowControllerTest, SavedOriginOffEveryScreenCentresThePanel) {
    settings().setValue(PanelPlacement::kSavedOriginKey, QStringLiteral("{5000, 5000}"));
    controller->showPanel();
    EXPECT_EQ(controller->window()->position(), QPoint(440, 200));
}

TEST_F(PanelWindowControllerTest, SavedSizeIsReadWhenTheWindowIsMade) {
    controller.reset();
    settings().setValue(PanelPlacement::kSavedSizeKey, QStringLiteral("{559, 800}"));
    QmlPanelController small(*env, windowSystem, scheduler, taskRunner);
    EXPECT_EQ(small.window()->size(), QSize(720, 480));
    settings().setValue(PanelPlacement::kSavedSizeKey, QStringLiteral("{560, 360}"));
    QmlPanelController minimum(*env, windowSystem, scheduler, taskRunner);
    EXPECT_EQ(minimum.window()->size(), QSize(560, 360));
}

TEST_F(PanelWindowControllerTest, LosingTheKeyboardHidesUnlessAnOverlayOrKeepOpenPasteHoldsIt) {
    controller->showPanel();
    env->setPanelOverlayActive(true);
    EXPECT_FALSE(controller->shouldClosePanelOnResign());
    env->setPanelOverlayActive(false);
    EXPECT_TRUE(controller->shouldClosePanelOnResign());

    ClipItem clip;
    clip.kind = ClipItemKind::text;
    clip.plainText = QStringLiteral("offen");
    controller->pasteKeepingOpen(clip, false);
    EXPECT_FALSE(controller->shouldClosePanelOnResign());
    EXPECT_TRUE(controller->isPanelVisible());
    scheduler.advance(std::chrono::milliseconds(200));  // the key is sent
    EXPECT_TRUE(controller->isPastingWithPanelOpen());
    scheduler.advance(std::chrono::milliseconds(QmlPanelController::kKeepOpenRefocusMilliseconds));
    EXPECT_FALSE(controller->isPastingWithPanelOpen());
    EXPECT_TRUE(controller->shouldClosePanelOnResign());

    controller->window()->resignKey();
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(PanelWindowControllerTest, EscapeClosesTheOverlayFirstThenThePanel) {
    const ClipItem clip = storeText("x");
    controller->showPanel();
    controller->model().openBoardPickerForRow(h(clip));
    ASSERT_TRUE(controller->model().hasOverlay());
    controller->window()->cancelOperation();
    EXPECT_FALSE(controller->model().hasOverlay());
    EXPECT_TRUE(controller->isPanelVisible());
    controller->window()->cancelOperation();
    EXPECT_FALSE(controller->isPanelVisible());
}

}  // namespace
