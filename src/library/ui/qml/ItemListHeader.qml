import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The head of a board's item list: its symbol, name and number of shown items, the sort menu,
// and the search field that filters while the user types.
Item {
    id: header

    required property var list
    required property var texts
    required property var icons

    readonly property alias searchField: searchField
    readonly property alias sortButton: sortButton

    function t(key) { return (header.texts.revision, header.texts.t(key)) }

    implicitHeight: column.implicitHeight + 18
    height: implicitHeight

    Column {
        id: column
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(boardName.implicitHeight, 18)

            LibrarySymbol {
                id: boardSymbol
                anchors.verticalCenter: parent.verticalCenter
                icons: header.icons
                symbol: header.list.boardSymbol
                size: header.list.boardHasSymbol ? 12 : 8
                frameWidth: 16
                tint: header.list.boardColor !== "" ? header.list.boardColor
                                                     : LibraryTheme.secondaryText
            }
            Text {
                id: boardName
                objectName: "boardName"
                x: boardSymbol.width + 7
                width: count.x - x - 4
                anchors.verticalCenter: parent.verticalCenter
                text: header.list.boardName
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: LibraryTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: count
                objectName: "shownCount"
                anchors.right: sortButton.left
                anchors.rightMargin: 7
                anchors.verticalCenter: parent.verticalCenter
                text: (header.texts.revision, header.texts.number(header.list.shownCount))
                textFormat: Text.PlainText
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 11
                color: LibraryTheme.tertiaryText
            }
            LibraryBarButton {
                id: sortButton
                objectName: "sortButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icons: header.icons
                symbol: "arrow.up.arrow.down"
                symbolSize: 11
                help: header.t("Sortierung")
                onClicked: header.openSortMenu()
            }
        }

        Rectangle {
            width: parent.width
            height: searchField.implicitHeight + 10
            radius: 7
            color: LibraryTheme.fieldBackground

            LibrarySymbol {
                id: magnifier
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                icons: header.icons
                symbol: "magnifyingglass"
                size: 11
                tint: LibraryTheme.tertiaryText
            }
            TextField {
                id: searchField
                objectName: "searchField"
                x: magnifier.x + magnifier.width + 6
                width: parent.width - x - 7 - (clearButton.visible ? clearButton.width + 6 : 0)
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                background: null
                font.family: LibraryTheme.sansFamily
                font.pixelSize: 12
                color: LibraryTheme.primaryText
                placeholderText: header.t("Im Board suchen …")
                placeholderTextColor: LibraryTheme.tertiaryText
                selectByMouse: true
                text: header.list.searchText
                onTextEdited: header.list.searchText = text
            }
            LibraryBarButton {
                id: clearButton
                objectName: "clearSearchButton"
                visible: header.list.showsClearButton
                anchors.right: parent.right
                anchors.rightMargin: 7
                anchors.verticalCenter: parent.verticalCenter
                icons: header.icons
                symbol: "xmark.circle.fill"
                symbolSize: 11
                tint: LibraryTheme.tertiaryText
                help: header.t("Suche löschen")
                onClicked: header.list.clearSearch()
            }
        }
    }

    PanelMenu {
        id: sortMenu
        onChosen: (payload) => header.list.sortMode = payload.mode
    }

    function openSortMenu() {
        const modes = header.list.sortModes
        const entries = [{ kind: "section", text: header.t("Sortierung") }]
        for (let i = 0; i < modes.length; ++i) {
            entries.push({ kind: "action", text: modes[i].label, checkable: true,
                           checked: modes[i].isCurrent, payload: { mode: modes[i].value } })
        }
        sortMenu.refill(entries)
        sortMenu.popup(sortButton, 0, sortButton.height + 2)
    }
}
