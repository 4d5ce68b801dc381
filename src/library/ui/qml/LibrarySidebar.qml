import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The left column: the boards without a group, the groups with their boards, the named
// history clips as a source, and the bar to create boards and groups and to import a board.
// Every row comes from the sidebar model (LibrarySidebarModel); taps, menus and drops call
// its operations.
Item {
    id: column

    required property var model
    required property var state
    required property var transfer
    required property var texts
    required property var icons

    readonly property alias list: list
    readonly property alias bottomBar: bottomBar

    function t(key) { return (column.texts.revision, column.texts.t(key)) }

    // The strings a drop carries: the text of the dragged item.
    function dropped(drop) { return drop.hasText ? [drop.text] : [] }

    ListView {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        clip: true
        leftMargin: 8
        rightMargin: 8
        topMargin: 8
        bottomMargin: 8 + bottomBar.height
        spacing: 1
        boundsBehavior: Flickable.StopAtBounds
        model: column.model
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: SidebarRow {
            width: list.width - list.leftMargin - list.rightMargin
            sidebar: column
        }
    }

    SidebarBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: column.model
        transfer: column.transfer
        texts: column.texts
        icons: column.icons
    }

    PanelMenu {
        id: boardMenu
        property var boardID: -1
        onChosen: (payload) => {
            if (payload.action === "edit") column.model.editBoard(boardMenu.boardID)
            else if (payload.action === "group")
                column.model.moveBoardToGroup(boardMenu.boardID, payload.groupID)
            else if (payload.action === "export") column.model.exportBoard(boardMenu.boardID)
            else if (payload.action === "delete") column.model.deleteBoard(boardMenu.boardID)
        }
    }

    PanelMenu {
        id: groupMenu
        property var groupID: -1
        onChosen: (payload) => {
            if (payload.action === "activate") column.model.activateContext(groupMenu.groupID)
            else if (payload.action === "deactivate") column.model.deactivateContext()
            else if (payload.action === "rename") column.model.startRename(groupMenu.groupID)
            else if (payload.action === "dissolve") column.model.dissolveGroup(groupMenu.groupID)
        }
    }

    function openBoardMenu(boardID, item, x, y) {
        const groups = [{ kind: "action", text: column.t("Keine Gruppe"),
                          payload: { action: "group", groupID: null } }]
        const choices = column.model.groupMenu
        for (let i = 0; i < choices.length; ++i) {
            groups.push({ kind: "action", text: choices[i].name,
                          payload: { action: "group", groupID: choices[i].groupID } })
        }
        const busy = column.transfer.isBusy
        boardMenu.boardID = boardID
        boardMenu.refill([
            { kind: "action", text: column.t("Bearbeiten …"), payload: { action: "edit" } },
            { kind: "submenu", text: column.t("In Gruppe"), children: groups },
            { kind: busy ? "disabled" : "action", text: column.t("Board exportieren …"),
              payload: { action: "export" } },
            { kind: "separator" },
            { kind: "action", text: column.t("Löschen"), destructive: true,
              payload: { action: "delete" } }
        ])
        boardMenu.popup(item, x, y)
    }

    function openGroupMenu(groupID, isActiveContext, item, x, y) {
        groupMenu.groupID = groupID
        groupMenu.refill([
            isActiveContext
                ? { kind: "action", text: column.t("Kontext deaktivieren"),
                    payload: { action: "deactivate" } }
                : { kind: "action", text: column.t("Als aktiven Kontext"),
                    payload: { action: "activate" } },
            { kind: "separator" },
            { kind: "action", text: column.t("Umbenennen …"), payload: { action: "rename" } },
            { kind: "action", text: column.t("Gruppe auflösen"), destructive: true,
              payload: { action: "dissolve" } }
        ])
        groupMenu.popup(item, x, y)
    }
}
