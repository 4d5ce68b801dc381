import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Edit before paste: the text in an editor; "Einfügen" hands the edited text, untrimmed, to
// `paste`, "Abbrechen" calls `cancel`. The stored clip is never touched. The host closes the
// card; Escape is the host's. Shown in the detached window of the panel.
OverlayCardFrame {
    id: card

    // The text to edit; the editor starts with it.
    property string text: ""
    // The panel's texts (PanelTexts); without them the German texts show.
    property var texts: null

    signal paste(string text)
    signal cancel()

    readonly property alias editor: editor
    readonly property bool canPaste: editor.text.length > 0

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }
    function submit() {
        if (card.canPaste) card.paste(editor.text)
    }

    cardWidth: 460
    onDefaultAction: card.submit()
    spacing: 12

    Text {
        text: card.t("Bearbeiten und einfügen")
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
    }

    CardTextEditor {
        id: editor
        objectName: "pasteEditor"
        Layout.fillWidth: true
        Layout.preferredHeight: 200
        text: card.text
        onSubmitted: card.submit()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: card.t("Das Original bleibt unverändert.")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.tertiaryText
        }
        Item { Layout.fillWidth: true }
        CardButton {
            objectName: "cancelButton"
            text: card.t("Abbrechen")
            onClicked: card.cancel()
        }
        CardButton {
            objectName: "pasteButton"
            text: card.t("Einfügen")
            isDefault: true
            enabled: card.canPaste
            onClicked: card.submit()
        }
    }

    // Typing starts in the editor, a moment after the card shows.
    Timer {
        interval: 80
        running: true
        onTriggered: editor.focusEditor()
    }
}
