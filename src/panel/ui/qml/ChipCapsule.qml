import QtQuick

// The common frame and label of every chip of the chip bar: a capsule, accent-tinted when
// selected or active; the leading mark (a symbol, or a 7-point dot in the board's colour), the
// title and the count. A left click is `clicked`, a right click `menuRequested`.
Rectangle {
    id: chip

    required property var icons
    property real fontSize: 14
    // "icon" (the symbol), "dot" or "none".
    // "icon" (the symbol), "dot" or "none".
    property string mark: "none"
    property string symbol: ""
    property var markColor: null
    property bool accentMark: false
    property bool selected: false
    property string title: ""
    property var count: null
    property string tooltip: ""
    readonly property alias hovered: hover.hovered

    signal clicked()
    signal menuRequested(point position)

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
                         : Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g,
                                   Theme.quaternaryFill.b, Theme.quaternaryFill.a * 0.5)

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 5

        SymbolIcon {
            visible: chip.mark === "icon"
            anchors.verticalCenter: parent.verticalCenter
            icons: chip.icons
            symbol: chip.mark === "icon" ? chip.symbol : ""
            side: chip.fontSize - 5
            tint: chip.markColor ? chip.markColor
                                 : chip.accentMark ? Theme.accent
                                 : chip.selected ? Theme.primaryText : Theme.secondaryText
        }
        Rectangle {
            visible: chip.mark === "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: chip.markColor ? chip.markColor : "transparent"
        }
        Text {
            visible: chip.title !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: chip.fontSize - 3
            font.weight: chip.selected ? Font.DemiBold : Font.Normal
            color: chip.accentMark ? Theme.accent : Theme.primaryText
        }
        Text {
            id: countText
            // A new count counts up (or down) to its value within 0.2 s.
            property real shownCount: chip.count !== null && chip.count !== undefined ? chip.count : 0
            Behavior on shownCount { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
            visible: chip.count !== null && chip.count !== undefined && chip.count >= 1
            anchors.verticalCenter: parent.verticalCenter
            text: visible ? String(Math.round(countText.shownCount)) : ""
            textFormat: Text.PlainText
            font.pixelSize: chip.fontSize - 5
            color: Theme.tertiaryText
        }
    }

    HoverHandler { id: hover }
    HoverTip {
        shown: chip.tooltip !== "" && hover.hovered
        delay: 600
        text: chip.tooltip
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: chip.clicked()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => chip.menuRequested(eventPoint.position)
    }
}
