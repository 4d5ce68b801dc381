import QtQuick
import QtQuick.Controls

// The one look of every panel context menu (a row's, a chip's): rounded background, compact
// entries, thin separators, red destructive entries. It draws an entry list of the panel's
// rules, maps {kind, text, symbol, checkable, checked, destructive, payload, children}, and
// hands the chosen entry's payload to `chosen`; it holds no rule of its own. An entry's symbol
// is drawn before its text when the menu has the symbol table (`icons`).
Menu {
    // Not `menu`: inside an entry that name is the entry's own `MenuItem.menu`, the submenu
    // the entry sits in, which has no `chosen`.
    id: rootMenu

    property var icons: null

    signal chosen(var payload)

    // Adds `list` to `target`: the top level here, submenus nested.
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
                    text: entry.text, payload: entry.payload, symbol: entry.symbol || "",
                    symbols: rootMenu.icons,
                    destructive: entry.destructive === true,
                    section: entry.kind === "section",
                    enabled: entry.kind === "action",
                    checkable: entry.checkable === true, checked: entry.checked === true
                }))
            }
        }
    }

    // Replaces the entries by `list`.
    function refill(list) {
        while (rootMenu.count > 0) {
            rootMenu.removeItem(rootMenu.itemAt(0))
        }
        fill(rootMenu, list)
    }

    // A menu is as wide as its widest entry (never narrower than its background), so no
    // title is cut.
    function fittingWidth(target) {
        let widest = 0
        for (let i = 0; i < target.count; ++i) {
            const entry = target.itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth)
        }
        return Math.max(target.implicitBackgroundWidth, widest + target.leftPadding + target.rightPadding)
    }

    font.pixelSize: 13
    padding: 4
    width: fittingWidth(rootMenu)
    background: MenuBackground {}
    // Draws the entries that open a submenu.
    delegate: SubmenuEntry {}

    Component {
        id: itemComponent
        MenuItem {
            id: item
            property var payload: ({})
            property bool destructive: false
            property bool section: false
            property string symbol: ""
            // The menu's symbol table, handed over at creation: inside an entry, `menu` names
            // the entry's own menu, not this one.
            property var symbols: null
            font.pixelSize: 13
            font.weight: item.section ? Font.DemiBold : Font.Normal
            implicitHeight: 26
            leftPadding: 10
            rightPadding: 10
            // The check mark in the colour of the text.
            palette.windowText: Theme.primaryText
            contentItem: Text {
                id: entryText
                readonly property bool showsSymbol: item.symbol !== "" && item.symbols !== null
                readonly property real checkSpace:
                    item.indicator && item.checkable ? item.indicator.width + item.spacing : 0
                leftPadding: checkSpace + (showsSymbol ? entrySymbol.width + 6 : 0)
                text: item.text
                font: item.font
                color: item.destructive ? (Theme.dark ? Theme.red : "#D70015")
                                        : item.section ? Theme.secondaryText : Theme.primaryText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                SymbolIcon {
                    id: entrySymbol
                    objectName: "entrySymbol"
                    visible: entryText.showsSymbol
                    x: entryText.checkSpace
                    anchors.verticalCenter: parent.verticalCenter
                    icons: item.symbols
                    symbol: entryText.showsSymbol ? item.symbol : ""
                    tint: entryText.color
                    side: 13
                }
            }
            background: EntryHighlight { entry: item }
            onTriggered: rootMenu.chosen(item.payload)
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {
            topPadding: 3
            bottomPadding: 3
        }
    }

    // The plain style draws an entry's text, arrow and highlight from the palette, which knows
    // nothing of the dark set: the entries take their colours from the theme instead.
    component SubmenuEntry: MenuItem {
        id: submenuEntry
        font.pixelSize: 13
        implicitHeight: 26
        leftPadding: 10
        rightPadding: 10
        // The arrow in the colour of the text.
        palette.windowText: Theme.primaryText
        contentItem: Text {
            rightPadding: submenuEntry.arrow ? submenuEntry.arrow.width + submenuEntry.spacing : 0
            text: submenuEntry.text
            font: submenuEntry.font
            color: Theme.primaryText
            opacity: submenuEntry.enabled ? 1 : 0.4
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: EntryHighlight { entry: submenuEntry }
    }

    // The entry under the pointer or the keyboard, tinted like a highlighted picker row.
    component EntryHighlight: Rectangle {
        required property MenuItem entry
        x: 1
        y: 1
        width: entry.width - 2
        height: entry.height - 2
        radius: 4
        color: entry.down ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.32)
             : entry.highlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
             : "transparent"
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
            id: submenu
            font.pixelSize: 13
            padding: 4
            width: rootMenu.fittingWidth(submenu)
            background: MenuBackground {}
            delegate: SubmenuEntry {}
            // The plain style's list, holding the keyboard while no entry does: a submenu the
            // pointer opened has none under the keyboard, and → would find no entry to act on.
            // There → takes the first entry, as ↓ does.
            contentItem: ListView {
                implicitHeight: contentHeight
                model: submenu.contentModel
                interactive: Window.window
                             ? contentHeight + submenu.topPadding + submenu.bottomPadding > Window.window.height
                             : false
                clip: true
                currentIndex: submenu.currentIndex
                focus: true
                Keys.onRightPressed: (event) => {
                    event.accepted = false
                    if (submenu.currentIndex >= 0 || submenu.mirrored) return
                    for (let i = 0; i < submenu.count; ++i) {
                        const entry = submenu.itemAt(i)
                        // Separators have no highlight.
                        if (entry && entry.enabled && entry.highlighted !== undefined) {
                            submenu.currentIndex = i
                            event.accepted = true
                            return
                        }
                    }
                }
                ScrollIndicator.vertical: ScrollIndicator {}
            }
        }
    }
}
