import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models

// The "Platzhalter" tab: the built-in placeholders, the user's own, and the salutation forms.
// Every value shown is the controller's; only what the user does goes back to it (edited,
// toggled, clicked), so nothing read while the page loads is written again.
ScrollView {
    id: root
    objectName: "placeholdersPage"

    required property var settings
    required property var tab
    required property var icons

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color tertiary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                              palette.windowText.b, 0.45)
    readonly property color orange: "#e07b00"
    readonly property color red: "#d7302a"
    readonly property int caption: 11

    // The tab fixes the height; the content scrolls inside it.
    implicitHeight: 0
    contentWidth: availableWidth
    clip: true

    Component.onCompleted: root.tab.loadSettings()

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: root.caption
        color: root.secondary
    }
    component Symbol: Image {
        property string symbol
        property color tint
        sourceSize.width: 12
        sourceSize.height: 12
        source: root.icons.url(symbol, tint)
    }
    // A titled group of rows in a rounded box.
    component Section: ColumnLayout {
        id: section
        property string title
        default property alias rows: inner.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            Layout.topMargin: 6
            text: section.title
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inner.implicitHeight + 20
            radius: 8
            color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.15)
            border.color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.45)
            ColumnLayout {
                id: inner
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8
            }
        }
    }

    ColumnLayout {
        id: content
        objectName: "placeholdersContent"
        x: 20
        width: root.availableWidth - 40
        spacing: 8

        Item { Layout.preferredHeight: 4 }

        Section {
            objectName: "builtInSection"
            title: root.t("Eingebaut")
            Repeater {
                model: root.tab.builtInRows
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.preferredWidth: 130
                        text: modelData.placeholder
                        font.family: "monospace"
                        font.pixelSize: 12
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: root.secondary
                        text: modelData.description
                    }
                }
            }
            Caption {
                text: root.t("Platzhalter werden beim Einfügen von Text-Snippets ersetzt, z. B. „Stand {datum}: {zwischenablage}“.")
            }
        }

        Section {
            objectName: "customSection"
            title: root.t("Eigene Platzhalter")
            Repeater {
                model: root.tab.customNames
                delegate: RowLayout {
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "customName_" + index
                        Layout.preferredWidth: 130
                        Layout.maximumWidth: 130
                        elide: Text.ElideRight
                        text: "{" + modelData + "}"
                        font.family: "monospace"
                        font.pixelSize: 12
                    }
                    TextField {
                        objectName: "customValue_" + index
                        Layout.fillWidth: true
                        placeholderText: root.t("Ersetzungstext")
                        text: root.tab.customValue(index, root.tab.revision)
                        onTextEdited: root.tab.setPlaceholderValue(text, index)
                    }
                    ToolButton {
                        objectName: "removePlaceholder_" + index
                        flat: true
                        icon.source: root.icons.url("minus.circle", root.red)
                        icon.color: "transparent"
                        onClicked: root.tab.removePlaceholder(index)
                    }
                }
            }
            Caption {
                objectName: "customEmptyText"
                visible: root.tab.customNames.length === 0
                text: root.t("Noch keine eigenen Platzhalter – lege z. B. {sig} für deine Signatur an.")
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "newNameField"
                    Layout.preferredWidth: 130
                    placeholderText: root.t("kürzel")
                    text: root.tab.newName
                    onTextEdited: root.tab.newName = text
                }
                TextField {
                    objectName: "newValueField"
                    Layout.fillWidth: true
                    placeholderText: root.t("Ersetzungstext")
                    text: root.tab.newValue
                    onTextEdited: root.tab.newValue = text
                    onAccepted: root.tab.addPlaceholder()
                }
                Button {
                    objectName: "addPlaceholderButton"
                    text: root.t("Hinzufügen")
                    enabled: root.tab.canAddPlaceholder
                    onClicked: root.tab.addPlaceholder()
                }
            }
            Label {
                objectName: "nameRuleMessage"
                visible: root.tab.nameRuleMessage !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: root.caption
                color: root.orange
                text: root.tab.nameRuleMessage
            }
        }

        Section {
            objectName: "salutationSection"
            title: root.t("Anrede in Templates")
            Caption {
                text: root.t("Board-Snippets mit {{anrede}} bauen die Grußzeile automatisch: Empfänger, Geschlecht und Sprache werden aus der letzten Kopie erkannt (Grußzeile, Signatur, E-Mail-Adresse – ohne KI). Weitere Felder: {{anrede-locker}}, {{vorname}}, {{nachname}} und Verzweigungen wie {{g:geehrter|geehrte}}. Steht die Sprache der Vorlage fest, legt sie das Suffix fest: {{anrede-it}}, {{anrede-fr}}, {{anrede-locker-en}} – erkannt werden dann nur noch Name und Geschlecht. „Vorlagen …“ bietet gängige Formen je Sprache.")
            }

            Repeater {
                model: root.tab.salutationLayout
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    readonly property int language: modelData.language
                    readonly property bool open: root.tab.isExpanded(language, root.tab.revision)
                    Layout.fillWidth: true
                    spacing: 4

                    // The group's label; a click opens or closes it.
                    Item {
                        objectName: "languageHeader_" + group.language
                        Layout.fillWidth: true
                        implicitHeight: headerRow.implicitHeight + 6
                        RowLayout {
                            id: headerRow
                            y: 3
                            width: parent.width
                            spacing: 6
                            Symbol {
                                symbol: "chevron.right"
                                tint: palette.windowText
                                rotation: group.open ? 90 : 0
                            }
                            Label {
                                text: group.modelData.name
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                            // The formal female form (style 0 is formal).
                            Label {
                                objectName: "languageSample_" + group.language
                                visible: !group.open
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: root.caption
                                color: root.tertiary
                                text: root.tab.sample(group.language, 0, root.tab.revision)
                            }
                            Item { Layout.fillWidth: group.open }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.tab.setExpanded(group.language, !group.open)
                        }
                    }

                    Repeater {
                        model: group.open ? group.modelData.styles : []
                        delegate: ColumnLayout {
                            id: block
                            required property var modelData
                            readonly property int style: modelData.style
                            Layout.fillWidth: true
                            Layout.leftMargin: 18
                            Layout.topMargin: 2
                            Layout.bottomMargin: 2
                            spacing: 4

                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: block.modelData.label
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: root.secondary
                                }
                                Item { Layout.fillWidth: true }
                                ToolButton {
                                    objectName: "presets_" + group.language + "_" + block.style
                                    flat: true
                                    font.pixelSize: 11
                                    text: root.t("Vorlagen …")
                                    onClicked: presetMenu.open()
                                    Menu {
                                        id: presetMenu
                                        objectName: "presetMenu_" + group.language + "_" + block.style
                                        y: parent.height
                                        Instantiator {
                                            model: block.modelData.presets
                                            delegate: MenuItem {
                                                required property string modelData
                                                required property int index
                                                objectName: "preset_" + index
                                                text: modelData
                                                font.pixelSize: 11
                                                onTriggered: root.tab.applyPreset(index, group.language,
                                                                                  block.style)
                                            }
                                            onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                                            onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                                        }
                                    }
                                }
                            }
                            Repeater {
                                model: block.modelData.genders
                                delegate: RowLayout {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Label {
                                        Layout.preferredWidth: 52
                                        font.pixelSize: 11
                                        color: root.tertiary
                                        text: modelData.label
                                    }
                                    TextField {
                                        objectName: "form_" + group.language + "_" + block.style + "_"
                                                    + modelData.gender
                                        Layout.fillWidth: true
                                        font.pixelSize: 12
                                        placeholderText: root.t("Form mit {vorname}/{nachname}")
                                        text: root.tab.form(group.language, block.style,
                                                            modelData.gender, root.tab.revision)
                                        onTextEdited: root.tab.setForm(text, group.language,
                                                                       block.style, modelData.gender)
                                    }
                                }
                            }
                            Label {
                                objectName: "sample_" + group.language + "_" + block.style
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                font.pixelSize: root.caption
                                color: root.tertiary
                                text: "▸ " + root.tab.sample(group.language, block.style,
                                                             root.tab.revision)
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Switch {
                    objectName: "autoInsertSwitch"
                    Layout.alignment: Qt.AlignTop
                    checked: root.tab.salutationAutoInsert
                    onToggled: root.tab.salutationAutoInsert = checked
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: root.t("Bei eindeutiger Erkennung ohne Nachfrage einfügen")
                    }
                    Caption {
                        text: root.t("Nur wenn Geschlecht und Name sicher erkannt wurden und das Template keine weiteren Felder hat – sonst erscheint immer das Formular.")
                    }
                }
            }
            Button {
                objectName: "resetFormsButton"
                text: root.t("Anrede-Formen auf Standard zurücksetzen")
                onClicked: root.tab.resetForms()
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
