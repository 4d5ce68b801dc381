import QtQuick

// The level meter of the voice bar: five red bars whose heights the bar model computes from the
// microphone's level (the middle bar the tallest). Draws only; a change of the heights eases out
// over 0.1 s.
Row {
    id: meter

    // Five heights in points.
    property var heights: [6, 6, 6, 6, 6]
    property color color: "#D93A30"

    spacing: 3

    Repeater {
        model: 5
        delegate: Rectangle {
            required property int index
            objectName: "equalizerBar" + index
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: meter.heights.length > index ? meter.heights[index] : 6
            radius: 2
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(meter.color, 1.25) }
                GradientStop { position: 1; color: meter.color }
            }
            Behavior on height { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
        }
    }
}
