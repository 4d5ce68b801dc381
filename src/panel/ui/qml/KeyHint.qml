import QtQuick

// One key hint of the footer: the keys in a rounded badge (kept whole on one line), then the
// label.
Row {
    id: hint

    property string keys: ""
    property string label: ""

    spacing: 4

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: keysText.implicitWidth + 8
        height: keysText.implicitHeight + 2
        radius: 4
        color: Theme.quaternaryFill
        Text {
            id: keysText
            anchors.centerIn: parent
            text: hint.keys
            textFormat: Text.PlainText
            font.family: Theme.condensedFamily
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Theme.primaryText
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: hint.label
        textFormat: Text.PlainText
        font.family: Theme.condensedFamily
        font.pixelSize: 11
        color: Theme.secondaryText
    }
}
