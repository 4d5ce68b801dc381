/*
 * Turns the panel's key presses into calls on the model and its neighbours. handleKeyPress() tries
 * its branches in a fixed order, from movement through Space, Return and Delete to the Ctrl
 * shortcuts, which it leaves to handleCommandKey(). handlePlainDeleteKey() repeats the filter
 * checks so that it deletes rows only when no filter or scope is set. The only state kept between
 * keys is m_awaitingSpaceRelease, which ties the press that started a recording to the release
 * that ends it in handleKeyRelease().
 */
#include "PanelKeyboard.h"

#include "PanelModel.h"
#include "PanelNeighbours.h"

#include <AppEnvironment.h>
#include <neighbours/VoiceController.h>

#include <AppLanguage.h>
#include <TextHelpers.h>

namespace {

bool isReturn(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isDelete(int key) {
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

// 1..9 for the digit keys, else 0.
int digitOf(int key) {
    // Key_3 minus Key_0 is 3; Key_0 itself gives 0 and so counts as no digit.
    return key >= Qt::Key_1 && key <= Qt::Key_9 ? key - Qt::Key_0 : 0;
}

}  // namespace

PanelKeyboard::PanelKeyboard(PanelModel& model, PanelNeighbours& neighbours)
    : m_model(model), m_neighbours(neighbours) {}

bool PanelKeyboard::handleKeyPress(int key, Qt::KeyboardModifiers modifiers) {
    if (m_model.overlay() || m_model.renamingCollectionActive()) {
        return false;
    }
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= kShift;
    }
    const bool command = modifiers.testFlag(kCommand);
    const bool option = modifiers.testFlag(kOption);
    const bool control = modifiers.testFlag(kControl);
    const bool shift = modifiers.testFlag(kShift);
    const QString& query = m_model.query();

    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        const int step = key == Qt::Key_Down ? 1 : -1;
        // Alt is tested before Shift, so Alt+Shift+Down moves the board item rather than extending
        // the selection.
        if (option) {
            m_model.moveBoardItem(step);
        } else if (shift) {
            m_model.extendSelection(step);
        } else {
            m_model.moveSelection(step);
        }
        return true;
    }
    if (key == Qt::Key_Tab) {
        bool applied = false;
        applyFirstSuggestion(applied);
        if (!applied) {
            m_model.cycleSection(shift ? -1 : 1);
        }
        return true;
    }
    if (key == Qt::Key_Space) {
        // Marking for the stack: Ctrl+Space, which the common desktops leave to the window
        // with the keyboard; Alt+Space as well where it arrives (most window managers take it
        // for their window menu).
        if (command || option) {
            // Each row is toggled on its own, so in a mixed selection marked rows lose their mark
            // and unmarked ones gain it. The selection is cleared after the loop, since the loop
            // takes its rows from it.
            for (const DisplayItem& row : m_model.selectedItems()) {
                m_neighbours.toggleStackMark(row);
            }
            m_model.setMultiSelection({}, std::nullopt);
            return true;
        }
        if (control) {
            if (!m_neighbours.isVoicePanelVisible()) {
                startVoiceOnSelection();
            }
            return true;
        }
        if (query.isEmpty()) {
            quickLook();
            return true;
        }
        // Space in a non-empty query is typed (or passed on with Command).
        return false;
    }
    if (isReturn(key)) {
        // A query that starts with a slash keeps Return from pasting, whatever modifiers are held
        // and even when there is no suggestion to apply.
        if (query.startsWith(QLatin1Char('/'))) {
            bool applied = false;
            applyFirstSuggestion(applied);
            return true;
        }
        const std::optional<DisplayItem> selected = m_model.selectedItem();
        // Ctrl+Shift has to come before Ctrl alone, which would match it too. The number of marked
        // rows matters only without Ctrl and Alt: Shift+Return with three rows marked opens the
        // join card, and the Shift is ignored.
        if (command && shift) {
            if (selected && selected->clip.plainText) {
                m_model.openEditBeforePaste(*selected);
            }
        } else if (command) {
            if (selected) {
                m_neighbours.pasteKeepingPanelOpen(*selected);
            }
        } else if (option) {
            m_neighbours.pasteMarkedAsStack();
        } else if (m_model.multiSelectedIDs().size() >= 2) {
            m_model.setOverlay(PanelOverlay{PanelOverlay::JoinPaste{m_model.selectedItems()}});
        } else if (selected) {
            m_model.pasteItem(*selected, shift);
        }
        return true;
    }
    if (isDelete(key) && !command) {
        // With text in the query the key belongs to the field. On an empty query one press takes
        // away one token, so with an app filter, a date and no scope the third press is the first
        // that deletes rows.
        if (!query.isEmpty()) {
            return false;
        }
        if (!removeOneFilterOrScope()) {
            const QList<DisplayItem> rows = m_model.selectedItems();
            if (!rows.isEmpty()) {
                m_model.deleteItems(rows);
            }
        }
        return true;
    }
    // Tested before the Ctrl check, so Ctrl+Meta+2 picks the second visible board instead of
    // pasting the second row.
    if (const int n = digitOf(key); n > 0 && control) {
        const QList<Board> boards = m_model.visibleBoards();
        if (n <= boards.size() && boards[n - 1].id) {
            m_model.selectSection(PanelSection::board(*boards[n - 1].id));
        }
        return true;
    }
    if (!command) {
        return false;
    }
    return handleCommandKey(key, modifiers);
}

// Reached only with Ctrl held. Ctrl+Delete deletes the selected rows at once, without the look at
// query and filters that the plain key gets in handleKeyPress().
bool PanelKeyboard::handleCommandKey(int key, Qt::KeyboardModifiers modifiers) {
    if (const int n = digitOf(key); n > 0) {
        const QList<DisplayItem>& rows = m_model.items();
        if (n <= rows.size()) {
            m_model.pasteItem(rows[n - 1], false);
        }
        return true;
    }
    if (isDelete(key)) {
        const QList<DisplayItem> rows = m_model.selectedItems();
        if (!rows.isEmpty()) {
            m_model.deleteItems(rows);
        }
        return true;
    }
    // The letters count only as lower case: with Shift they are other keys.
    if (modifiers.testFlag(kShift)) {
        return false;
    }
    const std::optional<DisplayItem> selected = m_model.selectedItem();
    // Each listed letter is consumed even when the selected row or section does not fit, so it
    // does not go on to the search field; other letters, such as Ctrl+C, reach the default and are
    // left to the field.
    switch (key) {
    case Qt::Key_P:
        if (selected && selected->isHistoryRow()) {
            m_model.togglePin(*selected);
        }
        return true;
    case Qt::Key_B: {
        const QList<DisplayItem> rows = m_model.selectedItems();
        if (!rows.isEmpty()) {
            m_model.setOverlay(PanelOverlay{PanelOverlay::BoardPicker{rows}});
        }
        return true;
    }
    case Qt::Key_N:
        if (const std::optional<qint64> boardID = m_model.section().boardID) {
            m_model.setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*boardID, std::nullopt}});
        }
        return true;
    case Qt::Key_E:
        if (selected && selected->isBoardRow()) {
            m_model.editBoardRow(*selected);
        }
        return true;
    case Qt::Key_R:
        if (selected && selected->isHistoryRow()) {
            m_model.openRenameClip(*selected);
        } else if (selected) {
            m_model.editBoardRow(*selected);
        }
        return true;
    case Qt::Key_Z:
        m_model.undoDelete();
        return true;
    case Qt::Key_K:
        m_model.setOverlay(PanelOverlay{PanelOverlay::CommandPalette{}});
        return true;
    default:
        return false;
    }
}

// Runs the action of the first suggestion and reloads the rows. `applied` says that there was a
// suggestion, not that it had an action: an entry without one still reloads and counts as applied.
void PanelKeyboard::applyFirstSuggestion(bool& applied) {
    const QList<PanelActionChip> suggestions = m_neighbours.filterSuggestions();
    applied = !suggestions.isEmpty();
    if (!applied) {
        return;
    }
    if (suggestions.first().action) {
        suggestions.first().action();
    }
    m_model.reloadItems(false);
}

std::optional<std::pair<QString, QString>> PanelKeyboard::voiceSelectionContext() const {
    const std::optional<DisplayItem> target = m_model.actionTargetItem();
    if (!target || !target->clip.plainText) {
        return std::nullopt;
    }
    QString label = localized(QStringLiteral("Auswahl: "));
    // Marking more rows changes the label only: with three marked it ends in "3 Clips", while the
    // text returned is still that of the one target row.
    const qsizetype marked = m_model.multiSelectedIDs().size();
    if (marked <= 1) {
        label += TextHelpers::prefixCharacters(target->clip.displayTitle(),
                                               kVoiceLabelTitleCharacters);
    } else {
        label += QString::number(marked) + localized(QStringLiteral(" Clips"));
    }
    return std::pair{*target->clip.plainText, label};
}

void PanelKeyboard::startVoiceOnSelection() {
    const std::optional<std::pair<QString, QString>> context = voiceSelectionContext();
    if (!context) {
        return;
    }
    m_model.m_env.voiceController().startVoiceSession(VoiceController::Mode::command,
                                                      context->first, context->second);
    // Set only once a session was started, so the release of Space after a press without usable
    // text is passed on.
    m_awaitingSpaceRelease = true;
}

void PanelKeyboard::quickLook() {
    const std::optional<DisplayItem> selected = m_model.selectedItem();
    if (!selected) {
        return;
    }
    m_model.loadPreviewImage();
    m_neighbours.toggleQuickLook(m_model.imageResolved(*selected).clip,
                                 m_model.previewImage(selected->id),
                                 m_model.m_env.displayFontSize());
}

bool PanelKeyboard::removeOneFilterOrScope() {
    const PanelSearchState& state = m_model.searchState();
    // The order decides which token goes first: app, kind, date, the chosen scope, then the board
    // from searchScopeBoard(). handlePlainDeleteKey() tests the same set, so a new kind of token
    // belongs in both places, or Delete would remove rows while it is still set.
    if (state.filters.appName) {
        m_model.setAppFilter(std::nullopt);
    } else if (state.filters.kind) {
        m_model.setKindFilter(std::nullopt);
    } else if (state.filters.date) {
        m_model.setDateFilter(std::nullopt);
    } else if (state.scopeHistoryOnly || state.scopeBoardID) {
        // These fields are written directly, not through a setter, so the signal has to be emitted
        // by hand.
        m_model.m_search.scopeHistoryOnly = false;
        m_model.m_search.scopeBoardID.reset();
        emit m_model.searchStateChanged();
    } else if (m_model.searchScopeBoard()) {
        m_model.setBoardScopeRemoved(true);
    } else {
        return false;
    }
    m_model.reloadItems(false);
    return true;
}

bool PanelKeyboard::handlePlainDeleteKey(int key, Qt::KeyboardModifiers modifiers,
                                         bool isAutoRepeat, bool panelVisible) {
    // A card's text field has the keyboard then.
    if (!panelVisible || m_model.overlay() || m_model.renamingCollectionActive()) {
        return false;
    }
    if (!m_model.query().isEmpty() || modifiers.testFlag(kCommand) || !isDelete(key)) {
        return false;
    }
    const PanelSearchState& state = m_model.searchState();
    if (state.filters.isAnySet() || state.scopeHistoryOnly || state.scopeBoardID ||
        m_model.searchScopeBoard()) {
        return false;
    }
    const QList<DisplayItem> rows = m_model.selectedItems();
    if (rows.isEmpty()) {
        return false;
    }
    // A held key deletes once. Its repeats are taken, not passed on: the search field's own
    // handler deletes the selection on the same key and would go on deleting row after row.
    if (isAutoRepeat) {
        return true;
    }
    m_model.deleteItems(rows);
    return true;
}

bool PanelKeyboard::handleKeyRelease(int key) {
    if (key != Qt::Key_Space || !m_awaitingSpaceRelease) {
        return false;
    }
    // Cleared before the recording is finished, so a second release finds the flag down and is
    // passed on.
    m_awaitingSpaceRelease = false;
    m_model.m_env.voiceController().finishRecording();
    return true;
}
