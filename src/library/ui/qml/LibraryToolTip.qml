import QtQuick
import QtQuick.Controls

// The help text of a control of the library window, shown after a short rest of the pointer.
ToolTip {
    id: tip

    property bool shown: false

    visible: tip.shown && tip.text !== ""
    delay: 600
    font.pixelSize: 11
    padding: 6
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        color: LibraryTheme.primaryText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 5
        color: LibraryTheme.solidMaterial
        border.width: 1
        border.color: LibraryTheme.separator
    }
}
