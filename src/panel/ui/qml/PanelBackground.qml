import QtQuick

// The panel's backdrop under all its content: the window's own colour (there is no system
// material to see through) under the panel's black tint, in the shape of the panel (rounded,
// or square where the desktop has no compositor). Both follow the colour scheme.
Rectangle {
    id: background

    // The black tint's opacity: 0.34 in the dark scheme, 0.05 in the light one.
    property real tintOpacity: Theme.tintOpacity
    readonly property alias tint: tint

    radius: Theme.cornerRadius
    color: Theme.backdrop

    Rectangle {
        id: tint
        anchors.fill: parent
        radius: parent.radius
        color: "black"
        opacity: background.tintOpacity
    }
}
