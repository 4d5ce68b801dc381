// The template card in the panel on a real X server, as the overlay host draws it over the
// dimmed list: a board template with a salutation and two fields of its own, the recipient
// detected from the mail on the clipboard, in the light and the dark scheme. Kept as
// test-artifacts/template-fill-card-<scheme>.png in the build folder (the paths are printed).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <Clipboard.h>
#include <QmlPanelController.h>
#include <RecipientValues.h>
#include <TemplateFillModel.h>

#include <FakeColorSchemeSource.h>
#include <FloatingPanel.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string>

namespace {

class TemplateFillScreenshotTest : public PanelTest {};

TEST_F(TemplateFillScreenshotTest, TheCardWithADetectedRecipientAndTwoFields) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    for (int i = 0; i < 6; ++i) {
        storeText(QStringLiteral("Notiz %1: Rückfrage zum Angebot").arg(i + 1),
                  QStringLiteral("Thunderbird"), now().addSecs(-300 * (6 - i)));
    }
    Clipboard::Content mail;
    mail.setData(QString::fromUtf8(Clipboard::kPlainTextUtf8Type),
                 QStringLiteral("Sehr geehrter Herr Keller,\n\nanbei die Unterlagen.\n\n"
                                "Mit freundlichen Grüßen\nJana Berger")
                     .toUtf8());
    clipboard.copyFromOtherProgram(mail);
    const QString templateText = QStringLiteral(
        "{{anrede}},\n\nvielen Dank für Ihre Anfrage zu {{projekt}}. Gern schlage ich "
        "{{termin}} vor.\n\nViele Grüße");

    FakeColorSchemeSource scheme;
    QmlPanelController::Desktop desktop;
    desktop.clock = [this] { return now(); };
    desktop.colorScheme = &scheme;
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    PanelModel& model = controller.model();
    for (const ColorScheme kind : {ColorScheme::light, ColorScheme::dark}) {
        const QString schemeName = kind == ColorScheme::dark ? QStringLiteral("dark")
                                                             : QStringLiteral("light");
        scheme.setScheme(kind);
        controller.showPanel();
        scheduler.advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        model.setOverlay(PanelOverlay{PanelOverlay::TemplateFill{templateText}});
        QTest::qWait(400);
        auto* card = qobject_cast<TemplateFillModel*>(model.templateFillCard());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->values().firstName(), QStringLiteral("Jana"));
        EXPECT_EQ(card->values().lastName(), QStringLiteral("Berger"));
        EXPECT_EQ(card->values().gender(), SalutationGender::female);
        // Typed into the first field, which takes the keyboard once the card is shown.
        for (int i = 0; i < 100; ++i) {
            QQuickItem* focused = controller.window()->activeFocusItem();
            if (focused && focused->objectName() == QStringLiteral("field_projekt")) break;
            QTest::qWait(20);
        }
        ASSERT_EQ(controller.window()->activeFocusItem()->objectName(),
                  QStringLiteral("field_projekt"));
        for (const char c : std::string("Umbau Lager Nord")) {
            QTest::keyClick(controller.window(), c);
        }
        QTest::qWait(100);
        EXPECT_EQ(card->value(QStringLiteral("projekt")), QStringLiteral("Umbau Lager Nord"));
        EXPECT_FALSE(keepWindowPicture(controller.window(),
                                       QStringLiteral("template-fill-card-%1.png").arg(schemeName))
                         .isEmpty());
        model.closeOverlay();
        QTest::qWait(300);
        controller.hidePanel();
    }
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
