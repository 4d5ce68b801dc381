#pragma once

// The library window over the test graph of the composition root (tests/support): fakes for
// every desktop part, owner authentication that waits for the test's answer, one 1920 × 1080
// screen, and a few helpers to fill the stores. Link tavrin_library_ui,
// tavrin_test_support_app and tavrin_test_support_quick.

#include <FakeEnvironmentTest.h>
#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <FakeOwnerAuth.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsStore.h>

#include <QmlLibraryController.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

class LibraryWindowTest : public FakeEnvironmentTest {
public:
    FakeOwnerAuth ownerAuth;
    QList<QRect> screens{QRect(0, 0, 1920, 1080)};
    std::unique_ptr<QmlLibraryController> controller;

    void SetUp() override {
        useBasicControlsStyle();
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        p.ownerAuth = &ownerAuth;
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
    }

    void TearDown() override {
        controller.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // A controller over the test graph with the window's own prompts, in place of any made
    // before.
    QmlLibraryController& makeController(QmlLibraryController::Dialogs dialogs = {}) {
        controller.reset();
        QmlLibraryController::Desktop desktop;
        desktop.screens = [this] { return screens; };
        desktop.clock = [this] { return now(); };
        controller = std::make_unique<QmlLibraryController>(*env, clipboard, scheduler, taskRunner,
                                                            dialogs, desktop);
        return *controller;
    }

    AppEnvironment& environment() { return *env; }
    BoardStore& boardStore() { return env->boardStore(); }

    Board makeBoard(const QString& name, const QString& color = QStringLiteral("#EF5350"),
                    std::optional<QString> symbol = std::nullopt, bool isProtected = false) {
        return boardStore().createBoard(name, color, symbol, isProtected);
    }

    BoardItem addText(const Board& board, const QString& text,
                      std::optional<QString> title = std::nullopt) {
        return boardStore().insertItemAtTop(textClip(text, now()), *board.id, title);
    }

    // The first item of the visual tree below `root` whose objectName is `name` (delegates
    // and loaded items included), preferring one that is visible.
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        QQuickItem* hidden = nullptr;
        QQuickItem* found = findIn(root, name, hidden);
        return found != nullptr ? found : hidden;
    }
    static QQuickItem* findIn(QQuickItem* item, const QString& name, QQuickItem*& hidden) {
        if (item == nullptr) return nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name) {
                if (child->isVisible()) return child;
                if (hidden == nullptr) hidden = child;
            }
            if (QQuickItem* found = findIn(child, name, hidden)) return found;
        }
        return nullptr;
    }

    // Whether the item and all its parents are visible.
    static bool shown(QQuickItem* item) { return item != nullptr && item->isVisible(); }

    // Runs the event loop until `done` or `milliseconds` passed.
    static bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds) return false;
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        return true;
    }
};
