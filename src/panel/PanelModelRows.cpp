// Row interactions of the panel: paste, pin, keep, row overlays, clicks, hover and drag.
#include "PanelModel.h"

#include "PanelListModel.h"
#include "PanelNeighbours.h"
#include "TemplateInterception.h"

#include <AppEnvironment.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>

#include <QPointer>

#include <cmath>
#include <exception>

void PanelModel::pasteItem(const DisplayItem& row, bool asPlainText) {
    // A template that is filled in or opens its card ends the normal paste here, before the item
    // is marked as used.
    if (interceptPaste(row, false)) {
        return;
    }
    if (row.boardItemID) {
        try {
            // The usage mark is secondary, so an error in it must not stop the paste.
            m_env.boardStore().markUsed(*row.boardItemID);
        } catch (const std::exception&) {
        }
    }
    const ClipItem clip = clipToPaste(row);
    // The outcome may arrive when the environment is gone. The callback holds this guarded pointer
    // and its own copies, and nothing of the panel model.
    QPointer<AppEnvironment> env(&m_env);
    const bool isHistoryRow = row.isHistoryRow();
    const ClipItem listed = row.clip;
    m_neighbours.paste(clip, asPlainText, [env, isHistoryRow, listed](PasteOutcome outcome) {
        // Only a paste that sent its key counts: a clip that merely sits on the clipboard
        // must not be deleted from the history.
        if (!env || outcome != PasteOutcome::pasted) {
            return;
        }
        env->markPasteTried();
        // Only clips of the history can be deleted after pasting; an item on a board stays there.
        if (isHistoryRow) {
            env->deleteAfterPasteIfEnabled(listed);
        }
    });
}

void PanelModel::pasteRow(const QString& rowID, bool asPlainText) {
    if (const std::optional<DisplayItem> row = rowByID(rowID)) {
        pasteItem(*row, asPlainText);
    }
}

// True means that the row was taken care of and the caller must not paste it. Automatic filling is
// tried first where decide() allows it, and if that fails the card opens as in the openCard case.
bool PanelModel::interceptPaste(const DisplayItem& row, bool keepOpen) {
    const bool autoInsert = m_env.settings().salutationAutoInsert();
    switch (TemplateInterception::decide(row, autoInsert)) {
    case TemplateInterception::Decision::notHandled:
        return false;
    case TemplateInterception::Decision::tryAutoFill:
        if (autoFillTemplate(row, *row.clip.plainText, keepOpen)) {
            return true;
        }
        break;
    case TemplateInterception::Decision::openCard:
        break;
    }
    // Reading the text without a check relies on decide() answering notHandled for rows without
    // plain text.
    setOverlay(PanelOverlay{PanelOverlay::TemplateFill{*row.clip.plainText}});
    return true;
}

ClipItem PanelModel::resolvedClip(const DisplayItem& row) const {
    return withWholeContent(imageResolved(row)).clip;
}

ClipItem PanelModel::clipToPaste(const DisplayItem& row) const {
    ClipItem clip = imageResolved(row).clip;
    // Without a count the row already lists everything. Otherwise only the whole file list is
    // added, and the rest of the clip stays as listed.
    if (!clip.wholeFileCount) {
        return clip;
    }
    try {
        if (row.boardItemID) {
            clip.wholeFileList = m_env.boardStore().wholeFileList(*row.boardItemID);
        } else if (clip.id) {
            clip.wholeFileList = m_env.store().wholeFileList(*clip.id);
        }
    } catch (const std::exception&) {
    }
    return clip;
}

// A set wholeFileCount marks content that was shortened for the list. On success the mark is
// removed, so a second call returns at once; if the lookup fails, the row comes back as listed
// with the mark still on it.
DisplayItem PanelModel::withWholeContent(const DisplayItem& row) const {
    if (!row.clip.wholeFileCount) {
        return row;
    }
    std::optional<ClipItem> whole;
    try {
        // The board item's ID goes first, and the clip's ID is used only for rows without one.
        if (row.boardItemID) {
            whole = m_env.boardStore().wholeContent(*row.boardItemID);
        } else if (row.clip.id) {
            whole = m_env.store().wholeClip(*row.clip.id);
        }
    } catch (const std::exception&) {
    }
    DisplayItem result = row;
    if (whole) {
        result.clip.plainText = std::move(whole->plainText);
        result.clip.fileURLs = std::move(whole->fileURLs);
        result.clip.wholeFileCount.reset();
    }
    return result;
}

DisplayItem PanelModel::imageResolved(const DisplayItem& row) const {
    DisplayItem result = row;
    ClipItem& clip = result.clip;
    // Empty image data counts as missing and is fetched from the store; data already present is
    // kept.
    if (clip.kind != ClipItemKind::image || (clip.imageData && !clip.imageData->isEmpty())) {
        return result;
    }
    try {
        if (row.boardItemID) {
            clip.imageData = m_env.boardStore().fullImageData(*row.boardItemID);
        } else if (clip.id) {
            clip.imageData = m_env.store().fullImageData(*clip.id);
        }
    } catch (const std::exception&) {
    }
    return result;
}

void PanelModel::togglePin(const DisplayItem& row) {
    if (!row.clip.id) {
        return;
    }
    try {
        m_env.store().togglePin(*row.clip.id);
    } catch (const std::exception&) {
    }
    // Reloading after an error too makes the row show the pin state that is really stored.
    reloadItems(true);
}

void PanelModel::keepClip(const DisplayItem& row) {
    if (!row.clip.id) {
        return;
    }
    try {
        m_env.store().keep(*row.clip.id);
        // Inside the try block, so the confirmation appears only if keep() did not throw.
        showToast(localized(QStringLiteral("Wird behalten – Auto-Löschung entfernt")));
    } catch (const std::exception& error) {
        showFailure(error);
    }
    reloadItems(true);
}

void PanelModel::openBoardPicker(const DisplayItem& row) {
    setOverlay(PanelOverlay{PanelOverlay::BoardPicker{{row}}});
}

void PanelModel::editBoardRow(const DisplayItem& row) {
    if (!row.boardItemID || !row.boardID) {
        return;
    }
    BoardItem item;
    item.id = row.boardItemID;
    item.boardID = *row.boardID;
    item.title = row.titleOverride;
    // A filler value: saveSnippet() uses only the ID of this item, so the order set here is not
    // written back.
    item.sortOrder = 0;
    // The editor's text replaces the stored text on saving. Starting from shortened content would
    // cut off the rest for good.
    item.content = withWholeContent(row).clip;
    setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{*row.boardID, item}});
}

void PanelModel::openEditBeforePaste(const DisplayItem& row) {
    setOverlay(PanelOverlay{PanelOverlay::EditBeforePaste{withWholeContent(row)}});
}

void PanelModel::openRenameClip(const DisplayItem& row) {
    setOverlay(PanelOverlay{PanelOverlay::RenameClip{row}});
}

void PanelModel::togglePinRow(const QString& rowID) {
    // togglePin() checks only for a clip ID, so board rows are kept out here.
    if (const std::optional<DisplayItem> row = rowByID(rowID); row && row->isHistoryRow()) {
        togglePin(*row);
    }
}

void PanelModel::keepClipRow(const QString& rowID) {
    if (const std::optional<DisplayItem> row = rowByID(rowID)) {
        keepClip(*row);
    }
}

void PanelModel::openBoardPickerForRow(const QString& rowID) {
    if (const std::optional<DisplayItem> row = rowByID(rowID)) {
        openBoardPicker(*row);
    }
}

void PanelModel::editBoardRowByID(const QString& rowID) {
    if (const std::optional<DisplayItem> row = rowByID(rowID)) {
        editBoardRow(*row);
    }
}

void PanelModel::renameRow(const QString& rowID) {
    const std::optional<DisplayItem> row = rowByID(rowID);
    if (!row) {
        return;
    }
    // The title of a board row belongs to its board item, which the snippet editor changes; a
    // history clip has its own rename card.
    if (row->isBoardRow()) {
        editBoardRow(*row);
    } else {
        openRenameClip(*row);
    }
}

void PanelModel::rowClick(const QString& rowID, int modifiers) {
    const Qt::KeyboardModifiers held(modifiers);
    // Control is tested first, so a click with Control and Shift toggles the row and does not
    // extend the selection.
    if (held.testFlag(Qt::ControlModifier)) {
        toggleMultiSelection(rowID);
    } else if (held.testFlag(Qt::ShiftModifier)) {
        extendSelectionByClick(rowID);
    } else {
        pasteRow(rowID, false);
    }
}

void PanelModel::toggleMultiSelection(const QString& rowID) {
    QStringList ids = m_multiSelectedIDs;
    // The first Control-click also takes in the row that was already highlighted: with A selected,
    // clicking B gives A and B, and clicking B again leaves A.
    if (ids.isEmpty() && m_selectedID && *m_selectedID != rowID) {
        ids.append(*m_selectedID);
    }
    if (const qsizetype at = ids.indexOf(rowID); at >= 0) {
        ids.removeAt(at);
    } else {
        ids.append(rowID);
    }
    // The anchor stays at its first row, so a later Shift-click extends from there.
    const std::optional<QString> anchor = m_selectionAnchorID ? m_selectionAnchorID : rowID;
    setMultiSelection(ids, anchor);
    setSelectedID(rowID);
}

// The range replaces the earlier multi-selection, always in list order. With the anchor at index
// 5, a click on 2 selects 2 to 5; the anchor is kept, so a following click on 7 selects 5 to 7.
void PanelModel::extendSelectionByClick(const QString& rowID) {
    const QString anchor = m_selectionAnchorID.value_or(m_selectedID.value_or(rowID));
    const QList<DisplayItem>& rows = items();
    const qsizetype i = DisplayItems::indexOf(rows, anchor);
    const qsizetype j = DisplayItems::indexOf(rows, rowID);
    // An anchor that a search or reload has removed from the list leaves the selection unchanged.
    if (i < 0 || j < 0) {
        return;
    }
    QStringList ids;
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k) {
        ids.append(rows[k].id);
    }
    setMultiSelection(ids, anchor);
    setSelectedID(rowID);
}

void PanelModel::rowHover(const QString& rowID) {
    const QPointF globalPosition = m_neighbours.mouseLocation();
    // Rows moving under a resting mouse, as when the list scrolls, must not change the selection.
    // The last position is not updated here, so slow movement adds up until it passes the
    // threshold.
    if (std::abs(globalPosition.x() - m_lastMouseLocation.x()) <= kHoverThreshold &&
        std::abs(globalPosition.y() - m_lastMouseLocation.y()) <= kHoverThreshold) {
        return;
    }
    m_lastMouseLocation = globalPosition;
    setSelectedID(rowID);
}

QString PanelModel::rowDragPayload(const QString& rowID) const {
    // Dragging a row of a multi-selection takes all its rows along, one ID per line in selection
    // order. A row outside the selection is dragged alone.
    if (m_multiSelectedIDs.size() >= 2 && m_multiSelectedIDs.contains(rowID)) {
        return m_multiSelectedIDs.join(QLatin1Char('\n'));
    }
    return rowID;
}
