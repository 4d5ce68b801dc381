/*
 * Carries out what can be done with panel rows: menu entries, pasting, the paste stack, saving to
 * boards, moving and deleting. Menu entries arrive as maps of ids and are resolved against the
 * model's present lists before anything runs. Rows, selection, overlays and messages go through
 * the model, stored data through the stores of the environment, and pastes through the neighbours.
 * Methods that change boards catch store exceptions and show them in the panel, then reload the
 * list.
 */
#include "PanelItemActions.h"

#include "PanelModel.h"
#include "PanelNeighbours.h"
#include "PanelOverlay.h"
#include "PanelRowMenu.h"

#include <AppEnvironment.h>
#include <PasteStackController.h>
#include <neighbours/PanelController.h>

#include <BoardStore.h>
#include <ClipStore.h>

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// The format is taken by value because replace changes the string in place.
QString filled(QString format, const QString& name) {
    return format.replace(QStringLiteral("%@"), name);
}

// The number goes in before the name, so a board name that happens to contain "%lld" is left as it
// is. With 3 and "Arbeit", "%lld Items → „%@“" becomes "3 Items → „Arbeit“".
QString filled(QString format, qint64 count, const QString& name) {
    return format.replace(QStringLiteral("%lld"), QString::number(count))
        .replace(QStringLiteral("%@"), name);
}

}  // namespace

PanelItemActions::PanelItemActions(PanelModel& model, AppEnvironment& environment,
                                   PanelNeighbours& neighbours)
    : m_model(model), m_env(environment), m_neighbours(neighbours) {}

ClipItem PanelItemActions::textClip(const QString& text, const QDateTime& createdAt) {
    return ClipItem::fromText(text, createdAt);
}

std::optional<Board> PanelItemActions::boardByID(qint64 boardID) const {
    for (const Board& board : m_model.boards()) {
        if (board.id == boardID) {
            return board;
        }
    }
    return std::nullopt;
}

// The result follows the order of the ids, not that of the list, which lets the paste stack keep
// the order of marking. Ids without a listed row are dropped, so the result can be shorter or
// empty.
QList<DisplayItem> PanelItemActions::rowsByID(const QStringList& ids) const {
    QList<DisplayItem> rows;
    for (const QString& id : ids) {
        if (const DisplayItem* row = DisplayItems::find(m_model.items(), id)) {
            rows.append(*row);
        }
    }
    return rows;
}

// --- Context menu -----------------------------------------------------------------------------

std::vector<MenuRow> PanelItemActions::itemContextMenu(const DisplayItem& row) const {
    PanelRowMenu::State state;
    state.row = row;
    state.multiSelectedIDs = m_model.multiSelectedIDs();
    state.stackIDs = m_model.stackIDs();
    state.boards = m_model.boards();
    // Worked out from the row, the marked ids and the listed rows when the menu is built.
    state.saveTargetIDs =
        PanelRowMenu::saveTargetIDs(row, state.multiSelectedIDs, m_model.items());
    state.language = m_env.appLanguage();
    return PanelRowMenu::itemContextMenu(state);
}

// The payload holds ids and not rows, so each entry looks its targets up again. Entries on several
// rows are handled first and return early; all others need the row the menu was opened on and do
// nothing if it is no longer listed. An unknown action falls through without effect.
void PanelItemActions::runMenuEntry(const QVariantMap& payload) {
    const QString action = payload.value(QStringLiteral("action")).toString();
    const DisplayItem* listed =
        DisplayItems::find(m_model.items(), payload.value(QStringLiteral("row")).toString());
    // Entries on the marked rows do not need the row the menu was opened on.
    if (action == PanelRowMenu::kJoinPasteAction) {
        openJoinPaste();
        return;
    }
    if (action == PanelRowMenu::kStackFromSelectionAction) {
        startPasteStackFromSelection(payload.value(QStringLiteral("reversed")).toBool());
        return;
    }
    if (action == PanelRowMenu::kSaveToBoardAction || action == PanelRowMenu::kNewBoardAction) {
        const QList<DisplayItem> rows =
            rowsByID(payload.value(QStringLiteral("rows")).toStringList());
        if (rows.isEmpty()) {
            return;
        }
        if (action == PanelRowMenu::kNewBoardAction) {
            newBoardFromItems(rows);
        } else if (const std::optional<Board> board =
                       boardByID(payload.value(QStringLiteral("board")).toLongLong())) {
            saveItemsToBoard(rows, *board);
        }
        return;
    }
    if (!listed) {
        return;
    }
    // A copy, because the actions below may change the model's list, and the pointer refers to an
    // entry found in it.
    const DisplayItem row = *listed;
    if (action == PanelRowMenu::kPasteAction || action == PanelRowMenu::kPastePlainAction) {
        m_model.pasteItem(row, action == PanelRowMenu::kPastePlainAction);
    } else if (action == PanelRowMenu::kKeepAction) {
        m_model.keepClip(row);
    } else if (action == PanelRowMenu::kPasteAsAction) {
        // A name that matches no transformation ends here without a paste, and so does a board id
        // that is no longer listed in the move branch below.
        if (const std::optional<TextTransformation> transformation =
                TextTransformations::fromRawValue(
                    payload.value(QStringLiteral("transformation")).toString())) {
            pasteTransformed(row, *transformation);
        }
    } else if (action == PanelRowMenu::kEditBeforePasteAction) {
        m_model.openEditBeforePaste(row);
    } else if (action == PanelRowMenu::kActionsAction) {
        openActionsForRow(row);
    } else if (action == PanelRowMenu::kToggleStackAction) {
        toggleStackMark(row);
    } else if (action == PanelRowMenu::kTogglePinAction) {
        m_model.togglePin(row);
    } else if (action == PanelRowMenu::kRenameAction) {
        m_model.openRenameClip(row);
    } else if (action == PanelRowMenu::kEditBoardRowAction) {
        m_model.editBoardRow(row);
    } else if (action == PanelRowMenu::kMoveToBoardAction) {
        if (const std::optional<Board> board =
                boardByID(payload.value(QStringLiteral("board")).toLongLong())) {
            moveItem(row, *board);
        }
    } else if (action == PanelRowMenu::kDeleteAction) {
        deleteRow(row);
    }
}

// --- Actions ----------------------------------------------------------------------------------

void PanelItemActions::pasteTransformed(const DisplayItem& row,
                                        TextTransformation transformation) {
    // The transformation has to see the whole text, so the full content is fetched before the
    // check. A clip without plain text is left alone.
    const ClipItem clip = m_model.withWholeContent(row).clip;
    if (!clip.plainText) {
        return;
    }
    const QString text = TextTransformations::apply(transformation, *clip.plainText);
    // The result goes out as a fresh clip with the present time; nothing is written back to the
    // row it came from.
    m_neighbours.paste(textClip(text, m_model.now()), true, {});
}

void PanelItemActions::openJoinPaste() {
    m_model.setOverlay(PanelOverlay{PanelOverlay::JoinPaste{m_model.selectedItems()}});
}

// Nothing is touched for an empty list, so marks and selection survive. Otherwise the clips are
// resolved while the panel is still up, both kinds of marks are cleared, the panel is hidden and
// the stack is started last.
void PanelItemActions::startPasteStack(const QList<DisplayItem>& rows, bool reversed) {
    if (rows.isEmpty()) {
        return;
    }
    QList<ClipItem> clips;
    for (const DisplayItem& row : rows) {
        clips.append(m_model.clipToPaste(row));
    }
    // Reverses the resolved clips and not the rows: A, B, C start as C, B, A.
    if (reversed) {
        std::reverse(clips.begin(), clips.end());
    }
    m_model.setStackIDs({});
    m_model.setMultiSelection({}, std::nullopt);
    // Hidden first: the stack's first clip goes on the clipboard for the window in front.
    m_env.panelController().hidePanel();
    m_env.pasteStack().start(clips);
}

void PanelItemActions::startPasteStackFromSelection(bool reversed) {
    startPasteStack(m_model.selectedItems(), reversed);
}

void PanelItemActions::toggleStackMark(const DisplayItem& row) {
    QStringList ids = m_model.stackIDs();
    // removeOne reports whether the id was there, so one call both tests and unmarks. A new mark
    // goes to the end, which makes the order of marking the order of the stack.
    if (!ids.removeOne(row.id)) {
        ids.append(row.id);
    }
    m_model.setStackIDs(ids);
}

void PanelItemActions::pasteMarkedAsStack() {
    const QStringList marked = m_model.stackIDs();
    // Stack marks win over the selection. If there are marks but none of their rows is listed any
    // more, the list is empty and startPasteStack returns without falling back to the selection.
    startPasteStack(marked.isEmpty() ? m_model.selectedItems() : rowsByID(marked), false);
}

void PanelItemActions::openActionsForRow(const DisplayItem& row) {
    // The palette overlay is given no row, so the selection has to be set before it opens.
    m_model.setSelectedID(row.id);
    m_model.setOverlay(PanelOverlay{PanelOverlay::CommandPalette{}});
}

// Stores history rows as new board items and moves rows that are already board items. Each row is
// tried on its own, so one failure does not stop the others. A board without an id or one that
// cannot be opened ends the call before anything changes, and the selection stays.
void PanelItemActions::saveItemsToBoard(const QList<DisplayItem>& rows, const Board& board) {
    if (!board.id || refusedAsUnopenable(board)) {
        return;
    }
    qint64 stored = 0;
    bool leftHistory = false;
    std::exception_ptr firstFailure;
    for (const DisplayItem& row : rows) {
        try {
            if (row.isHistoryRow()) {
                const ClipItem clip = m_model.resolvedClip(row);
                m_env.boardStore().insertItemAtTop(clip, *board.id, clip.customTitle);
                ++stored;
                // Only a clip that is on the protected board now leaves the history.
                if (board.isProtected && clip.id) {
                    m_env.store().remove(*clip.id);
                    leftHistory = true;
                }
            } else {
                // A row already on this board needs no move but still counts as stored: three
                // rows, one of them already there, are announced as 3.
                if (row.boardItemID && row.boardID != board.id) {
                    m_env.boardStore().moveItem(*row.boardItemID, *board.id);
                }
                ++stored;
            }
        } catch (const std::exception&) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    // One success is enough for the toast, which names only the rows that were stored; with 3 rows
    // and 1 failure it says 2. The first failure is shown only if no row made it.
    if (stored > 0) {
        QString text = stored == 1
                           ? filled(localized(QStringLiteral("In „%@“ gespeichert")), board.name)
                           : filled(localized(QStringLiteral("%lld Items → „%@“")), stored,
                                    board.name);
        if (leftHistory) {
            // Wraps the finished sentence, so the note about the history is added to either
            // wording.
            text = filled(localized(QStringLiteral("%@ – aus dem Verlauf entfernt")), text);
        }
        m_model.showToast(text);
        m_model.pulseBoard(board.id);
    } else if (firstFailure) {
        try {
            std::rethrow_exception(firstFailure);
        } catch (const std::exception& error) {
            m_model.showFailure(error);
        }
    }
    m_model.setMultiSelection({}, std::nullopt);
    m_model.reload(!leftHistory);
}

// Shows the reason itself and returns true, so callers simply stop. An empty cause means that the
// board can be opened. Callers test it last, after the ids, so that no message appears for a call
// that would do nothing anyway.
bool PanelItemActions::refusedAsUnopenable(const Board& board) {
    // A clip filed there would leave the history for a place nobody can open; what is on
    // the board already stays there for when unlocking works.
    const QString cause = m_model.whyBoardCannotOpen(board);
    if (cause.isEmpty()) {
        return false;
    }
    m_model.showFailure(
        filled(localized(QStringLiteral("Nichts verschoben – „%@“ lässt sich gerade nicht öffnen")),
               board.name) +
        QStringLiteral(". ") + cause);
    return true;
}

void PanelItemActions::newBoardFromItems(const QList<DisplayItem>& rows) {
    // The rows are parked in the model before the editor opens, since the overlay itself carries
    // only an empty optional and no rows.
    m_model.setPendingItemsForNewBoard(rows);
    m_model.setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
}

void PanelItemActions::moveItem(const DisplayItem& row, const Board& board) {
    // History rows have no board item and end here; they reach a board through saveItemsToBoard.
    if (!row.boardItemID || !board.id || refusedAsUnopenable(board)) {
        return;
    }
    try {
        m_env.boardStore().moveItem(*row.boardItemID, *board.id);
        m_model.showToast(filled(
            localized(QStringLiteral("Verschoben nach „%@“ – Strg+Z macht rückgängig")),
            board.name));
    } catch (const std::exception& error) {
        m_model.showFailure(error);
    }
    // Runs after a failed move too, so the list reflects what the store holds.
    m_model.reload(false);
}

void PanelItemActions::deleteRow(const DisplayItem& row) {
    m_model.deleteItems({row});
}

// --- Paste keeping the panel open -------------------------------------------------------------

void PanelItemActions::pasteKeepingPanelOpen(const DisplayItem& row) {
    // True means that the model has taken the paste over; marking, pasting and moving the
    // selection are all skipped then.
    if (m_model.interceptPaste(row, true)) {
        return;
    }
    if (row.boardItemID) {
        try {
            m_env.boardStore().markUsed(*row.boardItemID);
        } catch (const std::exception&) {
            // The last-used time stays; the paste goes on.
        }
    }
    // The callback may run after the panel or the environment is gone, so it holds guarded
    // pointers and copies of the row's data instead of references.
    QPointer<PanelModel> model(&m_model);
    QPointer<AppEnvironment> env(&m_env);
    const bool isHistoryRow = row.isHistoryRow();
    const ClipItem listed = row.clip;
    m_neighbours.pasteKeepingOpen(
        m_model.clipToPaste(row), false,
        [model, env, isHistoryRow, listed](PasteOutcome outcome) {
            // A clip that only reached the clipboard was not pasted: it is neither deleted
            // nor announced as pasted.
            if (outcome != PasteOutcome::pasted) {
                return;
            }
            // The two pointers are checked separately: the deletion after pasting needs only the
            // environment, the toast only the model. Board rows are left out of the deletion.
            if (env && isHistoryRow) {
                env->deleteAfterPasteIfEnabled(listed);
            }
            if (model) {
                model->showToast(localized(QStringLiteral("Eingefügt – Panel bleibt offen")));
            }
        });
    const QList<DisplayItem>& rows = m_model.items();
    const qsizetype i = DisplayItems::indexOf(rows, row.id);
    // Moves on to the next row whatever the outcome of the paste, so repeated calls walk down the
    // list. Of three rows, index 0 goes to 1, while index 2 stays; a row that is not listed gives
    // a negative index and leaves the selection alone.
    if (i >= 0 && i + 1 < rows.size()) {
        m_model.setSelectedID(rows[i + 1].id);
    }
}
