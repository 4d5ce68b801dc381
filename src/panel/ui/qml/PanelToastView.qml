import QtQuick

// The toast capsule: the symbol of the toast's kind in that kind's colour (a green check mark
// for a success, a red warning sign for a failure, a blue "i" for an info) and the message,
// lifted above the panel's bottom edge; it slides in from below and fades. Timing, kind and
// text come from the panel's toast.
Item {
    id: layer

    required property var toast
    required property var icons

    readonly property bool shown: layer.toast.visible
    readonly property color kindColor: layer.toast.kindName === "failure" ? Theme.red
                                     : layer.toast.kindName === "info" ? Theme.accent
                                     : Theme.green

    implicitHeight: capsule.height + 44

    Rectangle {
        id: capsule
        anchors.horizontalCenter: parent.horizontalCenter
        y: layer.shown ? layer.height - 44 - height : layer.height
        opacity: layer.shown ? 1 : 0
        visible: opacity > 0
        width: content.implicitWidth + 24
        height: content.implicitHeight + 12
        // A capsule while it holds one line; a text that says what to do wraps.
        radius: Math.min(height / 2, 12)
        color: Theme.material
        border.width: 1
        border.color: Theme.hairline

        Behavior on y { NumberAnimation { duration: layer.shown ? 200 : 300; easing.type: Easing.OutQuad } }
        Behavior on opacity { NumberAnimation { duration: layer.shown ? 200 : 300; easing.type: Easing.OutQuad } }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                objectName: "toastSymbol"
                anchors.verticalCenter: parent.verticalCenter
                icons: layer.icons
                symbol: layer.toast.symbol
                tint: layer.kindColor
                side: 11
            }
            Text {
                id: message
                objectName: "toastMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(message.implicitWidth, Math.max(layer.width - 80, 100))
                text: layer.toast.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.primaryText
            }
        }
    }
}
