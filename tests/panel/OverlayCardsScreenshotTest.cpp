// Each overlay card on a real X server, over the panel's dimmed backdrop, kept as a picture for
// people to look at (test-artifacts/overlay-card-<name>.png in the build folder; the paths are
// printed), and inside the panel, drawn by its overlay host, in the light and the dark scheme
// (test-artifacts/panel-overlay-<name>-<scheme>.png).
#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <IconImageProvider.h>
#include <IconTable.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <FakeColorSchemeSource.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Renders the overlay cards on a real display and saves the pictures, while failing on QML
// warnings. One test creates the cards alone in plain windows from hand-made properties; the other
// opens them through the panel's model, once per colour scheme. The pictures are not compared with
// anything: the checks are that a card loads, that a picture was saved and that no warning
// appeared. The waits let a card finish appearing before it is captured.
QVariantMap boardMap(qint64 id, const QString& name, const QString& colour) {
    return {{"id", id}, {"name", name}, {"colorHex", colour}, {"symbolName", QVariant()},
            {"isProtected", false}};
}

class OverlayCardsScreenshotTest : public PanelTest {};

TEST_F(OverlayCardsScreenshotTest, EachCard) {
    // An exposed window is needed for a picture, so a missing display stops the test here with a
    // hint instead of in a later wait.
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    // The types have to be registered before the engine loads QML that uses them.
    OverlayCardTypes::registerTypes();
    QQmlEngine engine;
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(IconTable::kProviderName, new IconImageProvider);
    PanelTexts texts(*env);
    IconTable icons;

    // The last board's colour, "kein", is not a colour value, so the picture also shows how the
    // picker draws a board without a usable one.
    const QVariantList boards = {boardMap(1, "Arbeit", "#EF5350"), boardMap(2, "Kunden", "#42A5F5"),
                                 boardMap(3, "Garten", "#66BB6A"), boardMap(4, "Büro", "#FDD835"),
                                 boardMap(5, "Alt", "kein")};
    struct Case { const char* name; const char* file; QVariantMap properties; };
    const Case cases[] = {
        {"board-picker", "BoardPickerOverlay.qml",
         {{"boards", boards}, {"contextBoardIDs", QVariantList{1, 2}}}},
        {"board-editor", "BoardEditorOverlay.qml",
         {{"isNew", false}, {"name", "Rechnungen"}, {"colorHex", "#66BB6A"},
          {"symbolName", "folder"}, {"isProtected", true}}},
        {"snippet-editor", "SnippetEditorOverlay.qml",
         {{"isExisting", true}, {"title", "Schleife"},
          {"text", "for (const auto& row : rows) {\n    print(row);\n}"}}},
        {"rename-clip", "RenameClipOverlay.qml", {{"currentTitle", "IBAN privat"}}},
        {"collection-rename", "CollectionRenameCard.qml", {{"name", "Angebote"}}},
        {"paste-edit", "PasteEditOverlay.qml",
         {{"text", "Hallo Frau Berger,\n\nanbei das Angebot für das Projekt Tavrin.\n\nViele Grüße"}}},
        {"join-paste", "JoinPasteOverlay.qml", {{"count", 3}, {"separator", "bullets"}}},
    };
    for (const Case& c : cases) {
        // The window is declared before the card, so at the end of a round the card is destroyed
        // first, while its parent item still exists.
        QQuickWindow window;
        window.resize(520, 460);
        // The panel's backdrop under the host's dimming.
        window.setColor(QColor::fromRgbF(0.72, 0.72, 0.73));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QVariantMap properties = c.properties;
        // The card receives plain pointers to texts and icons; both are declared outside the loop
        // and so outlive it.
        properties.insert("texts", QVariant::fromValue(&texts));
        const QString file = QString::fromUtf8(c.file);
        // Only the two board cards are given icons. An initial property that a component does not
        // declare causes a QML warning, which would fail the check below.
        if (file == "BoardPickerOverlay.qml" || file == "BoardEditorOverlay.qml") {
            properties.insert("icons", QVariant::fromValue(&icons));
        }
        QQmlComponent component(&engine, QUrl("qrc:/tavrin/panel/qml/" + file));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The caller owns the created object. setParentItem below sets only the visual parent, so
        // the unique_ptr remains the one owner.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        auto* card = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(card, nullptr) << c.name;
        card->setParentItem(window.contentItem());
        // Centres the card: a width of 340 in the 520 wide window puts it at x = 90.
        card->setX((window.width() - card->width()) / 2);
        card->setY((window.height() - card->height()) / 2);
        QTest::qWait(300);
        EXPECT_FALSE(keepWindowPicture(&window, QStringLiteral("overlay-card-%1.png")
                                                     .arg(QString::fromUtf8(c.name)))
                         .isEmpty())
            << c.name;
        // Taking the warnings inside the loop ties them to the card that caused them.
        const QStringList lines = warnings.take();
        EXPECT_TRUE(lines.isEmpty()) << c.name << ":\n" << lines.join('\n').toStdString();
    }
}

TEST_F(OverlayCardsScreenshotTest, EachCardInThePanel) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings;
    const Board work = makeBoard(QStringLiteral("Arbeit"));
    makeBoard(QStringLiteral("Kunden"), true);
    makeBoard(QStringLiteral("Garten"));
    const BoardItem snippet = addItem(work, QStringLiteral("Mit freundlichen Grüßen\nJana Berger"),
                                      QStringLiteral("Signatur"));
    for (int i = 0; i < 8; ++i) {
        // Ages the clips in steps of five minutes: the first is 40 minutes old, the last 5
        // minutes, so "Notiz 8" is the newest.
        storeText(QStringLiteral("Notiz %1: Rückfrage zum Angebot").arg(i + 1),
                  QStringLiteral("Thunderbird"), now().addSecs(-300 * (8 - i)));
    }
    SmartCollection collection;
    collection.name = QStringLiteral("Angebote");
    collection.query = QStringLiteral("angebot");
    // The saved search is stored before the controller is built, so the panel finds it from the
    // start.
    ASSERT_TRUE(env->settings().setSmartCollections({collection}));

    FakeColorSchemeSource scheme;
    QmlPanelController::Desktop desktop;
    // The panel reads the same time that stamped the clips, so their ages match.
    desktop.clock = [this] { return now(); };
    // Passed as a raw pointer; the source is declared before the controller and so outlives it.
    desktop.colorScheme = &scheme;
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner, desktop);
    ASSERT_NE(controller.window(), nullptr);
    PanelModel& model = controller.model();
    for (const ColorScheme kind : {ColorScheme::light, ColorScheme::dark}) {
        const QString schemeName = kind == ColorScheme::dark ? QStringLiteral("dark")
                                                             : QStringLiteral("light");
        // The scheme changes while the panel is hidden, so each showing starts in the scheme that
        // its file names carry.
        scheme.setScheme(kind);
        controller.showPanel();
        // Delayed work on the fixture's scheduler runs by this explicit step, whereas the qWait
        // calls below let real time pass for the window.
        scheduler.advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        const QList<DisplayItem> rows = model.items();
        // The cases below read rows[0] to rows[2], so fewer rows must stop the test here.
        ASSERT_GE(rows.size(), 3);

        // The actions capture model, rows and the other locals by reference, so they may only run
        // within this round of the scheme loop.
        struct Case { const char* name; std::function<void()> open; };
        const std::vector<Case> cases = {
            {"board-picker",
             [&] { model.setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{rows[0]}}}); }},
            {"new-board",
             [&] { model.setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}}); }},
            {"snippet-editor",
             [&] { model.setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*work.id, snippet}}); }},
            {"join-paste",
             [&] {
                 model.setOverlay(PanelOverlay{PanelOverlay::JoinPaste{{rows[0], rows[1], rows[2]}}});
             }},
            {"rename-clip", [&] { model.setOverlay(PanelOverlay{PanelOverlay::RenameClip{rows[1]}}); }},
            {"collection-rename", [&] { model.setRenamingCollection(collection); }},
        };
        for (const Case& c : cases) {
            c.open();
            QTest::qWait(400);
            EXPECT_FALSE(keepWindowPicture(controller.window(),
                                           QStringLiteral("panel-overlay-%1-%2.png")
                                               .arg(QString::fromUtf8(c.name), schemeName))
                             .isEmpty())
                << c.name;
            model.closeOverlay();
            // Renaming a saved search is a state of its own beside the overlay. Both are cleared
            // after each case, whichever was opened, so no card is left over in the next picture.
            model.setRenamingCollection(std::nullopt);
            QTest::qWait(300);
        }
        controller.hidePanel();
    }
    // Collected once for both schemes, so a failure lists the warnings without naming the card.
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
