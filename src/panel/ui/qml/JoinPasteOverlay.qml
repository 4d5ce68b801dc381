import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// Joining the marked rows: one radio row per separator with a one-line preview. Choosing a
// separator reports `choose` at once (the panel remembers it); "Einfügen" reports `paste`
// with the chosen separator's raw value, "Abbrechen" reports `cancel`. The rules are
// JoinPasteModel's; the host closes the card, Escape is the host's.
OverlayCardFrame {
    id: card

    // How many rows are joined.
    property int count: 0
    // The remembered separator's raw value; one that is unknown shows and pastes as a new line.
    property string separator: "newline"
    property var texts: null

    signal choose(string separatorRaw)
    signal paste(string separatorRaw)
    signal cancel()

    readonly property alias model: join

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    cardWidth: 340
    spacing: 14
    onDefaultAction: join.submit()
    Keys.onUpPressed: join.step(-1)
    Keys.onDownPressed: join.step(1)

    JoinPasteModel {
        id: join
        count: card.count
        storedSeparator: card.separator
        onChoose: (raw) => card.choose(raw)
        onPaste: (raw) => card.paste(raw)
    }

    Text {
        text: (card.texts ? card.texts.revision : 0, join.headline)
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            text: card.t("Getrennt durch:")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.primaryText
        }
        Repeater {
            model: join.options
            delegate: RadioButton {
                id: option
                required property var modelData
                objectName: "separator-" + modelData.raw
                Layout.fillWidth: true
                checked: join.current === modelData.raw
                focusPolicy: Qt.TabFocus
                padding: 2
                spacing: 8
                text: modelData.label
                onClicked: join.setCurrent(modelData.raw)
                indicator: Rectangle {
                    x: option.leftPadding
                    y: option.topPadding + 2
                    width: 16
                    height: 16
                    radius: 8
                    color: option.checked ? Theme.accent : Theme.solidMaterial
                    border.width: option.checked ? 0 : 1
                    border.color: option.visualFocus ? Theme.accent : Theme.separator
                    Rectangle {
                        anchors.centerIn: parent
                        visible: option.checked
                        width: 6
                        height: 6
                        radius: 3
                        color: "white"
                    }
                }
                contentItem: Column {
                    leftPadding: option.indicator.width + option.spacing
                    spacing: 1
                    Text {
                        text: (card.texts ? card.texts.revision : 0, option.modelData.label)
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.primaryText
                    }
                    Text {
                        text: (card.texts ? card.texts.revision : 0, option.modelData.preview)
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.family: Theme.monoFamily
                        color: Theme.tertiaryText
                    }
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
            objectName: "pasteButton"
            text: card.t("Einfügen")
            isDefault: true
            onClicked: join.submit()
        }
    }

    // Return and the arrow keys reach the card a moment after it shows.
    Timer {
        interval: 80
        running: true
        onTriggered: card.forceActiveFocus()
    }
}
