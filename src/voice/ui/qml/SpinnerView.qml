import QtQuick

// The spinning progress indicator of the voice bar: twelve spokes round a centre, the leading
// one darkest and the ones behind it fading, turned by one spoke at each tick.
//
// It turns in steps from a timer, 12.5 a second, and never with a per-frame animation: on a
// desktop without a GPU every frame is drawn in software (through llvmpipe, the whole window),
// so a spinner animated at the display's rate keeps a fifth of a core and more busy while the
// bar waits for the speech engine or the language model. A step marks only the spokes as
// changed. Nothing ticks while `running` is false.
Item {
    id: spinner

    property bool running: false
    property color color: "#8E8E93"
    // The spoke that is darkest, 0 to 11; tests read it to see the spinner turn.
    property int step: 0
    readonly property int spokes: 12

    implicitWidth: 20
    implicitHeight: 20

    Timer {
        interval: 80
        repeat: true
        running: spinner.running
        onTriggered: spinner.step = (spinner.step + 1) % spinner.spokes
    }

    Repeater {
        model: spinner.spokes
        delegate: Rectangle {
            id: spoke
            required property int index
            // How many steps ago this spoke led: 0 for the leading one.
            readonly property int age: (spinner.step - spoke.index + spinner.spokes) % spinner.spokes

            x: (spinner.width - width) / 2
            y: 0
            width: Math.max(1.5, spinner.width / 10)
            height: spinner.height * 0.3
            radius: width / 2
            color: spinner.color
            opacity: Math.max(0.2, 1 - age * 0.08)
            antialiasing: true
            transform: Rotation {
                origin.x: spoke.width / 2
                origin.y: spinner.height / 2
                angle: spoke.index * 360 / spinner.spokes
            }
        }
    }
}
