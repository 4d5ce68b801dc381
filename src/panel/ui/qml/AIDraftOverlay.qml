import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The card of a streamed language-model answer (AIDraftModel) in its own window: the answer
// while it arrives, the masking review in its place before a masked request, then an editable
// draft with a refinement row and the actions. The model holds every rule; Escape is the
// window's.
Rectangle {
    id: card

    required property var model
    property var icons: null
    property var texts: null
    property real fontSize: 13

    readonly property bool streaming: card.model ? card.model.isStreaming : false
    readonly property bool reviewing: card.model ? card.model.isReviewing : false
    readonly property bool failed: card.model ? card.model.hasError : false
    readonly property alias editor: editor

    function t(key) { return card.texts ? (card.texts.revision, card.texts.t(key)) : key }

    implicitWidth: 600
    implicitHeight: 640
    radius: 12
    color: Theme.solidMaterial
    border.width: 1
    border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b,
                          Theme.separator.a * 0.6)

    Keys.onReturnPressed: if (card.model.canPaste) card.model.pasteDraft()
    Keys.onEnterPressed: if (card.model.canPaste) card.model.pasteDraft()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // Header: what runs, where it runs and how far it is.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon { icons: card.icons; symbol: "sparkles"; tint: Theme.accent; side: 15 }
            Text {
                objectName: "draftTitle"
                text: card.model.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.primaryText
                elide: Text.ElideRight
                Layout.maximumWidth: 220
            }
            Row {
                id: badge
                objectName: "providerBadge"
                spacing: 4
                visible: card.model.isCloud
                SymbolIcon {
                    icons: card.icons
                    symbol: "exclamationmark.triangle.fill"
                    tint: Theme.orange
                    side: 11
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: card.t("Cloud")
                    font.pixelSize: 11
                    color: Theme.orange
                }
                HoverHandler { id: cloudHover }
                ToolTip.visible: cloudHover.hovered
                ToolTip.text: card.t("Cloud-Modus: Inhalte verlassen deinen Computer")
            }
            Row {
                objectName: "localBadge"
                spacing: 4
                visible: !card.model.isCloud
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.green
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: card.t("Lokal")
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
                HoverHandler { id: localHover }
                ToolTip.visible: localHover.hovered
                ToolTip.text: card.t("Lokale KI: alles bleibt auf diesem Computer")
            }
            Item { Layout.fillWidth: true }
            Row {
                objectName: "statusRow"
                visible: card.streaming
                spacing: 6
                SymbolIcon {
                    icons: card.icons
                    visible: card.model.isMasked
                    symbol: "shield.lefthalf.filled"
                    tint: Theme.green
                    side: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
                SymbolIcon {
                    icons: card.icons
                    visible: card.model.isMasked
                    symbol: "chevron.right"
                    tint: Theme.tertiaryText
                    side: 7
                    anchors.verticalCenter: parent.verticalCenter
                }
                SymbolIcon {
                    id: providerSymbol
                    icons: card.icons
                    symbol: card.model.isCloud ? "cloud.fill" : "cpu"
                    tint: card.model.isCloud ? Theme.orange : Theme.green
                    side: 11
                    anchors.verticalCenter: parent.verticalCenter
                    SequentialAnimation on opacity {
                        running: card.streaming
                        loops: Animation.Infinite
                        NumberAnimation { to: 0.35; duration: 700; easing.type: Easing.InOutQuad }
                        NumberAnimation { to: 1.0; duration: 700; easing.type: Easing.InOutQuad }
                    }
                }
                Text {
                    id: statusLabel
                    objectName: "statusText"
                    text: (card.texts ? card.texts.revision : 0, card.model.statusText)
                    font.pixelSize: 10
                    color: Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                    Behavior on text {
                        SequentialAnimation {
                            NumberAnimation { target: statusLabel; property: "opacity"; to: 0.3; duration: 100; easing.type: Easing.OutQuad }
                            PropertyAction {}
                            NumberAnimation { target: statusLabel; property: "opacity"; to: 1.0; duration: 100; easing.type: Easing.OutQuad }
                        }
                    }
                }
            }
        }

        // The message of a failed stream, verbatim.
        RowLayout {
            objectName: "errorLine"
            Layout.fillWidth: true
            visible: card.failed
            spacing: 6
            SymbolIcon { icons: card.icons; symbol: "xmark.octagon"; tint: Theme.red; side: 13 }
            Text {
                Layout.fillWidth: true
                text: card.model.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.red
            }
        }
        // A failed card hides the text: the message stays under the header and the actions at
        // the bottom.
        Item {
            Layout.fillHeight: true
            visible: card.failed
        }

        // Before a masked request: the review in place of the text.
        Loader {
            id: review
            objectName: "reviewLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: card.reviewing
            visible: active
            // A loader is a focus scope: the sheet inside has the keyboard (its Return sends)
            // only while the loader has it, taken each time a review comes.
            focus: active
            sourceComponent: PIIReviewView {
                model: card.model.reviewModel
                icons: card.icons
                texts: card.texts
            }
        }

        // The answer: read-only while it arrives, then editable.
        Rectangle {
            id: textArea
            objectName: "draftTextArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 160
            visible: !card.reviewing && !card.failed
            radius: 8
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.4)

            ScrollView {
                id: scroller
                anchors.fill: parent
                anchors.margins: 2
                ScrollBar.vertical.policy: card.streaming ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                // Its text follows the model through the Connections below: appended to while the
                // answer arrives, so a long answer is never laid out whole again.
                TextArea {
                    id: editor
                    objectName: "draftEditor"
                    Component.onCompleted: text = card.model.text
                    readOnly: card.streaming
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    font.pixelSize: card.fontSize
                    color: Theme.primaryText
                    leftPadding: 11
                    rightPadding: 11
                    topPadding: 6
                    bottomPadding: 6
                    background: null
                    onTextChanged: if (!card.streaming && text !== card.model.text) card.model.text = text
                }
            }

            // Before the first piece: the dots.
            Column {
                objectName: "waiting"
                anchors.centerIn: parent
                spacing: 10
                opacity: card.streaming && editor.length === 0 ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
                TypingDots { anchors.horizontalCenter: parent.horizontalCenter }
                Text {
                    text: card.t("Entwurf entsteht …")
                    font.pixelSize: 11
                    color: Theme.tertiaryText
                }
            }
        }

        // The refinement: a short instruction revises the finished draft.
        Rectangle {
            objectName: "refinementRow"
            Layout.fillWidth: true
            visible: card.model.canRefine && !card.reviewing && !card.failed
            implicitHeight: refinementLayout.implicitHeight + 14
            radius: height / 2
            enabled: !card.streaming
            opacity: card.streaming ? 0.35 : 1
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.4)
            RowLayout {
                id: refinementLayout
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 7
                anchors.bottomMargin: 7
                spacing: 6
                SymbolIcon {
                    icons: card.icons
                    symbol: "bubble.left.and.text.bubble.right"
                    tint: Theme.secondaryText
                    side: 11
                }
                TextField {
                    id: refinementField
                    objectName: "refinementField"
                    Layout.fillWidth: true
                    text: card.model.refinement
                    placeholderText: card.t("Was soll anders sein? – z. B. „kürzer und per Du“ …")
                    placeholderTextColor: Theme.tertiaryText
                    font.pixelSize: 12
                    color: Theme.primaryText
                    background: null
                    padding: 0
                    focus: card.model.refinementFocused
                    onTextEdited: card.model.refinement = text
                    onActiveFocusChanged: card.model.refinementFocused = activeFocus
                    // Return here sends the refinement, as the arrow does, and goes no further:
                    // the field passes a Return on, which the card would take for "paste".
                    Keys.onReturnPressed: (event) => { event.accepted = true; card.model.submitRefinement() }
                    Keys.onEnterPressed: (event) => { event.accepted = true; card.model.submitRefinement() }
                    Connections {
                        target: card.model
                        function onRefinementFocusedChanged() {
                            if (card.model.refinementFocused) refinementField.forceActiveFocus()
                        }
                    }
                }
                ToolButton {
                    objectName: "refinementSend"
                    enabled: card.model.canSendRefinement
                    padding: 0
                    implicitWidth: 18
                    implicitHeight: 18
                    background: null
                    contentItem: SymbolIcon {
                        icons: card.icons
                        symbol: "arrow.up.circle.fill"
                        tint: card.model.canSendRefinement ? Theme.accent : Theme.tertiaryText
                        side: 16
                    }
                    onClicked: card.model.submitRefinement()
                }
            }
        }

        // The actions.
        RowLayout {
            objectName: "actionRow"
            Layout.fillWidth: true
            visible: !card.reviewing
            spacing: 8
            Text {
                objectName: "caption"
                text: (card.texts ? card.texts.revision : 0, card.model.caption)
                font.pixelSize: 11
                color: Theme.tertiaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            CardButton {
                objectName: "regenerateButton"
                text: card.t("Neu")
                enabled: card.model.canRegenerate
                onClicked: card.model.regenerate()
                ToolTip.visible: hovered
                ToolTip.text: card.t("Komplett neu generieren")
            }
            CardButton {
                objectName: "cancelButton"
                text: (card.texts ? card.texts.revision : 0, card.model.cancelLabel)
                onClicked: card.model.discard()
            }
            CardButton {
                objectName: "copyButton"
                text: card.t("Kopieren")
                enabled: card.model.canCopy
                onClicked: card.model.copyDraft()
            }
            CardButton {
                objectName: "pasteButton"
                text: card.t("Einfügen")
                isDefault: true
                enabled: card.model.canPaste
                onClicked: card.model.pasteDraft()
            }
        }
    }

    // While it arrives the newest text stays in view; at the end the draft shows from the top.
    Connections {
        target: card.model
        // The textChanged that follows a textExtended is already in the editor.
        property bool extended: false
        function onTextExtended(keep, added) {
            if (keep < editor.length) editor.remove(keep, editor.length)
            editor.insert(keep, added)
            extended = true
        }
        function onTextChanged() {
            if (extended) extended = false
            else editor.text = card.model.text
            if (card.streaming) editor.cursorPosition = editor.length
        }
        function onIsStreamingChanged() {
            if (!card.streaming) {
                editor.cursorPosition = 0
                scroller.ScrollBar.vertical.position = 0
            }
        }
    }
}
