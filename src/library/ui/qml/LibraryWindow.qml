import QtQuick
import QtQuick.Window
import "qrc:/tavrin/panel/qml"

// The library window: the three panes of LibraryRoot over the dark ground. The controller
// (QmlLibraryController) sets its size, place and title and hands in the models.
Window {
    id: window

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

    readonly property alias root: root

    color: LibraryTheme.backdrop

    // The panel's own views shown here (the preview, the board editor card, menus) take the
    // dark set too: this engine has its own instance of the panel's theme.
    Binding {
        target: Theme
        property: "dark"
        value: true
    }

    LibraryRoot {
        id: root
        anchors.fill: parent
        state: window.state
        sidebar: window.sidebar
        itemList: window.itemList
        actions: window.actions
        editor: window.editor
        preview: window.preview
        transfer: window.transfer
        dialogs: window.dialogs
        sidebarDivider: window.sidebarDivider
        listDivider: window.listDivider
        texts: window.texts
        icons: window.icons
    }
}
