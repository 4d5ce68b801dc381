import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Answering a received text in its own window. The compose form: the received text, the
// recipient (salutation, first and last name, prefilled when the form is shown) with a warning
// while a name lacks its salutation or else the greeting the reply will begin with, the
// instruction (Return starts the draft, also while the button waits for a salutation), the
// @-mention chips, the six tones and the footer. "Entwurf erstellen" replaces the form by the
// draft card for good. The rules are ReplyComposerModel's (`model`); paste and cancel go to the
// host, which closes the window; Escape is the host's.
Rectangle {
    id: card

    required property var model
    property var icons
    property var texts: null
    property real fontSize: 14

    signal paste(string text)
    signal cancel()

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    readonly property bool composing: card.model.phase === "compose"
    readonly property var values: card.model.recipient
    readonly property var genderOptions: [
        { value: "male", label: card.t("Herr") },
        { value: "female", label: card.t("Frau") },
        { value: "neutral", label: card.t("Neutral") }
    ]

    implicitWidth: 600
    implicitHeight: 640
    radius: 12
    color: Theme.solidMaterial
    border.width: 1
    border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b,
                          Theme.separator.a * 0.6)

    Connections {
        target: card.model
        function onPaste(text) { card.paste(text) }
        function onCancelled() { card.cancel() }
    }

    ColumnLayout {
        id: form
        objectName: "composeForm"
        visible: card.composing
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Component.onCompleted: card.model.appear()

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon {
                icons: card.icons
                symbol: "arrowshape.turn.up.left"
                tint: Theme.accent
                side: 15
            }
            Text {
                objectName: "cardTitle"
                text: card.t("Antwort verfassen")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Item {
                id: badge
                objectName: "providerBadge"
                implicitWidth: badgeRow.implicitWidth
                implicitHeight: badgeRow.implicitHeight
                HoverHandler { id: badgeHover }
                ToolTip.visible: badgeHover.hovered
                ToolTip.delay: 600
                ToolTip.text: card.model.isCloud
                              ? card.t("Cloud-Modus: Inhalte verlassen deinen Computer")
                              : card.t("Lokale KI: alles bleibt auf diesem Computer")
                Row {
                    id: badgeRow
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.model.isCloud
                        icons: card.icons
                        symbol: "exclamationmark.triangle.fill"
                        tint: Theme.orange
                        side: 10
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !card.model.isCloud
                        width: 6
                        height: 6
                        radius: 3
                        color: Theme.green
                    }
                    Text {
                        objectName: "badgeLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.model.isCloud ? card.t("Cloud") : card.t("Lokal")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: card.model.isCloud ? Theme.orange : Theme.secondaryText
                    }
                }
            }
            Item { Layout.fillWidth: true }
        }

        // The received text.
        ScrollView {
            id: received
            objectName: "receivedText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 90
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            background: Rectangle {
                radius: 8
                color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g,
                               Theme.quaternaryFill.b, Theme.quaternaryFill.a * 0.2)
            }
            Text {
                width: received.availableWidth
                padding: 6
                // Clear of the scroll bar, which stays on screen.
                rightPadding: 6 + received.ScrollBar.vertical.width
                text: card.model.sourceText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }

        // The recipient.
        Rectangle {
            objectName: "recipientSection"
            Layout.fillWidth: true
            implicitHeight: recipientStack.implicitHeight + 16
            radius: 8
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.35)
            ColumnLayout {
                id: recipientStack
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SymbolIcon {
                        icons: card.icons
                        symbol: "person.crop.circle"
                        tint: Theme.accent
                        side: 11
                    }
                    Text {
                        text: card.t("Antwort an:")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    SegmentedPicker {
                        objectName: "genderPicker"
                        options: card.genderOptions
                        current: card.values.gender
                        onPicked: (value) => card.model.chooseGender(value)
                    }
                    CardTextField {
                        objectName: "firstNameField"
                        Layout.preferredWidth: 110
                        font.pixelSize: 12
                        placeholderText: card.t("Vorname")
                        text: card.values.firstName
                        onTextEdited: card.model.setFirstName(text)
                    }
                    CardTextField {
                        objectName: "lastNameField"
                        Layout.preferredWidth: 130
                        font.pixelSize: 12
                        placeholderText: card.t("Nachname")
                        text: card.values.lastName
                        onTextEdited: card.model.setLastName(text)
                    }
                    Item { Layout.fillWidth: true }
                }
                RowLayout {
                    objectName: "genderWarning"
                    visible: card.model.showsGenderWarning
                    spacing: 4
                    SymbolIcon {
                        icons: card.icons
                        symbol: "exclamationmark.circle"
                        tint: Theme.orange
                        side: 10
                    }
                    Text {
                        text: card.t("Anrede wählen – wird für die Grußzeile gebraucht")
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: Theme.orange
                    }
                }
                RowLayout {
                    objectName: "greetingPreview"
                    visible: !card.model.showsGenderWarning && card.model.greetingPreview !== ""
                    Layout.fillWidth: true
                    spacing: 5
                    SymbolIcon {
                        icons: card.icons
                        symbol: "arrowtriangle.right.fill"
                        tint: Theme.tertiaryText
                        side: 7
                    }
                    Text {
                        objectName: "greetingLine"
                        Layout.fillWidth: true
                        text: "„" + card.model.greetingPreview + "“"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }

        // The instruction: Return starts the draft, Shift+Return breaks the line.
        TextArea {
            id: instructionField
            objectName: "instructionField"
            Layout.fillWidth: true
            readonly property real lineHeight: fontMetrics.lineSpacing
            Layout.preferredHeight: Math.min(Math.max(contentHeight, 2 * lineHeight),
                                             4 * lineHeight) + topPadding + bottomPadding
            font.pixelSize: 13
            wrapMode: TextEdit.Wrap
            color: Theme.primaryText
            placeholderText: (card.texts ? card.texts.revision : 0, card.model.instructionPlaceholder())
            placeholderTextColor: Theme.tertiaryText
            selectByMouse: true
            leftPadding: 7
            rightPadding: 7
            topPadding: 5
            bottomPadding: 5
            Component.onCompleted: instructionField.text = card.model.instruction
            onTextChanged: if (text !== card.model.instruction) card.model.instruction = text
            onActiveFocusChanged: card.model.setInstructionFocused(activeFocus)
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                card.model.startDraft()
            }
            Keys.onEnterPressed: (event) => card.model.startDraft()
            FontMetrics { id: fontMetrics; font: instructionField.font }
            background: Rectangle {
                radius: 5
                color: Theme.solidMaterial
                border.width: instructionField.activeFocus ? 2 : 1
                border.color: instructionField.activeFocus
                              ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6)
                              : Theme.separator
            }
            Connections {
                target: card.model
                function onInstructionFocusedChanged() {
                    if (card.model.instructionFocused && !instructionField.activeFocus)
                        instructionField.forceActiveFocus()
                }
                function onInstructionChanged() {
                    // A completed mention: typing goes on after it.
                    if (instructionField.text !== card.model.instruction) {
                        instructionField.text = card.model.instruction
                        instructionField.cursorPosition = instructionField.length
                    }
                }
            }
        }

        // The mention chips.
        Row {
            objectName: "mentionChips"
            visible: card.model.mentionSuggestions.length > 0
            spacing: 6
            Repeater {
                model: card.model.mentionSuggestions
                delegate: AbstractButton {
                    id: chip
                    required property string modelData
                    objectName: "mention_" + modelData
                    focusPolicy: Qt.NoFocus
                    leftPadding: 7
                    rightPadding: 7
                    topPadding: 3
                    bottomPadding: 3
                    onClicked: card.model.completeMention(chip.modelData)
                    contentItem: Text {
                        text: "@" + chip.modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.primaryText
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: chip.down ? Theme.quaternaryFill : "transparent"
                        border.width: 1
                        border.color: Theme.separator
                    }
                }
            }
        }

        // The tones.
        Flickable {
            objectName: "toneRow"
            Layout.fillWidth: true
            implicitHeight: toneChips.implicitHeight
            contentWidth: toneChips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: toneChips
                spacing: 6
                Repeater {
                    model: card.model.tones
                    delegate: AbstractButton {
                        id: tone
                        required property string modelData
                        readonly property bool chosen: card.model.tone === modelData
                        objectName: "tone_" + modelData
                        focusPolicy: Qt.NoFocus
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 4
                        bottomPadding: 4
                        onClicked: card.model.toggleTone(tone.modelData)
                        contentItem: Text {
                            text: (card.texts ? card.texts.revision : 0,
                                   card.model.toneTitle(tone.modelData))
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.primaryText
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: tone.chosen
                                   ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                                   : Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g,
                                             Theme.quaternaryFill.b, Theme.quaternaryFill.a * 0.5)
                        }
                    }
                }
            }
        }

        // The footer.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Row {
                objectName: "mentionFooter"
                visible: card.model.mentionedCount > 0
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icons: card.icons
                    symbol: "at"
                    tint: Theme.secondaryText
                    side: 11
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: (card.texts ? card.texts.revision : 0,
                           card.model.mentionFooter(card.model.mentionedCount))
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
            Item { Layout.fillWidth: true }
            CardButton {
                objectName: "cancelButton"
                text: card.t("Abbrechen")
                onClicked: card.model.cancel()
            }
            CardButton {
                objectName: "startButton"
                text: card.t("Entwurf erstellen")
                isDefault: true
                enabled: card.model.canStartDraft
                onClicked: card.model.startDraft()
            }
        }

        // Typing starts in the instruction, unless a field of the form was clicked first.
        FirstFocusTimer {
            objectName: "instructionFocusTimer"
            fields: form
            running: card.composing
            onDue: card.model.focusInstruction()
        }
    }

    Keys.onReturnPressed: if (card.composing && card.model.canStartDraft) card.model.startDraft()
    Keys.onEnterPressed: if (card.composing && card.model.canStartDraft) card.model.startDraft()

    // The draft phase: the draft card over the whole window.
    Loader {
        id: draftLoader
        objectName: "draftLoader"
        anchors.fill: parent
        active: false
        // A loader is a focus scope: the draft card (and its review sheet, whose Return sends)
        // has the keyboard only while the loader has it, which the form's field held before.
        focus: active
        function show() {
            if (!draftLoader.active && !card.composing && card.model.draftCard !== null) {
                draftLoader.setSource("AIDraftOverlay.qml", {
                    "model": card.model.draftCard,
                    "icons": card.icons,
                    "texts": card.texts,
                    "fontSize": card.fontSize
                })
                draftLoader.active = true
                // The draft card is shown: it asks for the first prompt now.
                card.model.draftCard.begin()
            }
        }
        Connections {
            target: card.model
            function onPhaseChanged() { draftLoader.show() }
        }
        Component.onCompleted: draftLoader.show()
    }
}
