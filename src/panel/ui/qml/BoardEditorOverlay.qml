import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// The board editor: name, one of the palette colours, one of the symbols (or none) and the
// protection flag of a new or an existing board. "Anlegen"/"Sichern" and Return in the name
// field report `save` (the name trimmed of blanks and tabs, never empty); "Abbrechen" reports
// `cancel`. The rules are BoardEditorModel's; the host closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    property bool isNew: true
    property string name: ""
    property string colorHex: ""
    // "" for no symbol.
    property string symbolName: ""
    property bool isProtected: false
    required property var icons
    property var texts: null

    signal save(string name, string colorHex, string symbolName, bool isProtected)
    signal cancel()

    readonly property alias model: editor
    readonly property alias nameField: field

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: 340
    onDefaultAction: editor.submit()
    spacing: 14

    BoardEditorModel {
        id: editor
        isNew: card.isNew
        name: card.name
        colorHex: card.colorHex
        symbolName: card.symbolName
        isProtected: card.isProtected
        onSave: (name, colorHex, symbolName, isProtected) =>
                card.save(name, colorHex, symbolName, isProtected)
    }

    Text {
        text: (card.texts ? card.texts.revision : 0, editor.heading)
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
        onTextEdited: editor.name = text
    }

    Row {
        objectName: "swatches"
        spacing: 8
        Repeater {
            model: editor.swatches
            delegate: Rectangle {
                required property var modelData
                width: 20
                height: 20
                radius: 10
                color: modelData.color !== "" ? modelData.color : "grey"
                SymbolIcon {
                    anchors.centerIn: parent
                    visible: modelData.selected
                    icons: card.icons
                    symbol: "checkmark"
                    tint: "white"
                    side: 10
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: editor.colorHex = modelData.colorHex
                }
            }
        }
    }

    Row {
        objectName: "symbolCells"
        spacing: 8
        Repeater {
            model: editor.symbolCells
            delegate: Rectangle {
                required property var modelData
                width: 24
                height: 24
                radius: 6
                color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                                          : Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g,
                                                    Theme.quaternaryFill.b, Theme.quaternaryFill.a * 0.5)
                // The cell for no symbol shows the chosen colour.
                Rectangle {
                    anchors.centerIn: parent
                    visible: modelData.symbolName === ""
                    width: 8
                    height: 8
                    radius: 4
                    color: editor.dotColor !== "" ? editor.dotColor : "grey"
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    visible: modelData.symbolName !== ""
                    icons: card.icons
                    symbol: modelData.symbolName
                    tint: Theme.primaryText
                    side: 13
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: editor.symbolName = modelData.symbolName
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: card.t("Mit Anmeldung schützen")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: card.t("Inhalte sind erst nach Entsperren sichtbar und tauchen gesperrt nicht in der Suche auf.")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        Switch {
            id: protection
            objectName: "protectionSwitch"
            Layout.alignment: Qt.AlignVCenter
            checked: editor.isProtected
            focusPolicy: Qt.TabFocus
            onToggled: editor.isProtected = checked
            indicator: Rectangle {
                implicitWidth: 38
                implicitHeight: 22
                x: protection.leftPadding
                y: (protection.height - height) / 2
                radius: height / 2
                color: protection.checked ? Theme.accent : Theme.quaternaryFill
                border.width: protection.visualFocus ? 2 : 0
                border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                Rectangle {
                    x: protection.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: parent.height - 4
                    height: width
                    radius: width / 2
                    color: "white"
                    border.width: 1
                    border.color: Theme.separator
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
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
            text: (card.texts ? card.texts.revision : 0, editor.saveTitle)
            isDefault: true
            enabled: editor.canSave
            onClicked: editor.submit()
        }
    }

    Timer {
        interval: 80
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
