import QtQuick

// The header row: magnifying glass, the removable scope and filter tokens, the search field,
// the hidden-hits button, the save-search button and the capture-mode label. Dragging its
// empty parts moves the window. Keys typed into the field go to the panel's key table first.
Item {
    id: header

    required property var panel
    required property var icons
    required property var texts
    property string captureModeRaw: "ein"
    property real fontSize: 14
    readonly property alias searchField: field
    readonly property alias dragArea: dragArea

    implicitHeight: Math.max(field.implicitHeight, 28) + 26

    function focusSearch() { field.forceActiveFocus() }

    Connections {
        target: header.panel
        function onSearchFocusedChanged() {
            if (header.panel.searchFocused && !field.activeFocus) {
                field.forceActiveFocus()
            }
        }
    }

    // Behind everything, margins included: a press on an empty part moves the window.
    WindowDragArea {
        id: dragArea
        anchors.fill: parent
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 12
        spacing: 9

        SymbolIcon {
            id: glass
            anchors.verticalCenter: parent.verticalCenter
            icons: header.icons
            symbol: "magnifyingglass"
            side: header.fontSize + 1
        }

        Repeater {
            id: chips
            model: header.panel.filterChips
            delegate: FilterChip {
                required property var modelData
                anchors.verticalCenter: parent.verticalCenter
                icons: header.icons
                symbol: modelData.symbol
                title: modelData.title
                fontSize: header.fontSize
                onRemoveRequested: header.panel.removeFilterChip(modelData.chip)
            }
        }

        // A plain text input: the placeholder is its own text, shown while the field is empty.
        TextInput {
            id: field
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(80, row.width - glass.width - trailing.width - chipsWidth()
                                - row.spacing * (chips.count + 2))
            function chipsWidth() {
                let sum = 0
                for (let i = 0; i < chips.count; ++i) {
                    const chip = chips.itemAt(i)
                    if (chip) sum += chip.width
                }
                return sum
            }
            readonly property alias placeholderText: placeholder.text
            text: header.panel.query
            color: Theme.primaryText
            selectionColor: Theme.selection
            selectedTextColor: Theme.selectedText
            font.pixelSize: header.fontSize + 4
            topPadding: 6
            bottomPadding: 6
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            focus: true
            onTextEdited: header.panel.query = text
            onActiveFocusChanged: header.panel.searchFocused = activeFocus
            Keys.onPressed: (event) => {
                if (header.panel.handleKeyPress(event.key, event.modifiers)) {
                    event.accepted = true
                }
            }
            Keys.onReleased: (event) => {
                if (header.panel.handleKeyRelease(event.key)) {
                    event.accepted = true
                }
            }

            Text {
                id: placeholder
                anchors.fill: parent
                topPadding: field.topPadding
                bottomPadding: field.bottomPadding
                verticalAlignment: Text.AlignVCenter
                visible: field.text === "" && field.preeditText === ""
                text: header.panel.searchPlaceholder
                textFormat: Text.PlainText
                color: Theme.tertiaryText
                font: field.font
                elide: Text.ElideRight
            }
        }

        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9

            // Lets in the hits of boards outside the active work context.
            Loader {
                active: header.panel.hiddenBoardHitCount >= 1
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Component {
                    Rectangle {
                        width: hiddenRow.implicitWidth + 16
                        height: hiddenRow.implicitHeight + 8
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.quaternaryFill
                        Row {
                            id: hiddenRow
                            anchors.centerIn: parent
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                icons: header.icons
                                symbol: "folder.badge.plus"
                                side: header.fontSize - 5
                            }
                            Text {
                                text: header.panel.hiddenHitsLabel
                                textFormat: Text.PlainText
                                font.pixelSize: header.fontSize - 3
                                font.weight: Font.Medium
                                color: Theme.secondaryText
                            }
                        }
                        HoverHandler { id: hiddenHover }
                        HoverTip {
                            shown: hiddenHover.hovered
                            text: header.panel.hiddenHitsTooltip
                        }
                        TapHandler { onTapped: header.panel.includeOtherContexts = true }
                    }
                }
            }

            Loader {
                active: header.panel.canSaveSearch
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Component {
                    Item {
                        width: header.fontSize + 3
                        height: header.fontSize + 3
                        SymbolIcon {
                            anchors.centerIn: parent
                            icons: header.icons
                            symbol: "bookmark"
                            side: header.fontSize - 1
                        }
                        HoverHandler { id: saveHover }
                        HoverTip {
                            shown: saveHover.hovered
                            text: (header.texts.revision, header.texts.t("Suche als Sammlung sichern"))
                        }
                        TapHandler { onTapped: header.panel.saveSearchAsCollection() }
                    }
                }
            }

            // The capture mode when it is not the normal one; not clickable.
            Loader {
                active: header.captureModeRaw === "aus" || header.captureModeRaw === "vergesslich"
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Component {
                    Row {
                        spacing: 4
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: header.icons
                            symbol: header.captureModeRaw === "aus" ? "pause.circle.fill" : "hourglass"
                            tint: Theme.orange
                            side: 11
                        }
                        Text {
                            text: header.captureModeRaw === "aus"
                                  ? (header.texts.revision, header.texts.t("Aus"))
                                  : header.panel.forgetModeChipText
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.orange
                        }
                        HoverHandler { id: captureHover }
                        HoverTip {
                            shown: captureHover.hovered && header.captureModeRaw === "vergesslich"
                            text: (header.texts.revision,
                                   header.texts.t("Vergesslich-Modus: neue Kopien werden automatisch gelöscht"))
                        }
                    }
                }
            }
        }
    }
}
