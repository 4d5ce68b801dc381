import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Allgemein" tab. Every value shown is the controller's; only what the user does goes back
// to it (activated, toggled, clicked), so nothing read while the page loads is written again.
Item {
    id: root
    objectName: "generalPage"

    required property var settings
    required property var tab
    required property var icons

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color orange: "#e07b00"
    readonly property color green: "#2e9d4a"

    // The tab's natural height.
    implicitHeight: form.implicitHeight + 40

    Component.onCompleted: root.tab.loadSettings()

    component Symbol: Image {
        property string symbol
        property color tint
        sourceSize.width: 16
        sourceSize.height: 16
        source: root.icons.url(symbol, tint)
    }
    component RowLabel: Label {
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
    }

    GridLayout {
        id: form
        x: 20
        y: 20
        width: root.width - 40
        columns: 2
        columnSpacing: 12
        rowSpacing: 12

        RowLabel { text: root.t("Sprache:") }
        ComboBox {
            objectName: "languagePicker"
            Layout.preferredWidth: 180
            // The two names read the same in both languages.
            model: root.tab.languageNames
            currentIndex: root.tab.language
            onActivated: (index) => root.tab.chooseLanguage(index)
        }

        RowLabel {
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            Layout.topMargin: 6
            text: root.settings.shortcutLabel("togglePanel", root.settings.language)
        }
        ShortcutRecorder {
            objectName: "recorder_togglePanel"
            recorder: root.settings.recorder("togglePanel")
            emptyText: root.t("Kein Shortcut")
            promptText: root.t("Tastenkürzel drücken …")
            hintText: root.t("Klicken und das Tastenkürzel drücken. Esc bricht ab, die Rücktaste entfernt es.")
        }

        Item { Layout.preferredWidth: 1; Layout.preferredHeight: 1 }
        Switch {
            objectName: "launchAtLoginSwitch"
            text: root.t("Bei der Anmeldung starten")
            checked: root.tab.launchAtLogin
            onToggled: root.tab.setLaunchAtLogin(checked)
        }

        RowLabel { text: root.t("Anzeigegröße:") }
        RowLayout {
            objectName: "displaySizePicker"
            spacing: 0
            Repeater {
                model: root.tab.displaySizeTitleKeys
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: "displaySize_" + index
                    text: root.t(modelData)
                    // Selected only while the size is this segment's: another stored size
                    // selects none.
                    checked: root.tab.displaySizeIndex === index
                    onClicked: root.tab.chooseDisplaySize(index)
                }
            }
        }

        Item { Layout.preferredWidth: 1; Layout.preferredHeight: 1 }
        Switch {
            id: restoreSwitch
            objectName: "restoreClipboardSwitch"
            Layout.fillWidth: true
            text: root.t("Zwischenablage nach dem Einfügen wiederherstellen")
            checked: root.tab.restoreClipboard
            onToggled: root.tab.setRestoreClipboard(checked)
            contentItem: Label {
                leftPadding: restoreSwitch.indicator.width + restoreSwitch.spacing
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: restoreSwitch.text
            }
        }

        RowLabel {
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            text: root.t("Direktes Einfügen:")
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: root.tab.directPasteReady ? ready.implicitHeight
                                                      : missing.implicitHeight
            RowLayout {
                id: ready
                objectName: "directPasteReady"
                visible: root.tab.directPasteReady
                spacing: 6
                Symbol { symbol: "checkmark.circle.fill"; tint: root.green }
                Label { text: root.t("Aktiv"); color: root.green }
            }
            ColumnLayout {
                id: missing
                objectName: "directPasteMissing"
                visible: !root.tab.directPasteReady
                spacing: 6
                RowLayout {
                    spacing: 6
                    Symbol { symbol: "exclamationmark.triangle.fill"; tint: root.orange }
                    Label {
                        text: root.tab.waylandSession ? root.t("Nur in X11-Fenstern (Wayland-Sitzung)")
                                                      : root.t("XTest nicht verfügbar")
                        color: root.orange
                    }
                }
                Button {
                    objectName: "openSetupButton"
                    text: root.t("Einrichtung öffnen …")
                    onClicked: root.tab.openSetup()
                }
            }
        }
    }
}
