// The panel window controller: the paste target taken at show, the paste into it through the
// paste service (panel hidden first), the saved frame, the resign and Escape rules.
#include "PanelControllerTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <QmlPanelController.h>

#include <FloatingPanel.h>
#include <QuickLookPanel.h>

#include <FakeCompositorWatch.h>

#include <PasteService.h>

#include <QQuickItem>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Handle = WindowSystem::WindowHandle;

class PanelWindowControllerTest : public PanelControllerTest {
protected:
    void SetUp() override {
        PanelControllerTest::SetUp();
        windowSystem.setFrontmostWindow(kEditor);
        build();
    }

    SettingsBackend& settings() { return env->settings().defaults(); }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

    // The drawn rows of the list (ClipRow views), top to bottom.
    QList<QQuickItem*> drawnRows() {
        settle();
        QList<QQuickItem*> found;
        auto* list = controller->rootItem()->property("itemList").value<QQuickItem*>();
        auto* view = list ? list->property("view").value<QQuickItem*>() : nullptr;
        if (view == nullptr) return found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->property("emphasizeShortcut").isValid()) {
                if (item->isVisible()) found.append(item);
                return;
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(view);
        std::sort(found.begin(), found.end(), [view](QQuickItem* a, QQuickItem* b) {
            return a->mapToItem(view, QPointF()).y() < b->mapToItem(view, QPointF()).y();
        });
        return found;
    }

    // The meta line a drawn row shows: the text under the title that gives the age.
    static QString metaLine(QQuickItem* row) {
        QString text;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            const QString t = item->property("text").toString();
            if (t.startsWith(QStringLiteral("vor ")) || t.startsWith(QStringLiteral("in "))) {
                text = t;
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(row);
        return text;
    }

    // "title: meta line" of every drawn row, top to bottom.
    std::vector<std::string> drawnAges() {
        std::vector<std::string> ages;
        for (QQuickItem* row : drawnRows()) {
            const QString title = row->property("title").toString();
            ages.push_back((title + QStringLiteral(": ") + metaLine(row)).toStdString());
        }
        return ages;
    }
    bool isStored(const ClipItem& clip) {
        for (const ClipItem& stored : clips().recent(1000)) {
            if (stored.id == clip.id) return true;
        }
        return false;
    }

    static constexpr Handle kEditor{42};
    QmlWarnings warnings;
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

TEST_F(PanelWindowControllerTest, CtrlReturnPastesWithThePanelOpenAndMovesOn) {
    storeText("zweiter", std::nullopt, now().addSecs(-1));
    const ClipItem newest = storeText("erster");
    controller->showPanel();
    ASSERT_EQ(controller->model().selectedID(), h(newest));
    QStringList toasts;
    QObject::connect(controller->model().toast(), &PanelToast::changed, [&] {
        if (controller->model().toast()->isVisible()) toasts.append(controller->model().toast()->message());
    });
    EXPECT_TRUE(controller->model().handleKeyPress(Qt::Key_Return, int(Qt::ControlModifier)));
    EXPECT_TRUE(toasts.isEmpty()) << "announced once the key was sent, not before";
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_NE(controller->model().selectedID(), h(newest)) << "the next row is selected";
    scheduler.runAll();
    EXPECT_EQ(windowSystem.frontmostWindow(), kEditor);
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    EXPECT_EQ(clipboard.read().data.value(QStringLiteral("text/plain;charset=utf-8")),
              QByteArray("erster"));
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(toasts, QStringList({QStringLiteral("Eingefügt – Panel bleibt offen")}));
}

// The clip stays on the clipboard for the user's own Ctrl+V, and stays in the history.
TEST_F(PanelWindowControllerTest, APasteThatSentNoKeyNeitherDeletesNorCountsAsTried) {
    struct Case {
        const char* name;
        std::optional<Handle> frontAtShow;
        bool activationWorks;
    };
    // Regression: with no X11 window in front (a native Wayland window, or nothing focused) the
    // key went nowhere, the old clipboard came back and the clip was deleted.
    const Case cases[] = {
        {"no window in front when the panel opened", std::nullopt, true},
        {"the window never comes back to the front", kEditor, false},
    };
    env->settings().setDeleteAfterPaste(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipItem clip = storeText(QStringLiteral("bleibt, %1").arg(QLatin1String(c.name)));
        Clipboard::Content before;
        before.setData(QStringLiteral("text/plain;charset=utf-8"), "vorher");
        clipboard.copyFromOtherProgram(before);
        windowSystem.setFrontmostWindow(c.frontAtShow);
        windowSystem.setActivationWorks(c.activationWorks);
        controller->showPanel();
        windowSystem.setFrontmostWindow(Handle{7});
        controller->model().pasteRow(h(clip), false);
        scheduler.runAll();
        EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0);
        EXPECT_EQ(clipboard.read().data.value(QStringLiteral("text/plain;charset=utf-8")),
                  clip.plainText->toUtf8());
        EXPECT_FALSE(env->settings().didTryPaste());
        EXPECT_TRUE(isStored(clip));
    }
}

TEST_F(PanelWindowControllerTest, HideSavesOnlyWhatChangedAndLocksBoards) {
    controller->showPanel();
    controller->hidePanel();
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedOriginKey));
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedSizeKey));

    // A place the user did not choose, as a reparenting window manager can make the window
    // report for a moment: not kept (only a move the user started is; see
    // PanelWindowMoveXvfbTest).
    controller->showPanel();
    controller->window()->setPosition(0, 0);
    env->setUnlockedBoardIDs({3});
    controller->hidePanel();
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedOriginKey));
    EXPECT_FALSE(settings().hasStoredValue(PanelPlacement::kSavedSizeKey));
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty());

    // A kept place is where the next show opens the panel.
    settings().setValue(PanelPlacement::kSavedOriginKey, QStringLiteral("{100, 120}"));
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

// The authentication dialog takes the keyboard from the panel: the panel stays while the
// answer is pending.
TEST_F(PanelWindowControllerTest, APendingOwnerAuthenticationKeepsThePanelOnResign) {
    const Board locked = makeBoard(QStringLiteral("Tresor"), true);
    controller->showPanel();
    controller->model().selectBoard(*locked.id);
    EXPECT_FALSE(controller->shouldClosePanelOnResign());
    controller->window()->resignKey();
    EXPECT_TRUE(controller->isPanelVisible());
    ownerAuth.answer(true);
    EXPECT_EQ(controller->model().section(), PanelSection::board(*locked.id));
    EXPECT_TRUE(controller->shouldClosePanelOnResign());
}

// With no board unlocked before, hiding empties nothing; an answer after the hide must not
// open the board in the hidden panel or at the next show.
TEST_F(PanelWindowControllerTest, AnUnlockAnsweredAfterTheHideOpensNothing) {
    const Board locked = makeBoard(QStringLiteral("Tresor"), true);
    controller->showPanel();
    ASSERT_TRUE(env->unlockedBoardIDs().isEmpty());
    controller->model().selectBoard(*locked.id);
    controller->hidePanel();
    ownerAuth.answer(true);
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty());
    EXPECT_TRUE(controller->model().section().isHistory());
    controller->showPanel();
    EXPECT_TRUE(env->unlockedBoardIDs().isEmpty());
    EXPECT_TRUE(controller->model().section().isHistory());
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

// Marks, the held Ctrl and the selection of one show do not come back with the next: Escape
// after Shift-marking, or a Ctrl+3 paste whose Ctrl is let go in another window.
TEST_F(PanelWindowControllerTest, ReopenedPanelShowsTheFirstRowAloneSelectedAndNoCtrlBadges) {
    QList<ClipItem> stored;
    for (int i = 0; i < 4; ++i) {
        stored.prepend(
            storeText(QStringLiteral("clip %1").arg(i), std::nullopt, now().addSecs(i - 10)));
    }
    PanelModel& model = controller->model();
    controller->showPanel();
    model.handleKeyPress(Qt::Key_Down, Qt::ShiftModifier);
    model.handleKeyPress(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(model.multiSelectedIDs().size(), 3);
    controller->window()->cancelOperation();
    ASSERT_FALSE(controller->isPanelVisible());

    controller->showPanel();
    EXPECT_EQ(model.selectedID(), h(stored[0]));
    EXPECT_TRUE(model.multiSelectedIDs().isEmpty());
    QList<bool> selected;
    for (QQuickItem* row : drawnRows()) selected.append(row->property("isSelected").toBool());
    EXPECT_EQ(selected, QList<bool>({true, false, false, false}));
    EXPECT_TRUE(model.handleKeyPress(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(model.hasOverlay()) << "Return pastes instead of opening the join card";
    EXPECT_FALSE(controller->isPanelVisible());
    scheduler.runAll();
    EXPECT_EQ(clipboard.read().data.value(QStringLiteral("text/plain;charset=utf-8")),
              QByteArray("clip 3"));

    controller->showPanel();
    settle();
    QTest::keyPress(controller->window(), Qt::Key_Control);
    ASSERT_TRUE(model.commandHeld());
    ASSERT_TRUE(drawnRows().value(0)->property("emphasizeShortcut").toBool());
    // Ctrl+3 pastes the third row and hides the panel; Ctrl comes up in the other window.
    EXPECT_TRUE(model.handleKeyPress(Qt::Key_3, Qt::ControlModifier));
    ASSERT_FALSE(controller->isPanelVisible());
    scheduler.runAll();

    controller->showPanel();
    EXPECT_FALSE(model.commandHeld());
    for (QQuickItem* row : drawnRows()) {
        EXPECT_FALSE(row->property("emphasizeShortcut").toBool())
            << row->property("rowId").toString().toStdString();
    }
}

// A show right after the start, before the warm-up, made about twice the rows its list shows
// before the panel's first frame: those ahead of the view for scrolling as well, some
// milliseconds each, which the user waited for unseen. The first frame has the rows in view;
// the rows ahead follow it.
TEST_F(PanelWindowControllerTest, FirstFrameWaitsOnlyForTheRowsInView) {
    for (int i = 0; i < 40; ++i) storeText(QStringLiteral("Notiz %1").arg(i));
    auto* list = controller->rootItem()->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    // Rows made, and how many of them lie wholly below the view.
    const auto rowsMade = [view](int& beyond) {
        int made = 0;
        beyond = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->property("emphasizeShortcut").isValid()) {
                ++made;
                if (item->mapToItem(view, QPointF()).y() >= view->height()) ++beyond;
                return;
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(view);
        return made;
    };
    int madeAtFirstFrame = -1;
    int beyondAtFirstFrame = -1;
    // Direct: on the thread that draws, at the frame itself.
    QObject::connect(
        controller->window(), &QQuickWindow::frameSwapped, controller.get(),
        [&] {
            if (madeAtFirstFrame < 0) madeAtFirstFrame = rowsMade(beyondAtFirstFrame);
        },
        Qt::DirectConnection);

    controller->showPanel();
    for (int i = 0; i < 100 && madeAtFirstFrame < 0; ++i) settle();
    ASSERT_GT(madeAtFirstFrame, 0);
    // The list makes the row after its last one in view as it fills.
    EXPECT_LE(beyondAtFirstFrame, 1) << madeAtFirstFrame << " rows made";

    int beyond = 0;
    for (int i = 0; i < 100 && beyond <= 1; ++i) {
        settle();
        rowsMade(beyond);
    }
    EXPECT_GT(beyond, 1) << "the rows ahead of the view are made after the first frame";
    EXPECT_TRUE(warnings.take().isEmpty());
}

// The warm-up draws the panel as a show would, but only a show the user saw moves the "new"
// mark on.
TEST_F(PanelWindowControllerTest, WarmUpLeavesTheNewMarkWhereItWas) {
    storeText("gesehen");
    settings().setValue(PanelModel::kLastSeenClipIDKey, qint64(0));
    controller->warmUp();
    for (int i = 0; i < 100 && !controller->isWarm(); ++i) settle();
    ASSERT_TRUE(controller->isWarm());
    EXPECT_EQ(settings().integerValue(PanelModel::kLastSeenClipIDKey, -1), 0);

    const ClipItem newest = storeText("neu");
    controller->showPanel();
    EXPECT_EQ(settings().integerValue(PanelModel::kLastSeenClipIDKey, -1), *newest.id);
}

// The age a row shows is taken against the clock at every show and moves on while the panel
// is open; rows drawn during the warm-up or in an earlier show do not keep their old age.
TEST_F(PanelWindowControllerTest, RowsShowTheirAgeAtEveryShowAndWhileOpen) {
    storeText("älteste");
    controller->warmUp();
    for (int i = 0; i < 100 && !controller->isWarm(); ++i) settle();
    ASSERT_TRUE(controller->isWarm());

    scheduler.advance(std::chrono::minutes(2));
    storeText("erste");
    scheduler.advance(std::chrono::seconds(2));
    storeText("zweite");
    scheduler.advance(std::chrono::seconds(1));
    controller->showPanel();
    using Ages = std::vector<std::string>;
    EXPECT_EQ(drawnAges(),
              (Ages{"zweite: vor 1 Sek.", "erste: vor 3 Sek.", "älteste: vor 2 Min."}));

    // Open for a minute: the ages move on by themselves.
    for (int i = 0; i < 60; ++i) {
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(drawnAges(),
              (Ages{"zweite: vor 1 Min.", "erste: vor 1 Min.", "älteste: vor 3 Min."}));

    // Reopened two minutes later.
    controller->hidePanel();
    scheduler.advance(std::chrono::minutes(2));
    controller->showPanel();
    EXPECT_EQ(drawnAges(),
              (Ages{"zweite: vor 3 Min.", "erste: vor 3 Min.", "älteste: vor 5 Min."}));

    // A search and its end rebuild the rows out of the views kept for reuse.
    controller->model().setQuery(QStringLiteral("erst"));
    controller->model().setQuery(QString());
    EXPECT_EQ(drawnAges(),
              (Ages{"zweite: vor 3 Min.", "erste: vor 3 Min.", "älteste: vor 5 Min."}));
}

// Whether the pixel at `point` of `image` lets what lies beneath show: transparent, or, in a
// picture without alpha, black, as an X server without a compositor shows such a pixel.
bool isSeeThrough(const QImage& image, QPoint point) {
    const QRgb pixel = image.pixel(point);
    return image.hasAlphaChannel() ? qAlpha(pixel) == 0 : (pixel & 0xffffff) == 0;
}

bool cornerIsSeeThrough(QQuickWindow& window) {
    return isSeeThrough(window.grabWindow(), QPoint(1, 1));
}

// Whether no pixel of `window` on a grid of 8 px, nor the one at the far corner, is see-through.
bool isOpaqueThroughout(QQuickWindow& window) {
    const QImage image = window.grabWindow();
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            if (isSeeThrough(image, QPoint(x, y))) return false;
        }
    }
    return !isSeeThrough(image, QPoint(image.width() - 1, image.height() - 1));
}

TEST_F(PanelWindowControllerTest, CornersAreRoundedOnlyWithACompositor) {
    const ClipItem clip = storeText("Treffen um 14 Uhr");
    FakeCompositorWatch compositor(false);
    controller.reset();
    QmlPanelController::Desktop desktop;
    desktop.compositor = &compositor;
    controller = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler, taskRunner,
                                                      desktop);
    ASSERT_NE(controller->window(), nullptr);
    QQuickWindow& panel = *controller->window();

    controller->showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_FALSE(controller->model().contentAppeared());
    EXPECT_TRUE(isOpaqueThroughout(panel)) << "nothing shows black while the content fades in";
    scheduler.advance(std::chrono::milliseconds(0));
    // Only once the content has grown in is a see-through rim the compositor's doing: a frame of
    // the grow-in shows it with any compositor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasGrownIn(); }));
    EXPECT_TRUE(isOpaqueThroughout(panel));

    // A compositor that starts or stops while the panel is open is followed at once.
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "a compositor starts" : "it stops again");
        compositor.setCompositing(compositing);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return cornerIsSeeThrough(panel) == compositing; }, 1000));
        EXPECT_FALSE(isSeeThrough(panel.grabWindow(), QPoint(panel.width() / 2, 1)))
            << "the top edge is opaque either way";
    }

    controller->model().setQuery(QString());
    controller->toggleQuickLook(clip);
    ASSERT_TRUE(controller->isQuickLookVisible());
    QuickLookPanel* quickLook = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* found = qobject_cast<QuickLookPanel*>(window); found && found->isVisible()) {
            quickLook = found;
        }
    }
    ASSERT_NE(quickLook, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickLook));
    EXPECT_TRUE(isOpaqueThroughout(*quickLook)) << "made without a compositor";
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "quick look: a compositor starts" : "quick look: it stops");
        compositor.setCompositing(compositing);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return cornerIsSeeThrough(*quickLook) == compositing; }, 1000));
    }
    EXPECT_TRUE(isOpaqueThroughout(*quickLook));
    // Kept for people to look at: the panel and the quick look without a compositor.
    const QString folder = QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(panel.grabWindow().save(folder + QStringLiteral("/panel-without-compositor.png")));
    EXPECT_TRUE(quickLook->grabWindow().save(folder +
                                             QStringLiteral("/quicklook-without-compositor.png")));
    controller->closeQuickLook();
    EXPECT_TRUE(warnings.take().isEmpty());
}

}  // namespace
