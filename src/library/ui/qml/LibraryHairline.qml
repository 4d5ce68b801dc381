import QtQuick

// The separator between the sections of a pane: 1 pixel, as wide as its container.
Rectangle {
    implicitHeight: 1
    height: 1
    color: LibraryTheme.hairline
}
