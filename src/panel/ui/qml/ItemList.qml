import QtQuick

// The list of rows: one ClipRow per entry of the panel's list model, with the two section
// headers of a board's recently-used block. Pointer movement selects, a click pastes (Ctrl
// and Shift mark rows), a right click opens the row's context menu, a drag carries the row
// ids (all marked ones when the row is among them) as plain text, and the selected row is
// kept in view. Another section fades in; without rows the empty state shows.
Item {
    id: list

    required property var panel
    required property var formatter
    required property var icons
    required property var texts
    property real fontSize: 14
    // Whether the parts the first frame does not need are made: the rows beyond the view, made
    // ahead for scrolling, and the scroll bar, which shows only while the list scrolls. Off until
    // the window has drawn its first frame: before that they would only delay it (at a show right
    // after the start about ten rows of some milliseconds each, and Qt Quick Controls), and
    // nobody sees them.
    property bool lateParts: true

    readonly property alias view: listView
    readonly property string sectionKey: list.panel.sectionKey

    onSectionKeyChanged: sectionFade.restart()

    NumberAnimation {
        id: sectionFade
        target: listView
        property: "opacity"
        from: 0
        to: 1
        duration: 150
        easing.type: Easing.OutQuad
    }

    // The row's context menu at the pointer; it goes when it closes.
    property var rowMenu: null
    // The menu had the keyboard; whoever owns the search takes it back.
    signal rowMenuClosed()
    function openRowMenu(rowId) {
        const entries = list.panel.rowMenu(rowId)
        if (entries.length === 0) {
            return
        }
        if (list.rowMenuComponent === null) {
            list.rowMenuComponent = Qt.createComponent("RowMenu.qml")
        }
        const menu = list.rowMenuComponent.createObject(list, { panel: list.panel, entries: entries })
        menu.closed.connect(() => {
            if (list.rowMenu === menu) list.rowMenu = null
            menu.destroy()
            list.rowMenuClosed()
        })
        list.rowMenu = menu
        menu.popup()
    }

    // Loaded at the first menu, with Qt Quick Controls.
    property Component rowMenuComponent: null

    function scrollToSelection() {
        const index = list.panel.items.indexOfRow(list.panel.selectedID)
        if (index >= 0) {
            listView.positionViewAtIndex(index, ListView.Contain)
        }
    }

    Connections {
        target: list.panel
        function onSelectionChanged() { list.scrollToSelection() }
    }

    Connections {
        target: list.panel.items
        function onRowsReplaced() { listView.positionViewAtBeginning() }
    }

    Loader {
        active: list.lateParts
        Component.onCompleted: setSource("ListScrollBar.qml", { flickable: listView })
    }

    // Made only while the list has nothing to show (not before the first show's rows, either).
    Loader {
        anchors.fill: parent
        active: list.panel.emptyState.title !== undefined
        sourceComponent: Component {
            EmptyStateView {
                objectName: "emptyState"
                panel: list.panel
                icons: list.icons
            }
        }
    }

    ListView {
        id: listView
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        spacing: 2
        model: list.panel.items
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: list.lateParts ? 400 : 0

        // Only the rows in view have their ages kept current by the model.
        function reportVisibleRows() {
            let first = indexAt(0, contentY)
            if (first < 0) first = indexAt(0, contentY + spacing + 1)
            let last = indexAt(0, contentY + height - 1)
            if (last < 0) last = indexAt(0, contentY + height - spacing - 2)
            list.panel.items.setVisibleRows(first, last < 0 ? count - 1 : last)
        }
        onContentYChanged: reportVisibleRows()
        onHeightChanged: reportVisibleRows()
        onCountChanged: reportVisibleRows()

        delegate: Column {
            id: entry

            required property int index
            required property string rowId
            required property string title
            required property string kind
            required property string kindLabel
            required property string plainText
            required property var shortcutIndex
            required property bool isSelected
            required property var stackIndex
            required property bool isNew
            required property bool isPinned
            required property bool isBoardRow
            required property var badgeName
            required property var badgeColor
            required property var sourceAppName
            required property var sourceAppBundleID
            required property string age
            required property var expiresAt
            required property bool hasThumbnail
            required property string sectionHeader
            // What a drag of this row carries, taken when the button goes down.
            property string dragPayload: ""

            width: ListView.view.width

            // Made only for the first row of a section.
            Loader {
                active: entry.sectionHeader !== ""
                visible: active
                width: parent.width
                sourceComponent: Item {
                    implicitHeight: headerText.implicitHeight + 8
                    Text {
                        id: headerText
                        x: 10
                        y: 6
                        text: entry.sectionHeader.toUpperCase()
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: Theme.tertiaryText
                    }
                }
            }

            Item {
                width: parent.width
                height: clipRow.height

                // Carries the drag; never drawn. Started by the row area, not bound to it: the
                // platform's drag ends by itself when the button comes up (on a board chip, in
                // another program or nowhere).
                Item {
                    id: dragProxy
                    Drag.dragType: Drag.Automatic
                    Drag.supportedActions: Qt.CopyAction
                    Drag.proposedAction: Qt.CopyAction
                    Drag.mimeData: ({ "text/plain": entry.dragPayload })
                    Drag.onDragFinished: {
                        dragProxy.x = 0
                        dragProxy.y = 0
                    }
                }

                // Under the row, so that the row's own buttons take their clicks first. It
                // keeps the pointer while a row is dragged (the list scrolls by wheel and bar).
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    preventStealing: true
                    drag.target: dragProxy
                    drag.onActiveChanged: {
                        if (rowArea.drag.active) {
                            dragProxy.Drag.active = true
                        }
                    }
                    onPressed: entry.dragPayload = list.panel.rowDragPayload(entry.rowId)
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) {
                            list.openRowMenu(entry.rowId)
                        } else {
                            list.panel.rowClick(entry.rowId, mouse.modifiers)
                        }
                    }
                }

                ClipRow {
                    id: clipRow
                    width: parent.width
                    formatter: list.formatter
                    icons: list.icons
                    texts: list.texts
                    rowId: entry.rowId
                    title: entry.title
                    kind: entry.kind
                    kindLabel: entry.kindLabel
                    plainText: entry.plainText
                    shortcutIndex: entry.shortcutIndex
                    isSelected: entry.isSelected
                    stackIndex: entry.stackIndex
                    isNew: entry.isNew
                    isPinned: entry.isPinned
                    isBoardRow: entry.isBoardRow
                    badgeName: entry.badgeName
                    badgeColor: entry.badgeColor
                    sourceAppName: entry.sourceAppName
                    sourceAppBundleID: entry.sourceAppBundleID
                    age: entry.age
                    expiresAt: entry.expiresAt
                    hasThumbnail: entry.hasThumbnail
                    highlightQuery: list.panel.highlightQuery
                    emphasizeShortcut: list.panel.commandHeld
                    fontSize: list.fontSize

                    onPinRequested: list.panel.togglePinRow(entry.rowId)
                    onRenameRequested: list.panel.renameRow(entry.rowId)
                    onBoardRequested: list.panel.openBoardPickerForRow(entry.rowId)
                    onKeepRequested: list.panel.keepClipRow(entry.rowId)
                    onPointerEntered: list.panel.rowHover(entry.rowId)
                }
            }
        }
    }
}
