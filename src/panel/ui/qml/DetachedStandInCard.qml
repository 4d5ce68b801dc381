import QtQuick
import QtQuick.Controls

// The card of a language-model task or a reply in its own window, as long as the panel cannot
// run those: its title, the text it would work on and why nothing runs, and a way out.
Rectangle {
    id: card

    property string title: ""
    property string text: ""
    property string status: ""
    property var texts: null
    signal paste(string text)
    signal cancel()

    implicitWidth: 600
    implicitHeight: 640
    radius: Theme.cornerRadius
    color: Theme.backdrop
    border.width: 1
    border.color: Theme.hairline

    function t(key) { return card.texts !== null ? (card.texts.revision, card.texts.t(key)) : key }

    Column {
        id: heading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        anchors.topMargin: 14
        spacing: 6
        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.primaryText
            elide: Text.ElideRight
        }
        Text {
            objectName: "status"
            width: parent.width
            text: card.status
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
    ScrollView {
        anchors.top: heading.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.margins: 18
        TextArea {
            text: card.text
            readOnly: true
            wrapMode: TextEdit.Wrap
            color: Theme.secondaryText
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        Button {
            text: card.t("Abbrechen")
            onClicked: card.cancel()
        }
    }
}
