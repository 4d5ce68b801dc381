import QtQuick

// A transparent area through which the user moves the borderless window it lies in: a press
// hands the move to the window manager and goes no further.
MouseArea {
    acceptedButtons: Qt.LeftButton
    onPressed: (mouse) => {
        mouse.accepted = true
        if (Window.window !== null) {
            Window.window.startSystemMove()
        }
    }
}
