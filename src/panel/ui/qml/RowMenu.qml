import QtQuick
import QtQuick.Controls

// The context menu of one row, drawn from the entry list the model builds for it (submenus,
// separators, the destructive "Löschen"). Choosing an entry hands its payload back to the
// model; the menu holds no rule of its own. Made for one opening and destroyed when closed.
Menu {
    id: menu

    required property var panel
    property var entries: []

    // A ready-built menu of `entries`: the top level here, submenus nested.
    function fill(target, list) {
        for (let i = 0; i < list.length; ++i) {
            const entry = list[i]
            if (entry.kind === "separator") {
                target.addItem(separatorComponent.createObject(target.contentItem))
            } else if (entry.kind === "submenu") {
                const sub = submenuComponent.createObject(target, { title: entry.text })
                fill(sub, entry.children)
                target.addMenu(sub)
            } else {
                target.addItem(itemComponent.createObject(target.contentItem, {
                    text: entry.text, payload: entry.payload, destructive: entry.destructive
                }))
            }
        }
    }

    Component.onCompleted: fill(menu, menu.entries)

    font.pixelSize: 13
    padding: 4
    background: MenuBackground {}
    // Draws the entries that open a submenu.
    delegate: SubmenuEntry {}

    Component {
        id: itemComponent
        MenuItem {
            id: item
            property var payload: ({})
            property bool destructive: false
            font.pixelSize: 13
            implicitHeight: 26
            leftPadding: 10
            rightPadding: 10
            contentItem: Text {
                leftPadding: item.indicator && item.checkable ? item.indicator.width + item.spacing : 0
                text: item.text
                font: item.font
                color: item.destructive ? "#D70015" : Theme.primaryText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            onTriggered: menu.panel.runMenuEntry(item.payload)
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {
            topPadding: 3
            bottomPadding: 3
        }
    }

    component SubmenuEntry: MenuItem {
        font.pixelSize: 13
        implicitHeight: 26
        leftPadding: 10
        rightPadding: 10
    }

    component MenuBackground: Rectangle {
        implicitWidth: 220
        radius: 6
        color: Theme.solidMaterial
        border.width: 1
        border.color: Theme.separator
    }
    Component {
        id: submenuComponent
        Menu {
            font.pixelSize: 13
            padding: 4
            background: MenuBackground {}
            delegate: SubmenuEntry {}
        }
    }
}
