import QtQuick

// The list area's word when it has no rows: a symbol, a title and a hint, centred. Shows
// nothing while the model's empty state is empty.
Item {
    id: empty

    required property var panel
    required property var icons

    readonly property var content: empty.panel.emptyState
    readonly property bool shown: empty.content.title !== undefined

    visible: empty.shown

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 10

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icons: empty.icons
            symbol: empty.shown ? empty.content.symbol : ""
            tint: Theme.tertiaryText
            side: 34
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.shown ? empty.content.title : ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }
        Text {
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            text: empty.shown ? empty.content.hint : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 11
            color: Theme.tertiaryText
        }
    }
}
