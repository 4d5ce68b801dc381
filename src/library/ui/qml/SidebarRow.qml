import QtQuick
import "qrc:/tavrin/panel/qml"

// One row of the sidebar, drawn by its kind: a section header ("Boards" takes dropped boards,
// which leave their groups), a board (tap shows it, drags as "libboard:<id>", takes dropped
// boards, named clips and items, has the board menu), a group header (tap collapses, takes
// dropped boards, has the group menu) or the named-clips row (tap shows them).
Item {
    id: row

    required property var model
    required property int index
    required property var sidebar

    readonly property string kind: row.model.kind
    readonly property var boardID: row.model.boardID
    readonly property var groupID: row.model.groupID

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: parent.width
        sourceComponent: row.kind === "board" ? boardRow
                       : row.kind === "groupHeader" ? groupHeader
                       : row.kind === "titledClips" ? titledClipsRow
                       : sectionHeader
    }

    Component {
        id: sectionHeader
        SidebarSectionHeader {
            objectName: row.kind === "boardsHeader" ? "boardsHeader" : "sourcesHeader"
            title: row.model.title
            extraTop: row.kind === "sourcesHeader" ? 10 : 0
            targeted: row.kind === "boardsHeader" && row.model.isDropTarget === true

            DropArea {
                anchors.fill: parent
                enabled: row.kind === "boardsHeader"
                onEntered: (drag) => {
                    if (!drag.hasText) { drag.accepted = false; return }
                    row.sidebar.model.setBoardsHeaderTargeted(true)
                }
                onExited: row.sidebar.model.setBoardsHeaderTargeted(false)
                onDropped: (drop) => {
                    row.sidebar.model.setBoardsHeaderTargeted(false)
                    if (row.sidebar.model.dropOnBoardsHeader(row.sidebar.dropped(drop)))
                        drop.accept(Qt.MoveAction)
                    else
                        drop.accepted = false
                }
            }
        }
    }

    Component {
        id: boardRow
        Item {
            id: board
            objectName: "boardRow"
            readonly property bool inGroup: row.model.inGroup === true
            readonly property real leading: 8 + (board.inGroup ? 16 : 0)
            implicitHeight: Math.max(name.implicitHeight, 16) + 10

            LibraryRowStyle {
                id: style
                isSelected: row.model.isSelected === true
            }

            LibrarySymbol {
                x: board.leading
                anchors.verticalCenter: parent.verticalCenter
                icons: row.sidebar.icons
                symbol: row.model.symbol
                size: row.model.hasOwnSymbol ? 11 : 7
                frameWidth: 16
                tint: row.model.color !== "" ? row.model.color : LibraryTheme.secondaryText
            }
            Text {
                id: name
                x: board.leading + 16 + 7
                width: parent.width - x - 8 - (lock.visible ? lock.width + 4 : 4)
                anchors.verticalCenter: parent.verticalCenter
                text: row.model.title
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 13
                color: LibraryTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            LibrarySymbol {
                id: lock
                visible: row.model.isProtected === true
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icons: row.sidebar.icons
                symbol: row.model.lockSymbol
                size: 9
            }

            // Where dragged boards would land: before this row.
            Rectangle {
                objectName: "dropIndicator"
                visible: row.model.showsDropIndicator === true
                x: board.inGroup ? 16 : 0
                width: parent.width - x
                height: 2
                radius: 1
                color: LibraryTheme.accent
            }

            // Carries the drag; never drawn. The drag runs through the platform and returns
            // when the button comes up, wherever that is.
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
                        dragProxy.Drag.mimeData = {
                            "text/plain": row.sidebar.model.beginBoardDrag(row.boardID)
                        }
                        dragProxy.Drag.active = true
                    }
                }
                onPressed: (mouse) => {
                    if (mouse.button === Qt.RightButton)
                        row.sidebar.openBoardMenu(row.boardID, area, mouse.x, mouse.y)
                }
                onClicked: (mouse) => {
                    if (mouse.button === Qt.LeftButton) row.sidebar.model.showBoard(row.boardID)
                }
            }

            DropArea {
                anchors.fill: parent
                onEntered: (drag) => {
                    if (!drag.hasText) { drag.accepted = false; return }
                    row.sidebar.model.updateBoardRowTargeting(true, row.boardID)
                }
                onExited: row.sidebar.model.updateBoardRowTargeting(false, row.boardID)
                onDropped: (drop) => {
                    if (row.sidebar.model.dropOnBoardRow(row.sidebar.dropped(drop), row.boardID))
                        drop.accept(Qt.MoveAction)
                    else
                        drop.accepted = false
                }
            }
        }
    }

    Component {
        id: groupHeader
        Item {
            id: group
            objectName: "groupHeader"
            implicitHeight: Math.max(groupName.implicitHeight, 16) + 10 + 6

            Item {
                id: body
                y: 6
                width: parent.width
                height: parent.height - 6

                LibraryRowStyle {
                    isSelected: row.model.isSelected === true
                }

                LibrarySymbol {
                    id: chevron
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icons: row.sidebar.icons
                    symbol: "chevron.right"
                    size: 9
                    tint: LibraryTheme.tertiaryText
                    rotation: row.model.isCollapsed ? 0 : 90
                    Behavior on rotation { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                }
                LibrarySymbol {
                    id: folder
                    x: chevron.x + chevron.width + 7
                    anchors.verticalCenter: parent.verticalCenter
                    icons: row.sidebar.icons
                    symbol: row.model.symbol
                    size: 11
                    tint: row.model.isDropTarget ? LibraryTheme.accent : LibraryTheme.secondaryText
                }
                Text {
                    id: groupName
                    x: folder.x + folder.width + 7
                    width: Math.min(implicitWidth, count.x - x - 4 - (dot.visible ? dot.width + 7 : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.model.title
                    textFormat: Text.PlainText
                    font.family: LibraryTheme.sansFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: LibraryTheme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    id: dot
                    objectName: "contextDot"
                    visible: row.model.isActiveContext === true
                    x: groupName.x + groupName.width + 7
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: LibraryTheme.accent

                    HoverHandler { id: dotHover }
                    LibraryToolTip {
                        shown: dotHover.hovered
                        text: row.sidebar.t("Aktiver Kontext – das Panel zeigt nur diese Boards (plus gruppenlose)")
                    }
                }
                Text {
                    id: count
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.model.countText
                    textFormat: Text.PlainText
                    font.family: LibraryTheme.sansFamily
                    font.pixelSize: 10
                    color: LibraryTheme.quaternaryText
                }

                MouseArea {
                    id: groupArea
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressed: (mouse) => {
                        if (mouse.button === Qt.RightButton)
                            row.sidebar.openGroupMenu(row.groupID, row.model.isActiveContext === true,
                                                      groupArea, mouse.x, mouse.y)
                    }
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.LeftButton)
                            row.sidebar.model.toggleGroupCollapsed(row.groupID)
                    }
                }

                DropArea {
                    anchors.fill: parent
                    onEntered: (drag) => {
                        if (!drag.hasText) { drag.accepted = false; return }
                        row.sidebar.model.updateGroupHeaderTargeting(true, row.groupID)
                    }
                    onExited: row.sidebar.model.updateGroupHeaderTargeting(false, row.groupID)
                    onDropped: (drop) => {
                        row.sidebar.model.updateGroupHeaderTargeting(false, row.groupID)
                        if (row.sidebar.model.dropOnGroupHeader(row.sidebar.dropped(drop), row.groupID))
                            drop.accept(Qt.MoveAction)
                        else
                            drop.accepted = false
                    }
                }
            }
        }
    }

    Component {
        id: titledClipsRow
        Item {
            objectName: "titledClipsRow"
            implicitHeight: Math.max(clipsLabel.implicitHeight, 16) + 10

            LibraryRowStyle {
                isSelected: row.model.isSelected === true
            }
            LibrarySymbol {
                id: tag
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                icons: row.sidebar.icons
                symbol: row.model.symbol
                size: 11
                frameWidth: 16
            }
            Text {
                id: clipsLabel
                x: tag.x + tag.width + 7
                width: clipsCount.x - x - 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.model.title
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 13
                color: LibraryTheme.primaryText
                elide: Text.ElideRight
            }
            Text {
                id: clipsCount
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.model.countText
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 10
                color: LibraryTheme.quaternaryText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.sidebar.model.showTitledClips()
            }
        }
    }
}
