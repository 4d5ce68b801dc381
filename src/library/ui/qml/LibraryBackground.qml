import QtQuick

// The window's ground under all three panes: the dark backdrop with its black tint. (There is
// no material of the desktop to blur through.)
Rectangle {
    color: LibraryTheme.backdrop

    Rectangle {
        anchors.fill: parent
        color: LibraryTheme.tint
    }
}
