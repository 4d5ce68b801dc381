#pragma once

#include "DisplayItem.h"

#include <MenuModel.h>

#include <AppLanguage.h>
#include <Board.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// The context menu of a row of the panel's list, as entries the view draws and tests read.
// Every entry that can be chosen carries a payload map: "action" (one of the k...Action names
// below), "row" (the row id it was opened on) and, where the action needs them, "rows" (row
// ids in order), "board" (a board id), "transformation" (a raw value) or "reversed" (bool).
// PanelItemActions::runMenuEntry() carries a payload out.
//
// A pure function of the state it is given; holds nothing.
class PanelRowMenu {
public:
    static inline const QString kPasteAction = QStringLiteral("paste");
    static inline const QString kPastePlainAction = QStringLiteral("pastePlain");
    static inline const QString kKeepAction = QStringLiteral("keep");
    static inline const QString kJoinPasteAction = QStringLiteral("joinPaste");
    static inline const QString kStackFromSelectionAction = QStringLiteral("stackFromSelection");
    static inline const QString kPasteAsAction = QStringLiteral("pasteAs");
    static inline const QString kEditBeforePasteAction = QStringLiteral("editBeforePaste");
    static inline const QString kActionsAction = QStringLiteral("actions");
    static inline const QString kToggleStackAction = QStringLiteral("toggleStack");
    static inline const QString kSaveToBoardAction = QStringLiteral("saveToBoard");
    static inline const QString kNewBoardAction = QStringLiteral("newBoard");
    static inline const QString kTogglePinAction = QStringLiteral("togglePin");
    static inline const QString kRenameAction = QStringLiteral("rename");
    static inline const QString kEditBoardRowAction = QStringLiteral("editBoardRow");
    static inline const QString kMoveToBoardAction = QStringLiteral("moveToBoard");
    static inline const QString kDeleteAction = QStringLiteral("delete");

    struct State {
        DisplayItem row;
        QStringList multiSelectedIDs;
        QStringList stackIDs;
        // Every board, in chip order (locked and protected ones included).
        QList<Board> boards;
        // The rows "In Board speichern" files: the marked rows when the row is among two or
        // more of them (in marking order, rows no longer listed left out), else the row.
        QStringList saveTargetIDs;
        AppLanguage language = AppLanguage::german;
    };

    // The entries top to bottom: paste, paste as plain text, keep (expiring clips), the three
    // multi-row entries (two or more marks), "Einfügen als", edit and actions (clips with
    // text), the stack mark; then the history row's board, pin and title entries or the board
    // row's edit and move entries; then "Löschen".
    static std::vector<MenuRow> itemContextMenu(const State& state);
    // One entry per text transformation, in their order.
    static std::vector<MenuRow> pasteAsMenu(const State& state);
    // One entry per board, a separator when there are boards, "Neues Board …".
    static std::vector<MenuRow> saveToBoardMenu(const State& state);
    // One entry per board other than the row's own.
    static std::vector<MenuRow> moveToBoardMenu(const State& state);

    // The rows a save-to-board entry of `row` files (see State::saveTargetIDs), from the
    // marks and the rows listed now.
    static QStringList saveTargetIDs(const DisplayItem& row, const QStringList& multiSelectedIDs,
                                     const QList<DisplayItem>& listed);

    // Entries as the view takes them: maps {kind ("action", "separator", "submenu"), text,
    // destructive, payload, children}.
    static QVariantList toVariantList(const std::vector<MenuRow>& entries);
};
