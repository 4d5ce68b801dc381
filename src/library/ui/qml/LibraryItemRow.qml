import QtQuick

// One item of a board: its kind symbol, its label (medium when it has a title of its own) and
// the template badge; under a title the item's text; while sorted by "Selten genutzt" when it
// was last used. A click selects by the modifiers of the click; a drag carries the ids of the
// selection (or of this row alone) to a board of the sidebar; a right click opens the row menu.
Item {
    id: row

    required property var model
    required property int index
    required property var pane

    readonly property var itemID: row.model.itemID

    implicitHeight: column.implicitHeight + 14
    height: implicitHeight

    LibraryRowStyle {
        isSelected: row.model.isSelected === true
    }

    Column {
        id: column
        x: 10
        y: 7
        width: parent.width - 20
        spacing: 3

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, 14)
            LibrarySymbol {
                id: kind
                anchors.verticalCenter: parent.verticalCenter
                icons: row.pane.icons
                symbol: row.model.kindSymbol
                size: 10
            }
            Text {
                id: title
                objectName: "rowTitle"
                x: kind.width + 6
                width: parent.width - x - (badge.visible ? badge.width + 6 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: row.model.title
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 13
                font.weight: row.model.hasTitle ? Font.Medium : Font.Normal
                color: LibraryTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            LibrarySymbol {
                id: badge
                objectName: "templateBadge"
                visible: row.model.isTemplate === true
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icons: row.pane.icons
                symbol: "curlybraces"
                size: 9
                tint: LibraryTheme.accent

                HoverHandler { id: badgeHover }
                LibraryToolTip {
                    shown: badgeHover.hovered
                    text: row.pane.t("Template mit Ausfüll-Feldern")
                }
            }
        }
        Text {
            visible: row.model.secondLine !== ""
            width: parent.width
            text: row.model.secondLine
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 11
            color: LibraryTheme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "usageLine"
            visible: row.model.showsUsage === true
            width: parent.width
            text: row.model.usageText
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 10
            color: row.model.neverUsed ? LibraryTheme.orange : LibraryTheme.tertiaryText
            elide: Text.ElideRight
        }
    }

    // Carries the drag; never drawn.
    Item {
        id: dragProxy
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction
        Drag.proposedAction: Qt.MoveAction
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
                dragProxy.Drag.mimeData = { "text/plain": row.pane.actions.dragPayload(row.itemID) }
                dragProxy.Drag.active = true
            }
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.pane.openRowMenu(row.itemID, area, mouse.x, mouse.y)
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) row.pane.list.select(row.itemID, mouse.modifiers)
        }
    }
}
