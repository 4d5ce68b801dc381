// The library window offscreen: one window made on the first show and kept, its size, place
// and title; the state surviving a close; the lists read on show and on every refresh; a
// pending edit written when the window closes and at quit; and every pane, card and prompt
// loading without a QML warning.
#include "LibraryWindowTestSupport.h"

#include <LibraryDivider.h>
#include <LibraryEditorModel.h>
#include <LibraryItemList.h>
#include <LibrarySidebarModel.h>
#include <LibraryState.h>
#include <LibraryTexts.h>
#include <LibraryWindowDialogs.h>
#include <LibraryWindowPlacement.h>

#include <BoardGroup.h>
#include <QtApplicationEnvironment.h>

#include <QGuiApplication>
#include <QTest>

namespace {

// Registered while the program's globals are initialised, which is before the tests run, as
// GoogleTest requires; it also takes ownership of the object. The support header for these tests
// registers no application, so this line has to.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("tavrin-library-test",
                                                  QtTestPlatform::fromEnvironment,
                                                  useSoftwareQuickRenderer));

class LibraryWindowViewsTest : public LibraryWindowTest {
protected:
    // Needs makeController() first, because the fixture's controller is null until then.
    QQuickItem* root() const { return controller->rootItem(); }

    QStringList storedNames() {
        QStringList names;
        for (const Board& board : boardStore().boards()) names.append(board.name);
        return names;
    }
};

// The window is made lazily: null after construction, made by the first show() and reused by the
// second. The pointer comparison is what tells a kept window from a new one of equal looks.
TEST_F(LibraryWindowViewsTest, TheFirstShowMakesOneCentredWindowOfTheInitialSize) {
    // Set up before the controller, so that messages from loading the QML are collected as well.
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    QmlLibraryController& library = makeController();
    EXPECT_EQ(library.window(), nullptr);
    library.show();
    QQuickWindow* window = library.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Centred on the fixture's one screen of 1920 × 1080: (1920 - 980) / 2 = 470 and (1080 - 620)
    // / 2 = 230.
    EXPECT_EQ(window->geometry(), QRect(470, 230, 980, 620));
    EXPECT_EQ(window->minimumSize(), QSize(860, 520));
    EXPECT_EQ(window->title(), QStringLiteral("Bibliothek"));
    ASSERT_NE(root(), nullptr);

    library.show();
    EXPECT_EQ(library.window(), window);
    EXPECT_EQ(warnings.take(), QStringList());
}

TEST_F(LibraryWindowViewsTest, TheTitleFollowsTheLanguageOnTheNextShow) {
    QmlLibraryController& library = makeController();
    library.show();
    // Switched while the window is open. The title is checked only after a close and another
    // show(), so this test promises nothing about the time in between.
    env->setAppLanguage(AppLanguage::english);
    library.window()->close();
    library.show();
    EXPECT_EQ(library.window()->title(), QStringLiteral("Library"));
}

// One LibraryTexts object serves both languages, so the separator has to be looked up at each call
// and not kept from construction. Below a thousand there is nothing to separate.
TEST_F(LibraryWindowViewsTest, CountsAreWrittenTheWayTheLanguageWritesNumbers) {
    LibraryTexts texts(*env);
    EXPECT_EQ(texts.number(1234), QStringLiteral("1.234"));
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(texts.number(1234), QStringLiteral("1,234"));
    EXPECT_EQ(texts.number(7), QStringLiteral("7"));
}

TEST_F(LibraryWindowViewsTest, AStoredFrameIsUsedOnlyWhileItLiesOnAScreen) {
    // Has to be stored before show(), since the window takes its place when it is made.
    settingsBackend.setValue(QString(LibraryWindowPlacement::kFrameKey),
                             QStringLiteral("100 90 1000 700"));
    makeController().show();
    EXPECT_EQ(controller->window()->geometry(), QRect(100, 90, 1000, 700));

    // The first window saves its frame as it goes; the second run finds one left off-screen.
    controller.reset();
    settingsBackend.setValue(QString(LibraryWindowPlacement::kFrameKey),
                             QStringLiteral("2500 90 1000 700"));
    makeController().show();
    // The stored centre would be at x = 2500 + 500 = 3000, beyond the only screen, so the window
    // gets the centred frame of a first start, size included.
    EXPECT_EQ(controller->window()->geometry(), QRect(470, 230, 980, 620));
}

// Two ways to the same setting: a move is saved after a delay, a close at once.
TEST_F(LibraryWindowViewsTest, MovingAndClosingSaveTheFrame) {
    QmlLibraryController& library = makeController();
    library.show();
    library.window()->setGeometry(QRect(200, 150, 1100, 700));
    // Lets the geometry change reach the controller before the clock is moved; a save that is not
    // yet scheduled would not be run by advance().
    runEventLoopFor(20);
    // The delay runs on the test's scheduler, so waiting in real time would not bring the save
    // about.
    scheduler.advance(std::chrono::milliseconds(QmlLibraryController::kFrameSaveDelayMilliseconds));
    EXPECT_EQ(settingsBackend.stringValue(QString(LibraryWindowPlacement::kFrameKey)),
              QStringLiteral("200 150 1100 700"));

    library.window()->setGeometry(QRect(220, 160, 1000, 650));
    runEventLoopFor(20);
    // The clock is not advanced after this second move, so the new frame can only have been
    // written by the close.
    library.window()->close();
    EXPECT_FALSE(library.window()->isVisible());
    EXPECT_EQ(settingsBackend.stringValue(QString(LibraryWindowPlacement::kFrameKey)),
              QStringLiteral("220 160 1000 650"));
}

// Board, search and sort live in LibraryState, which belongs to the controller and not to the
// visible window. Closing hides the window, and the next show() reads the lists again with the
// same choices applied.
TEST_F(LibraryWindowViewsTest, ClosingOnlyHidesAndTheBoardSearchAndSortStay) {
    makeBoard(QStringLiteral("Erstes"));
    const Board second = makeBoard(QStringLiteral("Zweites"));
    addText(second, QStringLiteral("Rechnung März"));
    addText(second, QStringLiteral("Angebot"));
    QmlLibraryController& library = makeController();
    library.show();
    library.sidebar()->showBoard(*second.id);
    library.itemList()->setSearchText(QStringLiteral("rech"));
    library.itemList()->setSortMode(QStringLiteral("title"));
    QQuickWindow* window = library.window();

    window->close();
    EXPECT_FALSE(window->isVisible());
    library.show();
    EXPECT_EQ(library.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(library.state()->selectedBoardID(), second.id);
    EXPECT_EQ(library.state()->searchText(), QStringLiteral("rech"));
    EXPECT_EQ(library.state()->sortMode(), LibraryState::SortMode::title);
    // The search ignores case: "rech" finds "Rechnung März" and leaves out "Angebot". One item
    // therefore shows that the filter is still applied, not merely remembered as text.
    ASSERT_EQ(library.state()->items().size(), 1);
    EXPECT_EQ(library.state()->items()[0].content.plainText, QStringLiteral("Rechnung März"));
}

// reloadCount() is the measure: 0 before the window exists, 1 after the first show, 2 after a
// refresh while shown, still 2 after three refreshes while closed, and 3 after the next show.
TEST_F(LibraryWindowViewsTest, TheListsAreReadOnShowAndOnEveryRefreshWhileShown) {
    makeBoard(QStringLiteral("Erstes"));
    QmlLibraryController& library = makeController();
    env->bumpRefreshToken();  // before the window exists: nothing to read
    EXPECT_EQ(library.reloadCount(), 0);
    library.show();
    EXPECT_EQ(library.reloadCount(), 1);
    EXPECT_EQ(library.state()->boards().size(), 1);

    makeBoard(QStringLiteral("Im Panel angelegt"));
    env->bumpRefreshToken();
    EXPECT_EQ(library.reloadCount(), 2);
    EXPECT_EQ(library.state()->boards().size(), 2);

    // Closed, it reads nothing on the copies that follow, and all of it on the next show.
    library.window()->close();
    // The counts below mean something only if the window is really hidden, so the test stops here
    // when it is not.
    ASSERT_FALSE(library.window()->isVisible());
    makeBoard(QStringLiteral("Während es zu war"));
    for (int copy = 0; copy < 3; ++copy) env->bumpRefreshToken();
    EXPECT_EQ(library.reloadCount(), 2);
    library.show();
    // Three missed refreshes cost a single reload, and that one brings in the board made in the
    // meantime.
    EXPECT_EQ(library.reloadCount(), 3);
    EXPECT_EQ(library.state()->boards().size(), 3);
}

// An edit is held in the editor before it goes to the store. Closing has to write it out, or text
// typed just before would be lost.
TEST_F(LibraryWindowViewsTest, APendingEditIsWrittenWhenTheWindowCloses) {
    const Board board = makeBoard(QStringLiteral("Snippets"));
    const BoardItem item = addText(board, QStringLiteral("Hallo"));
    QmlLibraryController& library = makeController();
    library.show();
    // show() by itself selects the first board and its item. The edit below relies on that, as the
    // test selects nothing.
    ASSERT_EQ(library.state()->selectedItemIDs(), QList<qint64>({*item.id}));
    library.editor()->setText(QStringLiteral("Hallo Welt"));
    // No pause of 0.4 s: nothing stored yet.
    EXPECT_EQ(boardStore().items(*board.id)[0].content.plainText, QStringLiteral("Hallo"));

    // The test never advances the scheduler, so the delayed write cannot have run, and the text in
    // the store has to come from closing.
    library.window()->close();
    EXPECT_EQ(boardStore().items(*board.id)[0].content.plainText, QStringLiteral("Hallo Welt"));
}

TEST_F(LibraryWindowViewsTest, APendingEditIsWrittenWhenTheProgramQuits) {
    const Board board = makeBoard(QStringLiteral("Snippets"));
    addText(board, QStringLiteral("Hallo"));
    QmlLibraryController& library = makeController();
    library.show();
    library.editor()->setTitle(QStringLiteral("Gruß"));

    // The signal is private to QCoreApplication and cannot be emitted from here, so it is invoked
    // by name. The direct connection runs the connected handlers before the call returns, and the
    // application itself goes on for the tests that follow. The window stays open, so closing is
    // not what writes the title.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(boardStore().items(*board.id)[0].title, QStringLiteral("Gruß"));
}

TEST_F(LibraryWindowViewsTest, DraggingTheFirstDividerWidensTheSidebarAndStoresIt) {
    QmlLibraryController& library = makeController();
    library.show();
    // The pointer events below need a window that is exposed and laid out; before that the divider
    // may not be at its final position.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(library.window()));
    // The root item offers both items as properties, so no search by objectName is needed.
    auto* divider = root()->property("firstDivider").value<QQuickItem*>();
    auto* sidebar = root()->property("sidebarPane").value<QQuickItem*>();
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(sidebar->width(), 230);
    // A point 4 pixels inside the divider, turned into window coordinates, which is what the mouse
    // functions expect.
    const QPoint start = divider->mapToScene(QPointF(4, 200)).toPoint();
    QTest::mousePress(library.window(), Qt::LeftButton, {}, start);
    // Goes out to 40 in steps of 5 and then back to 30. Measured from the start of the drag, the
    // width is 230 + 30 = 260. Were each offset added to the previous width, the sum would run
    // past the upper limit and end at 300.
    for (int dx = 5; dx <= 40; dx += 5) {
        QTest::mouseMove(library.window(), start + QPoint(dx, 0));
    }
    QTest::mouseMove(library.window(), start + QPoint(30, 0));
    QTest::mouseRelease(library.window(), Qt::LeftButton, {}, start + QPoint(30, 0));
    EXPECT_EQ(sidebar->width(), 260);
    EXPECT_EQ(env->settings().librarySidebarWidth(), 260);
    // The release has to end the drag, or the next one would still be measured from the old start
    // width.
    EXPECT_FALSE(library.sidebarDivider()->isDragging());
}

// --- Every view of the window loads without a warning ------------------------------------

struct ViewCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    // Brings the window into the state.
    std::function<void(LibraryWindowTest&, QmlLibraryController&)> arrange;
    // objectNames that must be on screen afterwards.
    QStringList shownNames;
};

// The fixture is a GoogleTest fixture already, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LibraryWindowEachView : public LibraryWindowTest,
                              public ::testing::WithParamInterface<ViewCase> {};

// The same stores are filled for every case, then `arrange` leads the open window into one state.
// Two things are checked: the named items are visible, and no QML warning came up from the making
// of the window to the end.
TEST_P(LibraryWindowEachView, LoadsWithoutWarnings) {
    const ViewCase& c = GetParam();
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    // Boards in and out of a group, a protected one, items of four kinds and a named clip.
    const BoardGroup group = boardStore().createGroup(QStringLiteral("Kunden"));
    const Board snippets = makeBoard(QStringLiteral("Snippets"), QStringLiteral("#2E9E4F"),
                                     QStringLiteral("star"));
    // The colour is deliberately not a hex value, so drawing this board's row has to cope with it
    // without a warning.
    const Board offers = makeBoard(QStringLiteral("Angebote"), QStringLiteral("kein Hex"));
    // Gives the group a member, so the sidebar has a header with an indented row below it as well
    // as boards outside any group.
    boardStore().moveBoardToGroup(*offers.id, group.id);
    makeBoard(QStringLiteral("Tresor"), QStringLiteral("#C62828"), std::nullopt, true);
    addText(snippets, QStringLiteral("Hallo {{vorname}}, am {{datum}}"), QStringLiteral("Gruß"));
    addText(snippets, QStringLiteral("Mit freundlichen Grüßen"));
    ClipItem link = textClip(QStringLiteral("https://example.org/rechnung"), now());
    // textClip() makes a text clip; the kind is changed by hand so that the item is shown as a
    // link.
    link.kind = ClipItemKind::url;
    // Inserted last and at the top, so the link is the first item of "Snippets". The cases that
    // take items()[0] depend on this order.
    boardStore().insertItemAtTop(link, *snippets.id, std::nullopt);
    ClipItem named = textClip(QStringLiteral("IBAN DE02 1203 0000 0000 2020 51"), now());
    // The title is what makes this history clip a named one; without it the sidebar's section for
    // named clips would not appear.
    named.customTitle = QStringLiteral("Konto");
    env->store().insert(named);

    QmlLibraryController& library = makeController();
    library.show();
    ASSERT_NE(library.rootItem(), nullptr);
    c.arrange(*this, library);
    // Gives loaders and list delegates time to create their items; a search straight after
    // `arrange` could miss them.
    runEventLoopFor(50);
    for (const QString& name : c.shownNames) {
        // Rows of a list share one objectName, and find() prefers a visible match. A name that is
        // not there gives null, which shown() counts as not visible, so the case fails with the
        // name printed.
        QQuickItem* item = find(library.rootItem(), name);
        EXPECT_TRUE(shown(item)) << name.toStdString();
    }
    EXPECT_EQ(warnings.take(), QStringList());
}

// Looks in the lists that the window has read, so it works only after show(). With two boards of
// the same name the first one wins, and -1 stands for none.
qint64 boardNamed(QmlLibraryController& library, const QString& name) {
    for (const Board& board : library.state()->boards())
        if (board.name == name) return *board.id;
    return -1;
}

// Each lambda gets the fixture and the open window. They capture nothing, because they are built
// before any fixture exists.
INSTANTIATE_TEST_SUITE_P(
    States, LibraryWindowEachView,
    ::testing::Values(
        ViewCase{"ABoardWithATemplateSelected",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->showBoard(boardNamed(library, "Snippets"));
                     // Picked by title and not by position. Its text holds the {{…}} placeholders,
                     // which is why the template help is expected on screen.
                     for (const BoardItem& item : library.state()->items())
                         if (item.title == QStringLiteral("Gruß"))
                             library.itemList()->select(*item.id, 0);
                 },
                 {"boardView", "itemRows", "searchField", "editorColumn", "textArea",
                  "templateHelp", "boardRow", "groupHeader", "titledClipsRow"}},
        ViewCase{"ALinkInThePreview",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->showBoard(boardNamed(library, "Snippets"));
                     // The link was inserted last and at the top, so it is the first item. It is
                     // shown in the preview and not in the text area.
                     const qint64 link = *library.state()->items()[0].id;
                     library.itemList()->select(link, 0);
                 },
                 {"previewBox", "titleField"}},
        ViewCase{"TwoItemsSelected",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->showBoard(boardNamed(library, "Snippets"));
                     library.itemList()->select(*library.state()->items()[0].id, 0);
                     // The Control modifier adds to the selection; with 0, as in the line before,
                     // the second item would replace the first and the editor would show it
                     // instead of the notice.
                     library.itemList()->select(*library.state()->items()[1].id,
                                                int(Qt::ControlModifier));
                 },
                 {"editorNotice", "selectionCount"}},
        ViewCase{"TheLockOfAProtectedBoard",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     // No answer is given to the owner authentication, so the board stays locked
                     // and its pane takes the place of the item list.
                     library.sidebar()->showBoard(boardNamed(library, "Tresor"));
                 },
                 {"lockedBoardView", "lockedTitle", "unlockButton", "editorNotice"}},
        ViewCase{"TheNamedClips",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->showTitledClips();
                 },
                 {"namedClipsList", "namedClipRows", "copyClipButton", "adoptButton"}},
        ViewCase{"AnEmptySearch",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->showBoard(boardNamed(library, "Snippets"));
                     // No item contains this word. The list is empty because of the search, so the
                     // hint comes with a button to clear it.
                     library.itemList()->setSearchText(QStringLiteral("nirgends"));
                 },
                 {"emptyListHint", "clearSearchButton"}},
        ViewCase{"TheGroupRename",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     // A new group goes straight into renaming, so no separate call is needed to
                     // open the name field.
                     library.sidebar()->createNewGroup();
                 },
                 {"renameLayer", "groupNameField"}},
        ViewCase{"TheBoardEditor",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.sidebar()->editBoard(boardNamed(library, "Snippets"));
                 },
                 {"boardEditorLayer", "nameField"}},
        ViewCase{"ThePassphrasePrompt",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     // The callback is empty, as nothing in this case answers the prompt; it is
                     // still open when the names are checked.
                     library.windowDialogs()->askPassphrase(QStringLiteral("Titel"),
                                                            QStringLiteral("Text"), {});
                 },
                 {"passphraseLayer", "passphraseField", "passphraseOkButton"}},
        ViewCase{"TheErrorAlert",
                 [](LibraryWindowTest&, QmlLibraryController& library) {
                     library.windowDialogs()->showAlert(
                         QStringLiteral("Import fehlgeschlagen"),
                         QStringLiteral("Das ist keine gültige Tavrin-Sicherung."));
                 },
                 {"alertLayer", "alertMessage", "alertOkButton"}},
        ViewCase{"InEnglish",
                 [](LibraryWindowTest& test, QmlLibraryController& library) {
                     // Changed while the window is already shown, so the texts are switched in the
                     // loaded views and not only at their creation.
                     test.environment().setAppLanguage(AppLanguage::english);
                     library.sidebar()->showBoard(boardNamed(library, "Snippets"));
                 },
                 {"boardView", "editorColumn"}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// Where unlocking cannot work, the locked board's pane says why and what to do, in the
// interface language; where it can, it says nothing of the kind.
TEST_F(LibraryWindowViewsTest, ALockedBoardThatCannotOpenSaysWhyInItsPane) {
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    const Board vault = makeBoard(QStringLiteral("Tresor"), QStringLiteral("#C62828"),
                                  std::nullopt, true);
    addText(vault, QStringLiteral("PIN 4711"));
    QmlLibraryController& library = makeController();
    library.show();
    library.sidebar()->showBoard(*vault.id);
    runEventLoopFor(30);
    EXPECT_TRUE(shown(find(library.rootItem(), QStringLiteral("lockedTitle"))));
    // Authentication is still available at this point, so the pane must not give a reason. This is
    // the other half of the check below.
    EXPECT_FALSE(shown(find(library.rootItem(), QStringLiteral("unlockUnavailableReason"))));

    struct Case {
        const char* name;
        AppLanguage language;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"German", AppLanguage::german,
         QStringLiteral("Zum Entsperren fehlt Tavrins polkit-Aktion: im Tavrin-Quellordner "
                        "„sudo make install-policy“ ausführen.")},
        {"English", AppLanguage::english,
         QStringLiteral("Unlocking needs Tavrin’s polkit action: run “sudo make "
                        "install-policy” in Tavrin’s source folder.")},
    };
    // Set only now, after the board is on screen: the pane has to learn of it from the next
    // attempt to unlock.
    ownerAuth.setUnavailability(OwnerAuth::Unavailable::actionNotInstalled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched before the click, so that the reason is expected in the new language each time
        // round.
        env->setAppLanguage(c.language);
        // The unlock button asks again, and the answer brings the reason up to date.
        QTest::mouseClick(library.window(), Qt::LeftButton, {},
                          find(library.rootItem(), QStringLiteral("unlockButton"))
                              ->mapToScene(QPointF(10, 8)).toPoint());
        runEventLoopFor(30);
        QQuickItem* reason = find(library.rootItem(), QStringLiteral("unlockUnavailableReason"));
        ASSERT_TRUE(shown(reason));
        EXPECT_EQ(reason->property("text").toString(), c.reason);
        // The failed attempt must leave the board locked, with its item still out of the list.
        EXPECT_EQ(library.itemList()->content(), "locked");
    }
    // Two clicks, two requests. Showing the locked board must not have asked for authentication by
    // itself.
    EXPECT_EQ(ownerAuth.reasons().size(), 2);
    EXPECT_EQ(warnings.take(), QStringList());
}

// With empty stores the section for named clips is left out altogether, while the heading for the
// boards stays and a hint takes the place of the item list.
TEST_F(LibraryWindowViewsTest, NoBoardsShowTheHintAndNoNamedClipsSection) {
    QmlWarnings warnings(QmlWarnings::Scope::qmlOnly);
    makeController().show();
    runEventLoopFor(30);
    EXPECT_TRUE(shown(find(root(), QStringLiteral("noBoardHint"))));
    EXPECT_FALSE(shown(find(root(), QStringLiteral("titledClipsRow"))));
    EXPECT_TRUE(shown(find(root(), QStringLiteral("boardsHeader"))));
    EXPECT_EQ(warnings.take(), QStringList());
}

}  // namespace
