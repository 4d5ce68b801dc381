import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Panel.Cards

// The review of a masked cloud prompt before it is sent: the prompt's text exactly as it will
// leave the computer with its placeholders marked, the masked items as chips (the cross sends
// one in clear), a warning while the detectors still find something, and the instruction part
// of the prompt. A selected passage is masked as well with "Auswahl maskieren" (Ctrl+M).
//
// The rules are PIIReviewModel's (`model`); the sheet calls its send() and cancel() and closes
// nothing itself. While the sheet exists the model holds the clipboard capture paused. It fills
// the space its host gives it; the text grows, the other rows keep their height.
ColumnLayout {
    id: sheet

    required property var model
    property var icons
    property var texts: null

    // The masked text's view, for tests: its selection is the one masked.
    readonly property alias maskedTextView: maskedText
    // What the rows read: the model's values, or empty ones once the host has let the model go
    // before the sheet.
    readonly property var shown: sheet.model && !sheet.modelGone ? sheet.model : ({
        textPart: "", instructionPart: "", placeholders: [], mappingCount: 0, chips: [],
        residualCount: 0, residualItems: [], maskNotice: "", instructionMaskCount: 0,
        showsInstruction: false
    })
    // On screen: created and not hidden. The model holds the capture pause meanwhile.
    readonly property bool onScreen: sheet.completed && sheet.visible
    property bool completed: false
    // A deleted model reads as null but announces nothing to the bindings over it; the model
    // says when it goes.
    property bool modelGone: false

    function t(key) { return sheet.texts ? (sheet.texts.revision, sheet.texts.t(key)) : key }
    function f(key, argument) {
        return sheet.texts ? (sheet.texts.revision, sheet.texts.format(key, String(argument)))
                           : key.replace("%1", String(argument))
    }
    function withAlpha(color, alpha) { return Qt.rgba(color.r, color.g, color.b, color.a * alpha) }

    // Puts the model's text into the view. The user's selection is kept while the text up to
    // its end is the same; a mask or release before or inside it shifts the words, and the old
    // offsets would select other ones (which a second Ctrl+M would mask), so it is dropped.
    function showText() {
        const before = maskedText.text
        const start = maskedText.selectionStart
        const end = maskedText.selectionEnd
        const cursor = maskedText.cursorPosition
        const text = sheet.shown.textPart
        maskedText.text = text
        if (end > start && before.slice(0, end) === text.slice(0, end)) maskedText.select(start, end)
        else maskedText.cursorPosition = Math.min(end > start ? start : cursor, text.length)
    }

    function maskSelection() {
        if (maskedText.selectionEnd <= maskedText.selectionStart) return
        if (sheet.model && !sheet.modelGone) sheet.model.maskSelection(maskedText.selectedText)
    }

    spacing: 10
    focus: true

    Keys.onReturnPressed: if (sheet.model && !sheet.modelGone) sheet.model.send()
    Keys.onEnterPressed: if (sheet.model && !sheet.modelGone) sheet.model.send()

    Component.onCompleted: {
        sheet.showText()
        sheet.completed = true
    }
    onOnScreenChanged: {
        if (!sheet.model || sheet.modelGone) return
        if (sheet.onScreen) sheet.model.appear()
        else sheet.model.disappear()
    }
    Component.onDestruction: if (sheet.model && !sheet.modelGone) sheet.model.disappear()

    Connections {
        target: sheet.model
        function onReviewChanged() { sheet.showText() }
        function onAboutToBeDestroyed() {
            sheet.modelGone = true
            sheet.showText()
        }
    }

    Shortcut {
        objectName: "maskSelectionShortcut"
        sequences: ["Ctrl+M"]
        context: Qt.WindowShortcut
        enabled: sheet.visible
        onActivated: sheet.maskSelection()
    }

    // 1. Header.
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            icons: sheet.icons
            symbol: "shield.lefthalf.filled"
            tint: Theme.green
            side: 14
        }
        Text {
            text: sheet.t("Cloud-Schutz")
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.primaryText
        }
        Text {
            objectName: "maskCount"
            text: sheet.f("Maskierte Stellen: %1", sheet.shown.mappingCount)
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        Item { Layout.fillWidth: true }
        Row {
            objectName: "cloudLabel"
            readonly property string hint: sheet.t("Nur diese maskierte Fassung verlässt deinen Computer")
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                icons: sheet.icons
                symbol: "exclamationmark.triangle.fill"
                tint: Theme.orange
                side: 10
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.t("Cloud")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.orange
            }
            HoverHandler { id: cloudHover }
            ToolTip.visible: cloudHover.hovered
            ToolTip.delay: 600
            ToolTip.text: hint
        }
    }

    // 2. The text part of the masked prompt.
    Rectangle {
        objectName: "maskedTextBox"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 140
        Layout.preferredHeight: Math.max(140, maskedText.implicitHeight)
        radius: 8
        color: sheet.withAlpha(Theme.quaternaryFill, 0.3)

        Flickable {
            id: textFlick
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: maskedText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            TextEdit {
                id: maskedText
                objectName: "maskedText"
                width: textFlick.width
                padding: 10
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: Theme.sansFamily
                font.pixelSize: 13
                color: Theme.primaryText
                selectionColor: sheet.withAlpha(Theme.accent, 0.35)
                selectedTextColor: Theme.primaryText
                // A mouse selection gives the text the keyboard, and a focused text edit takes
                // Ctrl+M for itself before any Shortcut sees it: it masks here as well.
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_M && (event.modifiers & Qt.ControlModifier)) {
                        event.accepted = true
                        sheet.maskSelection()
                    }
                }
            }
        }

        PlaceholderHighlighter {
            objectName: "maskedTextHighlighter"
            document: maskedText.textDocument
            placeholders: sheet.shown.placeholders
            color: Theme.orange
            background: sheet.withAlpha(Theme.orange, 0.28)
            fontFamily: Theme.monoFamily
            pixelSize: 12
            lineSpacing: 3
        }
    }

    // 3. Masking a passage by hand.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SymbolIcon {
            icons: sheet.icons
            symbol: "character.cursor.ibeam"
            side: 10
        }
        Text {
            text: sheet.t("Fehlt etwas? Im Text markieren und maskieren:")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryText
            // One line while it fits (layouts round widths down, hence the ceiling); wraps
            // rather than pushing the button out.
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
        }
        AbstractButton {
            id: maskButton
            objectName: "maskSelectionButton"
            readonly property string hint: sheet.texts
                ? (sheet.texts.revision,
                   sheet.f("Markierte Textstelle zusätzlich maskieren (%1)",
                           sheet.texts.shortcut(Qt.ControlModifier, "M")))
                : ""
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            implicitWidth: maskButtonRow.implicitWidth + 16
            onClicked: sheet.maskSelection()
            background: Rectangle {
                radius: 6
                color: maskButton.down ? Theme.separator : Theme.quaternaryFill
            }
            contentItem: Item {
                Row {
                    id: maskButtonRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: sheet.icons
                        symbol: "hand.raised"
                        tint: Theme.primaryText
                        side: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.t("Auswahl maskieren")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.primaryText
                    }
                }
            }
            HoverHandler { id: maskHover }
            ToolTip.visible: maskHover.hovered
            ToolTip.delay: 600
            ToolTip.text: maskButton.hint
        }
        // Why the last masking of a selection masked nothing.
        Text {
            objectName: "maskNotice"
            visible: sheet.shown.maskNotice !== ""
            text: sheet.shown.maskNotice !== "" ? sheet.t(sheet.shown.maskNotice) : ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.orange
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }

    // 4. One chip per masked item.
    Flickable {
        objectName: "chipRow"
        visible: sheet.shown.mappingCount > 0
        Layout.fillWidth: true
        Layout.preferredHeight: chipRow.implicitHeight
        contentWidth: chipRow.implicitWidth
        contentHeight: chipRow.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chipRow
            spacing: 6
            Repeater {
                model: sheet.shown.chips
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "chip_" + modelData.placeholder
                    implicitWidth: chipContent.implicitWidth + 16
                    implicitHeight: chipContent.implicitHeight + 8
                    width: implicitWidth
                    height: implicitHeight
                    radius: height / 2
                    color: sheet.withAlpha(Theme.orange, 0.1)
                    border.width: 1
                    border.color: sheet.withAlpha(Theme.orange, 0.25)

                    Row {
                        id: chipContent
                        x: 8
                        y: 4
                        spacing: 4
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: sheet.icons
                            symbol: chip.modelData.symbol
                            tint: Theme.orange
                            side: 9
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 140)
                            text: chip.modelData.original
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.pixelSize: 10
                            color: Theme.primaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "→ " + chip.modelData.placeholder
                            textFormat: Text.PlainText
                            font.family: Theme.monoFamily
                            font.pixelSize: 9
                            color: Theme.secondaryText
                        }
                        Item {
                            objectName: "release_" + chip.modelData.placeholder
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            SymbolIcon {
                                anchors.centerIn: parent
                                icons: sheet.icons
                                symbol: "xmark"
                                side: 8
                            }
                            HoverHandler { id: releaseHover }
                            ToolTip.visible: releaseHover.hovered
                            ToolTip.delay: 600
                            ToolTip.text: sheet.t("Nicht maskieren (Klartext senden)")
                            TapHandler {
                                onTapped: if (sheet.model && !sheet.modelGone) sheet.model.release(chip.modelData.placeholder)
                            }
                        }
                    }
                }
            }
        }
    }

    // 5. What the detectors still find, and what may be personal: each named, masked with
    // one click.
    Row {
        objectName: "residualWarning"
        visible: sheet.shown.residualCount > 0
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            icons: sheet.icons
            symbol: "exclamationmark.triangle.fill"
            tint: Theme.orange
            side: 11
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.f("Noch mögliche sensible Stellen: %1 – bitte prüfen",
                          sheet.shown.residualCount)
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.orange
        }
    }
    Flow {
        objectName: "residualItems"
        visible: sheet.shown.residualCount > 0
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: sheet.shown.residualItems
            delegate: AbstractButton {
                id: residualButton
                required property var modelData
                objectName: "residual_" + modelData.original
                focusPolicy: Qt.NoFocus
                implicitWidth: residualRow.implicitWidth + 16
                implicitHeight: residualRow.implicitHeight + 8
                onClicked: if (sheet.model && !sheet.modelGone)
                               sheet.model.maskResidual(residualButton.modelData.original)
                background: Rectangle {
                    radius: height / 2
                    color: sheet.withAlpha(Theme.orange, residualButton.down ? 0.25 : 0.1)
                    border.width: 1
                    border.color: sheet.withAlpha(Theme.orange, 0.4)
                }
                contentItem: Item {
                    Row {
                        id: residualRow
                        anchors.centerIn: parent
                        spacing: 4
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: sheet.icons
                            symbol: residualButton.modelData.symbol
                            tint: Theme.orange
                            side: 9
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 160)
                            text: residualButton.modelData.original
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.pixelSize: 10
                            color: Theme.primaryText
                        }
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: sheet.icons
                            symbol: "hand.raised"
                            tint: Theme.orange
                            side: 9
                        }
                    }
                }
                HoverHandler { id: residualHover }
                ToolTip.visible: residualHover.hovered
                ToolTip.delay: 600
                ToolTip.text: sheet.t("Diese Stelle maskieren")
            }
        }
    }

    // 6. The instruction part, shown on demand.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        AbstractButton {
            id: instructionToggle
            objectName: "instructionToggle"
            focusPolicy: Qt.NoFocus
            Layout.fillWidth: true
            implicitHeight: toggleRow.implicitHeight
            onClicked: if (sheet.model && !sheet.modelGone) sheet.model.showsInstruction = !sheet.model.showsInstruction
            background: null
            contentItem: Item {
                Row {
                    id: toggleRow
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: sheet.icons
                        symbol: "chevron.right"
                        side: 9
                        rotation: sheet.shown.showsInstruction ? 90 : 0
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sheet.shown.instructionMaskCount > 0
                        icons: sheet.icons
                        symbol: "shield.lefthalf.filled"
                        tint: Theme.orange
                        side: 10
                    }
                    Text {
                        objectName: "instructionTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.shown.instructionMaskCount > 0
                              ? sheet.f("Deine Anweisung – maskierte Stellen: %1",
                                        sheet.shown.instructionMaskCount)
                              : sheet.t("KI-Anweisung anzeigen (wird mitgesendet)")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: sheet.shown.instructionMaskCount > 0 ? Font.Medium
                                                                          : Font.Normal
                        color: sheet.shown.instructionMaskCount > 0 ? Theme.orange
                                                                    : Theme.secondaryText
                    }
                }
            }
        }

        Rectangle {
            objectName: "instructionBox"
            visible: sheet.shown.showsInstruction
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(120, instructionText.implicitHeight)
            radius: 6
            color: sheet.withAlpha(Theme.quaternaryFill, 0.2)

            Flickable {
                id: instructionFlick
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: instructionText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                TextEdit {
                    id: instructionText
                    objectName: "instructionText"
                    width: instructionFlick.width
                    padding: 6
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.sansFamily
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    selectionColor: sheet.withAlpha(Theme.accent, 0.35)
                    selectedTextColor: Theme.primaryText
                    text: sheet.shown.instructionPart
                }
            }

            PlaceholderHighlighter {
                objectName: "instructionHighlighter"
                document: instructionText.textDocument
                placeholders: sheet.shown.placeholders
                color: Theme.orange
                background: sheet.withAlpha(Theme.orange, 0.3)
                fontFamily: Theme.monoFamily
                pixelSize: 10
            }
        }
    }

    // 7. Footer.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: sheet.t("Die Zuordnung bleibt auf diesem Computer – die Cloud sieht nur Platzhalter.")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.tertiaryText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        CardButton {
            objectName: "cancelButton"
            text: sheet.t("Abbrechen")
            onClicked: if (sheet.model && !sheet.modelGone) sheet.model.cancel()
        }
        CardButton {
            objectName: "sendButton"
            text: sheet.t("Geprüft senden")
            isDefault: true
            onClicked: if (sheet.model && !sheet.modelGone) sheet.model.send()
        }
    }
}
