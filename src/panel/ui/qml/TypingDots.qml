import QtQuick

// Three dots that swell and fade one after the other while the first piece of an answer is
// awaited. The wave starts when the row is shown.
Row {
    id: dots

    property bool animating: false

    spacing: 4
    Component.onCompleted: dots.animating = true

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: 6
            height: 6
            radius: 3
            color: Theme.secondaryText
            scale: 0.55
            opacity: 0.35

            SequentialAnimation {
                running: dots.animating && dots.visible
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 180 }
                ParallelAnimation {
                    NumberAnimation { target: dot; property: "scale"; to: 1.0; duration: 550; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: dot; property: "opacity"; to: 1.0; duration: 550; easing.type: Easing.InOutQuad }
                }
                ParallelAnimation {
                    NumberAnimation { target: dot; property: "scale"; to: 0.55; duration: 550; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: dot; property: "opacity"; to: 0.35; duration: 550; easing.type: Easing.InOutQuad }
                }
                PauseAnimation { duration: (2 - dot.index) * 180 }
            }
        }
    }
}
