import QtQuick

// A removable scope or filter token: symbol, title, "xmark"; one click removes it.
Rectangle {
    id: chip

    required property var icons
    property string symbol: ""
    property string title: ""
    property real fontSize: 14
    signal removeRequested()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            icons: chip.icons
            symbol: chip.symbol
            tint: Theme.primaryText
            side: chip.fontSize - 5
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: chip.fontSize - 3
            font.weight: Font.Medium
            color: Theme.primaryText
        }
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            icons: chip.icons
            symbol: "xmark"
            side: Math.max(6, chip.fontSize - 7)
        }
    }

    TapHandler { onTapped: chip.removeRequested() }
}
