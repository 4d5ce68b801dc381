// Each of the panel's QML views loads and binds against the real view models without a single
// warning, and the root view inside its window shows what the model holds.
#include "PanelViewTestSupport.h"

#include <ImageFixtures.h>
#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <IconImageProvider.h>
#include <IconTable.h>
#include <PanelEmptyState.h>
#include <PanelFooter.h>
#include <PanelImageProvider.h>
#include <PanelPreview.h>
#include <PreviewPresentation.h>
#include <PanelRowFormatter.h>
#include <PanelTexts.h>
#include <QmlPanelController.h>

#include <FloatingPanel.h>

#include <PanelChipBar.h>

#include <BoardGroup.h>
#include <ClipStore.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Fixture for view tests: it adds a row formatter, a loader that gives a view a usable size, and
// settle(), which lets the event loop catch up. The tests reach into the views through property
// names, object names and method names given as strings, so a rename in a QML file still compiles
// here and shows only as a null object or an empty value at run time.
class PanelUiViewsTest : public PanelViewTest {
protected:
    // The pointer positions written as numbers below, such as (700, 450) in the tooltip test,
    // count on a window of about this size. A smaller one could put them outside it.
    PanelUiViewsTest() : PanelViewTest(QSize(760, 480)) {}

    void SetUp() override {
        PanelViewTest::SetUp();
        // The formatter gets a function and not a time, so each age it works out is measured
        // against the test clock as it stands at that moment.
        formatter = std::make_unique<PanelRowFormatter>([this] { return now(); });
    }

    void TearDown() override {
        // The base goes first and the formatter last, because common() hands views its bare
        // pointer. A view that outlived the formatter would evaluate its bindings without it.
        PanelViewTest::TearDown();
        formatter.reset();
    }

    // Loads qrc:/tavrin/panel/qml/<file> into the window; fails the test when it does not load.
    // The chip bar over the test's panel, as the panel window shows it.
    QQuickItem* loadChipBar() {
        QVariantMap properties = common();
        // The chip bar is given the panel in place of the formatter. Qt reports an initial
        // property that a component does not declare as a warning, and the tests here fail on
        // warnings.
        properties.remove(QStringLiteral("formatter"));
        properties.insert(QStringLiteral("panel"), QVariant::fromValue(panel.get()));
        return load(QStringLiteral("ChipBar.qml"), properties);
    }

    // Returns null when the view could not be made, so the caller must assert before using it. A
    // size the view already has is kept: a row given a width of 300 stays 300 wide, while one
    // without a width gets the window's. The view has been through settle() when it is returned.
    QQuickItem* load(const QString& file, QVariantMap properties) {
        QQuickItem* item = create(file, properties);
        if (item == nullptr) return nullptr;
        if (item->width() <= 0) item->setWidth(window->width());
        // A view with no height of its own would have nothing to draw into. It gets its implicit
        // height, or 60 when it has none: an implicit height of 52 gives 52, one of 0 gives 60.
        if (item->height() <= 0) item->setHeight(item->implicitHeight() > 0 ? item->implicitHeight() : 60);
        settle();
        return item;
    }

    // Runs five rounds because handling one event often queues the next: a changed property leads
    // to a new layout, which leads to new delegates. qWait also delivers deferred deletions, which
    // processEvents alone leaves pending. This takes at least 25 ms of real time and does not move
    // `scheduler`, so work timed there needs scheduler.advance() as well.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

    // ItemList.qml over the panel's rows, 400 high.
    QQuickItem* loadItemList() {
        QVariantMap properties = common();
        properties.insert(QStringLiteral("panel"), QVariant::fromValue(panel.get()));
        QQuickItem* list = load(QStringLiteral("ItemList.qml"), properties);
        if (list != nullptr) {
            // Set after loading, since load() would otherwise pick the height itself. The second
            // settle() lets the list make the rows for the new height. How many rows are in view
            // follows from these 400 pixels, and the scrolling tests below depend on it.
            list->setHeight(400);
            settle();
        }
        return list;
    }

    // The values are bare pointers to objects the fixture owns, so views using them must not
    // outlive it. The map is a new one at each call, which callers may extend or trim freely.
    QVariantMap common() {
        return {{"formatter", QVariant::fromValue(formatter.get())},
                {"icons", QVariant::fromValue(&icons)},
                {"texts", QVariant::fromValue(texts.get())}};
    }

    // Made in SetUp() after the base and freed after it in TearDown(), so it is there for as long
    // as the fixture's views are.
    std::unique_ptr<PanelRowFormatter> formatter;
};

TEST_F(PanelUiViewsTest, ClipRowBindsEveryKindOfRow) {
    struct Case { const char* name; QVariantMap values; };
    const Case cases[] = {
        {"plainText", {{"rowId", "h1"}, {"title", "Rechnung 2026"}, {"kind", "text"},
                       {"kindLabel", "Text"}, {"shortcutIndex", 1}, {"isNew", true},
                       {"sourceAppName", "Firefox"}, {"age", "vor 5 Min."},
                       {"highlightQuery", "rech"}}},
        {"expiringSelectedPinned", {{"rowId", "h2"}, {"title", "123456"}, {"kind", "text"},
                                    {"isSelected", true}, {"isPinned", true},
                                    {"stackIndex", 2}, {"age", "vor 5 Min."},
                                    {"expiresAt", now().addSecs(5)},
                                    {"emphasizeShortcut", true}, {"shortcutIndex", 9}}},
        {"colourWithoutTitle", {{"rowId", "h3"}, {"title", ""}, {"kind", "color"},
                                {"kindLabel", "Farbe"}, {"plainText", "#3366FF"},
                                {"age", "vor 5 Min."}}},
        // What a row view bound to a colour row sees while it still holds the text of the
        // row it showed before.
        {"colourKindWithOtherText", {{"rowId", "h6"}, {"title", "Notiz"}, {"kind", "color"},
                                     {"plainText", "keine Farbe"}, {"age", "vor 5 Min."}}},
        {"boardRowWithBadge", {{"rowId", "b4"}, {"title", "Signatur"}, {"kind", "text"},
                               {"isBoardRow", true}, {"badgeName", "Arbeit"},
                               {"badgeColor", "#EF5350"}, {"age", "vor 5 Min."}}},
        {"imageWithoutThumbnail", {{"rowId", "h5"}, {"title", "Bild"}, {"kind", "image"},
                                   {"hasThumbnail", true}, {"age", "vor 5 Min."}}},
    };
    for (const Case& c : cases) {
        QVariantMap values = common();
        // Inserting one map into another replaces equal keys, so a case's own values win over the
        // shared ones. That is why the shared ones go in first.
        values.insert(c.values);
        QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
        ASSERT_NE(row, nullptr) << c.name;
        // A row whose layout collapsed to nothing can still load without a warning, so its height
        // is checked as well. The bound is loose on purpose of surviving changes of font: it tells
        // a laid-out row from an empty one.
        EXPECT_GT(row->implicitHeight(), 20) << c.name;
        // Checked inside the loop, so that a failure carries the name of the case whose row caused
        // the warning.
        expectNoWarnings(c.name);
    }
}

// The parts most rows never show (countdown, stack number, board badge, colour swatch,
// thumbnail) are made only for a row that has them; each shows on its row and on no other.
TEST_F(PanelUiViewsTest, EachRarePartOfARowShowsOnlyWhereItApplies) {
    // The image row needs a clip that is really stored, because its thumbnail belongs to a row id.
    // The other cases get by with a made-up id. The picture serves as its own thumbnail, and
    // insert() returns the item with the id that h() reads.
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage(60, 40);
    image.thumbnailData = image.imageData;
    image.byteSize = image.imageData->size();
    image.createdAt = now();
    const ClipItem picture = clips().insert(image);
    panel->resetForShow();
    struct Case {
        const char* name;
        QVariantMap values;
        QStringList texts;  // shown besides the title, the meta line and the shortcut
        bool swatch;
        bool thumbnail;
    };
    const Case cases[] = {
        {"plain", {{"kind", "text"}}, {}, false, false},
        {"expiring", {{"kind", "text"}, {"expiresAt", now().addSecs(5)}}, {"5s"}, false, false},
        {"in the paste stack", {{"kind", "text"}, {"stackIndex", 2}}, {"2"}, false, false},
        {"board row", {{"kind", "text"}, {"isBoardRow", true}, {"badgeName", "Arbeit"},
                       {"badgeColor", "#EF5350"}}, {"Arbeit"}, false, false},
        {"colour", {{"kind", "color"}, {"plainText", "#3366FF"}}, {}, true, false},
        {"image", {{"rowId", h(picture)}, {"kind", "image"}, {"hasThumbnail", true}}, {}, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap values = common();
        values.insert({{"rowId", "h1"}, {"title", "Notiz"}, {"age", "vor 5 Min."},
                       {"shortcutIndex", 1}});
        // The case's values replace the defaults above: the image case brings its own rowId, which
        // takes the place of "h1", while its title stays "Notiz".
        values.insert(c.values);
        QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
        ASSERT_NE(row, nullptr);
        // The pointer away from the row: the hover capsule has texts of its own.
        QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
        settle();
        // A pointer still over the row would bring up the hover capsule, and its texts would end
        // up in `shown`.
        ASSERT_FALSE(row->property("hovered").toBool());
        QStringList shown;
        bool swatch = false;
        // Collects what can be seen in the row. It stops at an invisible item, so nothing beneath
        // a hidden part counts. Named texts are skipped, and the title is left out by its word
        // "Notiz". What remains are the texts of the rare parts: the board row gives {"Arbeit"},
        // the plain row an empty list.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            // A QML type built on Text has a generated class name that begins with QQuickText and
            // goes on with a suffix, so the start of the name is compared and not the whole.
            const QString className = QString::fromLatin1(item->metaObject()->className());
            if (className.startsWith(QStringLiteral("QQuickText")) &&
                item->objectName().isEmpty()) {
                const QString text = item->property("text").toString();
                if (!text.contains(QStringLiteral("Notiz"))) shown.append(text);
            }
            // The swatch is known by its size and colour, so a new swatch size in the row's QML
            // must be repeated here. An item without a colour property gives an invalid colour,
            // which does not equal the expected one.
            if (item->width() == 20 && item->height() == 20 &&
                item->property("color").value<QColor>() == QColor(QStringLiteral("#3366FF"))) {
                swatch = true;
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(row);
        // The whole lists are compared, so a part that shows where it should not fails the case
        // just as a missing one does.
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(swatch, c.swatch);
        EXPECT_EQ(row->property("showsThumbnail").toBool(), c.thumbnail);
        expectNoWarnings(c.name);
        // The row is taken out of `loaded` before it is deleted, so that nothing can reach the
        // freed item through that list. The next case's row then stands alone in the window.
        delete loaded.takeLast();
    }
}

// A row is as high as a plain row whatever its badges and source: its second line (source and
// age) is cut short rather than wrapped beside a board badge and the shortcut.
TEST_F(PanelUiViewsTest, RowSecondLineStaysOneLine) {
    struct Case { const char* name; QVariantMap values; };
    const Case cases[] = {
        {"plain", {{"sourceAppName", "Firefox"}}},
        {"board badge and shortcut", {{"sourceAppName", "Acc11-tk.tcl"}, {"isBoardRow", true},
                                      {"badgeName", "Snippets"}, {"badgeColor", "#FF9500"},
                                      {"shortcutIndex", 7}}},
        {"long source", {{"sourceAppName", "Ein sehr langer Name einer Anwendung mit Zusatz"},
                         {"badgeName", "Angebote"}, {"badgeColor", "#EF5350"},
                         {"shortcutIndex", 6}}},
    };
    qreal plainHeight = 0;
    for (const Case& c : cases) {
        QVariantMap values = common();
        // The fixed width of 300 is what makes the second line tight: without it load() would give
        // the row the window's width, and a line that wraps could go unnoticed.
        values.insert({{"rowId", "h1"}, {"title", "Notiz vier"}, {"kind", "text"},
                       {"age", "vor 4 Sek."}, {"width", 300}});
        values.insert(c.values);
        QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
        ASSERT_NE(row, nullptr) << c.name;
        auto* meta = row->findChild<QQuickItem*>(QStringLiteral("metaLine"));
        ASSERT_NE(meta, nullptr) << c.name;
        // Text counts its lines after wrapping, so a long source name that was cut short gives 1
        // and one that wrapped gives 2 or more.
        EXPECT_EQ(meta->property("lineCount").toInt(), 1) << c.name;
        // The first case sets the measure and 0 means "not set yet", so the plain row must stay
        // first in the table. Each later row has to match that height exactly.
        if (plainHeight == 0) plainHeight = row->implicitHeight();
        EXPECT_EQ(row->implicitHeight(), plainHeight) << c.name;
        expectNoWarnings(c.name);
        delete loaded.takeLast();
    }
}

// The row's shortcut badge names the key through the key-name table and follows the language.
TEST_F(PanelUiViewsTest, ShortcutBadgeNamesTheKeyInTheInterfaceLanguage) {
    QVariantMap values = common();
    values.insert({{"rowId", "h1"}, {"title", "Code"}, {"kind", "text"}, {"shortcutIndex", 3},
                   {"age", "vor 5 Min."}});
    QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
    ASSERT_NE(row, nullptr);
    auto* badge = row->findChild<QQuickItem*>(QStringLiteral("shortcutBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("text").toString(), QStringLiteral("Strg+3"));
    // The language changes while the row is on show, and the same badge object is read again
    // afterwards. This tests that its text is a live binding and was not fixed when the row was
    // made.
    env->setAppLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(badge->property("text").toString(), QStringLiteral("Ctrl+3"));
    env->setAppLanguage(AppLanguage::german);
    expectNoWarnings("shortcut badge");
}

TEST_F(PanelUiViewsTest, ExpiringRowFadesWithTheClock) {
    QVariantMap values = common();
    values.insert({{"rowId", "h1"}, {"title", "Code"}, {"kind", "text"},
                   {"age", "vor 0 Sek."}, {"expiresAt", now().addSecs(5)}});
    QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
    ASSERT_NE(row, nullptr);
    // One point of the fade is checked: with five seconds left the row stands at 0.7 of full
    // opacity. The tolerance of 1e-6 merely absorbs rounding.
    EXPECT_NEAR(row->opacity(), 0.7, 1e-6);
    expectNoWarnings("expiring row");
}

TEST_F(PanelUiViewsTest, SearchHeaderShowsTheFilterChipsAndEditsTheQuery) {
    storeText("Rechnung", QStringLiteral("Firefox"));
    panel->resetForShow();
    // Both filters are set before the header is loaded, so it starts with their chips in place.
    // The kind filter is then removed while the header is bound, which covers a chip that goes
    // away.
    panel->setKindFilter(ClipItemKind::text);
    panel->setAppFilter(QStringLiteral("Firefox"));
    QQuickItem* header = load(QStringLiteral("SearchHeader.qml"),
                              {{"panel", QVariant::fromValue(panel.get())},
                               {"icons", QVariant::fromValue(&icons)},
                               {"texts", QVariant::fromValue(texts.get())},
                               {"captureModeRaw", "vergesslich"}});
    ASSERT_NE(header, nullptr);
    auto* field = header->property("searchField").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), panel->searchPlaceholder());
    // keyClick sends to the window, and the window passes the key to the item with active focus.
    // Without this the letters would reach no field.
    field->forceActiveFocus();
    // The letters go in as single key presses, and the query is then read from the model. The
    // whole path from the field to the model is tested, which setting the field's text would
    // bypass.
    for (char c : std::string("rech")) QTest::keyClick(window.get(), c);
    settle();
    EXPECT_EQ(panel->query(), "rech");
    panel->removeFilterChip(QStringLiteral("kind"));
    settle();
    expectNoWarnings("search header");
}

TEST_F(PanelUiViewsTest, ItemListBuildsRowsAndSectionHeaders) {
    for (int i = 0; i < 12; ++i) storeText(QStringLiteral("Clip %1").arg(i));
    panel->resetForShow();
    QQuickItem* list = loadItemList();
    ASSERT_NE(list, nullptr);
    auto* view = list->property("view").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("count").toInt(), 12);
    // Moving the selection to the last row scrolls it into view.
    panel->setSelectedIDValue(panel->items().last().id);
    settle();
    // Holds only because twelve rows are higher than the list's 400 pixels. With rows few enough
    // to fit, the last one would be in view already and nothing would scroll.
    EXPECT_GT(view->property("contentY").toDouble(), 0);
    // The section headers the list draws, top to bottom.
    const auto headers = [&] {
        QList<std::pair<qreal, QString>> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            const QString text = item->property("text").toString();
            // Headers are told apart by their German wording, so this search works only while the
            // interface is German.
            if (text == QStringLiteral("ZULETZT VERWENDET") || text == QStringLiteral("ALLE")) {
                found.append({item->mapToItem(view, QPointF()).y(), text});
            }
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(view);
        // childItems() promises no order from top to bottom, so each header is kept with its y
        // position in the view. Pairs sort by their first part, which puts the upper header first.
        std::sort(found.begin(), found.end());
        QStringList texts;
        for (const auto& header : std::as_const(found)) texts.append(header.second);
        return texts;
    };
    EXPECT_EQ(headers(), QStringList());
    // A board with a row used lately lists it first, under its own header.
    selectBoardWithOneUsed(makeBoard(QStringLiteral("Vorlagen")), QStringLiteral("Vorlage "), 2);
    settle();
    // The view was scrolled down to the last clip earlier in the test. A list makes items only
    // around the visible part, so the headers at the top can be relied on only after scrolling
    // back.
    view->setProperty("contentY", 0);
    settle();
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("ZULETZT VERWENDET"), QStringLiteral("ALLE")}));
    expectNoWarnings("item list");
}

TEST_F(PanelUiViewsTest, ToastPreviewQuickLookAndChipLoad) {
    panel->showToast(QStringLiteral("Sammlung gesichert"));
    ASSERT_NE(load(QStringLiteral("PanelToastView.qml"),
                   {{"toast", QVariant::fromValue(panel->toast())},
                    {"icons", QVariant::fromValue(&icons)}}),
              nullptr);
    expectNoWarnings("toast");

    storeText("Vorschau\nmit zwei Zeilen");
    panel->resetForShow();
    // Runs what the reset left waiting on the scheduler, such as a delayed update of the preview.
    // settle() does not move that clock.
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_NE(load(QStringLiteral("PreviewPane.qml"),
                   {{"presentation", QVariant::fromValue(panel->preview()->presentation())},
                    {"preview", QVariant::fromValue(panel->preview())},
                    {"icons", QVariant::fromValue(&icons)},
                    {"texts", QVariant::fromValue(texts.get())}}),
              nullptr);
    expectNoWarnings("preview");

    ASSERT_NE(load(QStringLiteral("FilterChip.qml"),
                   {{"icons", QVariant::fromValue(&icons)}, {"symbol", "link"}, {"title", "Link"}}),
              nullptr);
    expectNoWarnings("chip");

    // Declared before the card, so it is destroyed after it. setParentItem() makes the window's
    // content item the visual parent only; the card still belongs to the unique_ptr.
    auto holder = std::make_unique<QQuickWindow>();
    QQmlComponent component(engine.get(), QUrl("qrc:/tavrin/panel/qml/QuickLookOverlay.qml"));
    // Creation is split in two so that the card has its properties and a parent before its
    // bindings are finished in completeCreate(). Created in one go, the card would complete with
    // no parent item, and bindings on the parent's size would find null.
    std::unique_ptr<QObject> card(component.beginCreate(engine->rootContext()));
    ASSERT_NE(card, nullptr) << component.errorString().toStdString();
    component.setInitialProperties(
        card.get(),
        {{"presentation", QVariant::fromValue(panel->preview()->quickLookPresentation(
                              panel->items().first().clip, panel->items().first().id))},
         {"icons", QVariant::fromValue(&icons)},
         {"texts", QVariant::fromValue(texts.get())}});
    qobject_cast<QQuickItem*>(card.get())->setParentItem(holder->contentItem());
    component.completeCreate();
    settle();
    expectNoWarnings("quick look card");
}

TEST_F(PanelUiViewsTest, RootViewLoadsInsideThePanelWindowAndFollowsTheModel) {
    for (int i = 0; i < 20; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
    // The controller has a model of its own, reached through controller.model(). The fixture's
    // `panel` plays no part here; the clips stored above arrive because both read the same
    // environment.
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    ASSERT_NE(controller.rootItem(), nullptr);
    controller.showPanel();
    settle();
    EXPECT_EQ(controller.model().items().size(), 20);
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    auto* view = list->property("view").value<QQuickItem*>();
    EXPECT_EQ(view->property("count").toInt(), 20);
    // The list beside the preview: 720 wide, so the preview is shown.
    EXPECT_NEAR(list->width(), PanelPlacement::listWidth(718, controller.model().listFraction()),
                1.0);
    controller.model().setQuery(QStringLiteral("Eintrag 1"));
    settle();
    // The query matches "Eintrag 1" and "Eintrag 10" to "Eintrag 19": 1 + 10 = 11 of the twenty
    // rows.
    EXPECT_EQ(view->property("count").toInt(), 11);
    controller.model().showToast(QStringLiteral("Gesichert"));
    // Three seconds of scheduler time pass with the toast up, so that what is timed for it runs
    // while the root view is still bound.
    scheduler.advance(std::chrono::milliseconds(3000));
    settle();
    controller.hidePanel();
    settle();
    expectNoWarnings("root view");
}

// The panel's first frame after start waits for nothing it does not show: before the window
// has drawn, no Qt Quick Controls object is made and the suggestion row, preview, overlay host
// and toast are not there. Once it has drawn they come, and the preview, the list's scroll bar
// and the tooltips work as before.
TEST_F(PanelUiViewsTest, FirstFrameWaitsForNoPartItDoesNotShow) {
    for (int i = 0; i < 40; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    QQuickItem* root = controller.rootItem();
    ASSERT_NE(root, nullptr);
    // The checks that follow hold only before the first frame, and a frame or the warm-up can come
    // as soon as the event loop runs. No settle() or other wait may be put between making the
    // controller and these checks.
    ASSERT_FALSE(controller.hasDrawn());
    const auto controlsMade = [&] {
        QStringList made;
        for (QObject* object : root->findChildren<QObject*>()) {
            // inherits() follows the whole chain of base classes, so a scroll bar counts as a
            // control. Popups are asked for separately, because QQuickPopup is neither an item nor
            // a control.
            if (object->inherits("QQuickControl") || object->inherits("QQuickPopup")) {
                made << QString::fromLatin1(object->metaObject()->className());
            }
        }
        return made;
    };
    EXPECT_EQ(controlsMade(), QStringList()) << "before the first frame";
    for (const char* late : {"previewPane", "overlayHost", "suggestionRow"}) {
        EXPECT_EQ(root->property(late).value<QQuickItem*>(), nullptr) << late;
    }

    controller.showPanel();
    // A card asked for before the frame (a key right after the hot key) shows once it is there.
    controller.model().setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
    // Drawing runs in real time and not on the scheduler, so the frame is waited for. The wait
    // ends as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.hasDrawn(); }));
    settle();
    auto* preview = root->property("previewPane").value<QQuickItem*>();
    ASSERT_NE(preview, nullptr);
    auto* host = root->property("overlayHost").value<QQuickItem*>();
    ASSERT_NE(host, nullptr);
    auto* card = host->property("card").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // A type defined in a QML file has a generated class name with a suffix, so just its beginning
    // can be compared.
    EXPECT_TRUE(QString::fromUtf8(card->metaObject()->className()).startsWith("BoardEditorOverlay"))
        << card->metaObject()->className();
    controller.model().setOverlay(std::nullopt);
    EXPECT_NE(root->property("suggestionRow").value<QQuickItem*>(), nullptr);
    // Reads the property anew at each call. The presentation is a value, so a copy taken before
    // the selection moved would go on showing the old text.
    const auto previewText = [&] {
        return preview->property("presentation").value<PreviewPresentation>().text;
    };
    // The newest clip heads the list and is selected at first. With 40 stored from 0 upwards that
    // is "Eintrag 39", and one step down is "Eintrag 38".
    EXPECT_EQ(previewText(), QStringLiteral("Eintrag 39"));
    controller.model().moveSelection(1);
    scheduler.advance(std::chrono::milliseconds(500));  // the preview's debounce
    settle();
    EXPECT_EQ(previewText(), QStringLiteral("Eintrag 38")) << "the preview follows the selection";

    // The scroll bar, made apart from the list, lies along the list's right edge and follows it.
    auto* list = root->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    QQuickItem* bar = nullptr;
    // Looks among the view's direct children and not among its rows, which sit in the view's
    // content item.
    for (QQuickItem* child : view->childItems()) {
        if (child->inherits("QQuickScrollBar")) bar = child;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->x() + bar->width(), view->width(), 1.0);
    EXPECT_NEAR(bar->height(), view->height(), 1.0);
    EXPECT_DOUBLE_EQ(bar->property("position").toDouble(), 0.0);
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    settle();
    // At the end the position is 1 minus the visible share of the content. More than 0.5 therefore
    // needs content over twice as high as the view, which the 40 rows provide: if a quarter were
    // visible, the position would be 0.75.
    EXPECT_GT(bar->property("position").toDouble(), 0.5);
    controller.hidePanel();
    settle();
    expectNoWarnings("first frame");
}

// A tooltip, made when it is first due, shows its text over the item it belongs to while the
// pointer is there.
TEST_F(PanelUiViewsTest, HoverTipShowsItsTextOverItsItem) {
    const QPoint away(700, 450);
    // The pointer starts away from where the chip will be, so that the chip is not under it when
    // it is made and the later move is a real entry.
    QTest::mouseMove(window.get(), away);
    QVariantMap properties = common();
    properties.remove(QStringLiteral("formatter"));
    properties.insert(QStringLiteral("title"), QStringLiteral("Rechnungen"));
    properties.insert(QStringLiteral("tooltip"), QStringLiteral("Gespeicherte Suche"));
    QQuickItem* chip = load(QStringLiteral("ChipCapsule.qml"), properties);
    ASSERT_NE(chip, nullptr);
    // load() stretches a view that has no width to that of the window. The chip goes back to its
    // natural width, so that hovering and leaving are tested against its true size.
    chip->setWidth(chip->implicitWidth());
    chip->setPosition(QPointF(100, 200));
    settle();
    // Tooltips are popups and not items, so they appear among the QObject children and would be
    // missed in childItems(). The list is built anew at each call, because the tooltip does not
    // exist until it is first due.
    const auto tips = [&] {
        QList<QObject*> found;
        for (QObject* object : chip->findChildren<QObject*>()) {
            if (object->inherits("QQuickToolTip")) found << object;
        }
        return found;
    };
    QTest::mouseMove(window.get(), chip->mapToScene(QPointF(chip->width() / 2, 10)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QObject*> made = tips();
        // Exactly one is asked for, so a second tooltip made for the same hover fails the test
        // too.
        return made.size() == 1 && made.first()->property("visible").toBool();
    }));
    QObject* tip = tips().first();
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Gespeicherte Suche"));
    // This is the popup's own "parent" property, the item it is placed against. It is not the
    // QObject parent, which can be another object.
    const QQuickItem* above = tip->property("parent").value<QQuickItem*>();
    EXPECT_EQ(above, chip);
    QTest::mouseMove(window.get(), away);
    // Waited for and not checked at once, since a popup stays visible while it fades out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }));
    expectNoWarnings("hover tip");
}

// The list and the preview meet on a whole pixel at the default width and after any drag of
// the divider: a preview placed on a fraction of a pixel showed an opaque picture with a black
// column at its left edge.
TEST_F(PanelUiViewsTest, ListAndPreviewMeetOnAWholePixel) {
    storeText(QStringLiteral("Eintrag"));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    controller.showPanel();
    scheduler.advance(std::chrono::milliseconds(100));  // the content appears at the next turn
    settle();
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    auto* preview = controller.rootItem()->property("previewPane").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isVisible());
    // Measured once the content has grown in to its full size.
    QQuickItem* content = list;
    while (content->parentItem() != controller.rootItem()) content = content->parentItem();
    // mapToScene() applies the scale of each item on the way up. During the growth a whole width
    // would look broken: 401 pixels at a scale of 0.98 measure 392.98.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->scale() == 1.0; }));
    // Taken once for all steps, since a drag divides this area anew between list and preview but
    // does not change the area itself.
    const double area = list->parentItem()->width();
    struct Step { const char* name; double drag; };
    // The steps build on one another: each drag starts from the width the one before it left. The
    // fractions are there to bring the divider to places between two pixels.
    const Step steps[] = {{"default", 0}, {"dragged 10.37", 10.37}, {"dragged -33.8", -33.8},
                          {"dragged 0.5", 0.5}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.drag != 0) {
            controller.model().dragListDivider(step.drag, list->width(), area);
            controller.model().endListDividerDrag();
            settle();
        }
        const QPointF listEnd = list->mapToScene(QPointF(list->width(), 0));
        const QPointF previewStart = preview->mapToScene(QPointF(0, 0));
        // A value equals its own rounding only if it is whole: 431.0 passes, 431.37 does not. The
        // printed value shows how far off the edge was. The preview's start and width are checked
        // the same way, which covers its right edge as well.
        EXPECT_EQ(listEnd.x(), std::round(listEnd.x())) << listEnd.x();
        EXPECT_EQ(previewStart.x(), std::round(previewStart.x())) << previewStart.x();
        EXPECT_EQ(preview->width(), std::round(preview->width())) << preview->width();
    }
    controller.hidePanel();
    settle();
    expectNoWarnings("list and preview");
}

TEST_F(PanelUiViewsTest, HoverCapsuleShowsTheButtonsOfTheRow) {
    struct Case {
        const char* name;
        QVariantMap values;
        int buttons;
    };
    // The expected numbers differ by kind of row: a clip that expires has one button more than an
    // ordinary history row, 4 against 3, and a board row has 2. A button added to the capsule must
    // be counted here.
    const Case cases[] = {
        {"expiring history row", {{"isBoardRow", false}, {"expiresAt", now().addSecs(30)}}, 4},
        {"history row", {{"isBoardRow", false}}, 3},
        {"board row", {{"isBoardRow", true}, {"isPinned", true}}, 2},
    };
    for (const Case& c : cases) {
        QVariantMap values = common();
        values.insert({{"rowId", "h1"}, {"title", "Code"}, {"kind", "text"}});
        values.insert(c.values);
        QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
        ASSERT_NE(row, nullptr) << c.name;
        // A real pointer move over the middle of the row, so that the row's own hover handling
        // sets `hovered`, which is checked before the buttons are counted.
        QTest::mouseMove(window.get(), row->mapToScene(QPointF(100, row->height() / 2)).toPoint());
        settle();
        EXPECT_TRUE(row->property("hovered").toBool()) << c.name;
        auto* repeater = row->findChild<QObject*>(QStringLiteral("hoverActions"));
        ASSERT_NE(repeater, nullptr) << c.name;
        EXPECT_EQ(repeater->property("count").toInt(), c.buttons) << c.name;
        expectNoWarnings(c.name);
        // Without this the next case's row would lie over this one in the window, and the pointer
        // would be above both.
        delete loaded.takeLast();
    }
}

TEST_F(PanelUiViewsTest, NothingOfTheRowShowsThroughTheHoverCapsule) {
    // The capsule sits over the trailing badges: with the "Strg+3" badge beneath it or without,
    // it looks the same.
    struct Case {
        const char* name;
        QVariantMap values;
    } cases[] = {
        {"shortcut badge beneath", {{"shortcutIndex", 3}}},
        {"nothing beneath", {}},
    };
    QList<QImage> capsules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap values = common();
        values.insert({{"rowId", "h1"}, {"title", "Code"}, {"kind", "text"}, {"createdAt", now()}});
        values.insert(c.values);
        QQuickItem* row = load(QStringLiteral("ClipRow.qml"), values);
        ASSERT_NE(row, nullptr);
        QTest::mouseMove(window.get(), row->mapToScene(QPointF(100, row->height() / 2)).toPoint());
        settle();
        auto* repeater = row->findChild<QQuickItem*>(QStringLiteral("hoverActions"));
        ASSERT_NE(repeater, nullptr);
        // Found by position in the QML tree: the repeater's parent lays out the buttons, and the
        // item around that is the capsule. Another item put between them would make the test
        // measure the wrong one.
        QQuickItem* capsule = repeater->parentItem()->parentItem();
        QTest::qWait(200);  // the capsule's fade-in
        // Inside its rounded ends and its rim.
        const qreal end = capsule->height() / 2;
        // Cuts half the height off each end and one pixel off top and bottom, where the row may
        // rightly show. A capsule of 90 by 24 leaves the part from x = 12 that is 66 wide and 22
        // high.
        const QRect area =
            capsule->mapRectToScene(QRectF(end, 1, capsule->width() - 2 * end, capsule->height() - 2))
                .toAlignedRect();
        capsules.append(window->grabWindow().copy(area));
        // The pointer leaves before the row is deleted, so the second row starts unhovered as the
        // first did and both captures are made under the same conditions.
        QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
        settle();
        delete loaded.takeLast();
    }
    ASSERT_EQ(capsules.size(), 2);
    // Compares the pictures pixel by pixel, so even a faint trace of the badge beneath the capsule
    // fails the test.
    EXPECT_EQ(capsules[0], capsules[1]);
    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR));
    // The enlarged picture is for a person to look at. The test does not depend on whether it
    // could be written.
    capsules[0].scaled(capsules[0].size() * 4).save(
        QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR "/row-hover-capsule.png"));
    expectNoWarnings("hover capsule");
}

TEST_F(PanelUiViewsTest, ItemListDragCarriesTheMarkedRowsAndAnotherSectionFadesIn) {
    QList<ClipItem> clips;
    for (int i = 0; i < 4; ++i) clips.append(storeText(QStringLiteral("Clip %1").arg(i)));
    panel->resetForShow();
    QQuickItem* list = loadItemList();
    ASSERT_NE(list, nullptr);
    auto* view = list->property("view").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    // itemAtIndex gives null for a row the list has not made, for example one far outside the
    // view. Each use is therefore followed by an assert.
    auto entryAt = [&](int index) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        return entry;
    };
    const QString first = panel->items()[0].id;
    const QString second = panel->items()[1].id;
    panel->toggleMultiSelection(first);
    panel->toggleMultiSelection(second);
    QQuickItem* entry = entryAt(1);
    ASSERT_NE(entry, nullptr);
    const QPoint inRow = entry->mapToScene(QPointF(40, entry->height() / 2)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::ControlModifier, inRow);
    // The payload is set by the press itself, before any movement. It holds the marked ids, one
    // per line, in the order of the list: the first row leads although the press was on the
    // second.
    EXPECT_EQ(entry->property("dragPayload").toString(), first + "\n" + second);
    // Press and release at the same point make a click and not a drag, and with Ctrl held a click
    // changes the mark of the row.
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::ControlModifier, inRow);
    settle();
    // A Ctrl-click unmarks the row; a press on a row that is not among two marked carries it alone.
    EXPECT_EQ(panel->multiSelectedIDs(), QStringList{first});
    QQuickItem* third = entryAt(2);
    ASSERT_NE(third, nullptr);
    const QPoint inThird = third->mapToScene(QPointF(40, third->height() / 2)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::ControlModifier, inThird);
    // One row is marked at this point and it is not the pressed one, so the payload is the pressed
    // row's id alone.
    EXPECT_EQ(third->property("dragPayload").toString(), panel->items()[2].id);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::ControlModifier, inThird);
    // None of the Ctrl-clicks may count as a choice of the row. The recording neighbours would
    // have noted a paste.
    EXPECT_TRUE(neighbours.pasted.isEmpty());

    const Board board = makeBoard(QStringLiteral("Arbeit"));
    addItem(board, QStringLiteral("Signatur"));
    panel->reload(true);
    panel->selectBoard(*board.id);
    // Read with no event loop turn since selectBoard(), because the fade starts within that call.
    // A settle() in between would let the fade run and make this check a matter of timing.
    EXPECT_LT(view->property("opacity").toDouble(), 1.0);
    // The fade ends fully opaque. Its time runs with the window's frames, which a busy machine
    // draws late, so the end is waited for, not a time.
    EXPECT_TRUE(waitUntil([&] { return view->property("opacity").toDouble() == 1.0; }))
        << view->property("opacity").toDouble();
    EXPECT_EQ(view->property("count").toInt(), 1);
    expectNoWarnings("item list drag and section");
}

TEST_F(PanelUiViewsTest, ChipBarAndSuggestionRowLoadAndFollowTheModel) {
    const BoardGroup group = boardStore().createGroup(QStringLiteral("Kunden"));
    const Board open = makeBoard(QStringLiteral("Angebote"), false, group.id);
    makeBoard(QStringLiteral("Tresor"), true);
    boardStore().createBoard(QStringLiteral("Punkt"), QStringLiteral("#abc"), std::nullopt, false);
    addItem(open, QStringLiteral("Angebot"));
    SmartCollection saved;
    saved.name = QStringLiteral("Rechnungen");
    saved.query = QStringLiteral("rechnung");
    ASSERT_TRUE(env->settings().setSmartCollections({saved}));
    storeText(QStringLiteral("Text aus dem Terminal"), QStringLiteral("Terminal"));
    panel->resetForShow();

    QQuickItem* bar = loadChipBar();
    ASSERT_NE(bar, nullptr);
    auto* boards = bar->property("boardRepeater").value<QQuickItem*>();
    ASSERT_NE(boards, nullptr);
    // The three boards made above, the one in a group included.
    EXPECT_EQ(boards->property("count").toInt(), 3);
    auto* contextChip = bar->findChild<QQuickItem*>(QStringLiteral("contextChip"));
    ASSERT_NE(contextChip, nullptr);
    EXPECT_TRUE(contextChip->isVisible());

    // A switch of the work context and a board chip's menu.
    panel->toggleWorkContext(group.id);
    settle();
    // Switching the work context renames the context chip but leaves the number of board chips at
    // three.
    EXPECT_EQ(boards->property("count").toInt(), 3);
    EXPECT_EQ(contextChip->property("title").toString(), QStringLiteral("Kunden"));
    EXPECT_EQ(bar->property("menu").value<QObject*>(), nullptr) << "made at its first opening";
    // Functions declared in QML take their untyped parameters as QVariant, and invokeMethod looks
    // for matching types. The argument is therefore passed as a QVariant although it holds a list.
    QMetaObject::invokeMethod(bar, "openMenu",
                              Q_ARG(QVariant, panel->chipBar()->boardChipMenuEntries(*open.id)));
    auto* menu = bar->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    settle();
    EXPECT_TRUE(menu->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "close");
    // Opened again right after the close, with no settle() in between, so the second opening also
    // covers a menu that may still be closing.
    QMetaObject::invokeMethod(bar, "openMenu",
                              Q_ARG(QVariant, panel->chipBar()->contextMenuEntries()));
    EXPECT_EQ(bar->property("menu").value<QObject*>(), menu) << "kept for the next opening";
    settle();
    QMetaObject::invokeMethod(menu, "close");
    // A click on the history chip and a board chip.
    panel->chipBar()->selectBoard(*open.id);
    settle();
    panel->chipBar()->pulseBoard(open.id);
    // The pulse is timed on the scheduler, so this brings it towards its end without waiting in
    // real time.
    scheduler.advance(std::chrono::milliseconds(400));
    settle();
    expectNoWarnings("chip bar");

    QVariantMap properties = common();
    properties.remove(QStringLiteral("formatter"));
    properties.insert(QStringLiteral("panel"), QVariant::fromValue(panel.get()));
    QQuickItem* row = load(QStringLiteral("SuggestionRow.qml"), properties);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible());
    panel->setQuery(QStringLiteral("te"));
    settle();
    EXPECT_TRUE(row->isVisible());
    auto* chips = row->property("repeater").value<QQuickItem*>();
    ASSERT_NE(chips, nullptr);
    // Compared with the model's own list and not with a number, so the test still holds when
    // suggestions are added.
    EXPECT_EQ(chips->property("count").toInt(), int(panel->filterSuggestions().size()));
    panel->setQuery(QString());
    settle();
    EXPECT_FALSE(row->isVisible());
    expectNoWarnings("suggestion row");
}

// Every symbol the chip bar, its menus and the filter suggestions draw (a board's own symbol
// aside, which falls back) is one of the table.
TEST_F(PanelUiViewsTest, ChipBarAndSuggestionSymbolsAreInTheIconTable) {
    const BoardGroup group = boardStore().createGroup(QStringLiteral("Kunden"));
    makeBoard(QStringLiteral("Tresor"), true, group.id);
    boardStore().createBoard(QStringLiteral("Punkt"), QStringLiteral("#abc"), std::nullopt, false);
    SmartCollection saved;
    saved.name = QStringLiteral("Rechnungen");
    ASSERT_TRUE(env->settings().setSmartCollections({saved}));
    storeText(QStringLiteral("Text"), QStringLiteral("Terminal"));
    QStringList symbols;
    // Both states of the work context are gone through, since the chips and the picker's entries
    // may draw other symbols while a context is active.
    for (bool active : {false, true}) {
        env->setActiveContextGroupID(active ? group.id : std::nullopt);
        panel->resetForShow();
        for (const PanelChipLook& chip : panel->chipBar()->chips()) symbols << chip.symbol;
        for (const MenuRow& row : panel->chipBar()->contextPickerMenu()) symbols << row.symbol;
        // Each query may bring out other suggestions. A new kind of suggestion is covered only if
        // one of these queries lists it, so its prefix belongs here as well.
        for (const QString& query : {"/", "/a", "/b", "/d", "/f", "/g", "/h", "/l", "/m", "/t",
                                     "/v", "/w", "/c", "/k", "/ü"}) {
            panel->setQuery(query);
            for (const PanelActionChip& chip : panel->filterSuggestions()) symbols << chip.symbol;
        }
    }
    // An empty symbol means the chip or entry draws none, so it has no place in the table to look
    // for.
    symbols.removeAll(QString());
    symbols.removeDuplicates();
    // Keeps the test from passing on nothing: if the queries stopped giving suggestions, the loop
    // below would have little or nothing to check.
    EXPECT_GE(symbols.size(), 20);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

// Each kind of toast draws its own symbol in its own colour; none of them warns.
TEST_F(PanelUiViewsTest, ToastViewDrawsEachKind) {
    // Loaded once, before any toast has been shown, so the empty state is covered too. The three
    // kinds then go through the same view, which must change its symbol and colour by its
    // bindings.
    QQuickItem* view = load(QStringLiteral("PanelToastView.qml"),
                            {{"toast", QVariant::fromValue(panel->toast())},
                             {"icons", QVariant::fromValue(&icons)}});
    ASSERT_NE(view, nullptr);
    auto* symbol = view->findChild<QQuickItem*>(QStringLiteral("toastSymbol"));
    ASSERT_NE(symbol, nullptr);
    struct Case {
        PanelToast::Kind kind;
        const char* symbol;
    } cases[] = {
        {PanelToast::Kind::success, "checkmark.circle.fill"},
        {PanelToast::Kind::failure, "exclamationmark.triangle.fill"},
        {PanelToast::Kind::info, "info.circle.fill"},
    };
    // A set keeps equal colours once, so three entries at the end prove that no two kinds share a
    // tint, without naming the colours here.
    QSet<QRgb> tints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        panel->showToast(QStringLiteral("Nachricht"), c.kind);
        settle();
        EXPECT_EQ(symbol->property("symbol").toString(), QString::fromUtf8(c.symbol));
        EXPECT_TRUE(IconTable::hasSymbol(QString::fromUtf8(c.symbol)));
        tints.insert(symbol->property("tint").value<QColor>().rgba());
        // The checks above read properties and need no waiting; the picture below does, as it
        // would otherwise show the toast on its way in.
        QTest::qWait(350);  // the slide-in
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR));
        window->grabWindow()
            .copy(view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toAlignedRect())
            .save(QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR "/toast-%1.png")
                      .arg(panel->toast()->kindName()));
    }
    EXPECT_EQ(tints.size(), 3) << "each kind has its own colour";
    expectNoWarnings("toast kinds");
}

TEST_F(PanelUiViewsTest, ChromePiecesLoad) {
    QQuickItem* drag = load(QStringLiteral("WindowDragArea.qml"), {});
    ASSERT_NE(drag, nullptr);
    // The area is clicked in a plain test window without a panel around it, and this must not
    // raise a warning either.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    ASSERT_NE(load(QStringLiteral("PanelBackground.qml"), {}), nullptr);
    expectNoWarnings("window chrome");
}

TEST_F(PanelUiViewsTest, PanelWarmsUpUnseenAndShowsWithTheRowsAlreadyBuilt) {
    for (int i = 0; i < 20; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_FALSE(controller.isWarm());
    // The preview is made after the window's first frame; the warm-up draws it too.
    bool previewDrawn = false;
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, [&] {
        // Once true it stays true, so it tells whether any frame was drawn with the preview
        // present, whatever came afterwards.
        previewDrawn = previewDrawn ||
                       controller.rootItem()->property("previewPane").value<QQuickItem*>() != nullptr;
    });
    QTest::qWait(50);
    // Looks every 10 ms for up to about a second and stops as soon as the panel is warm, so a slow
    // machine gets time and a fast one does not wait.
    for (int i = 0; i < 100 && !controller.isWarm(); ++i) QTest::qWait(10);
    EXPECT_TRUE(controller.isWarm());
    EXPECT_TRUE(previewDrawn);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(controller.isPanelVisible());
    // The warm-up shows the window in a way nobody should notice, and its special flags must be
    // gone afterwards. A window left transparent for input would appear but take no clicks.
    EXPECT_FALSE(controller.window()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(controller.window()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    auto* view = list->property("view").value<QQuickItem*>();
    EXPECT_EQ(view->property("count").toInt(), 20) << "the rows were read at the warm-up";
    // The show publishes the same rows without a reset.
    QSignalSpy resets(controller.model().listModel(), &QAbstractItemModel::modelReset);
    controller.showPanel();
    // A reset would make the list destroy and rebuild its rows, and the work done at the warm-up
    // would be lost.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(controller.model().contentAppeared());
    // The content appears through a task with no delay on the scheduler. Advancing by zero runs
    // what is due now, which is why the check before it is false and the one after it true.
    scheduler.advance(std::chrono::milliseconds(0));
    EXPECT_TRUE(controller.model().contentAppeared());
    settle();
    controller.hidePanel();
    settle();
    expectNoWarnings("warm-up");
}

// Regression: the warm-up was queued ahead of a show asked for while the panel was being made
// (its hot key pressed right after the program's start), so that show waited first for a whole
// frame drawn where nobody saw it.
TEST_F(PanelUiViewsTest, AShowAskedForWhileThePanelIsMadeDoesNotWaitForTheWarmUp) {
    for (int i = 0; i < 20; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    bool warmUpShown = false;
    QObject::connect(controller.window(), &QWindow::visibleChanged, [&](bool visible) {
        // A warm-up is told from a real show by this flag, which the window carries while it is
        // warmed up. Once such a showing has been seen, the value stays true.
        warmUpShown = warmUpShown || (visible && controller.window()->flags().testFlag(
                                                     Qt::X11BypassWindowManagerHint));
    });
    // The key's press and release, handled once the panel is made.
    QMetaObject::invokeMethod(&controller, [&] { controller.showPanel(); }, Qt::QueuedConnection);
    // Three times the delay of the warm-up, so one still planned would have come by now and would
    // have been noticed.
    QTest::qWait(QmlPanelController::kWarmUpDelayMilliseconds * 3);
    EXPECT_TRUE(controller.isPanelVisible());
    EXPECT_FALSE(warmUpShown) << "the show waited for the warm-up's frame";
    // The show itself leaves the panel warm, since its frame does the work a warm-up would have
    // done.
    EXPECT_TRUE(controller.isWarm()) << "no warm-up follows the show";
    controller.hidePanel();
    settle();
    expectNoWarnings("show before the warm-up");
}

// Right after the start the signing of the search index would take every core while the first
// show makes and draws its rows: a show holds it until its frame is drawn, a hide ends the hold.
TEST_F(PanelUiViewsTest, AShowHoldsTheIndexSigningUntilItsFrameIsDrawn) {
    for (int i = 0; i < 5; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    ASSERT_NE(controller.window(), nullptr);
    ClipStore& store = env->store();
    EXPECT_EQ(store.signingHoldsForTesting(), 0);
    // Set up before the panel is shown, so that its first frame cannot pass unnoticed.
    QSignalSpy frames(controller.window(), &QQuickWindow::frameSwapped);
    controller.showPanel();
    // Checked straight after the call, with no event loop turn: the hold must be in place when
    // showPanel() returns, before any row is drawn.
    EXPECT_EQ(store.signingHoldsForTesting(), 1);
    ASSERT_TRUE(frames.wait(5000));
    // Gives a release that was queued behind the frame's signal its turn. Without it the count
    // could still be 1 here.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.signingHoldsForTesting(), 0) << "the frame is drawn";
    controller.hidePanel();
    settle();

    controller.showPanel();
    EXPECT_EQ(store.signingHoldsForTesting(), 1);
    // No event loop turn lies between this show and the hide, so no frame can end the hold. The
    // hide must do it itself, or the count would stay at 1 and the signing would remain held.
    controller.hidePanel();
    EXPECT_EQ(store.signingHoldsForTesting(), 0) << "hidden before its frame";
    settle();
    expectNoWarnings("signing held by a show");
}

// The list tells the model which rows it shows, so that a tick of the ages reaches those rows
// only, also after scrolling.
TEST_F(PanelUiViewsTest, ItemListTellsTheModelWhichRowsAreInView) {
    for (int i = 0; i < 30; ++i) {
        // Each clip is one second older than the one before, which fixes the order: "Clip 0" is
        // row 0 and "Clip 29" is row 29.
        storeText(QStringLiteral("Clip %1").arg(i), std::nullopt, now().addSecs(-i));
    }
    panel->resetForShow();
    ASSERT_NE(loadItemList(), nullptr);
    PanelListModel& rows = *panel->listModel();
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // Sends one tick and returns the first and last row it announced. The spy is cleared first,
    // because scrolling may have caused changes of its own. With no signal it gives {-1, -1}, so
    // the checks fail without reading from an empty list.
    auto tickedRange = [&] {
        changed.clear();
        rows.tickAges(now());
        EXPECT_EQ(changed.count(), 1);
        return changed.isEmpty() ? std::pair{-1, -1}
                                 : std::pair{changed[0][0].toModelIndex().row(),
                                             changed[0][1].toModelIndex().row()};
    };
    const auto top = tickedRange();
    EXPECT_EQ(top.first, 0);
    // The bounds are wide, since the exact number depends on the height of a row. They say that
    // several rows are reached and clearly not all 30.
    EXPECT_GT(top.second, 3);
    EXPECT_LT(top.second, 20);
    panel->setSelectedIDValue(panel->items().last().id);
    settle();
    const auto bottom = tickedRange();
    EXPECT_GT(bottom.first, top.first);
    EXPECT_EQ(bottom.second, 29);
    // As many rows as at the top, give or take one cut at either edge.
    EXPECT_LE(std::abs((bottom.second - bottom.first) - (top.second - top.first)), 1);
    expectNoWarnings("rows in view");
}

// A keystroke in the search field lists other rows: the list binds its row views to them
// instead of destroying and building every one again (the model announces no reset), and
// shows the first rows, also when it was scrolled down before.
TEST_F(PanelUiViewsTest, ItemListRebindsItsRowsForANewSearchAndShowsTheFirst) {
    for (int i = 0; i < 40; ++i) {
        storeText(QStringLiteral("Clip %1").arg(i), std::nullopt, now().addSecs(-i));
    }
    panel->resetForShow();
    QQuickItem* list = loadItemList();
    ASSERT_NE(list, nullptr);
    auto* view = list->property("view").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    settle();
    // The list must really be scrolled away from the top; otherwise the check after the search
    // would pass without anything having moved.
    ASSERT_GT(view->property("contentY").toReal(), view->property("originY").toReal() + 100);

    QSignalSpy resets(panel->listModel(), &QAbstractItemModel::modelReset);
    panel->setQuery(QStringLiteral("Clip 1"));
    settle();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(view->property("count").toInt(), 11);  // Clip 1, Clip 10 ... Clip 19
    // Compared with originY and not with 0, because a ListView may place the start of its content
    // elsewhere when its rows change.
    EXPECT_EQ(view->property("contentY").toReal(), view->property("originY").toReal());
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_NE(first, nullptr);
    // The row view at index 0 must also hold the new row's text. A view that was kept but not
    // bound again would still show the old clip.
    EXPECT_EQ(first->property("plainText").toString(), QStringLiteral("Clip 1"));
    expectNoWarnings("new search");
}

TEST_F(PanelUiViewsTest, RowMenuFooterAndEmptyStateFollowTheModel) {
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    settle();
    QQuickItem* root = controller.rootItem();
    ASSERT_NE(root, nullptr);
    auto* footer = root->property("footer").value<QQuickItem*>();
    auto* list = root->property("itemList").value<QQuickItem*>();
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(list, nullptr);
    // Made only while it shows.
    const auto emptyStateShown = [&] {
        // Searched for at each call and never kept, since the object exists just while the list is
        // empty.
        auto* empty = list->findChild<QQuickItem*>(QStringLiteral("emptyState"));
        return empty != nullptr && empty->isVisible();
    };
    EXPECT_EQ(footer->property("status").toString(), QStringLiteral("pasteWarning"))
        << "not trusted before the first check";
    EXPECT_TRUE(emptyStateShown());
    EXPECT_GT(footer->height(), 20);

    const ClipItem a = storeText(QStringLiteral("A"));
    storeText(QStringLiteral("B"));
    // The poll tick lets the environment learn that pasting is allowed, which turns the footer
    // from its warning to the key legend. The refresh token then makes the open panel read the two
    // clips stored meanwhile.
    env->accessibilityPollTick();
    env->bumpRefreshToken();
    settle();
    EXPECT_FALSE(emptyStateShown());
    EXPECT_EQ(list->findChild<QQuickItem*>(QStringLiteral("emptyState")), nullptr);
    EXPECT_EQ(footer->property("status").toString(), QStringLiteral("defaultLegend"));

    QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, h(a)));
    settle();
    auto* menu = list->property("rowMenu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->property("count").toInt(), 12);
    QQuickItem* stackEntry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, stackEntry), Q_ARG(int, 5));
    ASSERT_NE(stackEntry, nullptr);
    // The entry is found by its place in the menu, so its text is checked before it is triggered.
    // If the order of the entries changes, the test stops being right here and not by setting off
    // another action.
    EXPECT_EQ(stackEntry->property("text").toString(), QStringLiteral("Zum Stapel hinzufügen"));
    // Emits the entry's own signal, as a click would, without depending on where the menu was
    // placed on the screen.
    QMetaObject::invokeMethod(stackEntry, "triggered");
    settle();
    EXPECT_EQ(controller.model().stackIDs(), QStringList({h(a)}));
    EXPECT_EQ(footer->property("status").toString(), QStringLiteral("stackBar"));
    EXPECT_EQ(list->property("rowMenu").value<QObject*>(), nullptr) << "closed after the choice";
    controller.hidePanel();
    settle();
    expectNoWarnings("row menu, footer and empty state");
}

// A chip's menu looks like a row's: the same rounded background and the same compact entries,
// not the tall entries of the plain style that leave a blank band between them.
TEST_F(PanelUiViewsTest, ChipMenuDrawsLikeTheRowMenu) {
    const Board board = makeBoard(QStringLiteral("Angebote"));
    const ClipItem clip = storeText(QStringLiteral("Notiz"));
    panel->resetForShow();
    QQuickItem* bar = loadChipBar();
    ASSERT_NE(bar, nullptr);
    const QVariantList entries = panel->chipBar()->boardChipMenuEntries(*board.id);
    ASSERT_EQ(entries.size(), 2);  // "Bearbeiten …", "Löschen"
    QMetaObject::invokeMethod(bar, "openMenu", Q_ARG(QVariant, entries));
    auto* chipMenu = bar->property("menu").value<QObject*>();
    ASSERT_NE(chipMenu, nullptr);
    settle();

    QQuickItem* list = loadItemList();
    ASSERT_NE(list, nullptr);
    QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, h(clip)));
    settle();
    auto* rowMenu = list->property("rowMenu").value<QObject*>();
    ASSERT_NE(rowMenu, nullptr);

    // A missing entry gives -1. Since the row menu's height must be above 0, a missing chip entry
    // then fails the comparison instead of reading through a null pointer.
    const auto entryHeight = [](QObject* menu, int index) -> qreal {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        return entry != nullptr ? entry->height() : -1;
    };
    const qreal rowEntry = entryHeight(rowMenu, 0);
    EXPECT_GT(rowEntry, 0);
    // Tells the compact entries from the taller ones of the plain style. Without it the two menus
    // could agree with each other and both be wrong.
    EXPECT_LT(rowEntry, 30);
    EXPECT_EQ(entryHeight(chipMenu, 0), rowEntry);
    EXPECT_EQ(entryHeight(chipMenu, 1), rowEntry) << "no blank gap before \"Löschen\"";
    // Gives -1 for a menu without a background object, so two menus that both lack one do not pass
    // as alike: the row menu's radius must be above 0.
    const auto radius = [](QObject* menu) {
        auto* background = menu->property("background").value<QObject*>();
        return background != nullptr ? background->property("radius").toReal() : -1.0;
    };
    EXPECT_GT(radius(rowMenu), 0);
    EXPECT_EQ(radius(chipMenu), radius(rowMenu));
    QMetaObject::invokeMethod(chipMenu, "close");
    QMetaObject::invokeMethod(rowMenu, "close");
    settle();
    expectNoWarnings("chip menu and row menu");
}

// The longest titles of a row's menu (an expiring clip with two marked rows) are read whole in
// both languages: the menu is as wide as its widest entry.
TEST_F(PanelUiViewsTest, RowMenuTitlesAreNeverCut) {
    ClipItem expiring = textClip(QStringLiteral("4711"), now());
    expiring.expiresAt = now().addSecs(60);
    const ClipItem clip = clips().insert(expiring);
    storeText(QStringLiteral("Zweite Zeile"));
    makeBoard(QStringLiteral("Angebote"));
    for (AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        env->setAppLanguage(language);
        panel->resetForShow();
        // Marks the selected row and the next one, which brings up the titles for several rows.
        // This must follow the reset in each round, and the assert below checks that two are
        // marked.
        panel->extendSelection(1);
        ASSERT_EQ(panel->multiSelectedIDs().size(), 2);
        QQuickItem* list = loadItemList();
        ASSERT_NE(list, nullptr);
        QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, h(clip)));
        settle();
        auto* menu = list->property("rowMenu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        int entries = 0;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            ASSERT_NE(entry, nullptr);
            auto* text = entry->property("contentItem").value<QQuickItem*>();
            // Separators and other entries without text have nothing that could be cut, so they
            // are passed over and not counted.
            if (text == nullptr || entry->property("text").toString().isEmpty()) continue;
            ++entries;
            // A Text reports itself truncated when it had to shorten its content to fit, so the
            // test needs no widths or font sizes.
            EXPECT_FALSE(text->property("truncated").toBool()) << entry->property("text").toString().toStdString();
        }
        // Makes sure that enough titles were read. If the entries lost their text, all would be
        // skipped and the loop would prove nothing.
        EXPECT_GE(entries, 10);
        QMetaObject::invokeMethod(menu, "close");
        settle();
    }
    expectNoWarnings("row menu widths");
}

// Entries the menus give a symbol (the work-context picker's "Alle Boards" and its groups) draw
// it before their text.
TEST_F(PanelUiViewsTest, ChipMenuEntriesDrawTheirSymbols) {
    const BoardGroup group = boardStore().createGroup(QStringLiteral("Kunden"));
    makeBoard(QStringLiteral("Angebote"), false, group.id);
    storeText(QStringLiteral("Notiz"));
    panel->resetForShow();
    QQuickItem* bar = loadChipBar();
    ASSERT_NE(bar, nullptr);
    const QVariantList entries = panel->chipBar()->contextMenuEntries();
    QMetaObject::invokeMethod(bar, "openMenu", Q_ARG(QVariant, entries));
    auto* chipMenu = bar->property("menu").value<QObject*>();
    ASSERT_NE(chipMenu, nullptr);
    settle();
    int withSymbol = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QString symbol = entries[i].toMap().value(QStringLiteral("symbol")).toString();
        if (symbol.isEmpty()) continue;
        QQuickItem* entry = nullptr;
        // The index in the list of entries is used as the index in the menu. This holds as long as
        // the menu makes one item for each entry, separators included.
        QMetaObject::invokeMethod(chipMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_NE(entry, nullptr);
        auto* drawn = entry->findChild<QQuickItem*>(QStringLiteral("entrySymbol"));
        ASSERT_NE(drawn, nullptr) << symbol.toStdString();
        EXPECT_TRUE(drawn->isVisible()) << symbol.toStdString();
        // Compared with the file the icon table names for the symbol, so an entry that draws some
        // other icon fails as well as one that draws none.
        EXPECT_TRUE(drawn->property("source").toUrl().toString().contains(IconTable::fileFor(symbol)))
            << symbol.toStdString();
        ++withSymbol;
    }
    // Counts the entries checked, so the test cannot pass when the menu has stopped giving symbols
    // at all.
    EXPECT_GE(withSymbol, 2) << "\"Alle Boards\" and the group";
    QMetaObject::invokeMethod(chipMenu, "close");
    settle();
    expectNoWarnings("context menu symbols");
}

// A menu (a row's or a chip's) takes the keyboard while it is open; once it closes, by Escape
// or by a choice, typing goes to the search again instead of nowhere.
TEST_F(PanelUiViewsTest, TypingReachesTheSearchAfterAMenuCloses) {
    const ClipItem a = storeText(QStringLiteral("A"));
    storeText(QStringLiteral("B"));
    const Board board = makeBoard(QStringLiteral("Angebote"));
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    settle();
    // This local name hides the fixture's window of the same name. The keys below must go to the
    // controller's window, where the panel is.
    QQuickWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    settle();
    auto* list = controller.rootItem()->property("itemList").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    auto* bar = controller.rootItem()->property("chipBar").value<QQuickItem*>();
    ASSERT_NE(bar, nullptr);
    QTest::keyClick(window, 'q');
    settle();
    // Typing must work before any menu has been opened. Otherwise a window that never got the
    // keyboard would look like a fault of the menus.
    ASSERT_EQ(controller.model().query(), QStringLiteral("q")) << "typing reaches the search";

    enum class Way { rowMenuEscape, rowMenuChoice, chipMenuEscape };
    struct Case {
        const char* name;
        Way way;
        char typed;
    };
    for (const Case& c : {Case{"row menu, Escape", Way::rowMenuEscape, 'x'},
                          Case{"row menu, choice", Way::rowMenuChoice, 'y'},
                          Case{"board chip menu, Escape", Way::chipMenuEscape, 'z'}}) {
        SCOPED_TRACE(c.name);
        // Empties the search so that both clips are listed again, as the row menu needs the row of
        // clip A. It also makes the typed letter the whole query: 'x' must give "x" and not "qx".
        controller.model().setQuery(QString());
        settle();
        if (c.way == Way::chipMenuEscape) {
            QMetaObject::invokeMethod(
                bar, "openMenu",
                Q_ARG(QVariant, controller.model().chipBar()->boardChipMenuEntries(*board.id)));
            auto* chipMenu = bar->property("menu").value<QObject*>();
            ASSERT_NE(chipMenu, nullptr);
            settle();
            // "opened" turns true only when the menu has finished opening, whereas "visible" is
            // true from the start. Escape is sent to a menu that is fully there.
            ASSERT_TRUE(chipMenu->property("opened").toBool());
            QTest::keyClick(window, Qt::Key_Escape);
            settle();
            ASSERT_FALSE(chipMenu->property("visible").toBool());
        } else {
            QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, h(a)));
            settle();
            auto* menu = list->property("rowMenu").value<QObject*>();
            ASSERT_NE(menu, nullptr);
            if (c.way == Way::rowMenuChoice) {
                QQuickItem* stackEntry = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, stackEntry),
                                          Q_ARG(int, 5));
                ASSERT_NE(stackEntry, nullptr);
                QMetaObject::invokeMethod(stackEntry, "triggered");
            } else {
                QTest::keyClick(window, Qt::Key_Escape);
            }
            settle();
            ASSERT_EQ(list->property("rowMenu").value<QObject*>(), nullptr);
        }
        // Escape must close the menu alone. If the panel took the key as well, it would have
        // hidden itself.
        EXPECT_TRUE(window->isVisible());
        QTest::keyClick(window, c.typed);
        settle();
        // Each case types a letter of its own, so a letter left over from the case before cannot
        // make this pass.
        EXPECT_EQ(controller.model().query(), QString(QChar(c.typed)));
    }
    controller.hidePanel();
    settle();
    expectNoWarnings("typing after a menu");
}

// The history legend is wider than the panel: a key hint that does not fit whole is left out
// rather than cut in the middle of its keys (a cut "Strg+Umschalt+Klick" read "Strg+Umschalt+K").
TEST_F(PanelUiViewsTest, FooterShowsOnlyKeyHintsThatFitWhole) {
    storeText(QStringLiteral("A"));
    // Without this tick the footer would show the paste warning and there would be no key hints to
    // measure.
    env->accessibilityPollTick();
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    controller.showPanel();
    settle();
    auto* footer = controller.rootItem()->property("footer").value<QQuickItem*>();
    ASSERT_NE(footer, nullptr);
    ASSERT_EQ(footer->property("status").toString(), QStringLiteral("defaultLegend"));
    auto* row = footer->property("hintRow").value<QQuickItem*>();
    ASSERT_NE(row, nullptr);
    int shown = 0;
    bool cut = false;
    for (QQuickItem* hint : row->childItems()) {
        // A hint can be left out by being invisible, fully transparent or without width; any of
        // these counts as not shown. What remains must fit.
        if (!hint->isVisible() || hint->opacity() == 0 || hint->width() == 0) continue;
        ++shown;
        // Half a pixel is allowed for positions that fall between pixels: in a row 500 wide, a
        // hint that ends at 500.4 fits and one that ends at 501 is cut.
        if (hint->x() + hint->width() > row->width() + 0.5) {
            cut = true;
            ADD_FAILURE() << "cut: " << hint->property("keys").toString().toStdString();
        }
    }
    EXPECT_FALSE(cut);
    // A footer that hid all its hints would also cut none, so a least number is asked for.
    EXPECT_GE(shown, 4) << "the first hints stay";
    controller.hidePanel();
    settle();
    expectNoWarnings("footer hints");
}

// At the panel's default width the history's whole legend shows, all six hints, in both
// languages.
TEST_F(PanelUiViewsTest, FooterShowsTheWholeHistoryLegendAtTheDefaultWidth) {
    storeText(QStringLiteral("A"));
    env->accessibilityPollTick();
    QmlPanelController controller(*env, windowSystem, scheduler, taskRunner);
    for (AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        // The language changes while the panel is hidden in both rounds, and the same controller
        // is shown again. The footer must then lay out its hints for the new, differently long
        // words.
        env->setAppLanguage(language);
        controller.showPanel();
        settle();
        // The result depends on this width, so it is checked first. If the default changes, the
        // test fails here and not with a puzzling number of hints.
        ASSERT_EQ(controller.window()->width(), 720);
        auto* footer = controller.rootItem()->property("footer").value<QQuickItem*>();
        ASSERT_NE(footer, nullptr);
        ASSERT_EQ(footer->property("status").toString(), QStringLiteral("defaultLegend"));
        auto* row = footer->property("hintRow").value<QQuickItem*>();
        ASSERT_NE(row, nullptr);
        QStringList shown;
        for (QQuickItem* hint : row->childItems()) {
            // The row may have children that are no hints, such as the repeater that makes them.
            // They have no "keys" property, which reads as null, and are left out of the count.
            if (!hint->isVisible() || hint->width() == 0 || hint->property("keys").isNull()) continue;
            if (hint->opacity() > 0 && hint->x() + hint->width() <= row->width() + 0.5) {
                shown.append(hint->property("keys").toString());
            }
        }
        // The keys of the hints found are printed on failure, which shows at once which of the six
        // is missing.
        EXPECT_EQ(shown.size(), 6) << shown.join(u' ').toStdString();
        controller.hidePanel();
        settle();
    }
    expectNoWarnings("footer at the default width");
}

TEST_F(PanelUiViewsTest, FooterAndEmptyStateSymbolsAreInTheIconTable) {
    QStringList symbols;
    // Goes through 2 x 2 x 2 = 8 states of the footer directly, without loading a view. A new
    // field of the state that brings its own symbol has to be added to these loops.
    for (bool trusted : {false, true}) {
        for (int marked : {0, 2}) {
            for (int stack : {0, 1}) {
                PanelFooter::State state;
                state.pasteTrusted = trusted;
                state.markedCount = marked;
                state.stackCount = stack;
                const PanelFooter::Content content = PanelFooter::build(state);
                symbols << content.barSymbol << content.warningSymbol;
            }
        }
    }
    for (const char* query : {"", "x"}) {
        for (bool board : {false, true}) {
            // The count of rows is 0 because the empty state exists only for an empty list; the
            // result is used at once and must hold a value. The four rounds cover history and
            // board, each with and without a query.
            symbols << PanelEmptyState::build(0, query, board, AppLanguage::german)->symbol;
        }
    }
    // A state without a bar or a warning leaves that symbol empty, and an empty one needs no icon.
    symbols.removeAll(QString());
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

}  // namespace
