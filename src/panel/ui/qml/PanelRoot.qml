import QtQuick

// The content of the floating panel: backdrop, rounded clip and hairline border; the header,
// the list beside the preview; the overlay cards over their dimmed backdrop and the toast. The
// content fades and scales in on every show.
//
// The first frame after start waits for nothing it does not show: the suggestion row, the
// preview, the overlay cards and the toast are made once the window has drawn (within the fade
// in of that first show), and no view of that frame needs Qt Quick Controls.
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
    readonly property Item suggestionRow: suggestionRowSlot.item
    readonly property alias footer: footer
    readonly property alias backdrop: backdrop
    readonly property Item overlayHost: overlayHostSlot.item
    readonly property Item previewPane: previewSlot.item
    // The parts made after the window's first frame are there.
    readonly property bool lateParts: root.controller.hasDrawn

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

            Loader {
                id: suggestionRowSlot
                width: parent.width
                height: item ? item.implicitHeight : 0
                active: root.lateParts
                Component.onCompleted: setSource("SuggestionRow.qml", {
                    panel: root.panel, icons: root.icons, texts: root.texts
                })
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
                height: column.height - header.height - suggestionRowSlot.height - chipBar.height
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
                    lateParts: root.lateParts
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
                        onCanceled: root.panel.endListDividerDrag()
                        HoverTip {
                            shown: dividerArea.containsMouse && !dividerArea.pressed
                            delay: 600
                            text: (root.texts.revision,
                                   root.texts.t("Ziehen: Liste/Vorschau-Aufteilung anpassen"))
                        }
                    }
                }

                Loader {
                    id: previewSlot
                    visible: listAndPreview.previewShown
                    x: listAndPreview.listWidth + divider.width
                    width: Math.max(0, listAndPreview.width - x)
                    height: parent.height
                    active: root.lateParts
                    Component.onCompleted: setSource("PreviewPane.qml", {
                        presentation: root.panel.preview.presentation,
                        preview: root.panel.preview, icons: root.icons, texts: root.texts
                    })
                }
                Binding {
                    target: previewSlot.item
                    when: previewSlot.item !== null
                    property: "presentation"
                    value: root.panel.preview.presentation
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
        Loader {
            id: overlayHostSlot
            anchors.fill: parent
            active: root.lateParts
            Component.onCompleted: setSource("OverlayHost.qml", {
                panel: root.panel, icons: root.icons, texts: root.texts,
                cornerRadius: root.cornerRadius
            })
        }
        Binding {
            target: overlayHostSlot.item
            when: overlayHostSlot.item !== null
            property: "cornerRadius"
            value: root.cornerRadius
        }

        Loader {
            anchors.fill: parent
            active: root.lateParts
            Component.onCompleted: setSource("PanelToastView.qml", {
                toast: root.panel.toast, icons: root.icons
            })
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
