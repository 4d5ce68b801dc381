import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The named history clips in place of a board: a short explanation, then one row per clip
// (title over content) with its copy button and its "In Board" menu. A row drags as
// "titledclip:<position>" onto a board of the sidebar. No selection, no footer.
Item {
    id: clipList

    required property var state
    required property var actions
    required property var sidebar
    required property var texts
    required property var icons

    readonly property alias view: view

    function t(key) { return (clipList.texts.revision, clipList.texts.t(key)) }

    ListView {
        id: view
        objectName: "namedClipRows"
        anchors.fill: parent
        clip: true
        leftMargin: 8
        rightMargin: 8
        topMargin: 8
        bottomMargin: 8
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: clipList.state.titledClips
        ScrollIndicator.vertical: ScrollIndicator {}

        header: Item {
            width: view.width - view.leftMargin - view.rightMargin
            height: info.implicitHeight + 20
            LibrarySymbol {
                id: infoSymbol
                x: 10
                y: 11
                icons: clipList.icons
                symbol: "info.circle"
                size: 11
                tint: LibraryTheme.tertiaryText
            }
            Text {
                id: info
                x: infoSymbol.x + infoSymbol.width + 6
                y: 10
                width: parent.width - x - 10
                text: clipList.t("Per Strg+R benannte Verlaufs-Clips. In ein Board ziehen oder über „In Board“ dauerhaft übernehmen.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 11
                color: LibraryTheme.secondaryText
            }
        }

        delegate: NamedClipRow {
            width: view.width - view.leftMargin - view.rightMargin
            clips: clipList
        }
    }

    PanelMenu {
        id: adoptMenu
        property int clipIndex: -1
        onChosen: (payload) => clipList.actions.adoptTitledClip(adoptMenu.clipIndex, payload.boardID)
    }

    function boardEntries() {
        const boards = clipList.actions.adoptTargets
        const entries = []
        for (let i = 0; i < boards.length; ++i) {
            entries.push({ kind: "action", text: boards[i].name, payload: { boardID: boards[i].id } })
        }
        return entries
    }

    // The "In Board" button's menu: the boards themselves.
    function openAdoptMenu(index, item, x, y) {
        adoptMenu.clipIndex = index
        adoptMenu.refill(clipList.boardEntries())
        adoptMenu.popup(item, x, y)
    }

    // The row's context menu: the boards under "In Board übernehmen".
    function openRowMenu(index, item, x, y) {
        adoptMenu.clipIndex = index
        adoptMenu.refill([{ kind: "submenu", text: clipList.t("In Board übernehmen"),
                            children: clipList.boardEntries() }])
        adoptMenu.popup(item, x, y)
    }
}
