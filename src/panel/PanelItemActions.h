#pragma once

#include "DisplayItem.h"

#include <MenuModel.h>

#include <Board.h>
#include <ClipItem.h>
#include <TextTransformation.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <vector>

class AppEnvironment;
class PanelModel;
class PanelNeighbours;

// What the panel does with its rows besides the plain paste: the row's context menu and the
// actions behind it (paste transformed, the paste stack and its marks, filing rows on a board,
// moving a board row, deleting one row), and the paste that keeps the panel open.
//
// Store failures are never shown as success: a toast that counts rows counts the rows really
// stored, and when nothing was stored the store's description is shown instead.
//
// Main thread only. The model, environment and neighbours are not owned; the model owns this.
class PanelItemActions {
public:
    PanelItemActions(PanelModel& model, AppEnvironment& environment, PanelNeighbours& neighbours);

    PanelItemActions(const PanelItemActions&) = delete;
    PanelItemActions& operator=(const PanelItemActions&) = delete;

    // A new, unsaved text clip of `text` made at `createdAt`: what the panel pastes for a text
    // it computed.
    static ClipItem textClip(const QString& text, const QDateTime& createdAt);

    // --- Context menu ----------------------------------------------------------------------

    // The entries of the row's menu in the panel's state now (PanelRowMenu).
    std::vector<MenuRow> itemContextMenu(const DisplayItem& row) const;
    // Carries out the payload of a chosen entry; an entry whose row or board is gone since the
    // menu was built does nothing.
    void runMenuEntry(const QVariantMap& payload);

    // --- Actions ---------------------------------------------------------------------------

    // Pastes the row's text through the transformation as a new plain-text clip; the panel
    // hides. No template interception, no "used" mark, no delete-after-paste.
    void pasteTransformed(const DisplayItem& row, TextTransformation transformation);
    // Opens the join card on the selected rows.
    void openJoinPaste();
    // Clears the stack marks and the multi-selection, hides the panel and starts the paste
    // stack with the rows' clips (full images read), reversed when asked. No rows: nothing.
    void startPasteStack(const QList<DisplayItem>& rows, bool reversed);
    void startPasteStackFromSelection(bool reversed);
    // Adds the row's id at the end of the stack marks, or removes its first occurrence.
    void toggleStackMark(const DisplayItem& row);
    // Starts the stack with the marked rows in marking order (rows no longer listed skipped),
    // or with the selected rows when none is marked.
    void pasteMarkedAsStack();
    // Selects the row and opens the command palette on it.
    void openActionsForRow(const DisplayItem& row);
    // Files rows on a board: a history clip is stored on top of it (and leaves the history
    // when the board is protected and it was stored), a board row of another board is moved
    // there. Toasts the count of rows stored and pulses the board's chip (only when something
    // was stored), ends the multi-selection and reloads (the selection kept unless a clip left
    // the history). Onto a locked board that cannot be unlocked now nothing is filed: a
    // failure toast says why, and the rows and the selection stay as they are.
    void saveItemsToBoard(const QList<DisplayItem>& rows, const Board& board);
    // Notes the rows for the board to be made and opens the board editor with no board.
    void newBoardFromItems(const QList<DisplayItem>& rows);
    // Moves a board row onto another board (undoable with Ctrl+Z) and reloads; refused like
    // filing onto a board that cannot be opened now.
    void moveItem(const DisplayItem& row, const Board& board);
    // Deletes this one row, whatever is marked.
    void deleteRow(const DisplayItem& row);

    // --- Paste keeping the panel open -----------------------------------------------------

    // A board template is handed to the interception; otherwise a board row is marked used,
    // the row's clip is pasted with the panel left open and the selection moves to the next
    // row (none after the last). Once the paste really sent its key, a history clip is
    // deleted when "deleteAfterPaste" asks so and "Eingefügt – Panel bleibt offen" is shown.
    void pasteKeepingPanelOpen(const DisplayItem& row);

private:
    // Shows why and answers true when the board is locked and cannot be unlocked now.
    bool refusedAsUnopenable(const Board& board);
    std::optional<Board> boardByID(qint64 boardID) const;
    QList<DisplayItem> rowsByID(const QStringList& ids) const;

    PanelModel& m_model;
    AppEnvironment& m_env;
    PanelNeighbours& m_neighbours;
};
