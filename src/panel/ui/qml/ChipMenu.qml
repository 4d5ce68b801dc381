import QtQuick
import QtQuick.Controls

// A chip's context menu (board, saved search), drawn from an entry list of the panel's rules
// in the same look as a row's menu. Choosing an entry hands its payload to `chosen`.
PanelMenu {
    id: menu

    property var entries: []

    function openWith(list) {
        menu.entries = list
        menu.refill(list)
        menu.popup()
    }
}
