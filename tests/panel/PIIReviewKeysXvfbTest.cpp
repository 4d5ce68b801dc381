// The masking review of a language-model task, in the card's own window on a real X server
// (run through tests/scripts/with-xvfb.sh): Ctrl+M, typed as a user types it, masks the
// selected passage wherever the button "Auswahl maskieren" would; Return and the keypad's Enter
// send the reviewed prompt as "Geprüft senden" does.
#include "PanelAITaskCardSupport.h"

#include <DetachedOverlayPanel.h>
#include <PIIReviewModel.h>
#include <X11TestSupport.h>
#include <Xdotool.h>
#include <XdotoolDrag.h>

#include <QGuiApplication>
#include <QTest>

namespace {

class PIIReviewKeysXvfbTest : public PanelAITaskCardTest {
protected:
    // Opens a summary task whose review is on screen in the card's window, which has the
    // keyboard. Its review.
    PIIReviewModel* openReviewWithTheKeyboard(LoopbackHttpServer& server) {
        useCloud(server);
        build();
        controller->showPanel();
        model().openSummaryTask(QStringLiteral(
            "Projekt Lindenhof startet im Mai. Lindenhof bleibt intern.\n\nGruss\nAnna Meier"));
        AIDraftModel* draft = draftCard();
        if (draft == nullptr || !draft->isReviewing()) return nullptr;
        DetachedOverlayPanel* window = controller->overlayWindow();
        if (window == nullptr || !QTest::qWaitForWindowExposed(window)) return nullptr;
        window->requestActivate();
        if (!runEventsUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000)) {
            return nullptr;
        }
        return draft->reviewModel();
    }
};

class PIIReviewSendKeyXvfbTest : public PIIReviewKeysXvfbTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(PIIReviewSendKeyXvfbTest, TheKeySendsTheReviewedPrompt) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    ASSERT_NE(openReviewWithTheKeyboard(server), nullptr)
        << "no review in a window with the keyboard";
    ASSERT_EQ(server.requestCount(), 0);

    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", GetParam()}));
    EXPECT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }))
        << GetParam() << " sent nothing";
    EXPECT_TRUE(pumpUntil([&] { return draftCard() && !draftCard()->isReviewing(); }));
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReturnAndKeypadEnter, PIIReviewSendKeyXvfbTest,
                         ::testing::Values("Return", "KP_Enter"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_F(PIIReviewKeysXvfbTest, CtrlMFromTheKeyboardMasksTheSelection) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    useCloud(server);
    build();
    controller->showPanel();
    model().openSummaryTask(QStringLiteral(
        "Projekt Lindenhof startet im Mai. Lindenhof bleibt intern.\n\nGruss\nAnna Meier"));
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(draft->isReviewing());
    PIIReviewModel* review = draft->reviewModel();
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    ASSERT_TRUE(runEventsUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000))
        << "the card's window did not take the keyboard";

    auto* text = controller->overlayCard()->findChild<QQuickItem*>(QStringLiteral("maskedText"));
    ASSERT_NE(text, nullptr);
    const QString shown = text->property("text").toString();
    const int at = int(shown.indexOf(QStringLiteral("Lindenhof")));
    ASSERT_GE(at, 0);
    // Selected with the mouse, as a user selects.
    QRectF first;
    QRectF last;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, at));
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                              Q_ARG(int, at + 9));
    const QPoint from = text->mapToGlobal(first.center()).toPoint();
    const QPoint to = text->mapToGlobal(last.center()).toPoint();
    ASSERT_TRUE(runXdotool(xdotoolDragArguments(from, to, "0.2")));
    ASSERT_TRUE(runEventsUntil(
        [&] { return text->property("selectedText").toString() == QStringLiteral("Lindenhof"); },
        3000))
        << text->property("selectedText").toString().toStdString();
    auto* button = controller->overlayCard()->findChild<QQuickItem*>(
        QStringLiteral("maskSelectionButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled() && button->isVisible());

    const int before = review->mappingCount();
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
    EXPECT_TRUE(runEventsUntil([&] { return review->mappingCount() == before + 1; }, 3000))
        << "Ctrl+M did not mask the selection";
    EXPECT_TRUE(review->placeholders().contains(QStringLiteral("[EXTRA_1]")));
    EXPECT_FALSE(review->maskedPrompt().contains(QStringLiteral("Lindenhof")));
    EXPECT_EQ(server.requestCount(), 0) << "the key sent nothing";
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
