import QtQuick

// The foot of a board's item list: "Neues Snippet", and the number of selected items from two
// on. The rows scroll on behind its translucent ground.
Item {
    id: footer

    required property var list
    required property var actions
    required property var texts
    required property var icons

    implicitHeight: Math.max(newSnippet.implicitHeight, 16) + 18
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
    LibraryBarButton {
        id: newSnippet
        objectName: "newSnippetButton"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        icons: footer.icons
        symbol: "plus"
        label: (footer.texts.revision, footer.texts.t("Neues Snippet"))
        onClicked: footer.actions.createSnippet()
    }
    Text {
        objectName: "selectionCount"
        visible: text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: footer.list.selectionCountText
        textFormat: Text.PlainText
        font.family: LibraryTheme.sansFamily
        font.pixelSize: 11
        color: LibraryTheme.secondaryText
    }
}
