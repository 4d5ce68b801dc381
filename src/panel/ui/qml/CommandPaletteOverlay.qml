import QtQuick
import QtQuick.Controls

// The command palette card: a search field over the palette's rows. It only draws its model
// (CommandPaletteModel): the keys typed into the field go to the model first, a click on a row
// performs it (the mouse does not move the highlight), and the highlighted row is scrolled into
// view with the least scrolling. Escape and clicks beside the card are the host's.
Rectangle {
    id: card

    // The palette's CommandPaletteModel.
    required property var paletteModel
    required property var icons
    property var texts: null

    readonly property alias searchField: field
    readonly property alias list: list

    // The list's greatest height; a shorter list shrinks the card.
    readonly property real maxListHeight: 280

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    width: 380
    implicitWidth: 380
    height: searchRow.height + 1 + listArea.height
    implicitHeight: height
    radius: 12
    color: Theme.solidMaterial
    border.width: 1
    border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b,
                          Theme.separator.a * 0.6)

    // The highlighted row in view; the list's own highlight following would centre it.
    function revealSelection() {
        const index = card.paletteModel ? card.paletteModel.selectedIndex : -1
        if (index >= 0 && index < list.count) {
            list.positionViewAtIndex(index, ListView.Contain)
        }
    }

    Connections {
        target: card.paletteModel
        function onSelectedIndexChanged() { card.revealSelection() }
        function onRowsChanged() { Qt.callLater(card.revealSelection) }
    }

    Item {
        id: searchRow
        width: parent.width
        height: Math.max(field.implicitHeight, 16) + 24

        SymbolIcon {
            id: searchSymbol
            icons: card.icons
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            side: 12
            symbol: card.paletteModel && card.paletteModel.inSubmenu ? "chevron.left" : "command"
            tint: Theme.secondaryText
        }

        TextField {
            id: field
            objectName: "paletteSearchField"
            anchors.left: searchSymbol.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: card.paletteModel ? card.paletteModel.filter : ""
            placeholderText: (card.texts ? card.texts.revision : 0,
                              card.paletteModel ? card.paletteModel.placeholder : "")
            placeholderTextColor: Theme.tertiaryText
            color: Theme.primaryText
            font.pixelSize: 14
            background: null
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            selectByMouse: true
            onTextEdited: if (card.paletteModel) card.paletteModel.filter = text
            Keys.onPressed: (event) => {
                if (card.paletteModel && card.paletteModel.handleKey(event.key)) {
                    event.accepted = true
                }
            }
        }
    }

    Rectangle {
        id: divider
        y: searchRow.height
        width: parent.width
        height: 1
        color: Theme.separator
    }

    Item {
        id: listArea
        y: searchRow.height + 1
        width: parent.width
        height: list.count === 0 ? emptyText.implicitHeight + 40
                                 : Math.min(card.maxListHeight, list.contentHeight + 12)
        clip: true

        ListView {
            id: list
            objectName: "paletteList"
            anchors.fill: parent
            anchors.margins: 6
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: card.paletteModel ? card.paletteModel.rows : []
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height
                                                    ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                readonly property int frequentCount: card.paletteModel
                                                     ? card.paletteModel.frequentCount : 0
                readonly property bool selected: card.paletteModel
                                                 && card.paletteModel.selectedIndex === entry.index
                width: list.width

                Text {
                    visible: entry.frequentCount >= 1 && entry.index === 0
                    width: parent.width
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 2
                    text: card.t("Häufig verwendet")
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Theme.tertiaryText
                }
                Item {
                    visible: entry.frequentCount > 0 && entry.index === entry.frequentCount
                    width: parent.width
                    height: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
                Rectangle {
                    id: rowBox
                    objectName: "paletteRow"
                    width: parent.width
                    height: Math.max(rowTitle.implicitHeight, 14) + 14
                    radius: 7
                    color: entry.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g,
                                                    Theme.accent.b, 0.22)
                                          : "transparent"

                    SymbolIcon {
                        id: rowSymbol
                        icons: card.icons
                        x: 10 + (18 - side) / 2
                        anchors.verticalCenter: parent.verticalCenter
                        side: 12
                        symbol: entry.modelData.symbol
                        tint: entry.selected ? Theme.accent : Theme.secondaryText
                    }
                    Text {
                        id: rowTitle
                        anchors.left: parent.left
                        anchors.leftMargin: 10 + 18 + 10
                        anchors.right: chevron.visible ? chevron.left : parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: entry.modelData.isBack ? Theme.secondaryText : Theme.primaryText
                    }
                    SymbolIcon {
                        id: chevron
                        icons: card.icons
                        visible: entry.modelData.hasChildren
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        side: 9
                        symbol: "chevron.right"
                        tint: Theme.tertiaryText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.paletteModel.performAt(entry.index)
                    }
                }
            }
        }

        Text {
            id: emptyText
            objectName: "paletteEmptyText"
            visible: list.count === 0
            x: 20
            y: 20
            text: card.t("Keine passende Aktion")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.tertiaryText
        }
    }

    Timer {
        interval: 80
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
