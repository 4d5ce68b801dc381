// Deleting rows and boards from the panel, taking deletions back, and unlocking protected
// boards through owner authentication.
#include "PanelModel.h"

#include "PanelDeletion.h"
#include "PanelListModel.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The placeholder is replaced as plain text, not by printf rules: "%lld gelöscht" with 3 becomes
// "3 gelöscht". The copy is needed because QString::replace edits in place.
QString withCount(const QString& format, qint64 count) {
    QString text = format;
    return text.replace(QStringLiteral("%lld"), QString::number(count));
}

QString withName(const QString& format, const QString& name) {
    QString text = format;
    return text.replace(QStringLiteral("%@"), name);
}

// Hands a caught failure to `show` as the exception it was.
template <typename Show>
void showCaught(const std::exception_ptr& failure, Show show) {
    // Rethrowing is how the exception inside the pointer is reached. The pointer must not be null,
    // so callers test the failure first. Anything not derived from std::exception ends here
    // without a message.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        show(error);
    } catch (...) {
    }
}

}  // namespace

// Deletes the rows, reports the outcome and puts the selection where the first of them stood. A
// failure does not return early: the multi-selection is still cleared and the list reloaded.
void PanelModel::deleteItems(const QList<DisplayItem>& rows) {
    if (rows.isEmpty()) {
        return;
    }
    // Must be taken before the deletion, while the row is still in the list. It is negative if the
    // row is not listed, and then no new selection is made.
    const qsizetype place = DisplayItems::indexOf(items(), rows.first().id);
    const PanelDeletion::Result result = m_deletion->deleteRows(rows);
    if (result.failure) {
        showCaught(result.failure, [this](const std::exception& error) { showFailure(error); });
    } else if (result.count == 1) {
        showToast(localized(QStringLiteral("Gelöscht – Strg+Z stellt wieder her")));
    } else if (result.count > 1) {
        showToast(withCount(localized(QStringLiteral("%lld gelöscht – Strg+Z stellt wieder her")),
                            result.count));
    }
    setMultiSelection({}, std::nullopt);
    reload(false);
    const QList<DisplayItem>& left = items();
    if (place >= 0 && !left.isEmpty()) {
        // Selects the row that moved up into the gap, or the last one if the gap was at the end.
        // With five rows, deleting place 1 selects the new place 1, while deleting place 4 leaves
        // four rows and min(4, 3) selects place 3.
        setSelectedID(left[std::min(place, left.size() - 1)].id);
    }
}

void PanelModel::undoDelete() {
    const PanelDeletion::UndoResult result = m_deletion->undo();
    const auto showError = [this](const std::exception& error) { showFailure(error); };
    using Kind = PanelDeletion::UndoResult::Kind;
    switch (result.kind) {
    case Kind::nothing:
        // Nothing was restored, so the list is not reloaded; a message appears only if the attempt
        // failed.
        if (result.failure) {
            showCaught(result.failure, showError);
        }
        return;
    case Kind::boardChange:
        showToast(localized(QStringLiteral("Rückgängig gemacht")));
        break;
    case Kind::clips:
        // The restored IDs are recorded even when a failure comes with them, so clips that did
        // come back are still marked.
        for (const qint64 id : result.restoredIDs) {
            m_restoredClipIDs.insert(id);
        }
        decorationsChanged();
        if (result.failure) {
            showCaught(result.failure, showError);
        } else if (result.count == 1) {
            showToast(localized(QStringLiteral("Clip wiederhergestellt")));
        } else {
            showToast(withCount(localized(QStringLiteral("%lld Clips wiederhergestellt")),
                                result.count));
        }
        break;
    }
    reload(false);
}

void PanelModel::deleteBoard(const Board& board) {
    if (!board.id) {
        return;
    }
    const PanelDeletion::Result result = m_deletion->deleteBoard(*board.id);
    if (result.failure) {
        showCaught(result.failure, [this](const std::exception& error) { showFailure(error); });
        return;
    }
    // The ID is known to be set here, so a section without a board, whose boardID is empty, cannot
    // match. The section changes before the reload, which would otherwise still ask for the
    // deleted board.
    if (m_search.section.boardID == board.id) {
        m_search.section = PanelSection::history();
        emit searchStateChanged();
    }
    showToast(withName(localized(QStringLiteral("Board „%@“ gelöscht – Strg+Z stellt wieder her")),
                       board.name));
    reload(false);
}

// Returns a reference to the list held by m_deletion, not a copy.
const QList<QList<ClipItem>>& PanelModel::deletedHistoryClips() const {
    return m_deletion->deletedHistoryClips();
}

// An empty string means there is nothing to report: either the board is not locked, or the
// environment gives no reason.
QString PanelModel::whyBoardCannotOpen(const Board& board) const {
    return isBoardLocked(board) ? m_env.boardUnlockUnavailableReason() : QString();
}

// The callbacks hold their own copy of the board because the answer may come after this call has
// returned. Reading *board.id in them relies on unlockBoard() returning early for a board without
// an ID.
void PanelModel::unlockAndSelectBoard(const Board& board) {
    unlockBoard(
        board, [this, board] { switchSection(PanelSection::board(*board.id)); },
        [this, board] {
            // Asked after the answer: the answer itself may have shown what is missing.
            const QString cause = m_env.boardUnlockUnavailableReason();
            const QString locked =
                withName(localized(QStringLiteral("„%@“ bleibt gesperrt")), board.name);
            showFailure(cause.isEmpty() ? locked : locked + QStringLiteral(". ") + cause);
        });
}

void PanelModel::unlockAndDeleteBoard(const Board& board) {
    unlockBoard(board, [this, board] { deleteBoard(board); },
                [this, board] {
                    // A cancel says nothing; a system that cannot ask says why.
                    const QString cause = m_env.boardUnlockUnavailableReason();
                    if (!cause.isEmpty()) {
                        showFailure(withName(localized(QStringLiteral("„%@“ bleibt gesperrt")),
                                             board.name) +
                                    QStringLiteral(". ") + cause);
                    }
                });
}

// Asks for authentication and runs exactly one of the callbacks when the answer belongs to the
// current show. A board without an ID, a destroyed model or a late answer runs neither.
void PanelModel::unlockBoard(const Board& board, std::function<void()> unlocked,
                             std::function<void()> refused) {
    if (!board.id) {
        return;
    }
    // Remembers the show in which the question was asked. If it was asked in show 4 and the answer
    // comes in show 5, it is dropped, even if authentication succeeded.
    const int generation = m_showGeneration;
    const qint64 boardID = *board.id;
    // Becomes null when the model is destroyed, so the callback can tell before it touches any
    // member.
    QPointer<PanelModel> self(this);
    // Counted before asking: the answer may come before authenticateBoardUnlock returns.
    ++m_ownerAuthPending;
    m_env.authenticateBoardUnlock(
        board.name, [self, generation, boardID, unlocked = std::move(unlocked),
                     refused = std::move(refused)](bool authenticated) {
            if (!self) {
                return;
            }
            // Comes before the generation check, so a late answer still balances the increment and
            // the count does not stay raised.
            --self->m_ownerAuthPending;
            // Asked in an earlier show: the board stays locked and nothing else happens.
            if (self->m_showGeneration != generation) {
                return;
            }
            if (!authenticated) {
                if (refused) refused();
                return;
            }
            // The set is changed as a copy and stored back, before unlocked() runs, so that
            // callback already finds the board among the unlocked ones.
            QSet<qint64> ids = self->m_env.unlockedBoardIDs();
            ids.insert(boardID);
            self->m_env.setUnlockedBoardIDs(ids);
            if (unlocked) unlocked();
        });
}
