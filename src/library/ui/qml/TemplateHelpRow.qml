import QtQuick

// Under a text with template fields: the fields the paste will ask for (built-in values such
// as "datum" in a grey chip, the others in the accent tint), the gender switch, and the note
// that they are asked when pasting.
Item {
    id: help

    required property var editor
    required property var texts
    required property var icons

    implicitHeight: Math.max(flow.implicitHeight, 14)
    height: implicitHeight

    Flow {
        id: flow
        width: parent.width
        spacing: 6

        LibrarySymbol {
            objectName: "templateHelpSymbol"
            height: 16
            icons: help.icons
            symbol: help.editor.templateHelpSymbol
            size: 10
            tint: LibraryTheme.accent
        }
        Repeater {
            model: help.editor.templateFieldChips
            delegate: FieldChip {
                required property var modelData
                text: "{{" + modelData.name + "}}"
                builtIn: modelData.builtIn === true
            }
        }
        FieldChip {
            visible: help.editor.hasGenderSwitch
            text: "{{g:…|…}}"
        }
        Text {
            height: 16
            verticalAlignment: Text.AlignVCenter
            text: (help.texts.revision, help.texts.t("wird beim Einfügen abgefragt"))
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 10
            color: LibraryTheme.tertiaryText
        }
    }
}
