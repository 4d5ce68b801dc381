import QtQuick

// A section title of the sidebar ("BOARDS", "QUELLEN"): small, spaced, in the tertiary colour;
// the text comes upper-cased in the interface language. `targeted` tints it while a drag of
// boards is over it.
Item {
    id: header

    property string title: ""
    property bool targeted: false
    property real extraTop: 0

    implicitHeight: label.implicitHeight + 8 + header.extraTop

    Rectangle {
        x: 0
        y: header.extraTop
        width: parent.width
        height: parent.height - header.extraTop
        radius: 6
        color: header.targeted ? LibraryTheme.headerTargeted : "transparent"
    }

    Text {
        id: label
        x: 8
        y: header.extraTop + 4
        width: parent.width - 16
        text: header.title
        textFormat: Text.PlainText
        font.family: LibraryTheme.sansFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.7
        color: LibraryTheme.tertiaryText
        elide: Text.ElideRight
    }
}
