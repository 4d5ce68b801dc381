import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Kurzbefehle" tab: the global shortcuts, how dictation starts, and the fixed legend of the
// panel's keys. The dictation choice is the controller's; only the user's pick goes back to it.
ScrollView {
    id: root
    objectName: "shortcutsPage"

    required property var settings
    required property var tab

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)

    // The tab fixes the height; the content scrolls inside it.
    implicitHeight: 0
    contentWidth: availableWidth
    clip: true

    Component.onCompleted: root.tab.loadSettings()

    component Note: Label {
        Layout.columnSpan: 2
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: root.secondary
    }
    component RowLabel: Label {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 6
        wrapMode: Text.WordWrap
    }
    component Recorder: ShortcutRecorder {
        property string name
        objectName: "recorder_" + name
        Layout.alignment: Qt.AlignTop
        recorder: root.settings.recorder(name)
        emptyText: root.t("Kein Shortcut")
        promptText: root.t("Tastenkürzel drücken …")
        // Said once above the fields: a hint over a field would cover the notes around it.
        hintText: ""
    }
    component Header: Label {
        Layout.fillWidth: true
        Layout.topMargin: 4
        font.bold: true
    }

    ColumnLayout {
        x: 20
        y: 16
        width: root.availableWidth - 40
        spacing: 10

        Header { text: root.t("Global (funktionieren überall)") }
        Label {
            objectName: "recorderHint"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: root.secondary
            text: root.t("Klicken und das Tastenkürzel drücken. Esc bricht ab, die Rücktaste entfernt es.")
        }

        GridLayout {
            objectName: "globalSection"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 8

            RowLabel { text: root.settings.shortcutLabel("togglePanel", root.settings.language) }
            Recorder { name: "togglePanel" }

            RowLabel { text: root.settings.shortcutLabel("pastePlainLast", root.settings.language) }
            Recorder { name: "pastePlainLast" }
            Note {
                text: root.t("Fügt den zuletzt kopierten Text ohne Formatierung in die aktive App ein – ohne das Panel zu öffnen.")
            }

            RowLabel { text: root.settings.shortcutLabel("openPalette", root.settings.language) }
            Recorder { name: "openPalette" }

            RowLabel { text: root.settings.shortcutLabel("voicePaste", root.settings.language) }
            Recorder { name: "voicePaste" }
            Note {
                objectName: "voicePasteNote"
                text: root.tab.voicePasteNote(root.settings.language)
            }

            RowLabel { text: root.t("Diktat – wörtlich einfügen:") }
            ComboBox {
                id: dictationPicker
                objectName: "dictationPicker"
                Layout.preferredWidth: 280
                // The option keys, never the texts: a new model on a language switch would reset
                // the choice shown.
                model: root.tab.dictationOptionKeys
                currentIndex: root.tab.dictationUsesFnShift ? 0 : 1
                displayText: root.t(currentText)
                delegate: ItemDelegate {
                    required property string modelData
                    required property int index
                    width: dictationPicker.width
                    text: root.t(modelData)
                    highlighted: dictationPicker.highlightedIndex === index
                }
                onActivated: (index) => root.tab.chooseDictationUsesFnShift(index === 0)
            }

            RowLabel {
                visible: root.tab.showsDictationRecorder
                text: root.settings.shortcutLabel("voiceDictation", root.settings.language)
            }
            Recorder {
                visible: root.tab.showsDictationRecorder
                name: "voiceDictation"
            }
            Note {
                text: root.t("Halten, Text sprechen, loslassen – das Gesagte wird wörtlich an der Cursorposition eingefügt. Die Sprachleiste zeigt die Aufnahme.")
            }
        }

        Header { text: root.t("Im Panel (fest belegt)") }

        GridLayout {
            objectName: "panelLegend"
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            columns: 2
            columnSpacing: 12
            rowSpacing: 6

            Repeater {
                model: root.tab.legendRows(root.settings.language)
                delegate: Label {
                    required property var modelData
                    required property int index
                    objectName: "legendKeys_" + index
                    Layout.row: index
                    Layout.column: 0
                    text: modelData.keys
                    font.pixelSize: 12
                }
            }
            Repeater {
                model: root.tab.legendRows(root.settings.language)
                delegate: Label {
                    required property var modelData
                    required property int index
                    objectName: "legendMeaning_" + index
                    Layout.row: index
                    Layout.column: 1
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: modelData.meaning
                    color: root.secondary
                }
            }
        }
    }
}
