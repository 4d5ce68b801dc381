import QtQuick

// A modal layer over the whole window while `shown`: the window dimmed, every click and key
// below taken, the card (the content) centred. Escape runs `dismissed`.
FocusScope {
    id: layer

    property bool shown: false
    default property alias content: holder.data

    signal dismissed()

    visible: layer.shown
    focus: layer.shown
    z: 10

    Keys.onEscapePressed: layer.dismissed()

    Rectangle {
        anchors.fill: parent
        color: LibraryTheme.scrim
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
