import QtQuick

// The content of the library window: the sidebar, the item list and the editor side by side,
// separated by two dividers that set the widths of the first two (the editor takes the rest),
// over the window's ground; the prompts of export and import above everything.
//
// A stored width outside its divider's range is used as it stands until that divider is
// dragged.
Item {
    id: root
    objectName: "libraryRoot"

    required property var state
    required property var sidebar
    required property var itemList
    required property var actions
    required property var editor
    required property var preview
    required property var transfer
    required property var dialogs
    required property var sidebarDivider
    required property var listDivider
    required property var texts
    required property var icons

    readonly property alias sidebarPane: sidebarPane
    readonly property alias listPane: listPane
    readonly property alias editorPane: editorPane
    readonly property alias firstDivider: firstDivider
    readonly property alias secondDivider: secondDivider
    readonly property alias prompts: prompts

    LibraryBackground {
        anchors.fill: parent
    }

    Row {
        anchors.fill: parent
        spacing: 0

        LibrarySidebar {
            id: sidebarPane
            width: root.sidebarDivider.width
            height: parent.height
            model: root.sidebar
            state: root.state
            transfer: root.transfer
            texts: root.texts
            icons: root.icons
        }
        LibrarySplitDivider {
            id: firstDivider
            objectName: "sidebarDivider"
            height: parent.height
            model: root.sidebarDivider
        }
        LibraryItemList {
            id: listPane
            width: root.listDivider.width
            height: parent.height
            list: root.itemList
            actions: root.actions
            sidebar: root.sidebar
            state: root.state
            texts: root.texts
            icons: root.icons
        }
        LibrarySplitDivider {
            id: secondDivider
            objectName: "listDivider"
            height: parent.height
            model: root.listDivider
        }
        LibraryEditor {
            id: editorPane
            width: Math.max(0, root.width - x)
            height: parent.height
            editor: root.editor
            preview: root.preview
            texts: root.texts
            icons: root.icons
        }
    }

    // Over the panes: the group rename, the board editor and the prompts of export and import,
    // made only while one of them is asked for (the window's first show stays light).
    Loader {
        id: sheets
        anchors.fill: parent
        z: 10
        active: root.sidebar.isRenamingGroup || root.sidebar.isEditingBoard
        sourceComponent: LibrarySidebarSheets {
            model: root.sidebar
            texts: root.texts
            icons: root.icons
        }
    }

    Loader {
        id: prompts
        anchors.fill: parent
        z: 10
        active: root.dialogs.passphraseOpen || root.dialogs.alertOpen
        sourceComponent: LibraryDialogs {
            dialogs: root.dialogs
            texts: root.texts
        }
    }
}
