import QtQuick

// The panel's backdrop under all its content: the window's own colour (there is no system
// material to see through) with the panel's tint, in the shape of the panel (rounded, or square
// where the desktop has no compositor).
Rectangle {
    radius: Theme.cornerRadius
    color: Theme.backdrop

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.tint
    }
}
