import QtQuick

// A centred hint over an empty pane: a large light symbol over a short text (a German key,
// shown in the interface language).
Item {
    id: empty

    required property var icons
    required property var texts
    property string symbol: ""
    property string message: ""
    property real symbolSize: 26
    property real fontSize: 12

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 8
        LibrarySymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            icons: empty.icons
            symbol: empty.symbol
            size: empty.symbolSize
            tint: LibraryTheme.tertiaryText
        }
        Text {
            objectName: "emptyStateText"
            width: parent.width
            text: (empty.texts.revision, empty.texts.t(empty.message))
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: LibraryTheme.sansFamily
            font.pixelSize: empty.fontSize
            color: LibraryTheme.secondaryText
        }
    }
}
