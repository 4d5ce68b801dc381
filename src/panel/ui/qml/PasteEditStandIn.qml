import QtQuick
import QtQuick.Controls

// Editing a text before it is pasted: a text area over "Abbrechen" and "Einfügen".
Rectangle {
    id: card

    property string text: ""
    property var texts: null
    signal paste(string text)
    signal cancel()

    implicitWidth: 480
    implicitHeight: 360
    radius: Theme.cornerRadius
    color: Theme.backdrop
    border.width: 1
    border.color: Theme.hairline

    function t(key) { return card.texts !== null ? (card.texts.revision, card.texts.t(key)) : key }

    ScrollView {
        anchors.fill: parent
        anchors.topMargin: 44
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 56
        TextArea {
            id: editor
            objectName: "editor"
            text: card.text
            wrapMode: TextEdit.Wrap
            color: Theme.primaryText
            focus: true
        }
    }
    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        spacing: 8
        Button {
            text: card.t("Abbrechen")
            onClicked: card.cancel()
        }
        Button {
            objectName: "pasteButton"
            text: card.t("Einfügen")
            onClicked: card.paste(editor.text)
        }
    }
}
