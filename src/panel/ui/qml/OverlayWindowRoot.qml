import QtQuick

// The content of a detached overlay window. A fixed window holds its card at the card's own
// size and reports that size whenever it changes, so that the window follows it; a resizable
// window stretches the card over the whole window. Either way a strip 40 pixels high across the
// card's top edge moves the window, and a press there goes no further.
Item {
    id: root

    property Item card: null
    property bool stretches: false
    // Without a compositing manager the window's transparent pixels would show black: the card
    // then sits on an opaque, square ground.
    property bool compositing: true
    // The card's size: first when the card is laid out, then on every change.
    signal sizeReported(real width, real height)

    anchors.fill: parent

    function report() {
        if (root.card !== null && !root.stretches) {
            root.sizeReported(root.card.width, root.card.height)
        }
    }

    onCardChanged: {
        if (root.card === null) {
            return
        }
        root.card.parent = root
        if (root.stretches) {
            root.card.anchors.fill = root
        } else {
            root.card.x = 0
            root.card.y = 0
            root.card.width = Qt.binding(() => root.card.implicitWidth)
            root.card.height = Qt.binding(() => root.card.implicitHeight)
            root.report()
        }
    }

    Connections {
        target: root.card
        enabled: !root.stretches
        function onWidthChanged() { root.report() }
        function onHeightChanged() { root.report() }
    }

    Rectangle {
        visible: !root.compositing && root.card !== null
        width: root.stretches || root.card === null ? parent.width : root.card.width
        height: root.stretches || root.card === null ? parent.height : root.card.height
        color: Theme.backdrop
    }

    WindowDragArea {
        objectName: "windowDragArea"
        z: 1
        anchors.top: parent.top
        anchors.left: parent.left
        width: root.stretches || root.card === null ? parent.width : root.card.width
        height: 40
    }
}
