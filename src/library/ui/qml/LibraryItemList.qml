import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The middle column: the items of the chosen board (header with search and sort, the rows,
// the footer with "Neues Snippet"), or instead the named history clips, the lock of a
// protected board, or a hint when no board is chosen. Which one, and every rule, is the item
// list model's (LibraryItemList); the row actions are LibraryItemActions'.
Item {
    id: itemPane

    required property var list
    required property var actions
    required property var sidebar
    required property var state
    required property var texts
    required property var icons

    readonly property alias rowsView: rowsView
    readonly property alias header: header
    readonly property alias footer: footer

    function t(key) { return (itemPane.texts.revision, itemPane.texts.t(key)) }

    Rectangle {
        anchors.fill: parent
        color: LibraryTheme.listBackground
    }

    // The three views in place of a board, each made while it is shown.
    Loader {
        anchors.fill: parent
        active: itemPane.list.content === "titledClips"
        sourceComponent: NamedClipsList {
            objectName: "namedClipsList"
            state: itemPane.state
            actions: itemPane.actions
            sidebar: itemPane.sidebar
            texts: itemPane.texts
            icons: itemPane.icons
        }
    }

    Loader {
        anchors.fill: parent
        active: itemPane.list.content === "locked"
        sourceComponent: LockedBoardView {
            objectName: "lockedBoardView"
            list: itemPane.list
            texts: itemPane.texts
            icons: itemPane.icons
        }
    }

    Loader {
        anchors.fill: parent
        active: itemPane.list.content === "noBoard"
        sourceComponent: LibraryEmptyState {
            objectName: "noBoardHint"
            icons: itemPane.icons
            texts: itemPane.texts
            symbol: "sidebar.left"
            message: "Board in der Seitenleiste wählen"
        }
    }

    Item {
        id: boardView
        objectName: "boardView"
        anchors.fill: parent
        visible: itemPane.list.content === "board"

        ItemListHeader {
            id: header
            width: parent.width
            list: itemPane.list
            texts: itemPane.texts
            icons: itemPane.icons
        }
        LibraryHairline {
            id: headerLine
            anchors.top: header.bottom
            width: parent.width
        }

        ListView {
            id: rowsView
            objectName: "itemRows"
            anchors.top: headerLine.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            leftMargin: 8
            rightMargin: 8
            topMargin: 8
            bottomMargin: 8 + footer.height
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: itemPane.list.rows
            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: LibraryItemRow {
                width: rowsView.width - rowsView.leftMargin - rowsView.rightMargin
                pane: itemPane
            }

            LibraryEmptyState {
                objectName: "emptyListHint"
                visible: rowsView.count === 0
                y: 60
                width: rowsView.width
                height: 120
                icons: itemPane.icons
                texts: itemPane.texts
                symbol: "tray"
                message: itemPane.list.emptyListHint
            }
        }

        ItemListFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            list: itemPane.list
            actions: itemPane.actions
            texts: itemPane.texts
            icons: itemPane.icons
        }
    }

    PanelMenu {
        id: rowMenu
        property var itemID: -1
        onChosen: (payload) => {
            if (payload.action === "copy") itemPane.actions.copyToClipboard(rowMenu.itemID)
            else if (payload.action === "duplicate") itemPane.actions.duplicate(rowMenu.itemID)
            else if (payload.action === "move") itemPane.actions.move(rowMenu.itemID, payload.boardID)
            else if (payload.action === "delete") itemPane.actions.deleteItems(rowMenu.itemID)
        }
    }

    function openRowMenu(itemID, item, x, y) {
        const targets = itemPane.actions.moveTargets
        const moves = []
        for (let i = 0; i < targets.length; ++i) {
            moves.push({ kind: "action", text: targets[i].name,
                         payload: { action: "move", boardID: targets[i].id } })
        }
        rowMenu.itemID = itemID
        rowMenu.refill([
            { kind: "action", text: itemPane.t("In Zwischenablage kopieren"), payload: { action: "copy" } },
            { kind: "action", text: itemPane.t("Duplizieren"), payload: { action: "duplicate" } },
            { kind: "submenu", text: itemPane.t("Verschieben in"), children: moves },
            { kind: "separator" },
            { kind: "action", text: itemPane.t("Löschen"), destructive: true,
              payload: { action: "delete" } }
        ])
        rowMenu.popup(item, x, y)
    }
}
