#pragma once

// The library's sidebar over the test graph of LibraryTestSupport.h: the real board store on
// an in-memory database, owner authentication, passphrase prompt, file dialogs and alerts
// that wait for the test, and a task runner that runs background work when the test says so.

#include "LibraryTestSupport.h"

#include <FakeAlertPresenter.h>
#include <FakeFileDialogs.h>
#include <FakePassphrasePrompt.h>
#include <StoreFaults.h>

#include <BoardTransfer.h>
#include <LibrarySidebarModel.h>

#include <QVariant>

#include <memory>

class SidebarTest : public LibraryTest {
protected:
    FakePassphrasePrompt prompt;
    FakeFileDialogs fileDialogs;
    FakeAlertPresenter alerts;
    std::unique_ptr<BoardTransfer> transfer;
    std::unique_ptr<LibrarySidebarModel> sidebar;

    void SetUp() override {
        LibraryTest::SetUp();
        transfer = std::make_unique<BoardTransfer>(*env, *state, prompt, fileDialogs, alerts,
                                                   taskRunner);
        sidebar = std::make_unique<LibrarySidebarModel>(*env, *state, *transfer);
    }

    void TearDown() override {
        sidebar.reset();
        transfer.reset();
        LibraryTest::TearDown();
    }

    Board makeBoardIn(const QString& name, std::optional<qint64> groupID,
                      bool isProtected = false) {
        Board board = makeBoard(name, isProtected);
        if (groupID) {
            boards().moveBoardToGroup(*board.id, groupID);
            board.groupId = groupID;
        }
        return board;
    }

    void unlock(const Board& board) {
        QSet<qint64> ids = env->unlockedBoardIDs();
        ids.insert(*board.id);
        env->setUnlockedBoardIDs(ids);
    }

    // What the column shows, one text per row: "B:<name>" for a board row ("  B:" indented,
    // a trailing " *" when selected), "G:<name>(<count>)" for a group header, headers by kind.
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < sidebar->rowCount(); ++i) {
            const QModelIndex at = sidebar->index(i);
            const QString kind = at.data(LibrarySidebarModel::KindRole).toString();
            const QString title = at.data(LibrarySidebarModel::TitleRole).toString();
            QString text;
            if (kind == QLatin1String("board")) {
                text = (at.data(LibrarySidebarModel::InGroupRole).toBool() ? "  B:" : "B:") +
                       title;
            } else if (kind == QLatin1String("groupHeader")) {
                text = "G:" + title + "(" +
                       at.data(LibrarySidebarModel::CountTextRole).toString() + ")";
            } else if (kind == QLatin1String("titledClips")) {
                text = "N:" + title + "(" +
                       at.data(LibrarySidebarModel::CountTextRole).toString() + ")";
            } else {
                text = "H:" + title;
            }
            if (at.data(LibrarySidebarModel::IsSelectedRole).toBool()) text += " *";
            texts.append(text);
        }
        return texts;
    }

    // The row of a board (or group header) by its id; an invalid index when none.
    QModelIndex rowOf(const QString& kind, qint64 id) const {
        const int role = kind == QLatin1String("groupHeader") ? LibrarySidebarModel::GroupIDRole
                                                              : LibrarySidebarModel::BoardIDRole;
        for (int i = 0; i < sidebar->rowCount(); ++i) {
            const QModelIndex at = sidebar->index(i);
            if (at.data(LibrarySidebarModel::KindRole).toString() == kind &&
                at.data(role).toLongLong() == id) {
                return at;
            }
        }
        return {};
    }

    QList<qint64> storedBoardOrder() {
        QList<qint64> ids;
        for (const Board& board : boards().boards()) ids.append(*board.id);
        return ids;
    }

    std::optional<Board> storedBoard(qint64 id) {
        for (const Board& board : boards().boards()) {
            if (board.id == id) return board;
        }
        return std::nullopt;
    }
};
