import QtQuick

// One named history clip: its title over its content, the copy button and the "In Board"
// menu button. Hover shows the row highlight; the row is never selected.
Item {
    id: row

    required property var modelData
    required property int index
    required property var clips

    implicitHeight: Math.max(texts.implicitHeight, adopt.implicitHeight) + 14
    height: implicitHeight

    LibraryRowStyle {
        isSelected: false
    }

    Column {
        id: texts
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: copy.x - x - 8
        spacing: 3
        Text {
            width: parent.width
            text: row.modelData.title
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: LibraryTheme.primaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: row.modelData.content
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 11
            color: LibraryTheme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    // Carries the drag; never drawn.
    Item {
        id: dragProxy
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.proposedAction: Qt.CopyAction
        Drag.onDragFinished: {
            dragProxy.x = 0
            dragProxy.y = 0
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true
        drag.target: dragProxy
        drag.onActiveChanged: {
            if (area.drag.active && (area.pressedButtons & Qt.LeftButton)) {
                dragProxy.Drag.mimeData = {
                    "text/plain": row.clips.sidebar.beginTitledClipDrag(row.index)
                }
                dragProxy.Drag.active = true
            }
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.clips.openRowMenu(row.index, area, mouse.x, mouse.y)
        }
    }

    LibraryBarButton {
        id: copy
        objectName: "copyClipButton"
        anchors.right: adopt.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        icons: row.clips.icons
        symbol: "doc.on.doc"
        symbolSize: 11
        help: row.clips.t("In Zwischenablage kopieren")
        onClicked: row.clips.actions.copyTitledClip(row.index)
    }
    LibraryBarButton {
        id: adopt
        objectName: "adoptButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        icons: row.clips.icons
        symbol: "square.grid.2x2"
        label: row.clips.t("In Board")
        fontSize: 11
        symbolSize: 11
        onClicked: row.clips.openAdoptMenu(row.index, adopt, 0, adopt.height + 2)
    }
}
