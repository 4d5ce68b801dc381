import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Filling a board template before it is pasted: the recipient block when the template needs a
// recipient, one field per custom field (Return moves on, and pastes from the last one), and
// "Einfügen", disabled while the salutation lacks a gender. The rules are TemplateFillModel's
// (`model`): it prefills the recipient when the card is shown and reports the filled text by
// its `paste`; the host closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    required property var model
    property var icons
    property var texts: null

    readonly property alias recipientBlock: recipientLoader.item

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: card.model ? card.model.cardWidth : 380
    spacing: 12
    onDefaultAction: card.model.submit()

    Component.onCompleted: card.model.appear()

    RowLayout {
        spacing: 8
        SymbolIcon {
            icons: card.icons
            symbol: card.model.symbol
            tint: Theme.accent
            side: 15
        }
        Text {
            objectName: "cardTitle"
            text: card.model.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.primaryText
        }
    }

    Loader {
        id: recipientLoader
        objectName: "recipientLoader"
        Layout.fillWidth: true
        active: card.model.needsRecipient
        visible: active
        sourceComponent: RecipientFields {
            objectName: "recipientFields"
            fields: card.model.recipient
            icons: card.icons
            texts: card.texts
            Component.onDestruction: if (fields) fields.disappear()
        }
    }

    Repeater {
        id: fieldRepeater
        model: card.model.customFields
        delegate: CardTextField {
            id: field
            required property string modelData
            required property int index
            objectName: "field_" + modelData
            Layout.fillWidth: true
            placeholderText: card.model.fieldLabels[index]
            text: card.model.value(modelData)
            onTextEdited: card.model.setValue(modelData, text)
            onActiveFocusChanged: if (activeFocus) card.model.setFocusedField(modelData)
            Keys.onReturnPressed: (event) => { card.model.advance(); event.accepted = true }
            Keys.onEnterPressed: (event) => { card.model.advance(); event.accepted = true }
            Connections {
                target: card.model
                function onFocusedFieldChanged() {
                    if (card.model.focusedField === field.modelData && !field.activeFocus)
                        field.forceActiveFocus()
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            objectName: "hint"
            text: card.model.hint
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.tertiaryText
        }
        Item { Layout.fillWidth: true }
        CardButton {
            objectName: "cancelButton"
            text: card.t("Abbrechen")
            onClicked: card.model.cancel()
        }
        CardButton {
            objectName: "pasteButton"
            text: card.t("Einfügen")
            isDefault: true
            enabled: card.model.canPaste
            onClicked: card.model.submit()
        }
    }

    // Typing starts in the first field, unless a field of the card was clicked first; without
    // one the card takes Return.
    FirstFocusTimer {
        fields: card
        running: true
        onDue: {
            card.model.focusFirstField()
            if (card.model.focusedField === "") card.forceActiveFocus()
        }
    }
}
