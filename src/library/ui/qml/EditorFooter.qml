import QtQuick

// The editor's foot: when the content was made, when it was last used, which program it came
// from (each only when known), and a failed save's message.
Item {
    id: footer

    required property var editor
    required property var icons

    implicitHeight: Math.max(labels.implicitHeight, 14) + (error.visible ? error.implicitHeight + 4 : 0)
    height: implicitHeight

    Text {
        id: error
        objectName: "saveError"
        visible: footer.editor.saveError !== ""
        width: parent.width
        text: footer.editor.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: LibraryTheme.sansFamily
        font.pixelSize: 11
        color: LibraryTheme.red
    }

    Row {
        id: labels
        anchors.bottom: parent.bottom
        spacing: 14
        Repeater {
            model: footer.editor.footerLabels
            delegate: Row {
                required property var modelData
                spacing: 4
                LibrarySymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    icons: footer.icons
                    symbol: modelData.symbol
                    size: 11
                    tint: LibraryTheme.tertiaryText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.family: LibraryTheme.sansFamily
                    font.pixelSize: 11
                    color: LibraryTheme.tertiaryText
                }
            }
        }
    }
}
