import QtQuick

// The background every row of the library's lists draws, placed as the row's first child over
// its whole rectangle: the accent tint while selected, else a light tint while the pointer is
// over any part of the row (its empty parts too), else nothing. Both changes ease out over
// 0.1 s.
Rectangle {
    id: style

    property bool isSelected: false
    readonly property bool hovered: hover.hovered

    anchors.fill: parent
    radius: LibraryTheme.rowRadius
    color: style.isSelected ? LibraryTheme.rowSelected
         : style.hovered ? LibraryTheme.rowHover
         : "transparent"

    Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }

    HoverHandler { id: hover }
}
