// The masking review of a language-model task, in the card's own window on a real X server
// (run through tests/scripts/with-xvfb.sh): Ctrl+M, typed as a user types it, masks the
// selected passage wherever the button "Auswahl maskieren" would; Return and the keypad's Enter
// send the reviewed prompt as "Geprüft senden" does.
#include "PanelAITaskCardSupport.h"

#include <DetachedOverlayPanel.h>
#include <PIIReviewModel.h>
#include <ReplyComposerModel.h>
#include <QuickTestSupport.h>
#include <X11TestSupport.h>
#include <Xdotool.h>
#include <XdotoolDrag.h>

#include <QGuiApplication>
#include <QTest>

namespace {

class PIIReviewKeysXvfbTest : public PanelAITaskCardTest {
protected:
    // Opens a summary task for `text` through the cloud and waits until its review window has
    // the keyboard; the review model, or null.
    PIIReviewModel* openReview(const QString& text) {
        controller->showPanel();
        model().openSummaryTask(text);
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

    // Also the items a Repeater made, which hang in the item tree only.
    QQuickItem* cardItem(const char* name) {
        return findItemNamed(controller->overlayCard(), QString::fromUtf8(name));
    }

    // Selects `length` characters of the masked text from `at` with the real pointer.
    bool selectWithPointer(QQuickItem* text, int at, int length) {
        QRectF first;
        QRectF last;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                  Q_ARG(int, at));
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                                  Q_ARG(int, at + length));
        const QPoint from = text->mapToGlobal(first.center()).toPoint();
        const QPoint to = text->mapToGlobal(last.center()).toPoint();
        const QString wanted = text->property("text").toString().mid(at, length);
        return runXdotool(xdotoolDragArguments(from, to, "0.2")) &&
               runEventsUntil(
                   [&] { return text->property("selectedText").toString() == wanted; }, 3000);
    }

    // Opens a summary task whose review is on screen in the card's window, which has the
    // keyboard. Its review.
    PIIReviewModel* openReviewWithTheKeyboard(LoopbackHttpServer& server) {
        useCloud(server);
        build();
        return openReview(QStringLiteral(
            "Projekt Lindenhof startet im Mai. Lindenhof bleibt intern.\n\nGruss\nAnna Meier"));
    }

    // Selects "[NAME_1] aus München" in the review's `text` with the pointer and presses Ctrl+M;
    // returns once the mask is counted.
    void maskTheTownBesideTheName(PIIReviewModel& review, QQuickItem* text) {
        const QString shown = text->property("text").toString();
        const int at = int(shown.indexOf(QStringLiteral("[NAME_1] aus München")));
        ASSERT_GE(at, 0) << shown.toStdString();
        ASSERT_TRUE(selectWithPointer(text, at, 20));
        const int before = review.mappingCount();
        ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
        ASSERT_TRUE(runEventsUntil([&] { return review.mappingCount() == before + 1; }, 3000));
    }
};

// A selection that holds a placeholder: Ctrl+M masks the town in clear beside it; a selection
// of a placeholder alone masks nothing and the sheet says so.
TEST_F(PIIReviewKeysXvfbTest, CtrlMOnASelectionWithAPlaceholderMasksWhatIsInClear) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    useCloud(server);
    build();
    PIIReviewModel* review = openReview(QStringLiteral(
        "Bitte kürzen.\n\nGruss\nAnna Meier aus München"));
    ASSERT_NE(review, nullptr);
    QQuickItem* text = cardItem("maskedText");
    ASSERT_NE(text, nullptr);
    ASSERT_NO_FATAL_FAILURE(maskTheTownBesideTheName(*review, text));
    EXPECT_FALSE(review->maskedPrompt().contains(QStringLiteral("München")))
        << review->maskedPrompt().toStdString();
    QQuickItem* notice = cardItem("maskNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    // Now only placeholders stand there: nothing to mask, and the sheet says so.
    const QString now = text->property("text").toString();
    const int placeholderAt = int(now.indexOf(QStringLiteral("[NAME_1]")));
    ASSERT_TRUE(selectWithPointer(text, placeholderAt, 8));
    const int count = review->mappingCount();
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
    EXPECT_TRUE(runEventsUntil([&] { return notice->isVisible(); }, 3000));
    EXPECT_EQ(notice->property("text").toString(),
              QStringLiteral("Nichts maskiert – die Auswahl ist schon maskiert."));
    EXPECT_EQ(review->mappingCount(), count);
    EXPECT_EQ(server.requestCount(), 0);
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// A mask shortens the text: the selection is gone afterwards, so a second Ctrl+M cannot mask
// the words that moved under the old selection's offsets (it cut "Ich komme ursprüngli" out of
// the next line).
TEST_F(PIIReviewKeysXvfbTest, AfterCtrlMNothingIsLeftSelected) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    useCloud(server);
    build();
    PIIReviewModel* review = openReview(QStringLiteral(
        "Bitte kürzen.\n\nGruss\nAnna Meier aus München\nIch komme gern vorbei."));
    ASSERT_NE(review, nullptr);
    QQuickItem* text = cardItem("maskedText");
    ASSERT_NE(text, nullptr);
    ASSERT_NO_FATAL_FAILURE(maskTheTownBesideTheName(*review, text));
    const int masked = review->mappingCount();
    EXPECT_EQ(text->property("selectedText").toString(), QString());

    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
    // X events arrive in order: once a later pointer selection has arrived, the key has been
    // handled.
    const QString now = text->property("text").toString();
    ASSERT_TRUE(selectWithPointer(text, int(now.indexOf(QStringLiteral("gern"))), 4));
    EXPECT_EQ(review->mappingCount(), masked);
    EXPECT_TRUE(review->maskedPrompt().contains(QStringLiteral("Ich komme gern vorbei.")))
        << review->maskedPrompt().toStdString();
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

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

// The reply composer's draft card comes in place of its form in the same window: the key
// starts the draft from the instruction, and then sends the draft's reviewed prompt.
TEST_P(PIIReviewSendKeyXvfbTest, TheKeySendsTheReviewOfAReplyDraft) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    useCloud(server);
    build();
    controller->showPanel();
    model().openTextOverlay(
        QStringLiteral("Hi Sarah,\n\ncould you send me the slides?\n\nThanks,\nTom Baker"),
        QStringLiteral("replyComposer"));
    QQuickItem* card = controller->overlayCard();
    ASSERT_NE(card, nullptr);
    auto* reply = qobject_cast<ReplyComposerModel*>(qvariant_cast<QObject*>(card->property("model")));
    ASSERT_NE(reply, nullptr);
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_TRUE(window != nullptr && QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    ASSERT_TRUE(runEventsUntil([&] { return QGuiApplication::focusWindow() == window; }, 5000));
    ASSERT_TRUE(runEventsUntil([&] { return reply->instructionFocused(); }, 5000));

    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", GetParam()}));
    ASSERT_TRUE(pumpUntil([&] {
        return reply->draftModel() != nullptr && reply->draftModel()->isReviewing();
    })) << GetParam() << " started no draft";
    ASSERT_EQ(server.requestCount(), 0);

    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", GetParam()}));
    EXPECT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }))
        << GetParam() << " sent nothing";
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// The warning names the places and numbers the masker cannot be sure of; a click on one masks
// it.
TEST_F(PIIReviewKeysXvfbTest, AClickOnALikelyItemMasksIt) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    LoopbackHttpServer server(answer({QStringLiteral("Erledigt.")}));
    useCloud(server);
    build();
    PIIReviewModel* review = openReview(QStringLiteral(
        "Ich bin in Halle aufgewachsen und komme aus Görlitz. Konto 1234567.\n\nGruss\nAnna Meier"));
    ASSERT_NE(review, nullptr);
    ASSERT_EQ(review->residualCount(), 2) << review->maskedPrompt().toStdString();
    QQuickItem* item = nullptr;
    ASSERT_TRUE(runEventsUntil([&] {
        item = cardItem("residual_Görlitz");
        return item != nullptr && item->isVisible() && item->width() > 0;
    }, 3000)) << (item ? item->isVisible() : -1) << " " << (item ? item->width() : -1);
    const QPoint center = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    ASSERT_TRUE(runXdotool({"mousemove", QString::number(center.x()), QString::number(center.y()),
                            "sleep", "0.2", "click", "1"}));
    EXPECT_TRUE(runEventsUntil(
        [&] { return !review->maskedPrompt().contains(QStringLiteral("Görlitz")); }, 3000))
        << review->maskedPrompt().toStdString();
    EXPECT_TRUE(review->placeholders().contains(QStringLiteral("[ADRESSE_1]")));
    EXPECT_EQ(review->residualCount(), 1);
    EXPECT_EQ(server.requestCount(), 0);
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
