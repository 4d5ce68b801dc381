import QtQuick

// A template field as a label: its name in braces on a capsule, grey for a value the paste
// fills in itself, else the accent tint. Clicking does nothing.
Rectangle {
    id: chip

    property string text: ""
    property bool builtIn: false

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    width: implicitWidth
    height: Math.max(implicitHeight, 16)
    radius: height / 2
    color: chip.builtIn ? LibraryTheme.quaternaryFill : LibraryTheme.chipFill

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font.family: LibraryTheme.monoFamily
        font.pixelSize: 10
        color: LibraryTheme.primaryText
    }
}
