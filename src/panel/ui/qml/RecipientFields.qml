import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The recipient block of a template: gender, salutation language, first and last name, with a
// summary of what was detected, a warning while the salutation lacks a gender, the previewed
// salutation line and, while a language model may read the sources, the AI detection. The
// rules are RecipientFieldsView's (`fields`); the values it edits belong to the host.
Rectangle {
    id: block

    required property var fields
    property var icons
    property var texts: null

    function t(key) { return block.texts ? (block.texts.revision, block.texts.t(key)) : key }

    readonly property var values: block.fields ? block.fields.values : null
    readonly property var genderOptions: [
        { value: "male", label: block.t("Herr") },
        { value: "female", label: block.t("Frau") },
        { value: "neutral", label: block.t("Neutral") }
    ]
    readonly property var languageOptions: [
        { value: "german", label: "DE" },
        { value: "english", label: "EN" },
        { value: "italian", label: "IT" },
        { value: "french", label: "FR" }
    ]

    // The pencil opens every control with a short ease-out of the block's height; other changes
    // of the height (a field appearing, the preview) follow at once. The ease-out ends the
    // opening, not a timer started by the click: the new height arrives only with the next
    // frame, which a busy machine delivers after any such timer had run out.
    property bool expanding: false
    implicitHeight: stack.implicitHeight + 20
    Behavior on implicitHeight {
        enabled: block.expanding
        NumberAnimation {
            duration: 120
            easing.type: Easing.OutQuad
            onRunningChanged: if (!running) block.expanding = false
        }
    }
    clip: true
    radius: 8
    color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                   Theme.quaternaryFill.a * 0.25)

    ColumnLayout {
        id: stack
        x: 10
        y: 10
        width: block.width - 20
        spacing: 8

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon {
                icons: block.icons
                symbol: "person.crop.circle"
                tint: Theme.accent
                side: 11
            }
            Text {
                text: block.t("Empfänger")
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            // The header's free room: the hint gives way first, then the AI button's title, so
            // the pencil always stays whole inside the block.
            Text {
                objectName: "detectedHint"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                visible: block.fields.detectedFromCopy && !block.fields.expanded
                text: block.t("aus letzter Kopie erkannt")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 10
                color: Theme.tertiaryText
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            BusyIndicator {
                objectName: "aiProgress"
                visible: block.fields.aiControlVisible && block.fields.aiRunning
                running: visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            AbstractButton {
                id: aiButton
                objectName: "aiButton"
                visible: block.fields.aiControlVisible && !block.fields.aiRunning
                focusPolicy: Qt.NoFocus
                Layout.fillWidth: true
                Layout.minimumWidth: 30
                Layout.maximumWidth: implicitWidth
                implicitWidth: aiLabel.implicitWidth
                implicitHeight: aiLabel.implicitHeight
                hoverEnabled: true
                ToolTip.visible: aiButton.hovered
                ToolTip.delay: 600
                ToolTip.text: block.fields.aiHelpText
                onClicked: block.fields.detectWithAI()
                contentItem: RowLayout {
                    id: aiLabel
                    spacing: 3
                    SymbolIcon {
                        icons: block.icons
                        symbol: "sparkles"
                        tint: Theme.accent
                        side: 10
                    }
                    Text {
                        objectName: "aiButtonTitle"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: block.fields.aiButtonTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 10
                        color: Theme.accent
                    }
                    SymbolIcon {
                        visible: block.fields.aiIsCloud
                        icons: block.icons
                        symbol: "exclamationmark.triangle.fill"
                        tint: Theme.orange
                        side: 10
                    }
                    Rectangle {
                        visible: !block.fields.aiIsCloud
                        Layout.preferredWidth: 5
                        Layout.preferredHeight: 5
                        radius: 2.5
                        color: Theme.green
                    }
                }
            }
            AbstractButton {
                id: pencil
                objectName: "expandButton"
                visible: !block.fields.expanded
                focusPolicy: Qt.NoFocus
                implicitWidth: 14
                implicitHeight: 14
                hoverEnabled: true
                ToolTip.visible: pencil.hovered
                ToolTip.delay: 600
                ToolTip.text: block.t("Alle Empfänger-Angaben bearbeiten")
                onClicked: {
                    block.expanding = true
                    block.fields.expand()
                }
                contentItem: SymbolIcon {
                    icons: block.icons
                    symbol: "pencil"
                    tint: Theme.secondaryText
                    side: 10
                }
            }
        }

        // All controls.
        RowLayout {
            visible: block.fields.expanded
                     && (block.fields.needsGender || block.fields.showsLanguagePicker)
            spacing: 8
            SegmentedPicker {
                objectName: "genderPicker"
                visible: block.fields.needsGender
                options: block.genderOptions
                current: block.values.gender
                onPicked: (value) => block.fields.chooseGender(value)
            }
            SegmentedPicker {
                id: languagePicker
                objectName: "languagePicker"
                visible: block.fields.showsLanguagePicker
                options: block.languageOptions
                current: block.values.language
                onPicked: (value) => block.fields.chooseLanguage(value)
                HoverHandler { id: languageHover }
                ToolTip.visible: languageHover.hovered
                ToolTip.delay: 600
                ToolTip.text: block.t("Sprache der Anrede")
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: block.fields.expanded
                     && (block.fields.needsFirstName || block.fields.needsLastName)
            spacing: 8
            CardTextField {
                objectName: "firstNameField"
                Layout.fillWidth: true
                visible: block.fields.needsFirstName
                placeholderText: block.t("Vorname")
                text: block.values.firstName
                onTextEdited: block.fields.setFirstName(text)
            }
            CardTextField {
                objectName: "lastNameField"
                Layout.fillWidth: true
                visible: block.fields.needsLastName
                placeholderText: block.t("Nachname")
                text: block.values.lastName
                onTextEdited: block.fields.setLastName(text)
            }
        }

        // Compact: what was detected, and only what is still missing.
        Text {
            objectName: "summaryLine"
            Layout.fillWidth: true
            visible: !block.fields.expanded && block.fields.summaryLine !== ""
            text: block.fields.summaryLine
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.primaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SegmentedPicker {
            objectName: "compactGenderPicker"
            visible: !block.fields.expanded && block.fields.needsGender
                     && block.values.gender === ""
            options: block.genderOptions
            current: block.values.gender
            onPicked: (value) => block.fields.chooseGender(value)
        }
        RowLayout {
            Layout.fillWidth: true
            visible: !block.fields.expanded
                     && (block.fields.missingFirstName || compactFirst.activeFocus
                         || block.fields.missingLastName || compactLast.activeFocus)
            spacing: 8
            // A field being typed in stays until the focus leaves it, though the name is no
            // longer missing after the first letter.
            CardTextField {
                id: compactFirst
                objectName: "compactFirstNameField"
                Layout.fillWidth: true
                visible: block.fields.missingFirstName || activeFocus
                placeholderText: block.t("Vorname")
                text: block.values.firstName
                onTextEdited: block.fields.setFirstName(text)
            }
            CardTextField {
                id: compactLast
                objectName: "compactLastNameField"
                Layout.fillWidth: true
                visible: block.fields.missingLastName || activeFocus
                placeholderText: block.t("Nachname")
                text: block.values.lastName
                onTextEdited: block.fields.setLastName(text)
            }
        }

        // Status line.
        RowLayout {
            objectName: "genderWarning"
            visible: block.fields.showsGenderWarning
            spacing: 4
            SymbolIcon {
                icons: block.icons
                symbol: "exclamationmark.circle"
                tint: Theme.orange
                side: 10
            }
            Text {
                text: block.t("Anrede wählen (Herr/Frau/Neutral)")
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Theme.orange
            }
        }
        RowLayout {
            objectName: "salutationPreview"
            Layout.fillWidth: true
            visible: !block.fields.showsGenderWarning && block.fields.salutationPreview !== ""
            spacing: 5
            SymbolIcon {
                icons: block.icons
                symbol: "arrowtriangle.right.fill"
                tint: Theme.tertiaryText
                side: 7
            }
            Text {
                Layout.fillWidth: true
                text: "„" + block.fields.salutationPreview + "“"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
