import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// The board picker: a filter field over the boards it is given and a create row at the end.
// The arrow keys move the highlight, Return or a click chooses: `select` with the board, or
// `create` with the name for a new board (possibly empty). The rules are BoardPickerModel's;
// the host closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    // Board maps in the order to show them; the work context's boards first when it groups.
    property var boards: []
    property var contextBoardIDs: []
    property bool isMove: false
    required property var icons
    property var texts: null

    signal select(var board)
    signal create(string name)

    readonly property alias model: picker
    readonly property alias filterField: field

    cardWidth: 300
    onDefaultAction: picker.activate(picker.selectedIndex)
    padding: 0
    spacing: 0

    BoardPickerModel {
        id: picker
        boards: card.boards
        contextBoardIDs: card.contextBoardIDs
        isMove: card.isMove
        onSelect: (board) => card.select(board)
        onCreate: (name) => card.create(name)
        onSelectedIndexChanged: list.positionViewAtIndex(picker.selectedIndex, ListView.Contain)
    }

    TextField {
        id: field
        objectName: "filterField"
        Layout.fillWidth: true
        padding: 10
        font.pixelSize: 13
        color: Theme.primaryText
        placeholderText: (card.texts ? card.texts.revision : 0, picker.placeholder)
        placeholderTextColor: Theme.tertiaryText
        selectByMouse: true
        background: null
        onTextEdited: picker.filter = text
        Keys.onPressed: (event) => {
            if (picker.handleKey(event.key)) event.accepted = true
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

    ListView {
        id: list
        objectName: "boardList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(220, contentHeight + topMargin + bottomMargin)
        clip: true
        topMargin: 6
        bottomMargin: 6
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: picker.createIndex + 1
        // Shown whenever the list scrolls, not only while it moves.
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight + list.topMargin + list.bottomMargin > list.height
                    ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        delegate: Column {
            id: entry
            required property int index
            readonly property bool isCreateRow: entry.index === picker.createIndex
            readonly property var board: entry.isCreateRow ? null : (picker.rows[entry.index] || null)
            readonly property bool highlighted: entry.index === picker.selectedIndex
            x: 6
            width: list.width - 12

            // Between the work context's boards and the others.
            Item {
                visible: entry.board !== null && entry.board.dividerBefore
                width: parent.width
                height: visible ? 5 : 0
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.separator
                }
            }

            Rectangle {
                objectName: entry.isCreateRow ? "createRow" : "boardRow"
                width: parent.width
                height: rowContent.implicitHeight + 12
                radius: 6
                color: entry.highlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
                                         : "transparent"

                Row {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Rectangle {
                        visible: !entry.isCreateRow
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: entry.board && entry.board.dotColor !== "" ? entry.board.dotColor
                                                                          : Theme.secondaryText
                    }
                    SymbolIcon {
                        visible: entry.isCreateRow
                        anchors.verticalCenter: parent.verticalCenter
                        icons: card.icons
                        symbol: "plus.circle"
                        side: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: rowContent.width - 16
                        text: entry.isCreateRow ? (card.texts ? card.texts.revision : 0, picker.createLabel)
                                                : (entry.board ? entry.board.name : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: entry.isCreateRow ? Theme.secondaryText : Theme.primaryText
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.activate(entry.index)
                }
            }
        }
    }

    // Typing goes into the filter a moment after the card shows.
    Timer {
        interval: 80
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
