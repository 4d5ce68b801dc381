import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// The snippet editor: the title and, for a new snippet or a text item, the text. "Sichern"
// reports `save` with the title as typed and the text as typed (null where only the title is
// edited); "Abbrechen" reports `cancel`. The rules are SnippetEditorModel's; the host closes
// the card, Escape is the host's.
OverlayCardFrame {
    id: card

    property bool isExisting: false
    property bool textEditable: true
    property string title: ""
    property string text: ""
    property var texts: null

    signal save(string title, var text)
    signal cancel()

    readonly property alias model: snippet
    readonly property alias titleField: titleField
    readonly property alias textEditor: editor

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: 400
    onDefaultAction: snippet.submit()
    spacing: 12

    SnippetEditorModel {
        id: snippet
        isExisting: card.isExisting
        textEditable: card.textEditable
        title: card.title
        text: card.text
        onSave: (title, text) => card.save(title, text)
    }

    Text {
        text: (card.texts ? card.texts.revision : 0, snippet.heading)
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
    }

    CardTextField {
        id: titleField
        objectName: "titleField"
        Layout.fillWidth: true
        text: card.title
        placeholderText: card.t("Titel (optional)")
        onTextEdited: snippet.title = text
    }

    // Only where the text is edited.
    Item {
        visible: !card.isExisting || card.textEditable
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? 180 : 0
        CardTextEditor {
            id: editor
            objectName: "textEditor"
            anchors.fill: parent
            text: card.text
            fontFamily: snippet.monospaced ? Theme.monoFamily : Theme.sansFamily
            onTextChanged: snippet.text = editor.text
            onSubmitted: snippet.submit()
        }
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
            enabled: snippet.canSave
            onClicked: snippet.submit()
        }
    }

    // Typing starts in the title, unless the text was clicked first.
    FirstFocusTimer {
        fields: card
        running: true
        onDue: titleField.forceActiveFocus()
    }
}
