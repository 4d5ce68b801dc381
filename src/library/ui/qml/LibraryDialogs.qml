import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/tavrin/panel/qml"

// The prompts of board export and import, over the whole window (LibraryWindowDialogs):
// the passphrase card (a hidden field with the keyboard focus, "OK" and "Abbrechen") and the
// error alert with its one "OK".
Item {
    id: prompts

    required property var dialogs
    required property var texts

    readonly property alias passphraseField: passphraseField
    readonly property alias passphraseLayer: passphraseLayer
    readonly property alias alertLayer: alertLayer

    function t(key) { return (prompts.texts.revision, prompts.texts.t(key)) }

    LibraryModalLayer {
        id: passphraseLayer
        objectName: "passphraseLayer"
        anchors.fill: parent
        shown: prompts.dialogs.passphraseOpen
        onDismissed: prompts.dialogs.cancelPassphrase()
        onShownChanged: {
            passphraseField.text = ""
            if (shown) passphraseField.forceActiveFocus()
        }

        OverlayCardFrame {
            cardWidth: 360
            onDefaultAction: prompts.dialogs.acceptPassphrase(passphraseField.text)

            Text {
                Layout.fillWidth: true
                text: prompts.dialogs.passphraseTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: LibraryTheme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: prompts.dialogs.passphraseText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LibraryTheme.secondaryText
            }
            CardTextField {
                id: passphraseField
                objectName: "passphraseField"
                Layout.preferredWidth: 260
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Keys.onReturnPressed: prompts.dialogs.acceptPassphrase(passphraseField.text)
                Keys.onEnterPressed: prompts.dialogs.acceptPassphrase(passphraseField.text)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                CardButton {
                    text: prompts.t("Abbrechen")
                    onClicked: prompts.dialogs.cancelPassphrase()
                }
                CardButton {
                    objectName: "passphraseOkButton"
                    text: prompts.t("OK")
                    isDefault: true
                    onClicked: prompts.dialogs.acceptPassphrase(passphraseField.text)
                }
            }
        }
    }

    LibraryModalLayer {
        id: alertLayer
        objectName: "alertLayer"
        anchors.fill: parent
        shown: prompts.dialogs.alertOpen
        onDismissed: prompts.dialogs.closeAlert()
        onShownChanged: if (shown) alertCard.forceActiveFocus()

        OverlayCardFrame {
            id: alertCard
            cardWidth: 340
            focus: true
            onDefaultAction: prompts.dialogs.closeAlert()

            Text {
                objectName: "alertMessage"
                Layout.fillWidth: true
                text: prompts.dialogs.alertMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: LibraryTheme.primaryText
            }
            Text {
                objectName: "alertText"
                Layout.fillWidth: true
                text: prompts.dialogs.alertText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LibraryTheme.secondaryText
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                CardButton {
                    objectName: "alertOkButton"
                    text: prompts.t("OK")
                    isDefault: true
                    onClicked: prompts.dialogs.closeAlert()
                }
            }
        }
    }
}
