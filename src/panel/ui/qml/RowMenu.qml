import QtQuick
import QtQuick.Controls

// The context menu of one row, drawn from the entry list the model builds for it (submenus,
// separators, the destructive "Löschen"). Choosing an entry hands its payload back to the
// model. Made for one opening and destroyed when closed.
PanelMenu {
    id: menu

    required property var panel
    property var entries: []

    Component.onCompleted: fill(menu, menu.entries)
    onChosen: (payload) => menu.panel.runMenuEntry(payload)
}
