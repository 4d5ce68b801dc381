import QtQuick
import "qrc:/tavrin/panel/qml"

// A symbol of the icon table at a point size, in a colour; `frameWidth` keeps a column of
// symbols aligned whatever their size.
Item {
    id: symbolItem

    required property var icons
    property string symbol: ""
    property color tint: LibraryTheme.secondaryText
    property real size: 11
    property real frameWidth: size

    implicitWidth: symbolItem.frameWidth
    implicitHeight: symbolItem.size
    width: implicitWidth
    height: implicitHeight

    SymbolIcon {
        anchors.centerIn: parent
        icons: symbolItem.icons
        symbol: symbolItem.symbol
        tint: symbolItem.tint
        side: symbolItem.size
    }
}
