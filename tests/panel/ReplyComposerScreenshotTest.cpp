// The reply card in its own window beside the panel on a real X server, opened as the palette
// and the quick action open it: a received mail whose writer is prefilled, an instruction that
// is mentioning a board snippet (its chip offered), a tone chosen, with a cloud provider. Kept as
// test-artifacts/reply-composer.png in the build folder (the path is printed).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <AIService.h>
#include <DetachedOverlayPanel.h>
#include <FloatingPanel.h>
#include <QmlPanelController.h>
#include <RecipientValues.h>
#include <ReplyComposerModel.h>

#include <QQuickItem>
#include <QTest>

#include <string>

namespace {

class ReplyComposerScreenshotTest : public PanelTest {};

TEST_F(ReplyComposerScreenshotTest, TheFormWithAPrefilledWriterAMentionAndATone) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    env->aiService().setProvider(AIProviderKind::cloud);
    const Board board = boardStore().createBoard(QStringLiteral("Vorlagen"),
                                                 QStringLiteral("#42A5F5"), std::nullopt, false);
    boardStore().addTextItem(QStringLiteral("Stundensatz 120 CHF, Anfahrt pauschal 40 CHF"),
                             QStringLiteral("Preisliste"), *board.id);
    boardStore().addTextItem(QStringLiteral("Montag bis Freitag, 8 bis 17 Uhr"),
                             QStringLiteral("Präsenzzeiten"), *board.id);
    const QString mail = QStringLiteral(
        "Von: Jana Berger <jana.berger@example.ch>\nBetreff: Offerte Umbau Lager Nord\n\n"
        "Sehr geehrter Herr Keller,\n\nbesten Dank für die Besichtigung letzte Woche. Könnten "
        "Sie uns bis Ende Monat eine Offerte für den Umbau des Lagers schicken? Wir würden gern "
        "im Frühling beginnen.\n\nMit freundlichen Grüßen\nJana Berger");

    QmlPanelController::Desktop desktop;
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.model().setOverlay(PanelOverlay{PanelOverlay::ReplyComposer{mail}});
    DetachedOverlayPanel* window = controller.overlayWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    auto* reply = qobject_cast<ReplyComposerModel*>(
        controller.overlayCard()->property("model").value<QObject*>());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->recipient().firstName(), QStringLiteral("Jana"));
    EXPECT_EQ(reply->recipient().lastName(), QStringLiteral("Berger"));
    EXPECT_EQ(reply->recipient().gender(), SalutationGender::female);
    EXPECT_EQ(reply->snippets().size(), 2);

    // Typed into the instruction, which takes the keyboard once the form is shown.
    for (int i = 0; i < 100 && !reply->instructionFocused(); ++i) QTest::qWait(20);
    ASSERT_TRUE(reply->instructionFocused());
    for (const char c : std::string("Offerte bis 25. zusagen, @pr")) {
        QTest::keyClick(window, c);
    }
    QTest::qWait(100);
    // Board order: the item added last is on top.
    EXPECT_EQ(reply->mentionSuggestions(), (QStringList{QStringLiteral("Präsenzzeiten"),
                                                        QStringLiteral("Preisliste")}));
    reply->toggleTone(QStringLiteral("professional"));
    QTest::qWait(200);
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("reply-composer.png")).isEmpty());

    controller.model().closeOverlay();
    QTest::qWait(200);
    controller.hidePanel();
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
