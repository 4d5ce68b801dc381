import QtQuick

// The panel's bottom line under a divider: the status on the left (the warning that pastes
// only reach the clipboard, a key legend or the bar of the marked rows), "esc" on the right.
// Everything it shows comes from the model's footer.
Item {
    id: footer

    required property var panel
    required property var icons

    readonly property var content: footer.panel.footer
    readonly property string status: footer.content.status

    implicitHeight: 1 + 8 + row.implicitHeight + 8

    Rectangle { width: parent.width; height: 1; color: Theme.separator }

    readonly property alias hintRow: row

    Row {
        id: row
        x: 14
        y: 9
        // The spacer before "esc" takes what is left; a status too long for it is cut.
        width: Math.max(0, parent.width - 28 - closeHint.width - 10)
        spacing: 6
        clip: true

        // The warning.
        Loader {
            active: footer.status === "pasteWarning"
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Component {
                Row {
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: footer.icons
                        symbol: footer.content.warningSymbol
                        tint: Theme.orange
                        side: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: footer.content.warningText
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Text {
                        id: setupLink
                        anchors.verticalCenter: parent.verticalCenter
                        text: footer.content.warningButton
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.underline: setupArea.containsMouse
                        color: Theme.accent
                        MouseArea {
                            id: setupArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: footer.panel.openAccessibilitySetup()
                        }
                    }
                }
            }
        }

        // The bar of the marked rows or of the stack marks.
        Loader {
            active: footer.content.barText !== ""
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Component {
                Row {
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: footer.icons
                        symbol: footer.content.barSymbol
                        tint: Theme.accent
                        side: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: footer.content.barText
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.accent
                    }
                }
            }
        }

        Repeater {
            model: footer.content.hints
            delegate: KeyHint {
                required property var modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                keys: modelData.keys
                label: modelData.label
                // A hint cut in the middle of its keys reads as another shortcut: one that
                // does not fit whole is left out.
                opacity: x + width <= row.width ? 1 : 0
            }
        }
    }

    KeyHint {
        id: closeHint
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: row.y + (row.height - height) / 2
        keys: footer.content.closeHint.keys
        label: footer.content.closeHint.label
    }
}
