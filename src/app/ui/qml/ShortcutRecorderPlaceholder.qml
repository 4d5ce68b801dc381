import QtQuick
import QtQuick.Controls

// Shows the shortcut now assigned to a hot key. Stands in for the recorder control until the
// hot-key service provides one.
Frame {
    property alias text: label.text

    implicitWidth: 160
    padding: 4
    Label {
        id: label
        anchors.centerIn: parent
    }
}
