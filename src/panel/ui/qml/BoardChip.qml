import QtQuick

// One board chip: its look comes from the chip bar's board model. A click selects the board,
// a right click opens its menu. It is dragged as "board:<id>" (the others make room while it
// passes over them; the order is stored when the drag ends, wherever), and takes text dropped
// on it: rows of the list (their ids, one per line) are filed on the board.
Item {
    id: boardChip

    required property var chipBar
    required property var icons
    property real fontSize: 14

    required property var boardId
    required property string title
    required property string mark
    required property string symbolName
    required property var markColor
    required property bool selected
    required property var count
    required property real chipScale
    required property real chipOpacity
    required property bool outlined

    signal menuRequested(var boardId, point position)

    implicitWidth: capsule.implicitWidth
    implicitHeight: capsule.implicitHeight
    scale: boardChip.chipScale
    opacity: boardChip.chipOpacity
    // Growing (a pulse, a drop target) springs past its size and back; shrinking back to the
    // chip's own size eases out over 0.2 s.
    Behavior on scale {
        NumberAnimation {
            duration: 200
            easing.type: boardChip.chipScale > 1 ? Easing.OutBack : Easing.OutQuad
        }
    }
    Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    ChipCapsule {
        id: capsule
        anchors.fill: parent
        icons: boardChip.icons
        fontSize: boardChip.fontSize
        mark: boardChip.mark
        symbol: boardChip.symbolName
        markColor: boardChip.markColor
        selected: boardChip.selected
        title: boardChip.title
        count: boardChip.count
        border.width: boardChip.outlined ? 1.5 : 0
        border.color: Theme.accent
        onMenuRequested: (position) => boardChip.menuRequested(boardChip.boardId, position)
    }

    // Carries the drag; never drawn. The drag runs through the platform (other programs see
    // the text too) and returns when the button comes up, wherever that is.
    Item {
        id: dragProxy
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
        Drag.proposedAction: Qt.MoveAction
        Drag.mimeData: ({ "text/plain": "board:" + boardChip.boardId })
        Drag.onDragFinished: {
            boardChip.chipBar.boardDragFinished()
            dragProxy.x = 0
            dragProxy.y = 0
        }
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        drag.target: dragProxy
        drag.onActiveChanged: {
            if (dragArea.drag.active) {
                // Set, not bound: the platform's drag ends by itself (the button came up), and
                // a binding would then be written from within its own update.
                boardChip.chipBar.beginBoardDrag(boardChip.boardId)
                dragProxy.Drag.active = true
            }
        }
        onClicked: boardChip.chipBar.selectBoard(boardChip.boardId)
    }

    DropArea {
        anchors.fill: parent
        onEntered: (drag) => {
            if (!drag.hasText) {
                drag.accepted = false
                return
            }
            boardChip.chipBar.boardChipTargeted(true, boardChip.boardId)
        }
        onExited: boardChip.chipBar.boardChipTargeted(false, boardChip.boardId)
        onDropped: (drop) => {
            boardChip.chipBar.boardChipTargeted(false, boardChip.boardId)
            if (!drop.hasText) {
                return
            }
            boardChip.chipBar.handleBoardChipDrop([drop.text], boardChip.boardId)
            drop.accept(drop.proposedAction)
        }
    }
}
