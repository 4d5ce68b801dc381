#pragma once

// A test graph for the library window's models: the composition root over fakes and an
// in-memory database (tests/support/FakeEnvironmentTest.h), owner authentication that waits
// for the test's answer, and one LibraryState. Boards and items are made through the real
// board store, so ids, order and failures are the store's own.

#include <FakeEnvironmentTest.h>
#include <QtApplicationEnvironment.h>

#include <FakeOwnerAuth.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsBackend.h>

#include <LibraryState.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

// Relative dates and image decoding want a GUI application.
// Not inline: one per translation unit, whose initialisation follows the order of definition,
// so a program's own environment defined above the include is registered first. An inline
// variable's initialisation is not ordered with it (clang runs it first).
const ::testing::Environment* const kLibraryQtEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QGuiApplication>("tavrin-library-test"));

class LibraryTest : public FakeEnvironmentTest {
protected:
    FakeOwnerAuth ownerAuth;
    std::unique_ptr<LibraryState> state;

    void SetUp() override {
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        p.ownerAuth = &ownerAuth;
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
        state = std::make_unique<LibraryState>();
    }

    void TearDown() override {
        state.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    BoardStore& boards() { return env->boardStore(); }
    ClipStore& clips() { return env->store(); }

    Board makeBoard(const QString& name, bool isProtected = false) {
        return boards().createBoard(name, QStringLiteral("#42A5F5"), std::nullopt, isProtected);
    }
    // A text item on top of the board; the clock moves on a second first, so items made one
    // after another have distinct creation times.
    BoardItem addText(const Board& board, const QString& text,
                      const std::optional<QString>& title = std::nullopt) {
        scheduler.advance(std::chrono::seconds(1));
        return boards().addTextItem(text, title, *board.id);
    }
    // A history clip with a title (a named clip).
    void storeNamedClip(const QString& title, const QString& text) {
        scheduler.advance(std::chrono::seconds(1));
        ClipItem clip = clips().insert(textClip(text, now()));
        clips().setTitle(*clip.id, title);
    }

    // Ids of a list of items, in order (−1 for an item without one).
    static QList<qint64> idsOf(const QList<BoardItem>& items) {
        QList<qint64> ids;
        for (const BoardItem& item : items) ids.append(item.id.value_or(-1));
        return ids;
    }
    static QStringList titlesOf(const QList<BoardItem>& items) {
        QStringList titles;
        for (const BoardItem& item : items) titles.append(item.displayTitle());
        return titles;
    }
};
