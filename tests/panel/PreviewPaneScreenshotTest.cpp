// The preview pane of each kind of clip beside the panel's list, and quick look, on a real X
// server, kept as pictures for people to look at (test-artifacts/preview-<kind>.png and
// quicklook-text.png in the build folder; the paths are printed).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <AIService.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Stores a row of sample clips, lets a real panel controller select them one after another and
// keeps a picture of the window for each, then opens quick look on the long text and keeps that
// too. Each stored clip stands in `rows` beside the name that goes into its picture's file name.
// The scheduler and the task runner are moved by hand, while drawing needs real waiting. The
// pictures are not compared with anything: the test fails when a window is missing, a picture is
// not kept or QML warned.
class PreviewPaneScreenshotTest : public PanelTest {
protected:
    // `more` runs last, just before the clip is stored, so it can replace what was set here, as
    // the expiring clip does with the app name. The size is worked out before that, from `text`
    // alone, and is 0 without a text.
    ClipItem insert(ClipItemKind kind, std::optional<QString> text,
                    const std::function<void(ClipItem&)>& more = {}) {
        ClipItem item;
        item.kind = kind;
        item.plainText = text;
        item.byteSize = text ? text->toUtf8().size() : 0;
        item.createdAt = now().addSecs(-120);
        item.sourceAppName = QStringLiteral("Firefox");
        if (more) more(item);
        return clips().insert(item);
    }
};

TEST_F(PreviewPaneScreenshotTest, EachKindOfClip) {
    QmlWarnings warnings;
    env->aiService().setProvider(AIProviderKind::local);
    QString longText;
    // A line has 61 characters, or 62 once its number has two digits, so the loop ends after 81
    // lines with 5,013 characters.
    for (int i = 1; longText.size() < 5000; ++i) {
        longText += QStringLiteral("Zeile %1: Angebot für das Projekt Tavrin, Rückfrage an Kundin\n").arg(i);
    }
    std::vector<std::pair<QString, ClipItem>> rows;
    rows.push_back({"text", insert(ClipItemKind::text, longText)});
    rows.push_back({"code", insert(ClipItemKind::text, QStringLiteral(
        "{\n    \"name\": \"Tavrin\",\n    \"version\": 1,\n    \"tags\": [\"clip\", \"board\"]\n}"))});
    rows.push_back({"rich", insert(ClipItemKind::richText, QStringLiteral("Angebot Projekt Tavrin"),
        [](ClipItem& c) {
            // The HTML travels in `rtfData`. Its picture address is on the loopback interface, so
            // even a request for it would not leave the machine.
            c.rtfData = QByteArray(
                "<h2>Angebot</h2><p>Für das <b>Projekt Tavrin</b> gilt der <i>neue</i> Preis: "
                "<span style=\"color: #c0392b\">1.200 €</span>.</p><ul><li>Lieferung</li>"
                "<li>Einrichtung</li></ul><img src=\"http://127.0.0.1:9/x.png\">");
        })});
    rows.push_back({"link", insert(ClipItemKind::url, QStringLiteral("https://www.example.org/angebot?id=42"))});
    rows.push_back({"file-link", insert(ClipItemKind::url, QStringLiteral("file:///home/anna/angebot.pdf"))});
    rows.push_back({"image", storeImage(pngImage(320, 200))});
    rows.push_back({"files", insert(ClipItemKind::file, std::nullopt, [](ClipItem& c) {
        c.fileURLs = {QStringLiteral("/home/anna/Bilder/urlaub.jpg"), QStringLiteral("/home/anna/angebot.pdf"),
                      QStringLiteral("/home/anna/notizen.txt"), QStringLiteral("/home/anna/archiv.tar.gz"),
                      QStringLiteral("/home/anna/musik/lied.mp3")};
        c.plainText = c.fileURLs.join(QLatin1Char('\n'));
    })});
    rows.push_back({"colour", insert(ClipItemKind::color, QStringLiteral("#3366CC"))});
    rows.push_back({"expiring", insert(ClipItemKind::text, QStringLiteral("482913"), [this](ClipItem& c) {
        c.expiresAt = now().addSecs(45);
        c.sourceAppName.reset();
    })});

    QmlPanelController::Desktop desktop;
    // The controller reads the same `now()` from which the clips' creation and expiry times were
    // set, so both sides measure from one clock.
    desktop.clock = [this] { return now(); };
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    controller.window()->resize(860, 520);
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    for (const auto& [name, clip] : rows) {
        SCOPED_TRACE(name.toStdString());
        controller.model().setSelectedIDValue(h(clip));
        scheduler.advance(std::chrono::milliseconds(100));  // the preview follows the selection
        taskRunner.runAll();                                   // the full image is decoded
        // Advancing the scheduler takes no real time, but the window is drawn in real time, so the
        // event loop runs for a while before the picture is taken.
        QTest::qWait(250);
        EXPECT_FALSE(keepWindowPicture(controller.window(),
                                       QStringLiteral("preview-%1.png").arg(name)).isEmpty());
    }

    // Quick look takes the selected clip, so the selection goes back to the long text first; the
    // loop left it on the last row.
    controller.model().setSelectedIDValue(h(rows[0].second));
    scheduler.advance(std::chrono::milliseconds(100));
    controller.toggleQuickLook(controller.model().resolvedClip(*controller.model().selectedItem()));
    ASSERT_NE(controller.quickLookCard(), nullptr);
    QQuickWindow* look = controller.quickLookCard()->window();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(look));
    QTest::qWait(250);
    EXPECT_FALSE(keepWindowPicture(look, QStringLiteral("quicklook-text.png")).isEmpty());
    controller.closeQuickLook();

    // Read once at the end, this covers every clip and quick look together.
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
