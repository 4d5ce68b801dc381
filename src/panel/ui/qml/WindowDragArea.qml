import QtQuick

// A transparent area through which the user moves the borderless window it lies in: a press
// hands the move to the window manager and goes no further.
MouseArea {
    acceptedButtons: Qt.LeftButton
    onPressed: (mouse) => {
        mouse.accepted = true
        const window = Window.window
        if (window === null) {
            return
        }
        // The program's floating windows know a move from the user leaving them.
        if (typeof window.startMove === "function") {
            window.startMove()
        } else {
            window.startSystemMove()
        }
    }
}
