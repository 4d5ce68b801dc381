// The paste stack's heads-up display: the clip the next Ctrl+V pastes, how far the stack has
// got, and buttons to go back, skip or cancel. All state and actions come from `hud`
// (PasteStackHUDModel); the window's flags and place are set by QmlPasteStackHUDWindow.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Window {
    id: root

    required property QtObject hud
    // The symbol table (IconTable): every symbol is drawn from the program's own icons, never
    // from a font the desktop may lack.
    required property var icons
    // Whether a compositing manager runs: only then does the clear edge around the rounded
    // card show what lies beneath (an X server without one shows it black). Without one the
    // card fills the window, square and opaque.
    property bool compositing: true

    // Always dark, whatever the desktop's colours.
    readonly property color accentColour: "#4c8dff"
    readonly property color panelColour: "#e61e1f22"
    readonly property color opaquePanelColour: "#1e1f22"
    readonly property color borderColour: "#40ffffff"
    readonly property color primaryColour: "#f2f2f2"
    readonly property color secondaryColour: "#a8a8a8"
    readonly property color tertiaryColour: "#7f7f7f"
    readonly property color quaternaryColour: "#4dffffff"

    width: 480
    height: 64
    visible: false
    color: "transparent"
    title: "Tavrin"

    component HUDButton: ToolButton {
        id: button

        property string help
        property string symbol

        focusPolicy: Qt.NoFocus
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
        font.pixelSize: 11
        font.weight: Font.DemiBold
        opacity: enabled ? 1.0 : 0.35
        // The help stands left of the buttons, never over one: a tool tip takes the clicks on
        // what it covers, and the low window has no room above or below the buttons.
        ToolTip {
            parent: button
            visible: button.hovered && button.help !== ""
            delay: 500
            text: button.help
            x: backButton.x - button.x - width - 6
            y: (button.height - height) / 2
        }
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 11
                height: 11
                sourceSize.width: 22
                sourceSize.height: 22
                source: root.icons.url(button.symbol, root.secondaryColour)
            }
        }
        background: Rectangle {
            radius: width / 2
            color: root.quaternaryColour
            opacity: 0.5
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.compositing ? 6 : 0
        radius: root.compositing ? 14 : 0
        color: root.compositing ? root.panelColour : root.opaquePanelColour
        border.width: 1
        // A border is drawn beside the fill, not over it: without a compositor it must be
        // opaque.
        border.color: root.compositing ? root.borderColour
                                       : Qt.tint(root.opaquePanelColour, root.borderColour)

        // Dragging the background moves the window.
        DragHandler {
            target: null
            onActiveChanged: if (active) root.startSystemMove()
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 4
            anchors.bottomMargin: 4
            spacing: 10

            Image {
                objectName: "stackSymbol"
                Layout.preferredWidth: 15
                Layout.preferredHeight: 15
                sourceSize.width: 30
                sourceSize.height: 30
                source: root.icons.url("square.stack.3d.up.fill", root.accentColour)
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    Text {
                        objectName: "nextLabel"
                        text: root.hud.nextLabel
                        font.pixelSize: 11
                        color: root.secondaryColour
                    }
                    Text {
                        objectName: "preview"
                        Layout.fillWidth: true
                        text: root.hud.preview
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: root.primaryColour
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Text {
                    objectName: "counter"
                    text: root.hud.counter
                    font.pixelSize: 10
                    color: root.tertiaryColour
                }
            }

            Row {
                spacing: 3
                visible: root.hud.dots.length > 0

                Repeater {
                    objectName: "dots"
                    model: root.hud.dots

                    Rectangle {
                        required property string modelData

                        width: 5
                        height: 5
                        radius: 2.5
                        color: modelData === "pending" ? root.quaternaryColour : root.accentColour
                        opacity: modelData === "current" ? 0.5 : 1.0
                    }
                }
            }

            HUDButton {
                id: backButton
                objectName: "backButton"
                symbol: "arrow.uturn.backward"
                help: root.hud.backHelp
                enabled: root.hud.canGoBack
                onClicked: root.hud.back()
            }
            HUDButton {
                objectName: "skipButton"
                symbol: "forward.frame.fill"
                help: root.hud.skipHelp
                onClicked: root.hud.skip()
            }
            HUDButton {
                objectName: "cancelButton"
                symbol: "xmark"
                help: root.hud.cancelHelp
                onClicked: root.hud.cancel()
            }
        }
    }
}
