import QtQuick

// The panel's backdrop under all its content: the window's own colour (there is no system
// material to see through) with the panel's tint, in the rounded shape of the panel.
Rectangle {
    radius: Theme.cornerRadius
    color: Theme.backdrop

    Rectangle {
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: Theme.tint
    }
}
