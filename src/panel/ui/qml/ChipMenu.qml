import QtQuick
import QtQuick.Controls
import QtQml.Models

// A context menu drawn from an entry list of the panel's rules: maps {kind, text, symbol,
// checkable, checked, destructive, payload}. Choosing an entry hands its payload to `chosen`.
Menu {
    id: menu

    required property var icons
    property var entries: []

    signal chosen(var payload)

    function openWith(list) {
        menu.entries = list
        menu.popup()
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            id: item
            required property var modelData
            text: modelData.text
            enabled: modelData.kind === "action"
            checkable: modelData.checkable
            checked: modelData.checked
            height: modelData.kind === "separator" ? 9 : implicitHeight
            font.weight: modelData.kind === "section" ? Font.DemiBold : Font.Normal
            palette.windowText: modelData.destructive ? "#D93025" : Theme.primaryText
            onTriggered: menu.chosen(modelData.payload)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
