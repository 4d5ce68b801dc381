import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The left column: the boards without a group, the groups with their boards, the named
// history clips as a source, and the bar to create boards and groups and to import a board.
// Every row comes from the sidebar model (LibrarySidebarModel); taps, menus and drops call
// its operations.
Item {
    id: sidebar

    required property var model
    required property var state
    required property var transfer
    required property var texts
    required property var icons

    readonly property alias list: list
    readonly property alias bottomBar: bottomBar

    function t(key) { return (sidebar.texts.revision, sidebar.texts.t(key)) }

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
        model: sidebar.model
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: SidebarRow {
            width: list.width - list.leftMargin - list.rightMargin
            sidebar: sidebar
        }
    }

    SidebarBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: sidebar.model
        transfer: sidebar.transfer
        texts: sidebar.texts
        icons: sidebar.icons
    }

    PanelMenu {
        id: boardMenu
        property var boardID: -1
        onChosen: (payload) => {
            if (payload.action === "edit") sidebar.model.editBoard(boardMenu.boardID)
            else if (payload.action === "group")
                sidebar.model.moveBoardToGroup(boardMenu.boardID, payload.groupID)
            else if (payload.action === "export") sidebar.model.exportBoard(boardMenu.boardID)
            else if (payload.action === "delete") sidebar.model.deleteBoard(boardMenu.boardID)
        }
    }

    PanelMenu {
        id: groupMenu
        property var groupID: -1
        onChosen: (payload) => {
            if (payload.action === "activate") sidebar.model.activateContext(groupMenu.groupID)
            else if (payload.action === "deactivate") sidebar.model.deactivateContext()
            else if (payload.action === "rename") sidebar.model.startRename(groupMenu.groupID)
            else if (payload.action === "dissolve") sidebar.model.dissolveGroup(groupMenu.groupID)
        }
    }

    function openBoardMenu(boardID, item, x, y) {
        const groups = [{ kind: "action", text: sidebar.t("Keine Gruppe"),
                          payload: { action: "group", groupID: null } }]
        const choices = sidebar.model.groupMenu
        for (let i = 0; i < choices.length; ++i) {
            groups.push({ kind: "action", text: choices[i].name,
                          payload: { action: "group", groupID: choices[i].groupID } })
        }
        const busy = sidebar.transfer.isBusy
        boardMenu.boardID = boardID
        boardMenu.refill([
            { kind: "action", text: sidebar.t("Bearbeiten …"), payload: { action: "edit" } },
            { kind: "submenu", text: sidebar.t("In Gruppe"), children: groups },
            { kind: busy ? "disabled" : "action", text: sidebar.t("Board exportieren …"),
              payload: { action: "export" } },
            { kind: "separator" },
            { kind: "action", text: sidebar.t("Löschen"), destructive: true,
              payload: { action: "delete" } }
        ])
        boardMenu.popup(item, x, y)
    }

    function openGroupMenu(groupID, isActiveContext, item, x, y) {
        groupMenu.groupID = groupID
        groupMenu.refill([
            isActiveContext
                ? { kind: "action", text: sidebar.t("Kontext deaktivieren"),
                    payload: { action: "deactivate" } }
                : { kind: "action", text: sidebar.t("Als aktiven Kontext"),
                    payload: { action: "activate" } },
            { kind: "separator" },
            { kind: "action", text: sidebar.t("Umbenennen …"), payload: { action: "rename" } },
            { kind: "action", text: sidebar.t("Gruppe auflösen"), destructive: true,
              payload: { action: "dissolve" } }
        ])
        groupMenu.popup(item, x, y)
    }
}
