import QtQuick

// The sidebar's bar: new board, new group, and the import of a board file (disabled while an
// export or import runs). The list scrolls on behind its translucent ground.
Item {
    id: bar

    required property var model
    required property var transfer
    required property var texts
    required property var icons

    function t(key) { return (bar.texts.revision, bar.texts.t(key)) }

    implicitHeight: Math.max(newBoard.implicitHeight, 16) + 18
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: LibraryTheme.material
        opacity: 0.85
    }
    LibraryHairline {
        anchors.top: parent.top
        width: parent.width
    }

    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        LibraryBarButton {
            id: newBoard
            objectName: "newBoardButton"
            icons: bar.icons
            symbol: "plus.square"
            label: bar.t("Board")
            onClicked: bar.model.createNewBoard()
        }
        LibraryBarButton {
            objectName: "newGroupButton"
            icons: bar.icons
            symbol: "folder.badge.plus"
            label: bar.t("Gruppe")
            onClicked: bar.model.createNewGroup()
        }
    }
    LibraryBarButton {
        objectName: "importButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icons: bar.icons
        symbol: "square.and.arrow.down"
        help: bar.t("Board aus .tavrinboard-Datei importieren")
        enabled: !bar.transfer.isBusy
        onClicked: bar.model.importBoardFile()
    }
}
