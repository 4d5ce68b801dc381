import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The new name of a saved search: "Sichern" and Return report `save` with the name exactly as
// typed (the panel trims it and ignores an empty one); "Abbrechen" reports `cancel`. The host
// closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    // The saved search's present name; the field starts with it.
    property string name: ""
    property var texts: null

    signal save(string name)
    signal cancel()

    readonly property alias nameField: field

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: 320
    onDefaultAction: card.save(field.text)
    spacing: 12

    Text {
        text: card.t("Sammlung umbenennen")
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
    }

    CardTextField {
        id: field
        objectName: "nameField"
        Layout.fillWidth: true
        text: card.name
        placeholderText: card.t("Name")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        CardButton {
            objectName: "cancelButton"
            text: card.t("Abbrechen")
            onClicked: card.cancel()
        }
        CardButton {
            objectName: "saveButton"
            text: card.t("Sichern")
            isDefault: true
            onClicked: card.save(field.text)
        }
    }

    Timer {
        interval: 80
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
