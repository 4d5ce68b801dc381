#pragma once

#include <Board.h>
#include <BoardGroup.h>

#include "LibraryState.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class AppEnvironment;
#include <BoardEditorModel.h>
class BoardTransfer;



// The library's left column as one flat list: the "Boards" header, the boards without a group,
// each group header followed (unless collapsed) by its boards, then, while named clips exist,
// the "Quellen" header and the named-clips row. Rows follow the state's `boards` and `groups`
// as they are; the sidebar never sorts.
//
// It runs the column's operations (show a board or the named clips, create, edit, regroup,
// export and delete boards, rename, collapse and dissolve groups, the work context) and the
// drops of boards, named clips and board items onto its rows, and keeps the view state of
// the rename alert, the board editor and the drag highlights. Every store change is followed
// by a reload of the state; store failures are absorbed and the reload shows what is stored.
//
// Protected boards: editing, exporting and deleting a locked board ask the owner first
// (declined: nothing happens); switching protection off asks too (declined: the editor closes
// and nothing is saved). Items of a locked board never move by a drop. When the unlock of the
// shown board is withdrawn (the panel empties the unlocked set when it hides), the pending
// edit is saved and the board is selected again, which shows the lock.
//
// Main thread only.
class LibrarySidebarModel : public QAbstractListModel {
    Q_OBJECT
    // Highlights while a drag is over the column. Ids are numbers, or null for none.
    Q_PROPERTY(QVariant draggingBoardID READ draggingBoardIDValue NOTIFY dragStateChanged)
    Q_PROPERTY(QVariant dropTargetGroupID READ dropTargetGroupIDValue NOTIFY dragStateChanged)
    Q_PROPERTY(QVariant dropTargetBoardID READ dropTargetBoardIDValue NOTIFY dragStateChanged)
    Q_PROPERTY(bool isBoardsHeaderTargeted READ isBoardsHeaderTargeted NOTIFY dragStateChanged)
    // The rename alert ("Gruppe umbenennen") shows while true; its field edits `groupName`.
    Q_PROPERTY(bool isRenamingGroup READ isRenamingGroup NOTIFY renameChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY renameChanged)
    // The board editor card shows while true, over `boardEditor` (start values set).
    Q_PROPERTY(bool isEditingBoard READ isEditingBoard NOTIFY editingChanged)
    Q_PROPERTY(BoardEditorModel* boardEditor READ boardEditor CONSTANT)
    // The "In Gruppe" submenu after "Keine Gruppe": {groupID, name} per group, in order.
    Q_PROPERTY(QVariantList groupMenu READ groupMenu NOTIFY rowsRebuilt)
    // Export and import are under way: both actions are disabled.
    Q_PROPERTY(bool isTransferBusy READ isTransferBusy NOTIFY transferBusyChanged)

public:
    enum class RowKind { boardsHeader, board, groupHeader, sourcesHeader, titledClips };
    Q_ENUM(RowKind)

    enum Role {
        KindRole = Qt::UserRole + 1,  // "boardsHeader", "board", "groupHeader",
                                      // "sourcesHeader", "titledClips"
        TitleRole,                // header text (localized, upper-cased), board or group name,
                                  // "Benannte Clips"
        BoardIDRole,              // board rows: the id (-1 without); else -1
        GroupIDRole,              // group headers: the id; board rows: the board's group or -1
        InGroupRole,              // board rows inside a group (indented)
        SymbolRole,               // board rows: own symbol or "circle.fill"; group headers:
                                  // "folder" / "folder.fill"; named clips: "tag"
        HasOwnSymbolRole,         // board rows: a symbol of its own (else the small dot)
        ColorRole,                // board rows: "#RRGGBB" from the board's colour, "" for none
        IsSelectedRole,           // the row shows selected (also a group header under a drag)
        IsProtectedRole,
        IsLockedRole,
        LockSymbolRole,           // "lock.fill" while locked, "lock.open" while unlocked, ""
        IsCollapsedRole,          // group headers
        IsActiveContextRole,      // group headers: the panel's work context
        CountTextRole,            // group headers: number of boards; named clips: number
        IsDropTargetRole,         // the "Boards" header or a group header under a drag
        ShowsDropIndicatorRole,   // board rows: dragged boards would land before this row
    };

    LibrarySidebarModel(AppEnvironment& environment, LibraryState& state,
                        BoardTransfer& transfer, QObject* parent = nullptr);
    ~LibrarySidebarModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Saves the editor's pending edit; run before a withdrawn unlock locks the shown board.
    void setFlushPendingEdit(std::function<void()> flush) { m_flushPendingEdit = std::move(flush); }

    // --- Column operations (ids are the rows' BoardIDRole / GroupIDRole) ------------------

    Q_INVOKABLE void showBoard(qint64 boardID);
    Q_INVOKABLE void showTitledClips();
    Q_INVOKABLE void createNewBoard();
    Q_INVOKABLE void createNewGroup();
    Q_INVOKABLE void editBoard(qint64 boardID);
    // `groupID` null (or -1) for "Keine Gruppe".
    Q_INVOKABLE void moveBoardToGroup(qint64 boardID, const QVariant& groupID);
    Q_INVOKABLE void exportBoard(qint64 boardID);
    Q_INVOKABLE void deleteBoard(qint64 boardID);
    Q_INVOKABLE void importBoardFile();
    // The editor card's actions (the card's `save` signal is connected to saveEditedBoard).
    Q_INVOKABLE void saveEditedBoard(const QString& name, const QString& colorHex,
                                     const QString& symbolName, bool isProtected);
    Q_INVOKABLE void cancelBoardEditor();

    Q_INVOKABLE void toggleGroupCollapsed(qint64 groupID);
    Q_INVOKABLE void activateContext(qint64 groupID);
    Q_INVOKABLE void deactivateContext();
    Q_INVOKABLE void startRename(qint64 groupID);
    Q_INVOKABLE void saveGroupRename();
    Q_INVOKABLE void cancelGroupRename();
    Q_INVOKABLE void dissolveGroup(qint64 groupID);

    // --- Drag and drop ---------------------------------------------------------------------

    // A board row starts a drag: returns its payload and marks the board as dragged.
    Q_INVOKABLE QString beginBoardDrag(qint64 boardID);
    // A named-clips row starts a drag: returns its payload and remembers the clip's title and
    // content, so the drop adopts that clip only while the entry at the index still matches.
    Q_INVOKABLE QString beginTitledClipDrag(int index);
    // Drops; each answers whether it took the drop.
    Q_INVOKABLE bool dropOnBoardsHeader(const QStringList& payloads);
    Q_INVOKABLE bool dropOnGroupHeader(const QStringList& payloads, qint64 groupID);
    Q_INVOKABLE bool dropOnBoardRow(const QStringList& payloads, qint64 boardID);
    // Targeting updates while a drag moves over (or leaves) a target.
    Q_INVOKABLE void setBoardsHeaderTargeted(bool isTargeted);
    Q_INVOKABLE void updateGroupHeaderTargeting(bool isTargeted, qint64 groupID);
    Q_INVOKABLE void updateBoardRowTargeting(bool isTargeted, qint64 boardID);

    // --- State -------------------------------------------------------------------------------

    std::optional<qint64> draggingBoardID() const { return m_draggingBoardID; }
    std::optional<qint64> dropTargetGroupID() const { return m_dropTargetGroupID; }
    std::optional<qint64> dropTargetBoardID() const { return m_dropTargetBoardID; }
    QVariant draggingBoardIDValue() const;
    QVariant dropTargetGroupIDValue() const;
    QVariant dropTargetBoardIDValue() const;
    bool isBoardsHeaderTargeted() const { return m_boardsHeaderTargeted; }

    bool isRenamingGroup() const { return m_renamingGroup.has_value(); }
    const std::optional<BoardGroup>& renamingGroup() const { return m_renamingGroup; }
    const QString& groupName() const { return m_groupName; }
    void setGroupName(const QString& name);

    bool isEditingBoard() const { return m_editingBoard.has_value(); }
    const std::optional<Board>& editingBoard() const { return m_editingBoard; }
    BoardEditorModel* boardEditor() const { return m_boardEditor; }

    QVariantList groupMenu() const;
    bool isTransferBusy() const;

    // Whether a board is protected and not unlocked now.
    bool isLocked(const Board& board) const;

signals:
    void dragStateChanged();
    void renameChanged();
    void editingChanged();
    void rowsRebuilt();
    void transferBusyChanged();

private:
    struct Row;

    void rebuildRows();
    void reload();
    std::optional<Board> boardWithID(qint64 boardID) const;
    std::optional<BoardGroup> groupWithID(qint64 groupID) const;
    // Asks the owner for a locked board and, on success, adds it to the unlocked set before
    // `then`; an unlocked or unprotected board runs `then` at once.
    void unlockThen(const Board& board, std::function<void()> then);
    void openEditor(const Board& board);
    void closeEditor();
    void applyBoardEdit(Board edited);
    void onUnlockedBoardsChanged();

    // Drops (LibrarySidebarDrops.cpp).
    bool moveDroppedBoards(const QStringList& payloads, std::optional<qint64> groupID);
    bool reorderDroppedBoards(const QList<qint64>& boardIDs, const Board& target);
    bool handleLibraryDrop(const QStringList& payloads, const Board& target);
    bool adoptDraggedTitledClip(qint64 index, qint64 boardID);
    bool mayMoveItem(qint64 itemID);
    void setDraggingBoardID(std::optional<qint64> id);
    void setDropTargetGroupID(std::optional<qint64> id);
    void setDropTargetBoardID(std::optional<qint64> id);

    AppEnvironment& m_env;
    LibraryState& m_state;
    BoardTransfer& m_transfer;
    BoardEditorModel* m_boardEditor = nullptr;  // child
    std::function<void()> m_flushPendingEdit;

    QList<Row> m_rows;

    std::optional<BoardGroup> m_renamingGroup;
    QString m_groupName;
    std::optional<Board> m_editingBoard;

    std::optional<qint64> m_draggingBoardID;
    std::optional<qint64> m_dropTargetGroupID;
    std::optional<qint64> m_dropTargetBoardID;
    bool m_boardsHeaderTargeted = false;
    // The named clip whose drag started here: its index, title and content.
    struct DraggedClip {
        qint64 index = 0;
        TitledClip clip;
    };
    std::optional<DraggedClip> m_draggedClip;
};
