import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/tavrin/panel/qml"

// The voice panel's content: one rounded card with what the voice session is doing (header),
// the masking review before a cloud request, the editable draft with its recipient fields,
// follow-up row and buttons in the preview, and the footer with the context and where the
// instruction is processed. VoiceBarModel (`bar`) holds every rule, text and size; this view
// only draws it. Escape belongs to the window.
//
// Without a compositing manager the window's transparent pixels would show black: the card
// then lies on an opaque ground.
Item {
    id: root

    required property var bar
    required property var icons
    required property var texts
    property bool compositing: true

    readonly property alias card: card
    readonly property alias editor: editor
    readonly property alias followUpField: followUpField
    readonly property string phase: root.bar ? root.bar.phase : "recording"
    readonly property bool inPreview: root.phase === "preview"
    readonly property bool inReview: root.phase === "cloudReview"

    function t(key) { return root.texts ? (root.texts.revision, root.texts.t(key)) : key }
    function withAlpha(color, alpha) { return Qt.rgba(color.r, color.g, color.b, color.a * alpha) }
    function tintColor(name) {
        return name === "green" ? Theme.green : name === "orange" ? Theme.orange : Theme.accent
    }

    anchors.fill: parent

    // The desktop's colour scheme chooses the colour set of every view of this engine.
    Binding {
        target: Theme
        property: "dark"
        value: root.bar ? root.bar.dark : false
    }

    Component.onCompleted: root.bar.appear()

    // Set while a new bar arrives: the card goes back to its start without animating.
    property bool presenting: false

    // A new panel's bar (the host keeps one view for every panel): the view starts over as a new
    // one would, with nothing of the last panel (no text, undo history, cursor or scroll position
    // in the fields, the keyboard focus with none of them), and the card grows in again.
    function present(newBar) {
        root.presenting = true
        // Setting a field's text forgets its undo history (while the last bar still takes what
        // the field writes back); the fields take the new bar's texts after it.
        editor.text = " "
        followUpField.text = " "
        followUpField.focus = false
        root.bar = newBar
        editor.loadDraft()
        followUpField.text = Qt.binding(() => root.bar.followUp)
        editor.cursorPosition = 0
        draftScroll.contentItem.contentX = 0
        draftScroll.contentItem.contentY = 0
        root.presenting = false
        newBar.appear()
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.compositing
        color: Theme.backdrop
    }

    Item {
        id: card
        objectName: "voiceCard"
        x: 6
        width: parent.width - 12
        // The preview and the review fill the height the bar asked for; the shorter phases
        // keep their content's height, centred.
        height: root.inPreview || root.inReview
                ? parent.height - 12
                : Math.min(parent.height - 12, content.implicitHeight + 32)
        y: (parent.height - height) / 2
        transformOrigin: Item.Center
        scale: root.bar.appeared ? 1 : 0.94
        opacity: root.bar.appeared ? 1 : 0
        Behavior on scale {
            enabled: !root.presenting
            NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: 0.8 }
        }
        Behavior on opacity {
            enabled: !root.presenting
            NumberAnimation { duration: 220; easing.type: Easing.OutQuad }
        }

        PanelBackground {
            id: background
            objectName: "voiceCardBackground"
            anchors.fill: parent
            radius: 16
            tintOpacity: root.bar.tintOpacity
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: root.withAlpha(Theme.separator, 0.5)
        }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            // Header: the phase icon and texts; dragging it moves the panel.
            Item {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight
                WindowDragArea { anchors.fill: parent }
                RowLayout {
                    id: header
                    anchors.fill: parent
                    spacing: 12

                    Item {
                        objectName: "phaseIcon"
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 30
                        EqualizerView {
                            objectName: "equalizer"
                            anchors.centerIn: parent
                            visible: root.bar.iconKind === "equalizer"
                            heights: root.bar.equalizerHeights
                            color: Theme.red
                        }
                        SpinnerView {
                            objectName: "spinner"
                            anchors.centerIn: parent
                            visible: root.bar.iconKind === "spinner"
                            // Not in the hidden window, which keeps the last panel's bar.
                            running: visible && root.Window.window !== null
                                     && root.Window.window.visible
                            width: 20
                            height: 20
                            color: Theme.secondaryText
                        }
                        SymbolIcon {
                            objectName: "phaseSymbol"
                            anchors.centerIn: parent
                            visible: root.bar.iconKind === "symbol"
                            icons: root.icons
                            symbol: root.bar.iconSymbol
                            tint: root.tintColor(root.bar.iconTint)
                            side: root.bar.iconSize + 2
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "phaseTitle"
                            Layout.fillWidth: true
                            text: root.bar.title
                            textFormat: Text.PlainText
                            font.family: Theme.sansFamily
                            font.pixelSize: root.bar.titleStyle === "instruction" ? 13
                                          : root.bar.titleStyle === "message" ? 12 : 14
                            font.weight: root.bar.titleStyle === "instruction" ? Font.Medium
                                       : root.bar.titleStyle === "message" ? Font.Normal
                                       : Font.DemiBold
                            color: root.bar.titleStyle === "message" ? Theme.secondaryText
                                                                      : Theme.primaryText
                            elide: Text.ElideRight
                            maximumLineCount: root.bar.titleStyle === "message" ? 3 : 1
                            wrapMode: root.bar.titleStyle === "message" ? Text.Wrap : Text.NoWrap
                        }
                        Text {
                            objectName: "phaseSubtitle"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: root.bar.subtitle
                            textFormat: Text.PlainText
                            font.family: Theme.sansFamily
                            font.pixelSize: 11
                            color: Theme.tertiaryText
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            // The masking review, while the controller holds one.
            Loader {
                id: review
                objectName: "reviewLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: root.inReview && root.bar.reviewModel !== null
                visible: active
                // A loader is a focus scope: the sheet inside has the keyboard (its Return sends)
                // only while the loader has it, taken each time a review comes.
                focus: active
                sourceComponent: PIIReviewView {
                    model: root.bar.reviewModel
                    icons: root.icons
                    texts: root.texts
                }
            }

            // The recipient of a template draft.
            Loader {
                objectName: "recipientLoader"
                Layout.fillWidth: true
                active: root.inPreview && root.bar.showsRecipientFields
                visible: active
                sourceComponent: RecipientFields {
                    objectName: "recipientFields"
                    fields: root.bar.recipientFields
                    icons: root.icons
                    texts: root.texts
                    Component.onDestruction: if (fields) fields.disappear()
                }
            }

            // The draft editor.
            Rectangle {
                objectName: "draftArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: root.bar.editorHeight + 16
                Layout.minimumHeight: 48
                visible: root.inPreview
                radius: 10
                color: root.withAlpha(Theme.quaternaryFill, 0.4)

                ScrollView {
                    id: draftScroll
                    anchors.fill: parent
                    anchors.margins: 8
                    // The scroll view is the focus scope the editor lies in: the editor has the
                    // keyboard (Return inserts) while the scope has it, taken at each preview.
                    focus: root.inPreview
                    TextArea {
                        id: editor
                        objectName: "draftEditor"

                        // Set while the editor takes the bar's draft. It holds the draft in its
                        // own form (a no-break space as a space, "\r\n" as "\n"): that is no
                        // edit, and is not written back; only the user's changes are.
                        property bool loading: false
                        function loadDraft() {
                            editor.loading = true
                            editor.text = root.bar.draftText
                            editor.loading = false
                        }
                        Component.onCompleted: editor.loadDraft()

                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        font.family: Theme.sansFamily
                        font.pixelSize: 13
                        color: Theme.primaryText
                        selectionColor: root.withAlpha(Theme.accent, 0.35)
                        selectedTextColor: Theme.primaryText
                        padding: 0
                        background: null
                        focus: true
                        onTextChanged: if (!editor.loading && text !== root.bar.draftText) root.bar.draftText = text
                        // Return inserts the draft; Shift+Return starts a new line.
                        Keys.onReturnPressed: (event) => {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                            } else if (root.bar.canInsert) {
                                root.bar.insert()
                            }
                        }
                        Keys.onEnterPressed: (event) => {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                            } else if (root.bar.canInsert) {
                                root.bar.insert()
                            }
                        }
                    }
                }
            }

            // A draft the bar loads or renders again; the user's own edits come back unchanged.
            Connections {
                target: root.bar
                function onDraftTextChanged() {
                    if (!editor.loading && editor.text !== root.bar.draftText) editor.loadDraft()
                }
            }

            // The follow-up instruction, typed or spoken.
            Rectangle {
                objectName: "followUpRow"
                Layout.fillWidth: true
                visible: root.inPreview && root.bar.hasLastGeneration
                implicitHeight: followUpLayout.implicitHeight + 14
                radius: height / 2
                color: root.withAlpha(Theme.quaternaryFill, 0.4)

                RowLayout {
                    id: followUpLayout
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 7
                    anchors.bottomMargin: 7
                    spacing: 6

                    SymbolIcon {
                        icons: root.icons
                        symbol: "bubble.left.and.text.bubble.right"
                        tint: Theme.secondaryText
                        side: 13
                    }
                    TextField {
                        id: followUpField
                        objectName: "followUpField"
                        Layout.fillWidth: true
                        text: root.bar.followUp
                        placeholderText: root.t("Was soll anders sein? – tippen oder 🎙 sprechen …")
                        placeholderTextColor: Theme.tertiaryText
                        font.family: Theme.sansFamily
                        font.pixelSize: 12
                        color: Theme.primaryText
                        padding: 0
                        background: null
                        onTextEdited: root.bar.followUp = text
                        onAccepted: root.bar.sendFollowUp()
                    }
                    AbstractButton {
                        id: microphone
                        objectName: "microphoneButton"
                        implicitWidth: 20
                        implicitHeight: 20
                        focusPolicy: Qt.NoFocus
                        onClicked: root.bar.toggleFollowUpRecording()
                        contentItem: SymbolIcon {
                            icons: root.icons
                            symbol: root.bar.microphoneSymbol
                            tint: root.bar.isRecordingFollowUp ? Theme.red : Theme.secondaryText
                            side: 18
                            SequentialAnimation on opacity {
                                running: root.bar.isRecordingFollowUp
                                loops: Animation.Infinite
                                onStopped: microphone.contentItem.opacity = 1
                                NumberAnimation { to: 0.4; duration: 600; easing.type: Easing.InOutQuad }
                                NumberAnimation { to: 1.0; duration: 600; easing.type: Easing.InOutQuad }
                            }
                        }
                        HoverHandler { id: microphoneHover }
                        ToolTip.visible: microphoneHover.hovered
                        ToolTip.text: root.bar.microphoneToolTip
                    }
                    AbstractButton {
                        objectName: "sendFollowUpButton"
                        implicitWidth: 20
                        implicitHeight: 20
                        focusPolicy: Qt.NoFocus
                        enabled: root.bar.canSendFollowUp
                        onClicked: root.bar.sendFollowUp()
                        contentItem: SymbolIcon {
                            icons: root.icons
                            symbol: "arrow.up.circle.fill"
                            tint: root.bar.canSendFollowUp ? Theme.accent : Theme.tertiaryText
                            side: 18
                        }
                    }
                }
            }

            // The buttons of the draft.
            RowLayout {
                objectName: "buttonRow"
                Layout.fillWidth: true
                visible: root.inPreview
                spacing: 8
                Item { Layout.fillWidth: true }
                CardButton {
                    id: regenerateButton
                    objectName: "regenerateButton"
                    visible: root.bar.hasLastGeneration
                    text: root.t("Neu")
                    leftPadding: 10
                    contentItem: Row {
                        spacing: 5
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: root.icons
                            symbol: "arrow.clockwise"
                            tint: Theme.primaryText
                            side: 12
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: regenerateButton.text
                            font: regenerateButton.font
                            color: Theme.primaryText
                        }
                    }
                    HoverHandler { id: regenerateHover }
                    ToolTip.visible: regenerateHover.hovered
                    ToolTip.text: root.t("Mit gleicher Anweisung neu generieren")
                    onClicked: root.bar.regenerate()
                }
                CardButton {
                    objectName: "discardButton"
                    text: root.t("Verwerfen")
                    onClicked: root.bar.discard()
                }
                CardButton {
                    objectName: "copyButton"
                    text: root.t("Kopieren")
                    enabled: root.bar.canCopy
                    onClicked: root.bar.copyDraft()
                }
                CardButton {
                    objectName: "insertButton"
                    text: root.t("Einfügen")
                    isDefault: true
                    enabled: root.bar.canInsert
                    onClicked: root.bar.insert()
                }
            }

            // Fills what the shorter contents leave of the card.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: root.inReview && !review.active
            }

            // Footer: what the instruction acts on, and where it is processed.
            RowLayout {
                objectName: "footer"
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon {
                    icons: root.icons
                    symbol: "doc.on.clipboard"
                    tint: Theme.tertiaryText
                    side: 10
                }
                Text {
                    objectName: "contextLabel"
                    Layout.fillWidth: true
                    text: root.bar.contextLabel
                    textFormat: Text.PlainText
                    font.family: Theme.sansFamily
                    font.pixelSize: 11
                    color: Theme.tertiaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    objectName: "providerNote"
                    spacing: 4
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: root.bar.isCloudProcessing ? Theme.orange : Theme.green
                    }
                    Text {
                        objectName: "providerText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.bar.providerText
                        font.family: Theme.sansFamily
                        font.pixelSize: 10
                        color: Theme.tertiaryText
                    }
                    HoverHandler { id: providerHover }
                    ToolTip.visible: providerHover.hovered
                    ToolTip.text: root.bar.providerToolTip
                }
            }
        }
    }
}
