// Every menu the program builds, opened as the user opens it and every entry chosen through the
// real views, those inside submenus included: the panel's row menu for each kind of row, its
// chip menus (work context, board, saved search), the library's sidebar, item, sort and named
// clip menus, and the tray menu. An entry that closes its menu and reaches nothing is what this
// catches; a script error on the way fails the test as a QML warning.

#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The tray menu is made of widgets; registered before the shared test support's environment.
const ::testing::Environment* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("tavrin-menu-entries-test",
                                               QtTestPlatform::fromEnvironment,
                                               useSoftwareQuickRenderer));

}  // namespace

#include "AppTestSupport.h"

#include <QmlWarnings.h>

#include <neighbours/HeadlessLibraryController.h>
#include <neighbours/HeadlessOnboardingController.h>
#include <neighbours/PanelController.h>
#include <TrayController.h>
#include <UpdateChecker.h>

#include <LibrarySidebarModel.h>
#include <QmlLibraryController.h>
#include <QmlPanelController.h>

#include <BoardStore.h>
#include <PanelModel.h>
#include <PasteStackController.h>
#include <SettingsStore.h>
#include <SmartCollection.h>

#include <QJSValue>
#include <FloatingPanel.h>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// An entry that can be chosen: the indexes of the entries to click from the top of its menu.
struct EntryPath {
    QList<int> indexes;
    QString text;  // the entries' texts joined by " ▸ ", for the messages
};

QVariant plain(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                                : value;
}

QQuickItem* entryAt(QObject* menu, int index) {
    QQuickItem* entry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
    return entry;
}

// Every enabled entry below `menu` that opens no submenu.
void collectEntries(QObject* menu, const EntryPath& above, QList<EntryPath>& paths) {
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = entryAt(menu, i);
        if (entry == nullptr || !entry->inherits("QQuickMenuItem") || !entry->isEnabled()) {
            continue;
        }
        EntryPath path{above.indexes + QList<int>{i},
                       above.text.isEmpty() ? entry->property("text").toString()
                                            : above.text + " ▸ " + entry->property("text").toString()};
        if (auto* submenu = entry->property("subMenu").value<QObject*>()) {
            collectEntries(submenu, path, paths);
        } else {
            paths.append(path);
        }
    }
}

// The first item below `root` with a script function `name`.
QQuickItem* itemWithFunction(QQuickItem* root, const char* name) {
    const QMetaObject* type = root->metaObject();
    for (int i = type->methodOffset(); i < type->methodCount(); ++i) {
        if (type->method(i).name() == name) return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = itemWithFunction(child, name)) return found;
    }
    return nullptr;
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5'000); }

class MenuEntriesTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        useBasicControlsStyle();
        SettingsBackend::setStandard(&settingsBackend);
        // The tray menu's update check is refused at once: no request leaves the machine.
        settingsBackend.setValue(QString(UpdateChecker::kFeedURLKey),
                                 QStringLiteral("http://127.0.0.1:9/version.json"));
        AppEnvironmentParts p = parts();
        p.makeLibraryController = [this](AppEnvironment&) {
            auto library = std::make_unique<HeadlessLibraryController>();
            headlessLibrary = library.get();
            return library;
        };
        p.makeOnboardingController = [this](AppEnvironment&) {
            auto onboarding = std::make_unique<HeadlessOnboardingController>();
            headlessOnboarding = onboarding.get();
            return onboarding;
        };
        // The window the user works in, which the menus' pastes go to.
        windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{0x2a00007});
        build(std::move(p));
    }
    void TearDown() override {
        panel.reset();
        library.reset();
        SettingsBackend::setStandard(nullptr);
    }

    void makePanel() {
        QmlPanelController::Desktop desktop;
        desktop.screens = [] {
            return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
        };
        desktop.primaryScreen = [] { return 0; };
        desktop.mousePosition = [] { return QPoint(800, 500); };
        desktop.clock = [this] { return now(); };
        panel = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler, taskRunner,
                                                     desktop);
    }
    void makeLibrary() {
        QmlLibraryController::Desktop desktop;
        desktop.screens = [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; };
        desktop.clock = [this] { return now(); };
        library = std::make_unique<QmlLibraryController>(*env, clipboard, scheduler, taskRunner,
                                                         QmlLibraryController::Dialogs{}, desktop);
        library->show();
    }

    // The panel shown anew, as after the hot key: overlays and a paste's hiding are undone.
    void showPanelAnew() {
        panel->hidePanel();
        panel->showPanel();
        runEventLoopFor(10);
    }
    QQuickItem* panelItem(const char* name) {
        return panel->rootItem()->property(name).value<QQuickItem*>();
    }

    // Opens the menu by `open` (which returns its top), chooses every entry one after the other,
    // each in a menu opened anew, and expects each to hand its payload to the menu's owner.
    // Returns how many entries were chosen.
    int chooseEveryEntry(const char* menuName, const std::function<QObject*()>& open) {
        QObject* first = open();
        EXPECT_NE(first, nullptr) << menuName << ": the menu did not open";
        if (first == nullptr) return 0;
        QList<EntryPath> paths;
        collectEntries(first, {}, paths);
        QMetaObject::invokeMethod(first, "close");
        runEventLoopFor(10);
        for (const EntryPath& path : paths) {
            choose(menuName, open, path);
            expectNoWarnings(std::string(menuName) + ": \"" + path.text.toStdString() + "\"");
        }
        return int(paths.size());
    }

    void choose(const char* menuName, const std::function<QObject*()>& open,
                const EntryPath& path) {
        const std::string what =
            std::string(menuName) + ": \"" + path.text.toStdString() + "\"";
        // A row's menu is destroyed once closed.
        const QPointer<QObject> top = open();
        ASSERT_NE(top, nullptr) << what << ": the menu did not open again";
        QSignalSpy chosen(top, SIGNAL(chosen(QVariant)));
        QPointer<QObject> menu = top.data();
        QVariant payload;
        for (qsizetype depth = 0; depth < path.indexes.size(); ++depth) {
            ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }))
                << what << ": a menu on the way did not open";
            QQuickItem* entry = entryAt(menu.data(), path.indexes[depth]);
            ASSERT_NE(entry, nullptr) << what;
            const bool last = depth + 1 == path.indexes.size();
            if (last) payload = plain(entry->property("payload"));
            QQuickWindow* window = entry->window();
            QTest::mouseClick(window, Qt::LeftButton, {}, centreAfterNextFrame(window, entry));
            if (!last) {
                menu = entry->property("subMenu").value<QObject*>();
                ASSERT_NE(menu, nullptr) << what;
            }
        }
        ASSERT_EQ(chosen.size(), 1) << what << ": the entry reached nothing";
        EXPECT_EQ(plain(chosen.at(0).at(0)), payload) << what;
        if (top != nullptr && top->property("opened").toBool()) {
            QMetaObject::invokeMethod(top.data(), "close");
        }
        runEventLoopFor(10);
    }

    void expectNoWarnings(const std::string& what) {
        const QStringList lines = warnings.take();
        EXPECT_TRUE(lines.isEmpty()) << what << ":\n" << lines.join('\n').toStdString();
    }

    Board makeBoard(const QString& name) {
        return env->boardStore().createBoard(name, QStringLiteral("#EF5350"), std::nullopt, false);
    }
    BoardItem addItem(const Board& board, const QString& text) {
        return env->boardStore().insertItemAtTop(textClip(text, now()), *board.id, std::nullopt);
    }
    ClipItem storeClip(ClipItem clip) { return env->store().insert(clip); }
    static QString h(const ClipItem& clip) { return "h" + QString::number(*clip.id); }
    static QString b(const BoardItem& item) { return "b" + QString::number(*item.id); }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    HeadlessLibraryController* headlessLibrary = nullptr;
    HeadlessOnboardingController* headlessOnboarding = nullptr;
    std::unique_ptr<QmlPanelController> panel;
    std::unique_ptr<QmlLibraryController> library;
    int made = 0;
};

TEST_F(MenuEntriesTest, EveryEntryOfEveryMenuReachesItsAction) {
    // The clipboard is watched from the start, as in the running program: a copy an entry makes
    // enters the history at once. Were the watch begun only at the tray, the library's last copy
    // would enter it at the watcher's first look, and whether that is a poll on its real-time
    // timer or the notice of the tray's first paste (which replaces the copy unseen) would decide
    // the tray's recent clips.
    env->setCaptureMode(CaptureMode::active);
    const BoardGroup group = env->boardStore().createGroup(QStringLiteral("Kunden"));
    const Board offers = makeBoard(QStringLiteral("Angebote"));
    env->boardStore().moveBoardToGroup(*offers.id, group.id);
    const Board snippets = makeBoard(QStringLiteral("Snippets"));
    addItem(snippets, QStringLiteral("Mit freundlichen Grüßen"));
    SmartCollection invoices;
    invoices.name = QStringLiteral("Rechnungen");
    invoices.query = QStringLiteral("rechnung");
    ASSERT_TRUE(env->settings().setSmartCollections({invoices}));
    const QString invoicesID = invoices.id.toString(QUuid::WithoutBraces);

    // The panel: a new row of each kind for every choice, since an entry may delete or move
    // its row.
    makePanel();
    auto* list = [&] {
        showPanelAnew();
        return panelItem("itemList");
    }();
    ASSERT_NE(list, nullptr);
    const auto openRowMenu = [&](const QString& rowID) -> QObject* {
        QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, rowID));
        QObject* menu = list->property("rowMenu").value<QObject*>();
        if (menu != nullptr) waitFor([&] { return menu->property("opened").toBool(); });
        return menu;
    };
    const auto newText = [&](const QString& text) {
        return storeClip(textClip(text + QString::number(++made), now()));
    };
    struct RowKind {
        const char* name;
        std::function<QString()> makeRow;  // stores the row, shows the panel, gives the row id
    };
    const std::vector<RowKind> rowKinds = {
        {"text row",
         [&] {
             const ClipItem clip = newText(QStringLiteral("Rechnung "));
             showPanelAnew();
             return h(clip);
         }},
        {"image row",
         [&] {
             ClipItem image;
             image.kind = ClipItemKind::image;
             image.imageData = pngImage();
             image.thumbnailData = image.imageData;
             image.byteSize = image.imageData->size();
             image.createdAt = now().addSecs(++made);
             const ClipItem clip = storeClip(image);
             showPanelAnew();
             return h(clip);
         }},
        {"expiring row",
         [&] {
             ClipItem forgetful = textClip(QStringLiteral("Vergesslich ") + QString::number(++made),
                                           now());
             forgetful.expiresAt = now().addSecs(600);
             const ClipItem clip = storeClip(forgetful);
             showPanelAnew();
             return h(clip);
         }},
        {"board row",
         [&] {
             const BoardItem item = addItem(offers, QStringLiteral("Angebot ") +
                                                        QString::number(++made));
             showPanelAnew();
             panel->model().selectBoard(*offers.id);
             runEventLoopFor(10);
             return b(item);
         }},
        {"one of two marked rows",
         [&] {
             const ClipItem first = newText(QStringLiteral("Erste "));
             const ClipItem second = newText(QStringLiteral("Zweite "));
             showPanelAnew();
             panel->model().setMultiSelection({h(first), h(second)}, h(first));
             runEventLoopFor(10);
             return h(first);
         }},
    };
    for (const RowKind& kind : rowKinds) {
        const std::string name = std::string("row menu of a ") + kind.name;
        EXPECT_GE(chooseEveryEntry(name.c_str(), [&] { return openRowMenu(kind.makeRow()); }), 3)
            << name;
    }

    // The chip bar's menus.
    const auto openChipMenu = [&](const char* entriesFunction, QVariant argument) -> QObject* {
        showPanelAnew();
        auto* bar = panelItem("chipBar");
        auto* chips = bar->property("chipBar").value<QObject*>();
        QVariantList entries;
        if (argument.isValid()) {
            QMetaObject::invokeMethod(chips, entriesFunction, Q_RETURN_ARG(QVariantList, entries),
                                      Q_ARG(QString, argument.toString()));
        } else {
            QMetaObject::invokeMethod(chips, entriesFunction, Q_RETURN_ARG(QVariantList, entries));
        }
        QMetaObject::invokeMethod(bar, "openMenu", Q_ARG(QVariant, entries));
        auto* menu = bar->property("menu").value<QObject*>();
        waitFor([&] { return menu->property("opened").toBool(); });
        return menu;
    };
    EXPECT_GE(chooseEveryEntry("work context chip menu",
                               [&] { return openChipMenu("contextMenuEntries", {}); }),
              2);
    EXPECT_GE(chooseEveryEntry("saved search chip menu",
                               [&] { return openChipMenu("collectionMenuEntries", invoicesID); }),
              1);
    EXPECT_GE(chooseEveryEntry("board chip menu",
                               [&]() -> QObject* {
                                   const Board board = makeBoard(
                                       QStringLiteral("Chip ") + QString::number(++made));
                                   showPanelAnew();
                                   auto* bar = panelItem("chipBar");
                                   auto* chips = bar->property("chipBar").value<QObject*>();
                                   QVariantList entries;
                                   QMetaObject::invokeMethod(
                                       chips, "boardChipMenuEntries",
                                       Q_RETURN_ARG(QVariantList, entries),
                                       Q_ARG(qint64, *board.id));
                                   QMetaObject::invokeMethod(bar, "openMenu",
                                                             Q_ARG(QVariant, entries));
                                   auto* menu = bar->property("menu").value<QObject*>();
                                   waitFor([&] { return menu->property("opened").toBool(); });
                                   return menu;
                               }),
              2);
    panel->hidePanel();

    // The library window's menus.
    makeLibrary();
    QQuickItem* root = library->rootItem();
    ASSERT_NE(root, nullptr);
    // The open menu among the QML objects of `owner`.
    const auto openMenuOf = [](QQuickItem* owner) -> QObject* {
        QObject* menu = nullptr;
        waitFor([&] {
            for (QObject* child : owner->children()) {
                if (child->inherits("QQuickMenu") && child->property("opened").toBool()) {
                    menu = child;
                }
            }
            return menu != nullptr;
        });
        return menu;
    };
    // Calls the script function that opens a menu, with `arguments` and the place to open it.
    const auto openLibraryMenu = [&](const char* function, QVariantList arguments) -> QObject* {
        runEventLoopFor(10);
        QQuickItem* owner = itemWithFunction(root, function);
        if (owner == nullptr) return nullptr;
        if (std::string_view(function) != "openSortMenu") {
            arguments << QVariant::fromValue(owner) << 10 << 10;
        }
        QGenericArgument args[6];
        for (qsizetype i = 0; i < arguments.size(); ++i) args[i] = Q_ARG(QVariant, arguments[i]);
        QMetaObject::invokeMethod(owner, function, args[0], args[1], args[2], args[3], args[4],
                                  args[5]);
        return openMenuOf(owner);
    };
    EXPECT_GE(chooseEveryEntry("library board menu",
                               [&] {
                                   const Board board = makeBoard(QStringLiteral("Bibliothek ") +
                                                                 QString::number(++made));
                                   return openLibraryMenu("openBoardMenu",
                                                          {QVariant::fromValue(*board.id)});
                               }),
              4);
    EXPECT_GE(chooseEveryEntry("library group menu",
                               [&] {
                                   const BoardGroup fresh = env->boardStore().createGroup(
                                       QStringLiteral("Gruppe ") + QString::number(++made));
                                   return openLibraryMenu(
                                       "openGroupMenu",
                                       {QVariant::fromValue(*fresh.id), false});
                               }),
              3);
    EXPECT_GE(chooseEveryEntry("library item menu",
                               [&] {
                                   const BoardItem item = addItem(
                                       snippets, QStringLiteral("Gruß ") + QString::number(++made));
                                   library->sidebar()->showBoard(*snippets.id);
                                   return openLibraryMenu("openRowMenu",
                                                          {QVariant::fromValue(*item.id)});
                               }),
              3);
    EXPECT_GE(chooseEveryEntry("library sort menu",
                               [&] {
                                   library->sidebar()->showBoard(*snippets.id);
                                   return openLibraryMenu("openSortMenu", {});
                               }),
              2);
    ClipItem titled = textClip(QStringLiteral("IBAN DE12 3456"), now());
    titled.customTitle = QStringLiteral("Konto");
    storeClip(titled);
    for (const char* function : {"openAdoptMenu", "openRowMenu"}) {
        const std::string name = std::string("named clip menu (") + function + ")";
        const auto open = [&] {
            library->sidebar()->showTitledClips();
            runEventLoopFor(10);
            // Both functions live in the list of named clips, beside its menu.
            QQuickItem* owner = itemWithFunction(root, "openAdoptMenu");
            if (owner == nullptr) return static_cast<QObject*>(nullptr);
            QMetaObject::invokeMethod(owner, function, Q_ARG(QVariant, 0),
                                      Q_ARG(QVariant, QVariant::fromValue(owner)),
                                      Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
            return openMenuOf(owner);
        };
        EXPECT_GE(chooseEveryEntry(name.c_str(), open), 2) << name;
    }
    library.reset();

    // The tray menu: each entry, found anew in the menu as it is built before it opens, is
    // triggered and must leave a mark on what it commands.
    QStringList called;
    TrayController::Callbacks callbacks;
    callbacks.openSettings = [&] { called << "settings"; };
    callbacks.quit = [&] { called << "quit"; };
    callbacks.openReleasePage = [&](const QUrl&) { called << "release page"; };
    TrayController tray(*env, windowSystem, nullptr, callbacks);
    const auto mark = [&] {
        return QStringList{called.join(','),
                           QString::number(env->panelController().isPanelVisible()),
                           QString::number(headlessLibrary ? headlessLibrary->showCount() : 0),
                           QString::number(headlessOnboarding ? headlessOnboarding->showCount() : 0),
                           QString::number(syntheticInput.pasteKeystrokeCount()),
                           QString::number(int(env->captureMode())),
                           env->activeContextGroupIDValue().toString(),
                           QString::number(env->settings().forgetInterval()),
                           tray.updateChecker() ? QStringLiteral("checked") : QString(),
                           QString::number(env->pasteStack().isActive())};
    };
    std::function<void(QMenu&, QStringList, QList<QStringList>&)> trayEntries =
        [&](QMenu& menu, QStringList above, QList<QStringList>& out) {
            for (QAction* action : menu.actions()) {
                if (action->menu() != nullptr) {
                    trayEntries(*action->menu(), above + QStringList{action->text()}, out);
                } else if (!action->isSeparator() && action->isEnabled() &&
                           !(action->isCheckable() && action->isChecked())) {
                    out.append(above + QStringList{action->text()});
                }
            }
        };
    env->setCaptureMode(CaptureMode::forgetful);  // shows the forget interval's picker too
    storeClip(textClip(QStringLiteral("Zuletzt kopiert"), now()));
    tray.rebuildMenu();
    QList<QStringList> trayPaths;
    trayEntries(tray.menu(), {}, trayPaths);
    EXPECT_GE(trayPaths.size(), 8);
    for (const QStringList& path : trayPaths) {
        const std::string what = "tray menu: \"" + path.join(" ▸ ").toStdString() + "\"";
        env->setCaptureMode(CaptureMode::forgetful);
        tray.rebuildMenu();
        QMenu* menu = &tray.menu();
        QAction* found = nullptr;
        for (const QString& text : path) {
            found = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->text() == text) found = action;
            }
            if (found == nullptr) {
                QStringList shown;
                for (const QAction* action : menu->actions()) shown << action->text();
                FAIL() << what << ": no longer in the menu, which shows \""
                       << shown.join("\", \"").toStdString() << '"';
            }
            if (found->menu() != nullptr) menu = found->menu();
        }
        const QStringList before = mark();
        found->trigger();
        runEventLoopFor(5);
        scheduler.advance(std::chrono::milliseconds(100));  // a paste's key, once its window is back
        EXPECT_NE(mark(), before) << what << ": the entry reached nothing";
        // Undoes what would hide later entries' effect.
        if (env->panelController().isPanelVisible()) env->panelController().hidePanel();
    }
    expectNoWarnings("tray menu");
}

}  // namespace

namespace {

// The keys the tray menu shows beside its entries are answered while the menu or one of the
// program's windows has the keyboard, and the menu shows no other key.
TEST_F(MenuEntriesTest, TheTrayMenusKeysWorkWhereverTheProgramHasTheKeyboard) {
    QStringList called;
    TrayController::Callbacks callbacks;
    callbacks.openSettings = [&] { called << "settings"; };
    callbacks.quit = [&] { called << "quit"; };
    TrayController tray(*env, windowSystem, nullptr, callbacks);
    env->libraryController();  // made now, so that its shows are counted from here
    tray.rebuildMenu();
    QStringList shown;
    for (const QAction* action : tray.menu().actions()) {
        if (action->text().contains('\t')) shown << action->text().section('\t', 1);
    }
    EXPECT_EQ(shown, QStringList({"Strg+Umschalt+B", "Strg+,", "Strg+Q"}));

    makePanel();
    showPanelAnew();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString after;  // what was done, after the key in the panel and then in the menu
    };
    const std::vector<Case> cases = {
        {"Strg+Umschalt+B", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "|library 2"},
        {"Strg+,", Qt::Key_Comma, Qt::ControlModifier, "settings,settings|library 0"},
        {"Strg+Q", Qt::Key_Q, Qt::ControlModifier, "quit,quit|library 0"},
    };
    for (const Case& c : cases) {
        called.clear();
        const int libraryShows = headlessLibrary->showCount();
        QTest::keyClick(static_cast<QWindow*>(panel->window()), c.key, c.modifiers);
        tray.menu().popup(QPoint(100, 100));
        ASSERT_TRUE(waitFor([&] { return tray.menu().isVisible(); })) << c.name;
        QTest::keyClick(tray.menu().windowHandle(), c.key, c.modifiers);
        EXPECT_FALSE(tray.menu().isVisible()) << c.name << ": the menu closes for its command";
        tray.menu().close();
        EXPECT_EQ(called.join(',') + "|library " +
                      QString::number(headlessLibrary->showCount() - libraryShows),
                  c.after)
            << c.name;
    }
    // Keys the menu does not name stay with the window.
    called.clear();
    QTest::keyClick(static_cast<QWindow*>(panel->window()), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(called.isEmpty());
    expectNoWarnings("keys");
}

}  // namespace
