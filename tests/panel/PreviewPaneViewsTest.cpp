// The preview pane draws each kind of clip offscreen without a warning; a link that is not a
// web link gets no button; copied HTML naming a picture on a server is previewed without a
// request to it; quick look shows the pane with its hint and without chips; a long file list
// shows its first files and the count of the rest.
#include "PanelViewTestSupport.h"

#include <LoopbackHttpServer.h>
#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <IconImageProvider.h>
#include <IconTable.h>
#include <LocalOnlyNetworkAccessFactory.h>
#include <PanelImageProvider.h>
#include <PanelPreview.h>
#include <PanelTexts.h>
#include <PreviewPresentation.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Drives the preview pane in two ways: alone, loaded from PreviewPane.qml with a presentation made
// by hand, and inside a whole QmlPanelController whose selection and quick look fill it. In the
// first way a clip goes through `presentationOf` to `loadPane`; in the second it is stored before
// the controller is built, and the scheduler is advanced so that the preview follows. Both ways
// call `settle` before looking at items, since QML does part of its work from the event loop.
// Items are then found by object name, where null means there is none, so the tests assert on it
// before they use the item.
QQuickItem* findNamed(QQuickItem* root, const char* name) {
    return root->findChild<QQuickItem*>(QString::fromLatin1(name));
}

class PreviewPaneViewsTest : public PanelViewTest {
protected:
    PreviewPaneViewsTest() : PanelViewTest(QSize(420, 360)) {}

    // Hands the pane what it needs as initial properties, gives it the window's size and lets it
    // settle, so callers get it laid out. `icons` is passed by address and has to outlive the
    // pane. Null means the QML could not be created; the tests assert on that.
    QQuickItem* loadPane(const PreviewPresentation& presentation) {
        QQuickItem* item = create(QStringLiteral("PreviewPane.qml"),
                                  {{"presentation", QVariant::fromValue(presentation)},
                                   {"preview", QVariant::fromValue(panel->preview())},
                                   {"icons", QVariant::fromValue(&icons)},
                                   {"texts", QVariant::fromValue(texts.get())}});
        if (item == nullptr) return nullptr;
        item->setSize(window->size());
        settle();
        return item;
    }

    // Several short rounds instead of one, because handling an event can post further ones that
    // only a later round sees. Five rounds wait about 25 ms in real time; the test's scheduler is
    // not moved by this.
    static void settle(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

    // Adds one suggestion to each clip, so that the pane also has a chip to draw beside the clip's
    // content.
    static PreviewPresentation presentationOf(const ClipItem& clip) {
        PreviewPresentation::Inputs in;
        in.item = clip;
        in.suggestions = QList<PreviewPresentation::Suggestion>{
            {QStringLiteral("Zeilen sortieren"), QStringLiteral("arrow.up.arrow.down")}};
        return PreviewPresentation::make(in);
    }

    // Starts from a plain text clip, so fields not named here keep that clip's values. The text is
    // set a second time because `textClip` is given an empty string for a missing one, while the
    // clip should then have no text at all.
    ClipItem clipOf(ClipItemKind kind, std::optional<QString> text) const {
        ClipItem clip = textClip(text.value_or(QString()), now());
        clip.kind = kind;
        clip.plainText = text;
        return clip;
    }

};

TEST_F(PreviewPaneViewsTest, EveryKindLoadsWithoutWarnings) {
    ClipItem rich = clipOf(ClipItemKind::richText, QStringLiteral("Fett und rot"));
    rich.rtfData = QByteArray("<p><b>Fett</b> und <span style=\"color: red\">rot</span></p>");
    ClipItem files = clipOf(ClipItemKind::file, std::nullopt);
    // The files need not exist: their icons are chosen from the path's ending, not from disk.
    files.fileURLs = {QStringLiteral("/nowhere/a.png"), QStringLiteral("/nowhere/b.pdf")};
    ClipItem image = clipOf(ClipItemKind::image, std::nullopt);
    // These bytes are no image, so there is no picture to show, and the pane still has to load
    // without a warning.
    image.thumbnailData = QByteArray("no picture");
    ClipItem expiring = clipOf(ClipItemKind::text, QStringLiteral("123456"));
    expiring.expiresAt = now().addSecs(60);
    expiring.sourceAppName = QStringLiteral("Firefox");
    const std::vector<std::pair<const char*, std::optional<ClipItem>>> cases = {
        {"none", std::nullopt},
        {"text", clipOf(ClipItemKind::text, QStringLiteral("Hallo\nWelt {"))},
        {"rich", rich},
        {"link", clipOf(ClipItemKind::url, QStringLiteral("https://www.example.org/a"))},
        {"files", files},
        {"image", image},
        {"colour", clipOf(ClipItemKind::color, QStringLiteral("#3366CC"))},
        {"expiring", expiring},
    };
    for (const auto& [name, clip] : cases) {
        SCOPED_TRACE(name);
        PreviewPresentation::Inputs in;
        in.item = clip;
        // `presentationOf` needs a clip, so the case without one goes to `make` directly, with
        // inputs that hold neither an item nor suggestions.
        ASSERT_NE(loadPane(clip ? presentationOf(*clip) : PreviewPresentation::make(in)), nullptr);
        // Taken inside the loop, so that a warning is reported under the name of the case that
        // caused it.
        const QStringList lines = warnings.take();
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    }
}

// The orange warning of a clip that deletes itself is read whole beside a long application
// name, at a narrow and at a wide pane: never past the pane's edge nor under the footer's clip.
TEST_F(PreviewPaneViewsTest, TheAutoDeleteWarningIsNeverCut) {
    // A long application name competes with the warning for the width of the footer, which is what
    // could push the warning out or shorten it.
    ClipItem expiring = clipOf(ClipItemKind::text, QStringLiteral("4711-0815"));
    expiring.expiresAt = now().addSecs(60);
    expiring.sourceAppName = QStringLiteral("Mozilla Thunderbird Nightly");
    for (const int width : {300, 420}) {
        SCOPED_TRACE(width);
        QQuickItem* pane = loadPane(presentationOf(expiring));
        ASSERT_NE(pane, nullptr);
        // `loadPane` has already given the pane the window's size, so the width is changed
        // afterwards and the layout has to settle once more before it is measured.
        pane->setWidth(width);
        settle();
        QQuickItem* footer = findItemNamed(pane, QStringLiteral("previewFooter"));
        QQuickItem* warning = findItemNamed(pane, QStringLiteral("footerLabel_timer"));
        ASSERT_TRUE(footer != nullptr && warning != nullptr);
        ASSERT_TRUE(warning->isVisible());
        // The label's own coordinates start at its own corner; only after mapping into the footer
        // can its edges be compared with the footer's.
        const QRectF inFooter = warning->mapRectToItem(footer, warning->boundingRect());
        // The label must end 14 pixels before the footer's right edge, with half a pixel allowed
        // for rounding. A footer 300 wide lets it reach 286.5 at most.
        EXPECT_LE(inFooter.right(), footer->width() - 14 + 0.5);
        EXPECT_LE(inFooter.bottom(), footer->height() + 0.5);
        // The text inside is measured by itself, since an item can draw past its parent's bounds.
        // It has to remain the last child of the label: an item without a `truncated` property
        // would give an invalid value, which reads as false.
        const QRectF text = warning->childItems().last()->mapRectToItem(
            footer, warning->childItems().last()->boundingRect());
        EXPECT_LE(text.right(), footer->width() + 0.5);
        EXPECT_FALSE(warning->childItems().last()->property("truncated").toBool());
        // Hidden before the next width loads a pane of its own.
        pane->setVisible(false);
    }
}

// The scheme decides, not the host: the slack link has a host and still gets no button. The item
// exists for each link and only its visibility changes. `isVisible` also depends on the parents,
// so the pane itself has to be visible for the first case to pass.
TEST_F(PreviewPaneViewsTest, OnlyAWebLinkGetsTheButton) {
    const std::vector<std::pair<const char*, bool>> links = {
        {"https://www.example.org/a", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"slack://open.example/x", false},
    };
    for (const auto& [link, shown] : links) {
        SCOPED_TRACE(link);
        QQuickItem* pane = loadPane(presentationOf(clipOf(ClipItemKind::url, QString::fromUtf8(link))));
        ASSERT_NE(pane, nullptr);
        QQuickItem* button = findNamed(pane, "openLinkButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), shown);
    }
}

// Four lines of a link are shown; a longer one says that it goes on.
TEST_F(PreviewPaneViewsTest, ALinkPastFourLinesShowsThatItGoesOn) {
    // The short link has 21 characters and fits. The long one has 623, which is more than four
    // lines of a pane this wide can hold.
    const std::pair<QString, bool> links[] = {
        {QStringLiteral("https://example.org/a"), false},
        {QStringLiteral("https://example.org/?q=") + QString(600, QLatin1Char('x')), true},
    };
    for (const auto& [link, continues] : links) {
        // The length names the case, so that a failure does not print hundreds of letters.
        SCOPED_TRACE(link.size());
        QQuickItem* pane = loadPane(presentationOf(clipOf(ClipItemKind::url, link)));
        ASSERT_NE(pane, nullptr);
        QQuickItem* mark = findNamed(pane, "linkContinues");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->isVisible(), continues);
    }
}

// A QML engine fetching a picture from the test's server: with the panel's network access a
// request never leaves; a bare engine shows the server would have seen it.
TEST_F(PreviewPaneViewsTest, ThePanelsEngineFetchesNothingFromTheNetwork) {
    LoopbackHttpServer server(LoopbackHttpServer::Response::ok(pngImage()));
    ASSERT_TRUE(server.isListening());
    // Two ways for QML to load a picture, an Image element and an img tag inside rich text. Each
    // has its own path on the server, and both fetch through the engine's network access.
    const QByteArray qml =
        "import QtQuick\nItem { width: 50; height: 50\n"
        "Image { source: \"" + server.url("/x.png").toUtf8() + "\" }\n"
        "Text { textFormat: Text.RichText; text: '<img src=\"" + server.url("/y.png").toUtf8() + "\">' } }";
    // Returns all the requests the server has counted since it started, not just those of this
    // run. A fresh engine is built each time, because the factory has to be set before the engine
    // first uses the network.
    const auto requestsWith = [&](bool localOnly) {
        QQmlEngine bare;
        LocalOnlyNetworkAccessFactory factory;
        if (localOnly) bare.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&bare);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        qobject_cast<QQuickItem*>(object.get())->setParentItem(window->contentItem());
        // Real time for a request to reach the server. A count of 0 means that nothing arrived
        // within these 400 ms, so the wait must not become shorter than a local request takes.
        QTest::qWait(400);
        object.reset();
        return server.requestCount();
    };
    // The restricted run has to come first: the count only grows, so after the bare engine's
    // requests it could no longer be 0. The second run proves that the same QML does ask the
    // server when it may.
    EXPECT_EQ(requestsWith(true), 0);
    EXPECT_GT(requestsWith(false), 0);
    // Pictures that could not be loaded may leave warnings; they are not the subject here and are
    // dropped.
    warnings.take();
}

TEST_F(PreviewPaneViewsTest, CopiedHtmlWithAPictureOnAServerIsPreviewedWithoutARequest) {
    LoopbackHttpServer server(LoopbackHttpServer::Response::ok(pngImage()));
    ASSERT_TRUE(server.isListening());
    ClipItem clip = clipOf(ClipItemKind::richText, QStringLiteral("Hallo Welt"));
    clip.rtfData = ("<p>Hallo <img src=\"" + server.url("/x.png") + "\"> <b>Welt</b></p>").toUtf8();
    // Stored before the controller is built, so the clip is there to be selected when the panel
    // shows.
    clips().insert(clip);

    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.rootItem(), nullptr);
    controller.window()->resize(760, 480);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));
    settle();
    // The root item offers its pane as a property, so the search below stays inside the panel's
    // own pane.
    auto* pane = controller.rootItem()->property("previewPane").value<QQuickItem*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    QQuickItem* text = findNamed(pane, "previewText");
    ASSERT_NE(text, nullptr);
    // Rendered as rich text: the document keeps the bold word.
    const QString document = text->property("text").toString();
    // Qt writes its own HTML back, in which the b tag has become a style of weight 700. Text shown
    // as plain would hold no such style.
    EXPECT_TRUE(document.contains(QStringLiteral("font-weight:700;\">Welt"))) << document.toStdString();
    // Advancing the scheduler gave a request no time to arrive, so the count is read only after a
    // real wait.
    QTest::qWait(400);
    EXPECT_EQ(server.requestCount(), 0);

    // Quick look of the same clip: the same pane, large, no request either.
    controller.toggleQuickLook(
        controller.model().resolvedClip(*controller.model().selectedItem()));
    settle();
    QTest::qWait(200);
    // The count runs from the server's start, so this 0 covers the panel's pane and quick look
    // together.
    EXPECT_EQ(server.requestCount(), 0);
    controller.closeQuickLook();
    warnings.take();
}

TEST_F(PreviewPaneViewsTest, QuickLookShowsThePaneWithItsHintAndNoChips) {
    QString text;
    while (text.size() < 25000) text += QStringLiteral("Zeile\n");
    // The loop adds six characters at a time and ends at 25,002, so the text is cut to exactly
    // 25,000.
    storeText(text.left(25000));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));
    settle();
    controller.toggleQuickLook(controller.model().resolvedClip(*controller.model().selectedItem()));
    settle();
    ASSERT_TRUE(controller.isQuickLookVisible());
    QQuickItem* card = controller.quickLookCard();
    ASSERT_NE(card, nullptr);
    QQuickItem* hint = findNamed(card, "quickLookHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("␣ oder esc schließt"));
    auto* pane = card->property("pane").value<QQuickItem*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(findNamed(pane, "chipsRow")->isVisible());
    QQuickItem* shown = findNamed(pane, "previewText");
    ASSERT_NE(shown, nullptr);
    // Quick look stops at 20,000 characters, and the stored text is longer, so this is the cut
    // length. The text is plain ASCII, so `size()` and the number of characters agree.
    EXPECT_EQ(shown->property("text").toString().size(), 20000);
    // The setting is cut to a whole number because a font's pixel size is an int.
    EXPECT_EQ(shown->property("font").value<QFont>().pixelSize(), int(env->displayFontSize()));
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    // Toggling a second time closes quick look instead of opening it again.
    controller.toggleQuickLook(controller.model().resolvedClip(*controller.model().selectedItem()));
    EXPECT_FALSE(controller.isQuickLookVisible());
}

// Walks the visual children, not the QObject children, because rows made by a Repeater hang in the
// visual tree and need not be QObject children of the pane. The item passed in is not counted
// itself, and hidden items are counted too.
int countItemsNamed(QQuickItem* parent, const QString& name) {
    int count = 0;
    for (QQuickItem* child : parent->childItems()) {
        count += (child->objectName() == name ? 1 : 0) + countItemsNamed(child, name);
    }
    return count;
}

// A select-all in a large folder, selected in the panel and then looked at in quick look: each
// pane draws the first files and one line counting the rest, not a row for every file.
TEST_F(PreviewPaneViewsTest, ALongFileListShowsItsFirstFilesAndCountsTheRest) {
    constexpr int kFiles = 1000;
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.append(QStringLiteral("/home/anna/Ordner/Datei %1.txt").arg(i));
    }
    ClipItem files = clipOf(ClipItemKind::file, paths.join(QLatin1Char('\n')));
    files.fileURLs = paths;
    clips().insert(files);
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));
    settle();
    auto* panelPane = controller.rootItem()->property("previewPane").value<QQuickItem*>();
    ASSERT_NE(panelPane, nullptr);
    controller.toggleQuickLook(controller.model().resolvedClip(*controller.model().selectedItem()));
    settle();
    ASSERT_TRUE(controller.isQuickLookVisible());
    auto* lookPane = controller.quickLookCard()->property("pane").value<QQuickItem*>();
    ASSERT_NE(lookPane, nullptr);
    // Built from the same constant the pane uses, so a change to the number of rows needs no
    // change here. The wording is the plural, which needs at least two files left over.
    const QString rest = QStringLiteral("… und %1 weitere Dateien")
                             .arg(QLocale(QLocale::German).toString(
                                 kFiles - PreviewPresentation::kMaxFileRows));
    // The two panes are separate items with rows of their own, so each is counted by itself.
    for (QQuickItem* pane : {panelPane, lookPane}) {
        EXPECT_EQ(countItemsNamed(pane, QStringLiteral("fileRow")),
                  PreviewPresentation::kMaxFileRows);
        QQuickItem* more = findNamed(pane, "moreFiles");
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisible());
        EXPECT_EQ(more->property("text").toString(), rest);
    }
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
