import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The settings window: the five global shortcuts and how dictation starts.
Window {
    id: root

    required property var model

    function t(key) { return root.model.text(key, root.model.language) }

    width: 520
    height: content.implicitHeight + 48
    color: palette.window

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: root.width - 48
        spacing: 10

        Label {
            text: root.t("Global (funktionieren überall)")
            font.bold: true
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 8

            Repeater {
                model: root.model.shortcutNames
                delegate: Label {
                    required property string modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    Layout.fillWidth: true
                    text: root.model.shortcutLabel(modelData, root.model.language)
                }
            }
            Repeater {
                model: root.model.shortcutNames
                delegate: ShortcutRecorder {
                    required property string modelData
                    required property int index
                    objectName: "recorder_" + modelData
                    Layout.row: index
                    Layout.column: 1
                    recorder: root.model.recorder(modelData)
                    emptyText: root.t("Kein Shortcut")
                    promptText: root.t("Tastenkürzel drücken …")
                    hintText: root.t("Klicken und das Tastenkürzel drücken. Esc bricht ab, die Rücktaste entfernt es.")
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.t("Diktat – wörtlich einfügen:")
            }
            Switch {
                objectName: "dictationSwitch"
                text: root.t("Umschalt+Super halten (empfohlen)")
                checked: root.model.dictationUsesFnShift
                onToggled: root.model.dictationUsesFnShift = checked
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            opacity: 0.7
            text: root.t("Halten, Text sprechen, loslassen – das Gesagte wird wörtlich an der Cursorposition eingefügt.")
        }
    }
}
