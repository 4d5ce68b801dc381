import QtQuick
import QtQuick.Controls

// The content of the floating panel: backdrop, rounded clip and hairline border; the header,
// the list beside the preview; the overlay cards over their dimmed backdrop and the toast. The
// content fades and scales in on every show.
//
// Without a compositing manager the window's transparent pixels would show black: the panel
// is square then, over an opaque ground that neither fades nor scales.
Item {
    id: root

    required property var panel
    required property var formatter
    required property var icons
    required property var texts
    required property var controller

    readonly property real fontSize: root.controller.displayFontSize
    readonly property real cornerRadius: root.controller.compositing ? Theme.cornerRadius : 0
    readonly property alias header: header
    readonly property alias itemList: itemList
    readonly property alias chipBar: chipBar
    readonly property alias suggestionRow: suggestionRow
    readonly property alias footer: footer
    readonly property alias backdrop: backdrop
    readonly property alias overlayHost: overlayHost
    readonly property alias previewPane: previewPane

    anchors.fill: parent

    // The desktop's colour scheme chooses the colour set of every view of this engine.
    Binding {
        target: Theme
        property: "dark"
        value: root.controller.colorScheme === "dark"
    }

    // The show cycle of the model: hidden at once on a show, faded and scaled in when the
    // content appears at the next turn.
    Connections {
        target: root.panel
        function onContentAppearedChanged() {
            appear.stop()
            if (root.panel.contentAppeared) {
                appear.start()
            } else {
                content.opacity = 0
                content.scale = 0.97
            }
        }
    }
    Connections {
        target: root.controller
        function onDidShow() { header.focusSearch() }
    }

    ParallelAnimation {
        id: appear
        NumberAnimation { target: content; property: "opacity"; to: 1; duration: 150; easing.type: Easing.OutQuad }
        NumberAnimation { target: content; property: "scale"; to: 1; duration: 150; easing.type: Easing.OutQuad }
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.controller.compositing
        color: Theme.backdrop
    }

    Item {
        id: content
        anchors.fill: parent

        PanelBackground {
            id: backdrop
            anchors.fill: parent
            radius: root.cornerRadius
            tintOpacity: root.controller.backdropTintOpacity
        }

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: 1

            SearchHeader {
                id: header
                width: parent.width
                panel: root.panel
                icons: root.icons
                texts: root.texts
                captureModeRaw: root.controller.captureModeRaw
                fontSize: root.fontSize
            }

            SuggestionRow {
                id: suggestionRow
                width: parent.width
                height: implicitHeight
                panel: root.panel
                icons: root.icons
                texts: root.texts
            }

            ChipBar {
                id: chipBar
                onMenuClosed: header.focusSearch()
                width: parent.width
                height: implicitHeight
                panel: root.panel
                icons: root.icons
                texts: root.texts
                fontSize: root.fontSize
            }

            Rectangle { width: parent.width; height: 1; color: Theme.separator }

            Item {
                id: listAndPreview
                width: parent.width
                height: column.height - header.height - suggestionRow.height - chipBar.height
                        - 1 - footer.height
                readonly property bool previewShown: root.controller.showsPreview(width)
                readonly property real listWidth: root.controller.listWidth(width, root.panel.listFraction)

                ItemList {
                    id: itemList
                    onRowMenuClosed: header.focusSearch()
                    x: 0
                    width: listAndPreview.listWidth
                    height: parent.height
                    panel: root.panel
                    formatter: root.formatter
                    icons: root.icons
                    texts: root.texts
                    fontSize: root.fontSize
                    makesRowsAhead: root.controller.hasDrawn
                }

                // The divider between list and preview; dragging it changes the list's share.
                Item {
                    id: divider
                    visible: listAndPreview.previewShown
                    x: listAndPreview.listWidth
                    width: 9
                    height: parent.height
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 1
                        height: parent.height
                        color: Theme.separator
                    }
                    MouseArea {
                        id: dividerArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.SizeHorCursor
                        property real startX: 0
                        onPressed: (mouse) => { startX = mapToGlobal(mouse.x, 0).x }
                        onPositionChanged: (mouse) => {
                            if (pressed) {
                                const dx = mapToGlobal(mouse.x, 0).x - startX
                                if (Math.abs(dx) >= 1) {
                                    root.panel.dragListDivider(dx, listAndPreview.listWidth,
                                                               listAndPreview.width)
                                }
                            }
                        }
                        onReleased: root.panel.endListDividerDrag()
                        ToolTip.visible: containsMouse && !pressed
                        ToolTip.delay: 600
                        ToolTip.text: (root.texts.revision,
                                       root.texts.t("Ziehen: Liste/Vorschau-Aufteilung anpassen"))
                        onCanceled: root.panel.endListDividerDrag()
                    }
                }

                PreviewPane {
                    id: previewPane
                    visible: listAndPreview.previewShown
                    x: listAndPreview.listWidth + divider.width
                    width: Math.max(0, listAndPreview.width - x)
                    height: parent.height
                    presentation: root.panel.preview.presentation
                    preview: root.panel.preview
                    icons: root.icons
                    texts: root.texts
                }
            }

            PanelFooterView {
                id: footer
                width: parent.width
                height: implicitHeight
                panel: root.panel
                icons: root.icons
            }
        }

        // The open overlay card over the dimmed panel, and the rename card of a saved search.
        OverlayHost {
            id: overlayHost
            anchors.fill: parent
            panel: root.panel
            icons: root.icons
            texts: root.texts
            cornerRadius: root.cornerRadius
        }

        PanelToastView {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height
            toast: root.panel.toast
            icons: root.icons
        }

        Rectangle {
            anchors.fill: parent
            radius: root.cornerRadius
            color: "transparent"
            border.width: 1
            border.color: Theme.hairline
        }
    }
}
