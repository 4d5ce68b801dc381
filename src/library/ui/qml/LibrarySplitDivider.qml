import QtQuick

// A divider between two panes: a 1-pixel line in a 9-pixel strip that takes the pointer,
// shows the left-right resize cursor, and drags the width of the pane on its left. The width
// rule (steps measured from the drag's start, kept in the range, stored at once) is the
// divider model's (LibraryDivider).
Item {
    id: divider

    required property var model

    implicitWidth: 9
    width: 9

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: LibraryTheme.hairline
    }

    MouseArea {
        id: area

        property real pressX: 0
        property bool moved: false

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPressed: (mouse) => {
            area.pressX = area.mapToGlobal(mouse.x, mouse.y).x
            area.moved = false
        }
        onPositionChanged: (mouse) => {
            if (!area.pressed) return
            const translation = area.mapToGlobal(mouse.x, mouse.y).x - area.pressX
            // A drag begins at one pixel of movement.
            if (!area.moved && Math.abs(translation) < 1) return
            area.moved = true
            divider.model.dragChanged(translation)
        }
        onReleased: divider.model.dragEnded()
        onCanceled: divider.model.dragEnded()
    }
}
