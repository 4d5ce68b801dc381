import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// The title of a history clip: "Sichern" and Return report `save` with the title trimmed of
// blanks and tabs (empty removes it); "Titel entfernen", only for a clip with a title, reports
// `save` with the empty text; "Abbrechen" reports `cancel`. The rules are RenameClipModel's;
// the host closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    property string currentTitle: ""
    property var texts: null

    signal save(string title)
    signal cancel()

    readonly property alias model: rename
    readonly property alias titleField: field

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: 360
    onDefaultAction: rename.submit()
    spacing: 12

    RenameClipModel {
        id: rename
        currentTitle: card.currentTitle
        onSave: (title) => card.save(title)
    }

    Text {
        text: card.t("Titel für diesen Clip")
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
    }

    CardTextField {
        id: field
        objectName: "titleField"
        Layout.fillWidth: true
        text: card.currentTitle
        placeholderText: card.t("z. B. „Meeting-Link Team“ oder „IBAN privat“")
        onTextEdited: rename.title = text
    }

    Text {
        Layout.fillWidth: true
        text: card.t("Benannte Clips sind über die Suche und per Voice/KI abrufbar („nutze Meeting-Link Team“).")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Theme.secondaryText
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        CardButton {
            objectName: "removeButton"
            visible: rename.canRemove
            destructive: true
            text: card.t("Titel entfernen")
            onClicked: rename.removeTitle()
        }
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
            onClicked: rename.submit()
        }
    }

    Timer {
        interval: 80
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
