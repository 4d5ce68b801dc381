import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The voice presets of the "KI" tab: every value is the section's; what the user does goes back
// to it (the two fields, "Hinzufügen", a row's remove button). Return in a field adds nothing.
ColumnLayout {
    id: view
    objectName: "voicePresetsView"

    required property var section
    required property var icons

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color red: "#d7302a"
    readonly property int caption: 11

    spacing: 8

    Label {
        objectName: "voicePresetsHeader"
        Layout.fillWidth: true
        Layout.topMargin: 8
        wrapMode: Text.WordWrap
        font.bold: true
        text: view.section.header
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: view.caption
        color: view.secondary
        text: view.section.intro
    }

    Repeater {
        model: view.section.rows
        delegate: RowLayout {
            id: row
            required property var modelData
            objectName: "voicePreset_" + modelData.name
            Layout.fillWidth: true
            Label {
                objectName: "presetName"
                Layout.preferredWidth: 130
                Layout.maximumWidth: 130
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.Medium
                text: row.modelData.quotedName
            }
            Label {
                objectName: "presetInstruction"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: view.caption
                color: view.secondary
                text: row.modelData.instruction
            }
            ToolButton {
                objectName: "removePresetButton"
                Layout.alignment: Qt.AlignVCenter
                flat: true
                icon.source: view.icons.url(view.section.removeSymbol, view.red)
                icon.color: "transparent"
                onClicked: view.section.remove(row.modelData.name)
            }
        }
    }

    RowLayout {
        objectName: "voicePresetEditor"
        Layout.fillWidth: true
        TextField {
            objectName: "presetNameField"
            Layout.preferredWidth: 170
            Layout.alignment: Qt.AlignVCenter
            placeholderText: view.section.namePrompt
            text: view.section.newPresetName
            onTextEdited: view.section.newPresetName = text
        }
        TextField {
            objectName: "presetInstructionField"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            placeholderText: view.section.instructionPrompt
            text: view.section.newPresetInstruction
            onTextEdited: view.section.newPresetInstruction = text
        }
        Button {
            objectName: "addPresetButton"
            Layout.alignment: Qt.AlignVCenter
            text: view.section.addText
            enabled: view.section.canAdd
            onClicked: view.section.add()
        }
    }
}
