// The language-model task card in its own window on a real X server, kept as pictures for people
// to look at (test-artifacts/ai-draft-<look>.png in the build folder): the review of the masked
// prompt, the answer while it streams, and the finished draft.
#include "PanelAITaskCardSupport.h"

#include <DetachedOverlayPanel.h>
#include <PIIReviewModel.h>
#include <QuickTestSupport.h>

#include <QTest>

namespace {

class AIDraftScreenshotTest : public PanelAITaskCardTest {};

TEST_F(AIDraftScreenshotTest, ReviewStreamingAndFinished) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    // The answer holds its last piece back, with a placeholder half written, until the picture
    // of the stream is taken.
    const auto lastPiece = std::make_shared<QSemaphore>();
    LoopbackHttpServer server(answer(
        {QStringLiteral("Kurz zusammengefasst:\n\n• [NAME_1] bittet [NAME_4] um die Zahlung an "),
         QStringLiteral("[NAME_2] auf [IBAN_1].\n• Frist: Freitag.\n• Rückfragen an [NA"),
         QStringLiteral("ME_1].")},
        lastPiece));
    useCloud(server);
    build();
    controller->showPanel();
    model().openSummaryTask(QStringLiteral(
        "Hallo Peter\n\nbitte überweise den Betrag bis Freitag an Anna Meier, IBAN CH93 0076 2011 "
        "6238 5295 7. Die Rechnung liegt bei.\n\nGruss\nLea Brunner"));
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    DetachedOverlayPanel* window = controller->overlayWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    runEventLoopFor(400);
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("ai-draft-review.png")).isEmpty());

    ASSERT_TRUE(draft->isReviewing());
    draft->reviewModel()->send();
    ASSERT_TRUE(pumpUntil([&] { return draft->text().contains(QStringLiteral("Frist")); }));
    runEventLoopFor(300);
    EXPECT_TRUE(draft->isStreaming());
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("ai-draft-streaming.png")).isEmpty());
    lastPiece->release();

    ASSERT_TRUE(pumpUntil([&] { return !draft->isStreaming(); }));
    runEventLoopFor(400);
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("ai-draft-finished.png")).isEmpty());
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
