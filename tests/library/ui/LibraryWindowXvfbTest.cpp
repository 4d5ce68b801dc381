// The library window on a real X server: a board row dragged with the real pointer (xdotool
// through the X server, Qt's own drag and drop) onto another row lands in front of it and the
// new order is stored; a name typed for a new board replaces "Neues Board"; pictures of the three panes with a board, of the lock of a protected
// board, of the named clips and of the drop indicator during a board drag are kept in
// test-artifacts/library-*.png (the paths are printed).
#include "LibraryWindowTestSupport.h"

#include <LibraryEditorModel.h>
#include <LibraryItemList.h>
#include <LibrarySidebarModel.h>
#include <LibraryState.h>

#include <BoardGroup.h>

#include <QImage>
#include <Xdotool.h>
#include <XdotoolDrag.h>

#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

class LibraryWindowXvfbTest : public LibraryWindowTest {
public:
    // The sidebar's board rows on screen, by board id.
    QHash<qint64, QQuickItem*> boardRows() {
        QHash<qint64, QQuickItem*> rows;
        auto* sidebar = controller->rootItem()->property("sidebarPane").value<QQuickItem*>();
        collectBoardRows(sidebar, rows);
        return rows;
    }

    static void collectBoardRows(QQuickItem* item, QHash<qint64, QQuickItem*>& rows) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QStringLiteral("boardRow") && child->isVisible()) {
                // The row's delegate holds its board: row, Loader, delegate.
                QQuickItem* delegate = child->parentItem() ? child->parentItem()->parentItem()
                                                           : nullptr;
                if (delegate != nullptr)
                    rows.insert(delegate->property("boardID").toLongLong(), child);
            }
            collectBoardRows(child, rows);
        }
    }

    static QPoint at(QQuickItem* item, double fx, double fy) {
        return item->mapToGlobal(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    }

    // Drags with the real pointer from `from` to `to` in one xdotool run (Qt's drag runs its
    // own event loop until the button comes up, so the steps cannot wait for the test).
    void dragWithPointer(QPoint from, QPoint to) {
        const QStringList arguments = xdotoolDragArguments(from, to, "0.6");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(xdotool.waitForStarted(3000));
        ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    QQuickWindow* showLibrary() {
        QmlLibraryController& library = makeController();
        library.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(library.window()));
        runEventLoopFor(300);
        return library.window();
    }
};

TEST_F(LibraryWindowXvfbTest, ABoardDraggedOntoAnotherRowLandsInFrontOfItAndIsStored) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    const BoardGroup group = boardStore().createGroup(QStringLiteral("Kunden"));
    const Board first = makeBoard(QStringLiteral("Eins"), QStringLiteral("#EF5350"));
    const Board second = makeBoard(QStringLiteral("Zwei"), QStringLiteral("#42A5F5"));
    const Board third = makeBoard(QStringLiteral("Drei"), QStringLiteral("#66BB6A"));
    const Board fourth = makeBoard(QStringLiteral("Vier"), QStringLiteral("#FFA726"));
    boardStore().moveBoardToGroup(*second.id, group.id);
    addText(first, QStringLiteral("Hallo"));
    QQuickWindow* window = showLibrary();

    const QHash<qint64, QQuickItem*> rows = boardRows();
    ASSERT_TRUE(rows.contains(*fourth.id) && rows.contains(*second.id));
    const QPoint from = at(rows[*fourth.id], 0.4, 0.5);
    // The upper part of the target row.
    const QPoint to = at(rows[*second.id], 0.5, 0.3);

    // While the pointer rests over the target, the row shows where the board would land. Seen
    // as the sidebar tells it: on a busy machine the program may handle the last move and the
    // release in one go, with no timer of the test's in between.
    QImage during;
    bool indicatorShown = false;
    const QMetaObject::Connection watch = QObject::connect(
        controller->sidebar(), &LibrarySidebarModel::dragStateChanged, window, [&] {
            if (!indicatorShown && controller->sidebar()->dropTargetBoardID() == second.id) {
                indicatorShown = true;
                QTimer::singleShot(150, window, [&] { during = window->grabWindow(); });
            }
        });
    dragWithPointer(from, to);
    QObject::disconnect(watch);
    runEventLoopFor(200);

    EXPECT_TRUE(indicatorShown) << "no drop indicator during the drag";
    QStringList stored;
    QList<qint64> orders;
    for (const Board& board : boardStore().boards()) {
        stored.append(board.name);
        orders.append(board.sortOrder);
    }
    EXPECT_EQ(stored, QStringList({"Eins", "Vier", "Zwei", "Drei"}));
    EXPECT_EQ(orders, QList<qint64>({1024, 2048, 3072, 4096}));
    // The moved board took the target's group.
    for (const Board& board : boardStore().boards()) {
        if (board.id == fourth.id) {
            EXPECT_EQ(board.groupId, group.id);
        }
    }
    EXPECT_EQ(controller->sidebar()->dropTargetBoardID(), std::nullopt);

    if (!during.isNull()) {
        const QString folder = QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/library-drop-indicator.png");
        EXPECT_TRUE(during.save(path));
        std::printf("Tavrin: screenshot: %s\n", path.toUtf8().constData());
    }
    EXPECT_EQ(warnings.take(), QStringList());
}

// The new board's editor opens with its name selected, as the group rename does: what the
// user types is the name, not an addition to "Neues Board".
TEST_F(LibraryWindowXvfbTest, ANameTypedForANewBoardReplacesThePlaceholderName) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    makeBoard(QStringLiteral("Eins"));
    QQuickWindow* window = showLibrary();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    controller->sidebar()->createNewBoard();  // what the "+ Board" button does
    ASSERT_TRUE(controller->sidebar()->isEditingBoard());
    QQuickItem* field = find(controller->rootItem(), QStringLiteral("nameField"));
    ASSERT_TRUE(waitUntil([&] { return field != nullptr && field->hasActiveFocus(); }))
        << "the name field has the keyboard";

    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Kunden"}));
    ASSERT_TRUE(runXdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return !controller->sidebar()->isEditingBoard(); }));
    QStringList names;
    for (const Board& board : boardStore().boards()) names.append(board.name);
    EXPECT_EQ(names, QStringList({"Eins", "Kunden"}));
    EXPECT_EQ(warnings.take(), QStringList());
}

TEST_F(LibraryWindowXvfbTest, PicturesOfThePanes) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server (with-xvfb.sh)";
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    const BoardGroup customers = boardStore().createGroup(QStringLiteral("Kunden"));
    boardStore().createGroup(QStringLiteral("Privat"));
    const Board snippets = makeBoard(QStringLiteral("Snippets"), QStringLiteral("#42A5F5"),
                                     QStringLiteral("star"));
    const Board offers = makeBoard(QStringLiteral("Angebote"), QStringLiteral("#66BB6A"));
    const Board vault = makeBoard(QStringLiteral("Tresor"), QStringLiteral("#C62828"),
                                  QStringLiteral("lock.shield"), true);
    boardStore().moveBoardToGroup(*offers.id, customers.id);
    boardStore().moveBoardToGroup(*vault.id, customers.id);
    addText(snippets, QStringLiteral("Mit freundlichen Grüßen\nAnna Muster"));
    addText(snippets, QStringLiteral("https://example.org/termine"));
    addText(snippets, QStringLiteral("{{g:Lieber|Liebe}} {{vorname}},\n\nvielen Dank für Ihre "
                                     "Anfrage vom {{datum}}. Anbei das Angebot."),
            QStringLiteral("Antwort auf Anfrage"));
    addText(offers, QStringLiteral("Angebot 2026-014"));
    for (const char* title : {"Konto", "Adresse Büro", "Support-Antwort"}) {
        ClipItem named = textClip(QStringLiteral("Text von %1").arg(title), now());
        named.customTitle = QString::fromUtf8(title);
        env->store().insert(named);
    }
    env->setActiveContextGroupID(customers.id);

    QQuickWindow* window = showLibrary();
    controller->sidebar()->showBoard(*snippets.id);
    runEventLoopFor(300);
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("library-board.png")).isEmpty());

    controller->sidebar()->showBoard(*vault.id);
    runEventLoopFor(300);
    EXPECT_TRUE(controller->state()->isSelectionLocked());
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("library-locked.png")).isEmpty());

    controller->sidebar()->showTitledClips();
    runEventLoopFor(300);
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("library-named-clips.png")).isEmpty());
    EXPECT_EQ(warnings.take(), QStringList());
}

}  // namespace
