// The drops of boards, named clips and board items onto the sidebar's rows.
#include "LibrarySidebarModel.h"

#include "LibraryDragPayload.h"
#include "LibraryState.h"

#include <AppEnvironment.h>
#include <BoardStore.h>

#include <limits>

QString LibrarySidebarModel::beginBoardDrag(qint64 boardID) {
    // The mark is what lets updateBoardRowTargeting light up a row; without it no board row
    // becomes a drop target.
    setDraggingBoardID(boardID);
    return LibraryDragPayload::forBoard(boardID);
}

QString LibrarySidebarModel::beginTitledClipDrag(int index) {
    const QList<TitledClip>& clips = m_state.titledClips();
    if (index >= 0 && index < clips.size()) {
        // A copy of the clip is kept beside its index, because the index alone could name another
        // clip after a reload.
        m_draggedClip = DraggedClip{index, clips.at(index)};
    } else {
        // An index outside the list forgets the clip of an earlier drag, so dropping this payload
        // adopts nothing.
        m_draggedClip.reset();
    }
    return LibraryDragPayload::forTitledClip(index);
}

bool LibrarySidebarModel::dropOnBoardsHeader(const QStringList& payloads) {
    return moveDroppedBoards(payloads, std::nullopt);
}

bool LibrarySidebarModel::dropOnGroupHeader(const QStringList& payloads, qint64 groupID) {
    return moveDroppedBoards(payloads, groupID);
}

bool LibrarySidebarModel::moveDroppedBoards(const QStringList& payloads,
                                            std::optional<qint64> groupID) {
    const QList<qint64> boardIDs = LibraryDragPayload::boardIDs(payloads);
    if (boardIDs.isEmpty()) return false;
    for (const qint64 boardID : boardIDs) {
        // Each board has its own try, so one that fails does not keep the others from moving.
        try {
            // Only the group changes: the boards keep their place in the overall order.
            m_env.boardStore().moveBoardToGroup(boardID, groupID);
        } catch (const std::exception&) {
        }
    }
    setDropTargetGroupID(std::nullopt);
    setDraggingBoardID(std::nullopt);
    reload();
    return true;
}

bool LibrarySidebarModel::dropOnBoardRow(const QStringList& payloads, qint64 boardID) {
    // Both marks go first, so the highlights also end when the drop is refused below.
    setDropTargetBoardID(std::nullopt);
    setDraggingBoardID(std::nullopt);
    const std::optional<Board> target = boardWithID(boardID);
    if (!target) return false;
    // Boards win: as soon as one board ID is read, the other payloads of the drop are not looked
    // at.
    const QList<qint64> boardIDs = LibraryDragPayload::boardIDs(payloads);
    if (!boardIDs.isEmpty()) return reorderDroppedBoards(boardIDs, *target);
    return handleLibraryDrop(payloads, *target);
}

bool LibrarySidebarModel::reorderDroppedBoards(const QList<qint64>& boardIDs,
                                               const Board& target) {
    if (!target.id) return false;
    // The order is worked out over the boards of all groups, not just the target's; boards without
    // an ID cannot take part.
    QList<qint64> current;
    for (const Board& board : m_state.boards()) {
        if (board.id) current.append(*board.id);
    }
    const std::optional<QList<qint64>> order =
        LibraryDragPayload::reorderedBoardIDs(current, boardIDs, *target.id);
    // Without a new order the drop is refused before anything has been stored.
    if (!order) return false;
    try {
        m_env.boardStore().reorderBoards(*order);
    } catch (const std::exception&) {
    }
    // The moved boards join the list they were dropped into.
    for (const qint64 boardID : boardIDs) {
        try {
            m_env.boardStore().moveBoardToGroup(boardID, target.groupId);
        } catch (const std::exception&) {
        }
    }
    reload();
    return true;
}

// Takes named clips and board items in payload order. The answer tells whether a payload was
// recognised, not whether something moved.
bool LibrarySidebarModel::handleLibraryDrop(const QStringList& payloads, const Board& target) {
    if (!target.id || payloads.isEmpty()) return false;
    bool handled = false;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const QString& payload = payloads.at(i);
        if (LibraryDragPayload::isBoard(payload)) continue;
        if (const std::optional<qint64> index = LibraryDragPayload::titledClipIndex(payload)) {
            adoptDraggedTitledClip(*index, *target.id);
            // A clip in last place ends the drop here; an earlier one only notes that the drop was
            // taken. With a clip then an item, i is 0 of 2 and the loop goes on to the item; with
            // the item first, the clip is at i = 1 and returns.
            if (i == payloads.size() - 1) {
                reload();
                return true;
            }
            handled = true;
            continue;
        }
        bool readOne = false;
        for (const qint64 itemID : LibraryDragPayload::boardItemIDs(payload)) {
            // Set before the lock check, so a drop whose items must all stay put still counts as
            // taken.
            readOne = true;
            if (!mayMoveItem(itemID)) continue;
            try {
                m_env.boardStore().moveItem(itemID, *target.id);
            } catch (const std::exception&) {
            }
        }
        if (readOne) handled = true;
    }
    if (!handled) return false;
    reload();
    return true;
}

bool LibrarySidebarModel::adoptDraggedTitledClip(qint64 index, qint64 boardID) {
    // Only what was dragged from here is adopted, and only while the list still holds it at
    // that place: a reload in between may have shifted the named clips.
    if (!m_draggedClip || m_draggedClip->index != index) return false;
    const TitledClip expected = m_draggedClip->clip;
    // Cleared before the adoption, so one drag adopts its clip at most once.
    m_draggedClip.reset();
    // Checked before the narrowing to int: 4294967296 would otherwise turn into index 0 and name
    // the first clip.
    if (index < 0 || index > std::numeric_limits<int>::max()) return false;
    return m_state.adoptTitledClip(int(index), boardID, m_env, expected);
}

bool LibrarySidebarModel::mayMoveItem(qint64 itemID) {
    // Items of a locked protected board stay where they are, whoever names them.
    std::optional<qint64> boardID;
    try {
        boardID = m_env.boardStore().boardIDOfItem(itemID);
    } catch (const std::exception&) {
        // When the item's board cannot be read, its lock cannot be checked either, so the item
        // stays.
        return false;
    }
    if (!boardID) return true;  // no such item: the store ignores the move
    const std::optional<Board> board = boardWithID(*boardID);
    return !board || !isLocked(*board);
}

// --- Targeting -------------------------------------------------------------------------------

void LibrarySidebarModel::setBoardsHeaderTargeted(bool isTargeted) {
    if (m_boardsHeaderTargeted == isTargeted) return;
    m_boardsHeaderTargeted = isTargeted;
    emit dragStateChanged();
    rebuildRows();
}

void LibrarySidebarModel::updateGroupHeaderTargeting(bool isTargeted, qint64 groupID) {
    if (isTargeted) {
        // Entering a group replaces the previous target without waiting for that one to be left.
        setDropTargetGroupID(groupID);
    } else if (m_dropTargetGroupID == groupID) {
        // Only the group that is still the target may clear it. If entering group 2 is reported
        // before leaving group 1, the late leave finds 2 stored and changes nothing.
        setDropTargetGroupID(std::nullopt);
    }
}

void LibrarySidebarModel::updateBoardRowTargeting(bool isTargeted, qint64 boardID) {
    // The dragged board's own row is no target, and drags of clips or items light no row, as no
    // board is marked then. Dragging board 5 over row 5 takes the other branch.
    if (isTargeted && m_draggingBoardID && *m_draggingBoardID != boardID) {
        setDropTargetBoardID(boardID);
    } else if (m_dropTargetBoardID == boardID) {
        setDropTargetBoardID(std::nullopt);
    }
}

void LibrarySidebarModel::setDraggingBoardID(std::optional<qint64> id) {
    if (m_draggingBoardID == id) return;
    m_draggingBoardID = id;
    // No rebuild is needed, since no row field is worked out from the dragged board.
    emit dragStateChanged();
}

void LibrarySidebarModel::setDropTargetGroupID(std::optional<qint64> id) {
    if (m_dropTargetGroupID == id) return;
    m_dropTargetGroupID = id;
    emit dragStateChanged();
    rebuildRows();
}

void LibrarySidebarModel::setDropTargetBoardID(std::optional<qint64> id) {
    if (m_dropTargetBoardID == id) return;
    m_dropTargetBoardID = id;
    emit dragStateChanged();
    // showsDropIndicator is worked out from this ID in rebuildRows. The rows keep their places, so
    // they are updated without a reset and the drag goes on.
    rebuildRows();
}
