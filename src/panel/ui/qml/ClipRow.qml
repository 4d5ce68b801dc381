import QtQuick

// One entry of the item list: leading icon, title with the search match, meta line, countdown
// of an expiring clip, trailing badges, and the action capsule while the pointer is over it.
// It draws the values it is given and reports clicks on its buttons; the list acts on them.
// What most rows never show (thumbnail, colour swatch, countdown, stack number, board badge)
// is made only for a row that shows it: the first panel after a start makes its rows while
// the user waits for it.
Item {
    id: row

    required property var formatter
    required property var icons
    required property var texts

    property string rowId: ""
    property string title: ""
    property string kind: "text"
    property string kindLabel: ""
    property string plainText: ""
    property var shortcutIndex: null
    property bool isSelected: false
    property var stackIndex: null
    property bool isNew: false
    property bool isPinned: false
    property bool isBoardRow: false
    property var badgeName: null
    property var badgeColor: null
    property var sourceAppName: null
    property var sourceAppBundleID: null
    // The age text ("vor 5 Min."), kept current by the list model.
    property string age: ""
    property var expiresAt: null
    property bool hasThumbnail: false
    property string highlightQuery: ""
    property bool emphasizeShortcut: false
    property real fontSize: 14
    readonly property bool hovered: hover.hovered

    signal pinRequested()
    signal renameRequested()
    signal boardRequested()
    signal keepRequested()
    // The pointer came onto the row. The row's own hover takes the pointer before anything
    // beneath it, so it tells the list, which decides what that selects.
    signal pointerEntered()

    readonly property bool expires: expiresAt !== null && expiresAt !== undefined
    // The current time; ticks every second only for an expiring row.
    property date now: formatter.now()
    // Null unless the text of a colour clip reads as a colour (a row view taking another row's
    // roles one by one may see the kind before the text).
    readonly property var swatch: kind === "color" ? (formatter.swatch(kind, plainText) ?? null)
                                                   : null
    readonly property bool showsThumbnail: thumbnail.item !== null
                                          && thumbnail.item.status === Image.Ready
                                          && thumbnail.item.implicitWidth > 1
    readonly property url appIconSource: sourceAppBundleID ? icons.appIconUrl(sourceAppBundleID) : ""
    readonly property string kindSymbol: ({ text: "text.alignleft", richText: "textformat",
                                            url: "link", image: "photo", file: "doc",
                                            color: "paintpalette" })[kind] || "text.alignleft"

    implicitWidth: 400
    implicitHeight: content.implicitHeight + 14
    opacity: expires ? formatter.opacityAt(expiresAt, now) : 1

    Timer {
        interval: 1000
        repeat: true
        running: row.expires
        // A row view made or reused earlier starts from the current time, not its own.
        triggeredOnStart: true
        onTriggered: row.now = row.formatter.now()
    }

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (hovered) row.pointerEntered()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.rowRadius
        color: row.isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
                              : "transparent"
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        // Leading icon: thumbnail, colour swatch, application icon or kind symbol.
        Item {
            id: leading
            width: row.showsThumbnail ? 42 : 24
            height: row.showsThumbnail ? 30 : 24
            anchors.verticalCenter: parent.verticalCenter

            Loader {
                id: thumbnail
                anchors.fill: parent
                active: row.kind === "image" && row.hasThumbnail
                visible: row.showsThumbnail
                sourceComponent: Image {
                    source: "image://panelimages/thumb/" + row.rowId
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: false
                    cache: false
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: 4
                        border.width: 0.5
                        border.color: Qt.rgba(0, 0, 0, 0.07)
                    }
                }
            }
            Loader {
                active: !row.showsThumbnail && row.swatch !== null
                anchors.centerIn: parent
                sourceComponent: Rectangle {
                    width: 20
                    height: 20
                    radius: 10
                    color: row.swatch !== null ? row.swatch : "transparent"
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, 0.11)
                }
            }
            Image {
                visible: !row.showsThumbnail && row.swatch === null && row.appIconSource != ""
                anchors.fill: parent
                source: row.appIconSource
                fillMode: Image.PreserveAspectFit
                asynchronous: false
            }
            SymbolIcon {
                visible: !row.showsThumbnail && row.swatch === null && row.appIconSource == ""
                anchors.centerIn: parent
                icons: row.icons
                symbol: row.kindSymbol
                side: 14
            }
        }

        Column {
            id: textBlock
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            width: Math.max(0, content.width - leading.width - trailing.width
                                - content.spacing * 2 - 4)

            Row {
                spacing: 5
                width: parent.width
                Rectangle {
                    visible: row.isNew
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: parent.width - (row.isNew ? 10 : 0)
                    text: row.formatter.titleMarkup(row.formatter.title(row.title, row.kindLabel),
                                                    row.highlightQuery, Theme.accent)
                    textFormat: Text.StyledText
                    font.pixelSize: row.fontSize
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
            }
            Row {
                spacing: 4
                width: parent.width
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icons: row.icons
                    symbol: row.kindSymbol
                    side: row.fontSize - 5
                    tint: row.isSelected ? Theme.selectedSecondaryText : Theme.secondaryText
                }
                Text {
                    objectName: "metaLine"
                    width: parent.width - row.fontSize
                    text: row.formatter.metaLine(row.sourceAppName, row.age)
                    textFormat: Text.PlainText
                    font.pixelSize: row.fontSize - 3
                    color: row.isSelected ? Theme.selectedSecondaryText : Theme.secondaryText
                    // One line like the title: a long source beside the badges is cut short,
                    // so every row keeps the same height.
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
            }
        }

        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            // Countdown of an expiring clip; hidden under the hover capsule.
            Loader {
                active: row.expires
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    opacity: row.hovered ? 0 : 1
                    width: countdown.implicitWidth + 12
                    height: countdown.implicitHeight + 5
                    radius: height / 2
                    color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.15)
                    border.width: 1
                    border.color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.35)
                    Row {
                        id: countdown
                        anchors.centerIn: parent
                        spacing: 3
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            icons: row.icons
                            symbol: "timer"
                            tint: Theme.orange
                            side: 9
                        }
                        Text {
                            text: row.formatter.countdownAt(row.expiresAt, row.now) + "s"
                            font.pixelSize: 9
                            font.weight: Font.DemiBold
                            color: Theme.orange
                        }
                    }
                    TapHandler { onTapped: row.keepRequested() }
                    HoverHandler { id: countdownHover }
                    HoverTip {
                        shown: countdownHover.hovered && !row.hovered
                        delay: 600
                        text: (row.texts.revision,
                               row.formatter.countdownTooltipAt(row.expiresAt, row.now))
                    }
                }
            }
            Loader {
                active: row.stackIndex !== null && row.stackIndex !== undefined
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    width: 15
                    height: 15
                    radius: 7.5
                    color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: row.stackIndex !== null && row.stackIndex !== undefined ? row.stackIndex : ""
                        font.pixelSize: 9
                        font.bold: true
                        color: "white"
                    }
                }
            }
            Loader {
                active: row.badgeName !== null && row.badgeName !== undefined
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    width: badgeRow.implicitWidth + 10
                    height: badgeRow.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b, Theme.quaternaryFill.a * 0.6)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 3
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: row.badgeColor ? row.badgeColor : Theme.secondaryText
                        }
                        Text {
                            text: row.badgeName ? row.badgeName : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 9
                            color: Theme.secondaryText
                        }
                    }
                }
            }
            SymbolIcon {
                id: pinMark
                visible: opacity > 0
                opacity: row.isPinned ? 1 : 0
                scale: row.isPinned ? 1 : 0.00001
                anchors.verticalCenter: parent.verticalCenter
                icons: row.icons
                // Drawn only while it shows, fading in or out.
                symbol: row.isPinned || opacity > 0 ? "pin.fill" : ""
                tint: row.isSelected ? Theme.primaryText : Theme.orange
                side: 9
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
            }
            Rectangle {
                visible: row.shortcutIndex !== null && row.shortcutIndex !== undefined
                anchors.verticalCenter: parent.verticalCenter
                width: shortcutText.implicitWidth + 10
                height: shortcutText.implicitHeight + 3
                radius: height / 2
                color: row.emphasizeShortcut
                       ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.85)
                       : "transparent"
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Text {
                    id: shortcutText
                    objectName: "shortcutBadge"
                    anchors.centerIn: parent
                    text: row.shortcutIndex !== null && row.shortcutIndex !== undefined
                          ? (row.texts.revision,
                             row.texts.shortcut(Qt.ControlModifier, String(row.shortcutIndex)))
                          : ""
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: row.emphasizeShortcut ? "white" : Theme.tertiaryText
                }
            }
        }
    }

    // The action capsule, made only while the pointer is over the row. Opaque: it lies over the
    // trailing badges.
    Loader {
        active: row.hovered
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Rectangle {
            NumberAnimation on opacity { from: 0; to: 1; duration: 100; easing.type: Easing.OutQuad }
            width: actions.implicitWidth + 14
            height: actions.implicitHeight + 8
            radius: height / 2
            color: Theme.solidMaterial
            border.width: 0.5
            border.color: Theme.separator
            Row {
                id: actions
                anchors.centerIn: parent
                spacing: 6
                Repeater {
                    objectName: "hoverActions"
                    model: (row.texts.revision,
                            row.formatter.hoverActions(row.expires, row.isBoardRow, row.isPinned))
                    delegate: Item {
                        id: button
                        required property var modelData
                        readonly property bool isKeep: modelData.action === "keep"
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        width: isKeep ? keepLabel.implicitWidth : 16
                        height: isKeep ? Math.max(16, keepLabel.implicitHeight) : 16
                        Row {
                            id: keepLabel
                            visible: button.isKeep
                            anchors.centerIn: parent
                            spacing: 3
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                icons: row.icons
                                symbol: "timer"
                                tint: Theme.orange
                                side: 10
                            }
                            Text {
                                text: (row.texts.revision, row.texts.t("Behalten"))
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: Theme.orange
                            }
                        }
                        SymbolIcon {
                            visible: !button.isKeep
                            anchors.centerIn: parent
                            icons: row.icons
                            symbol: button.isKeep ? "" : button.modelData.symbol
                            side: 11
                        }
                        HoverHandler { id: buttonHover }
                        HoverTip {
                            shown: buttonHover.hovered
                            delay: 600
                            text: button.modelData.tooltip
                        }
                        TapHandler {
                            onTapped: {
                                const action = button.modelData.action
                                if (action === "keep") row.keepRequested()
                                else if (action === "pin") row.pinRequested()
                                else if (action === "rename") row.renameRequested()
                                else row.boardRequested()
                            }
                        }
                    }
                }
            }
        }
    }
}
