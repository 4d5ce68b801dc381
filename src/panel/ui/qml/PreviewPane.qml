import QtQuick
import QtQuick.Controls

// The read-only detail view of one clip: its content in the form of its kind, the action chips
// and the footer. It draws a PreviewPresentation (`presentation`) and decides nothing itself;
// `preview` (a PanelPreview, optional) runs the chips and opens links.
Item {
    id: pane

    required property var presentation
    required property var icons
    required property var texts
    property var preview: null

    readonly property var p: pane.presentation
    readonly property string monoFamily: "DejaVu Sans Mono"
    readonly property alias contentArea: contentArea
    readonly property alias chipsRow: chipsRow

    // The empty state.
    Text {
        anchors.fill: parent
        visible: !pane.p.hasItem
        text: pane.p.emptyText
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.family: Theme.sansFamily
        font.pixelSize: 13
        color: Theme.tertiaryText
    }

    Column {
        anchors.fill: parent
        visible: pane.p.hasItem
        spacing: 0

        Item {
            id: contentArea
            width: parent.width
            height: parent.height - (chipsDivider.visible ? chipsDivider.height + chipsRow.height : 0)
                    - footerDivider.height - footer.height
            clip: true

            Loader {
                anchors.fill: parent
                sourceComponent: pane.p.section === "text" ? textSection
                               : pane.p.section === "link" ? linkSection
                               : pane.p.section === "image" ? imageSection
                               : pane.p.section === "files" ? filesSection
                               : pane.p.section === "color" ? colorSection
                               : null
            }
        }

        Rectangle {
            id: chipsDivider
            visible: pane.p.showsChips
            width: parent.width
            height: 1
            color: Theme.separator
        }

        Flickable {
            id: chipsRow
            objectName: "chipsRow"
            visible: pane.p.showsChips
            width: parent.width
            height: chips.implicitHeight + 14
            contentWidth: chips.implicitWidth + 28
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips
                x: 14
                y: 7
                spacing: 6

                Repeater {
                    model: pane.p.showsChips ? pane.p.chips : []
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        width: chipLabel.implicitWidth + 16
                        height: chipLabel.implicitHeight + 8
                        radius: height / 2
                        color: chipArea.containsMouse ? Theme.quaternaryFill : "transparent"
                        border.width: 1
                        border.color: Theme.separator

                        Row {
                            id: chipLabel
                            anchors.centerIn: parent
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                icons: pane.icons
                                symbol: chip.modelData.symbol
                                side: 9
                                tint: Theme.primaryText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.title
                                textFormat: Text.PlainText
                                font.family: Theme.sansFamily
                                font.pixelSize: 11
                                color: Theme.primaryText
                            }
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (pane.preview) pane.preview.runQuickAction(chip.modelData.index)
                        }
                    }
                }

                // The hint to the command palette with every action.
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: keyCap.implicitWidth + 8
                        height: keyCap.implicitHeight + 2
                        radius: 4
                        color: Theme.quaternaryFill
                        Text {
                            id: keyCap
                            anchors.centerIn: parent
                            text: pane.p.showsChips ? (pane.texts.revision, pane.texts.shortcut(Qt.ControlModifier, "K")) : ""
                            textFormat: Text.PlainText
                            font.family: Theme.sansFamily
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: Theme.tertiaryText
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.p.allActionsText
                        textFormat: Text.PlainText
                        font.family: Theme.sansFamily
                        font.pixelSize: 10
                        color: Theme.tertiaryText
                    }
                }
            }
        }

        Rectangle {
            id: footerDivider
            width: parent.width
            height: 1
            color: Theme.separator
        }

        Item {
            id: footer
            objectName: "previewFooter"
            width: parent.width
            height: footerRow.implicitHeight + 16
            clip: true

            // The labels wrap onto a second line rather than run past the pane's edge, so the
            // orange warning is always read whole.
            Flow {
                id: footerRow
                x: 14
                y: 8
                width: parent.width - 28
                spacing: 12

                Repeater {
                    model: [
                        { symbol: "app", text: pane.p.appName, shown: pane.p.appName !== "", warning: false },
                        { symbol: "clock", text: pane.p.createdText, shown: true, warning: false },
                        { symbol: "internaldrive", text: pane.p.sizeText, shown: true, warning: false },
                        { symbol: "timer", text: pane.p.expiryText, shown: pane.p.expires, warning: true }
                    ]
                    delegate: Row {
                        required property var modelData
                        objectName: "footerLabel_" + modelData.symbol
                        visible: modelData.shown
                        spacing: 4
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: pane.icons
                            symbol: modelData.symbol
                            side: 11
                            tint: modelData.warning ? Theme.orange : Theme.secondaryText
                        }
                        // Never wider than a line: the warning wraps, a long name is cut.
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, footerRow.width - 15)
                            wrapMode: modelData.warning ? Text.WordWrap : Text.NoWrap
                            elide: modelData.warning ? Text.ElideNone : Text.ElideRight
                            text: modelData.text
                            textFormat: Text.PlainText
                            font.family: Theme.sansFamily
                            font.pixelSize: 11
                            color: modelData.warning ? Theme.orange : Theme.secondaryText
                        }
                    }
                }
            }
        }
    }

    Component {
        id: textSection
        ScrollView {
            id: textScroll
            objectName: "textSection"
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Column {
                width: textScroll.availableWidth
                spacing: 10
                topPadding: 16
                bottomPadding: 16

                TextEdit {
                    objectName: "previewText"
                    x: 16
                    width: parent.width - 32
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: pane.p.rich ? TextEdit.RichText : TextEdit.PlainText
                    text: pane.p.text
                    font.family: pane.p.monospaced ? pane.monoFamily : Theme.sansFamily
                    font.pixelSize: pane.p.fontSize
                    color: Theme.primaryText
                    selectionColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3)
                    selectedTextColor: Theme.primaryText
                }

                Row {
                    visible: pane.p.truncated
                    x: 16
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: pane.icons
                        symbol: "text.append"
                        side: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.p.notice
                        textFormat: Text.PlainText
                        font.family: Theme.sansFamily
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }

    Component {
        id: linkSection
        Item {
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 12

                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icons: pane.icons
                    symbol: "link.circle.fill"
                    side: 40
                    tint: Theme.accent
                }
                Text {
                    visible: pane.p.linkHost !== ""
                    width: parent.width - 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: pane.p.linkHost
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.sansFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Item {
                    width: parent.width - 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: Math.min(linkText.implicitHeight, linkMetrics.height * 4)
                    clip: true
                    TextEdit {
                        id: linkText
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        horizontalAlignment: TextEdit.AlignHCenter
                        textFormat: TextEdit.PlainText
                        text: pane.p.text
                        font.family: pane.monoFamily
                        font.pixelSize: 12
                        color: Theme.secondaryText
                    }
                    FontMetrics { id: linkMetrics; font: linkText.font }
                }
                // The link goes on past its four lines; quick look shows it whole.
                Text {
                    objectName: "linkContinues"
                    visible: linkText.implicitHeight > linkMetrics.height * 4 + 1
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "…"
                    font: linkText.font
                    color: Theme.secondaryText
                }
                CardButton {
                    objectName: "openLinkButton"
                    visible: pane.p.canOpenLink
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pane.p.openLinkText
                    font.family: Theme.sansFamily
                    font.pixelSize: 13
                    onClicked: if (pane.preview) pane.preview.openLink(pane.p.link)
                }
            }
        }
    }

    Component {
        id: imageSection
        Item {
            Image {
                objectName: "previewImage"
                visible: pane.p.imagePath !== ""
                anchors.fill: parent
                anchors.margins: 16
                fillMode: Image.PreserveAspectFit
                asynchronous: false
                cache: false
                smooth: true
                source: pane.p.imagePath !== "" ? "image://panelimages/" + pane.p.imagePath : ""
            }
            BusyIndicator {
                visible: pane.p.imagePath === ""
                running: visible
                anchors.centerIn: parent
                width: 20
                height: 20
            }
        }
    }

    Component {
        id: filesSection
        ScrollView {
            id: filesScroll
            clip: true
            contentWidth: availableWidth

            Column {
                width: filesScroll.availableWidth
                spacing: 8
                topPadding: 16
                bottomPadding: 16

                Repeater {
                    model: pane.p.files
                    delegate: Row {
                        required property var modelData
                        objectName: "fileRow"
                        x: 16
                        width: parent.width - 32
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: pane.icons
                            symbol: modelData.symbol
                            side: 20
                            tint: Theme.secondaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 28
                            text: modelData.path
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.family: Theme.sansFamily
                            font.pixelSize: 12
                            color: Theme.primaryText
                        }
                    }
                }

                Text {
                    objectName: "moreFiles"
                    visible: text !== ""
                    x: 16
                    width: parent.width - 32
                    text: pane.p.moreFilesText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.sansFamily
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
        }
    }

    Component {
        id: colorSection
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 14

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    height: 120
                    // The shadow in the colour itself, a soft rim below the swatch.
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            x: -index * 2
                            y: 6 - index * 2
                            width: 120 + index * 4
                            height: 120 + index * 4
                            radius: 12 + index * 2
                            color: Qt.rgba(pane.p.swatchColor.r, pane.p.swatchColor.g,
                                           pane.p.swatchColor.b, pane.p.swatchColor.a * 0.35 / (index + 2))
                        }
                    }
                    Rectangle {
                        objectName: "swatch"
                        anchors.fill: parent
                        radius: 12
                        color: pane.p.swatchColor
                        border.width: 1
                        border.color: Theme.separator
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pane.p.text
                    textFormat: Text.PlainText
                    font.family: pane.monoFamily
                    font.pixelSize: 14
                    color: Theme.primaryText
                }
                Column {
                    visible: pane.p.colorParsed
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    Repeater {
                        model: [pane.p.hexLine, pane.p.rgbLine]
                        delegate: TextEdit {
                            required property var modelData
                            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            text: modelData
                            font.family: pane.monoFamily
                            font.pixelSize: 12
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }
    }
}
