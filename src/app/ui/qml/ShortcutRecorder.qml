import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Records the global shortcut of one hot key. A click (or Space) starts recording; the next
// combination pressed becomes the shortcut, Escape cancels and Backspace or Delete removes it.
// Leaving the field stops recording. A refused combination is explained below the field.
ColumnLayout {
    id: root

    // The ShortcutRecorderModel of the hot key; null shows emptyText, disabled.
    required property var recorder
    property string emptyText
    property string promptText
    property string hintText
    // What the field shows: the shortcut, the prompt while recording, or emptyText.
    readonly property alias text: field.text
    readonly property bool recording: root.recorder !== null && root.recorder.recording
    readonly property string errorText: root.recorder !== null ? root.recorder.errorText : ""

    spacing: 4

    Button {
        id: field
        objectName: "field"
        Layout.preferredWidth: 180
        enabled: root.recorder !== null
        highlighted: root.recording
        text: root.recording ? root.promptText
                             : (root.recorder !== null && root.recorder.shortcutText !== ""
                                    ? root.recorder.shortcutText : root.emptyText)

        // Above the field (below it where the window has no room above) and no wider than it,
        // so that it stays in the recorders' column and covers none of the window's labels.
        ToolTip {
            x: 0
            y: -height - 4
            width: field.width
            text: root.hintText
            visible: field.hovered && root.hintText !== ""
            delay: 800
        }

        onClicked: {
            forceActiveFocus(Qt.MouseFocusReason)
            if (root.recording)
                root.recorder.cancelRecording()
            else
                root.recorder.startRecording()
        }
        onActiveFocusChanged: {
            if (!activeFocus && root.recording)
                root.recorder.cancelRecording()
        }
        Keys.onPressed: (event) => {
            if (root.recorder !== null && root.recorder.keyPressed(event.key, event.modifiers))
                event.accepted = true
        }
    }

    Label {
        objectName: "error"
        Layout.preferredWidth: field.Layout.preferredWidth
        visible: root.errorText !== ""
        text: root.errorText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: "#c62828"
    }
}
