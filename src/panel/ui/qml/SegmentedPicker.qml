import QtQuick

// A segmented picker without a label, at its ideal size: one segment per option, the chosen
// one filled. `options` are maps {value, label}; a click reports `picked` with the value (the
// owner writes it back into `current`).
Rectangle {
    id: picker

    property var options: []
    property string current: ""

    signal picked(string value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 22
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Theme.quaternaryFill

    Row {
        id: segments
        x: 2
        y: 2
        spacing: 0
        Repeater {
            model: picker.options
            delegate: Rectangle {
                id: segment
                required property var modelData
                readonly property bool chosen: modelData.value === picker.current
                objectName: "segment_" + modelData.value
                width: label.implicitWidth + 16
                height: picker.height - 4
                radius: 5
                color: segment.chosen ? Theme.solidMaterial : "transparent"
                border.width: segment.chosen ? 1 : 0
                border.color: Theme.separator

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                    color: Theme.primaryText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.picked(segment.modelData.value)
                }
            }
        }
    }
}
