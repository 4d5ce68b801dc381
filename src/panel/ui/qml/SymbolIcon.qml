import QtQuick

// One bundled symbol, drawn in a colour at a square size.
Image {
    id: icon

    required property var icons
    property string symbol: ""
    property color tint: Theme.secondaryText
    property real side: 12

    width: side
    height: side
    sourceSize.width: Math.ceil(side * 2)
    sourceSize.height: Math.ceil(side * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: symbol === "" ? "" : icons.url(symbol, tint)
}
