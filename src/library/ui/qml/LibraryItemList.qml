import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The middle column: the items of the chosen board (header with search and sort, the rows,
// the footer with "Neues Snippet"), or instead the named history clips, the lock of a
// protected board, or a hint when no board is chosen. Which one, and every rule, is the item
// list model's (LibraryItemList); the row actions are LibraryItemActions'.
Item {
    id: pane

    required property var list
    required property var actions
    required property var sidebar
    required property var state
    required property var texts
    required property var icons

    readonly property alias rowsView: rowsView
    readonly property alias header: header
    readonly property alias footer: footer

    function t(key) { return (pane.texts.revision, pane.texts.t(key)) }

    Rectangle {
        anchors.fill: parent
        color: LibraryTheme.listBackground
    }

    NamedClipsList {
        objectName: "namedClipsList"
        anchors.fill: parent
        visible: pane.list.content === "titledClips"
        state: pane.state
        actions: pane.actions
        sidebar: pane.sidebar
        texts: pane.texts
        icons: pane.icons
    }

    LockedBoardView {
        objectName: "lockedBoardView"
        anchors.fill: parent
        visible: pane.list.content === "locked"
        list: pane.list
        texts: pane.texts
        icons: pane.icons
    }

    LibraryEmptyState {
        objectName: "noBoardHint"
        anchors.fill: parent
        visible: pane.list.content === "noBoard"
        icons: pane.icons
        texts: pane.texts
        symbol: "sidebar.left"
        message: "Board in der Seitenleiste wählen"
    }

    Item {
        id: boardView
        objectName: "boardView"
        anchors.fill: parent
        visible: pane.list.content === "board"

        ItemListHeader {
            id: header
            width: parent.width
            list: pane.list
            texts: pane.texts
            icons: pane.icons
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
            model: pane.list.rows
            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: LibraryItemRow {
                width: rowsView.width - rowsView.leftMargin - rowsView.rightMargin
                pane: pane
            }

            LibraryEmptyState {
                objectName: "emptyListHint"
                visible: rowsView.count === 0
                y: 60
                width: rowsView.width
                height: 120
                icons: pane.icons
                texts: pane.texts
                symbol: "tray"
                message: pane.list.emptyListHint
            }
        }

        ItemListFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            list: pane.list
            actions: pane.actions
            texts: pane.texts
            icons: pane.icons
        }
    }

    PanelMenu {
        id: rowMenu
        property var itemID: -1
        onChosen: (payload) => {
            if (payload.action === "copy") pane.actions.copyToClipboard(rowMenu.itemID)
            else if (payload.action === "duplicate") pane.actions.duplicate(rowMenu.itemID)
            else if (payload.action === "move") pane.actions.move(rowMenu.itemID, payload.boardID)
            else if (payload.action === "delete") pane.actions.deleteItems(rowMenu.itemID)
        }
    }

    function openRowMenu(itemID, item, x, y) {
        const targets = pane.actions.moveTargets
        const moves = []
        for (let i = 0; i < targets.length; ++i) {
            moves.push({ kind: "action", text: targets[i].name,
                         payload: { action: "move", boardID: targets[i].id } })
        }
        rowMenu.itemID = itemID
        rowMenu.refill([
            { kind: "action", text: pane.t("In Zwischenablage kopieren"), payload: { action: "copy" } },
            { kind: "action", text: pane.t("Duplizieren"), payload: { action: "duplicate" } },
            { kind: "submenu", text: pane.t("Verschieben in"), children: moves },
            { kind: "separator" },
            { kind: "action", text: pane.t("Löschen"), destructive: true,
              payload: { action: "delete" } }
        ])
        rowMenu.popup(item, x, y)
    }
}
