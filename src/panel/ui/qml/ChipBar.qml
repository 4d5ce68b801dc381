import QtQuick

// The chip bar under the search header: the work-context chip (only with board groups), the
// history chip, the board chips of the work context, the new-board button and, with saved
// searches, a separator and their chips. The saved searches keep their place at the right end,
// so many boards in a narrow panel never push them out of sight or cut them; the rest scrolls
// sideways without indicators. Board chips make room live while one of them is dragged.
Item {
    id: bar

    required property var panel
    required property var icons
    required property var texts
    property real fontSize: 14
    readonly property var chipBar: bar.panel.chipBar
    readonly property alias boardRepeater: boards
    readonly property alias strip: strip

    implicitHeight: row.implicitHeight + 8

    Flickable {
        id: strip
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: searches.width > 0 ? searches.x : bar.width
        contentWidth: row.implicitWidth + (searches.width > 0 ? row.x + row.spacing : 20)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            move: Transition {
                NumberAnimation { properties: "x"; duration: 320; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
            }

            // Only with board groups.
            Loader {
                active: bar.chipBar.contextChip.shown
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Component {
                    ChipCapsule {
                        objectName: "contextChip"
                        icons: bar.icons
                        fontSize: bar.fontSize
                        mark: "icon"
                        symbol: bar.chipBar.contextChip.symbol
                        accentMark: bar.chipBar.contextChip.active
                        selected: bar.chipBar.contextChip.active
                        title: bar.chipBar.contextChip.title
                        tooltip: (bar.texts.revision, bar.chipBar.contextChip.tooltip)
                        onClicked: bar.openMenu(bar.chipBar.contextMenuEntries())
                        onMenuRequested: bar.openMenu(bar.chipBar.contextMenuEntries())
                    }
                }
            }

            ChipCapsule {
                objectName: "historyChip"
                anchors.verticalCenter: parent.verticalCenter
                icons: bar.icons
                fontSize: bar.fontSize
                mark: "icon"
                symbol: bar.chipBar.historyChip.symbol
                selected: bar.chipBar.historyChip.selected
                title: bar.chipBar.historyChip.title
                onClicked: bar.chipBar.selectHistory()
            }

            Repeater {
                id: boards
                model: bar.chipBar.boardChips
                delegate: BoardChip {
                    anchors.verticalCenter: parent.verticalCenter
                    chipBar: bar.chipBar
                    icons: bar.icons
                    fontSize: bar.fontSize
                    onMenuRequested: (boardId) =>
                        bar.openMenu(bar.chipBar.boardChipMenuEntries(boardId))
                }
            }

            // The new-board button.
            Item {
                objectName: "newBoardButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 20
                SymbolIcon {
                    anchors.centerIn: parent
                    icons: bar.icons
                    symbol: "plus"
                    side: 10
                }
                HoverHandler { id: plusHover }
                HoverTip {
                    shown: plusHover.hovered
                    delay: 600
                    text: (bar.texts.revision, bar.texts.t("Neues Board"))
                }
                TapHandler { onTapped: bar.chipBar.newBoard() }
            }

        }
    }

    // The saved searches, right after the new-board button while everything fits, else at the
    // bar's right end. They take what they need, but at most half the bar; past that they
    // scroll among themselves.
    Flickable {
        id: searches
        objectName: "savedSearchStrip"
        x: Math.min(row.x + row.implicitWidth + row.spacing, bar.width - width)
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: bar.chipBar.showsSavedSearches
               ? Math.min(searchRow.implicitWidth + 10, Math.floor(bar.width / 2)) : 0
        contentWidth: searchRow.implicitWidth + 10
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: searchRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: 14
                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: 14
                    color: Theme.quaternaryFill
                }
            }

            Repeater {
                model: bar.chipBar.collectionChips
                delegate: ChipCapsule {
                    required property var modelData
                    objectName: "collectionChip"
                    anchors.verticalCenter: parent.verticalCenter
                    icons: bar.icons
                    fontSize: bar.fontSize
                    mark: "icon"
                    symbol: modelData.symbol
                    accentMark: modelData.active
                    selected: modelData.active
                    title: modelData.title
                    tooltip: (bar.texts.revision, modelData.tooltip)
                    onClicked: bar.chipBar.applyCollection(modelData.id)
                    onMenuRequested: bar.openMenu(bar.chipBar.collectionMenuEntries(modelData.id))
                }
            }
        }
    }

    // A mouse wheel turns up and down; over the strip that moves the chips sideways, so chips
    // past the edge are reached without a sideways wheel. Sideways turns (a touchpad, a tilting
    // wheel) are left to the strip. Takes no button: clicks and drags go to the chips.
    MouseArea {
        objectName: "chipWheel"
        anchors.fill: strip
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const steps = wheel.angleDelta.x !== 0 ? 0
                        : wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y
                        : wheel.angleDelta.y / 120 * 48
            if (steps === 0 || strip.contentWidth <= strip.width) {
                wheel.accepted = false
                return
            }
            strip.contentX = Math.max(0, Math.min(strip.contentWidth - strip.width,
                                                  strip.contentX - steps))
        }
    }

    // The menu had the keyboard; whoever owns the search takes it back.
    signal menuClosed()

    // The chips' context menu, made at its first opening (with Qt Quick Controls) and kept.
    property var menu: null
    function openMenu(entries) {
        if (bar.menu === null) {
            const made = Qt.createComponent("ChipMenu.qml").createObject(bar, { icons: bar.icons })
            made.chosen.connect((payload) => bar.chipBar.runMenuEntry(payload))
            made.closed.connect(() => bar.menuClosed())
            bar.menu = made
        }
        bar.menu.openWith(entries)
    }
}
