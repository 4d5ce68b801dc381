// The detached overlay windows of the panel: placed once the card reports its size, the top
// edge kept on later reports; made anew for a new overlay key and kept for the same one;
// closed by hiding the panel, Escape in the window, a click on the dimmed panel and the card;
// the card's paste pasting its text as a new plain-text clip.
#include "PanelControllerTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <QmlPanelController.h>
#include <ReplyComposerModel.h>

#include <DetachedOverlayPanel.h>
#include <FloatingPanel.h>

#include <QQuickItem>
#include <QTest>

namespace {

using Handle = WindowSystem::WindowHandle;

class PanelDetachedOverlayTest : public PanelControllerTest {
protected:
    void SetUp() override {
        PanelControllerTest::SetUp();
        windowSystem.setFrontmostWindow(kEditor);
        build();
    }

    void open(PanelOverlay::Case overlay) { model().setOverlay(PanelOverlay{std::move(overlay)}); }
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    DisplayItem firstRow() { return model().items().value(0); }

    static constexpr Handle kEditor{42};
    // The panel: 720 x 480 centred on 1600 x 1000 and raised by 60, so its centre is (800, 440).
    static constexpr QRect kPanelFrame{440, 200, 720, 480};
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
};

TEST_F(PanelDetachedOverlayTest, TheFirstSizeReportPlacesTheWindowLaterOnesKeepItsTopEdge) {
    controller->showPanel();
    ASSERT_EQ(controller->window()->geometry(), kPanelFrame);
    // A card that has no size yet: the window waits for its report.
    auto* card = new QQuickItem;
    controller->presentDetached(card, false, {}, QmlPanelController::kFixedOverlaySize);
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(480, 360));
    EXPECT_EQ(window->position(), QPoint(0, 0)) << "not placed before the card reported";
    // A report with one side still zero is no report.
    card->setImplicitWidth(300);
    EXPECT_EQ(window->position(), QPoint(0, 0));
    card->setImplicitHeight(200);
    EXPECT_EQ(window->geometry(), QRect(650, 340, 300, 200)) << "centred on the panel";
    card->setImplicitHeight(260);
    EXPECT_EQ(window->geometry(), QRect(650, 340, 300, 260)) << "top edge kept, not centred again";
    card->setImplicitWidth(320);
    EXPECT_EQ(window->geometry(), QRect(650, 340, 320, 260));
    // Fixed: the user cannot resize it.
    EXPECT_EQ(window->minimumSize(), QSize(320, 260));
    EXPECT_EQ(window->maximumSize(), QSize(320, 260));
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

TEST_F(PanelDetachedOverlayTest, ACardLargerThanTheScreenLiesOnItsLeftAndBottomEdges) {
    controller->showPanel();
    auto* card = new QQuickItem;
    controller->presentDetached(card, false, {}, QmlPanelController::kFixedOverlaySize);
    card->setImplicitWidth(1700);
    card->setImplicitHeight(1100);
    EXPECT_EQ(controller->overlayWindow()->geometry(), QRect(0, -100, 1700, 1100));
}

TEST_F(PanelDetachedOverlayTest, WithoutAScreenThePanelsFrameIsTheArea) {
    controller.reset();
    QmlPanelController::Desktop desktop;
    desktop.screens = [] { return QList<PanelPlacement::Screen>{}; };
    desktop.primaryScreen = [] { return -1; };
    desktop.mousePosition = [] { return QPoint(800, 500); };
    controller = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler, taskRunner,
                                                      desktop);
    controller->showPanel();
    controller->window()->setGeometry(QRect(100, 100, 720, 480));
    auto* card = new QQuickItem;
    controller->presentDetached(card, false, {}, QmlPanelController::kFixedOverlaySize);
    card->setImplicitWidth(800);
    card->setImplicitHeight(300);
    EXPECT_EQ(controller->overlayWindow()->geometry(), QRect(100, 190, 800, 300));
}

TEST_F(PanelDetachedOverlayTest, EditBeforePasteAndDraftShowTheEditCardInAFixedWindow) {
    storeText(QStringLiteral("Angebot bis Freitag"));
    controller->showPanel();
    model().openEditBeforePaste(firstRow());
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QQuickItem* card = controller->overlayCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("text").toString(), QStringLiteral("Angebot bis Freitag"));
    // The edit card reported its size: placed centred on the panel.
    const QSize size = window->size();
    EXPECT_EQ(size, QSize(qRound(card->implicitWidth()), qRound(card->implicitHeight())));
    EXPECT_EQ(window->position(),
              QPoint(800 - size.width() / 2, 440 - size.height() / 2));
    EXPECT_TRUE(env->panelOverlayActive());
    EXPECT_FALSE(controller->shouldClosePanelOnResign()) << "the window may take the keyboard";
    // The strip that moves the window lies across the card's top edge, over the card.
    auto* strip = window->findChild<QQuickItem*>(QStringLiteral("windowDragArea"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->mapToScene(QPointF()), QPointF(0, 0));
    EXPECT_EQ(QSizeF(strip->width(), strip->height()), QSizeF(card->width(), 40));
    EXPECT_GT(strip->z(), card->z());

    open(PanelOverlay::Draft{QStringLiteral("Entwurf")});
    ASSERT_NE(controller->overlayCard(), nullptr);
    EXPECT_EQ(controller->overlayCard()->property("text").toString(), QStringLiteral("Entwurf"));
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelDetachedOverlayTest, TaskAndReplyGetAResizableWindow) {
    controller->showPanel();
    open(PanelOverlay::AITask{QStringLiteral("Zusammenfassen"),
                              QStringLiteral("Fasse den folgenden Text zusammen."),
                              QStringLiteral("Ein langer Text.")});
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(500, 120, 600, 640)) << "placed at once, centred";
    EXPECT_EQ(window->minimumSize(), QSize(480, 420));
    EXPECT_GT(window->maximumSize().width(), 600) << "resizable";
    QQuickItem* card = controller->overlayCard();
    ASSERT_NE(card, nullptr);
    auto* draft = qvariant_cast<QObject*>(card->property("model"));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->property("title").toString(), QStringLiteral("Zusammenfassen"));
    // With the provider off the task's run ends at once with the message.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return draft->property("errorText").toString() == QStringLiteral("KI ist ausgeschaltet."); },
        2000));
    // The card stretches with the window.
    window->resize(700, 700);
    settle();
    EXPECT_EQ(QSizeF(card->width(), card->height()), QSizeF(700, 700));

    open(PanelOverlay::ReplyComposer{QStringLiteral("Hallo Anna, danke!")});
    ASSERT_NE(controller->overlayCard(), nullptr);
    auto* reply =
        qobject_cast<ReplyComposerModel*>(controller->overlayCard()->property("model").value<QObject*>());
    ASSERT_NE(reply, nullptr) << "the reply card";
    EXPECT_EQ(reply->sourceText(), QStringLiteral("Hallo Anna, danke!"));
    EXPECT_EQ(controller->overlayWindow()->size(), QSize(600, 640));
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelDetachedOverlayTest, ANewKeyReplacesTheWindowTheSameKeyKeepsIt) {
    controller->showPanel();
    open(PanelOverlay::Draft{QStringLiteral("eins")});
    QPointer<DetachedOverlayPanel> first = controller->overlayWindow();
    ASSERT_FALSE(first.isNull());
    first->setPosition(30, 40);  // moved by the user

    open(PanelOverlay::Draft{QStringLiteral("eins")});
    EXPECT_EQ(controller->overlayWindow(), first.data());
    EXPECT_EQ(first->position(), QPoint(30, 40));

    open(PanelOverlay::Draft{QStringLiteral("zwei")});
    ASSERT_NE(controller->overlayWindow(), nullptr);
    EXPECT_NE(controller->overlayWindow(), first.data());
    EXPECT_EQ(controller->overlayCard()->property("text").toString(), QStringLiteral("zwei"));
    settle();
    EXPECT_TRUE(first.isNull()) << "the replaced window is gone";

    // A task: the same title and source with another task text is the same key.
    open(PanelOverlay::AITask{QStringLiteral("Kürzen"), QStringLiteral("a"), QStringLiteral("Text")});
    QPointer<DetachedOverlayPanel> task = controller->overlayWindow();
    open(PanelOverlay::AITask{QStringLiteral("Kürzen"), QStringLiteral("b"), QStringLiteral("Text")});
    EXPECT_EQ(controller->overlayWindow(), task.data());
    open(PanelOverlay::AITask{QStringLiteral("Kürzen"), QStringLiteral("b"), QStringLiteral("Text 2")});
    EXPECT_NE(controller->overlayWindow(), task.data());

    // An in-panel card closes the window.
    open(PanelOverlay::JoinPaste{});
    EXPECT_EQ(controller->overlayWindow(), nullptr);
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelDetachedOverlayTest, HideEscapeTheDimmedPanelAndCancelCloseTheWindow) {
    controller->showPanel();
    // Hiding the panel closes the window; the overlay waits for the next show's reset.
    open(PanelOverlay::Draft{QStringLiteral("a")});
    ASSERT_NE(controller->overlayWindow(), nullptr);
    controller->hidePanel();
    EXPECT_EQ(controller->overlayWindow(), nullptr);
    EXPECT_TRUE(model().hasOverlay());
    controller->showPanel();
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(controller->overlayWindow(), nullptr);

    // Escape in the window closes the overlay, and with it the window.
    open(PanelOverlay::Draft{QStringLiteral("b")});
    ASSERT_NE(controller->overlayWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->overlayWindow()));
    QTest::keyClick(controller->overlayWindow(), Qt::Key_Escape);
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(controller->overlayWindow(), nullptr);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(env->panelOverlayActive());

    // A click on the dimmed panel behind the window.
    open(PanelOverlay::Draft{QStringLiteral("c")});
    ASSERT_NE(controller->overlayWindow(), nullptr);
    settle();
    QTest::mouseClick(controller->window(), Qt::LeftButton, {}, QPoint(30, 300));
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(controller->overlayWindow(), nullptr);

    // The card's own cancel: the task card's "Verwerfen".
    open(PanelOverlay::AITask{QStringLiteral("Kürzen"), QStringLiteral("a"), QStringLiteral("Text")});
    ASSERT_NE(controller->overlayCard(), nullptr);
    auto* draft = qvariant_cast<QObject*>(controller->overlayCard()->property("model"));
    ASSERT_NE(draft, nullptr);
    QMetaObject::invokeMethod(draft, "discard");
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_EQ(controller->overlayWindow(), nullptr);
    EXPECT_TRUE(model().searchFocused());
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelDetachedOverlayTest, TheCardsPastePastesItsTextAsANewPlainTextClip) {
    ClipItem rich = textClip(QStringLiteral("Original"), now());
    rich.kind = ClipItemKind::richText;
    rich.rtfData = QByteArray("{\\rtf1 {\\b Original}}");
    clips().insert(rich);
    controller->showPanel();
    model().openEditBeforePaste(firstRow());
    QQuickItem* card = controller->overlayCard();
    ASSERT_NE(card, nullptr);
    QMetaObject::invokeMethod(card, "paste", Q_ARG(QString, QStringLiteral("Geändert")));
    settle();
    EXPECT_FALSE(model().hasOverlay());
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(controller->overlayWindow(), nullptr);
    scheduler.runAll();
    EXPECT_EQ(windowSystem.frontmostWindow(), kEditor);
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    const auto written = clipboard.read().data;
    EXPECT_EQ(written.value(QStringLiteral("text/plain;charset=utf-8")), QByteArray("Geändert"));
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        EXPECT_FALSE(it.key().contains(QStringLiteral("rtf"))) << "a plain-text clip";
    }
    EXPECT_TRUE(warnings.take().isEmpty());
}

}  // namespace
