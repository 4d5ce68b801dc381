import QtQuick
import QtQuick.Controls

// A button of a card's footer: plain, the card's default action (filled in the accent colour;
// Return reaches it through the card), or destructive (red text).
Button {
    id: button

    property bool isDefault: false
    property bool destructive: false

    font.pixelSize: 13
    implicitHeight: 26
    leftPadding: 12
    rightPadding: 12
    topPadding: 3
    bottomPadding: 3
    focusPolicy: Qt.TabFocus

    contentItem: Text {
        text: button.text
        font: button.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !button.enabled ? Theme.tertiaryText
             : button.isDefault ? "white"
             : button.destructive ? Theme.red
             : Theme.primaryText
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        color: button.isDefault
               ? (button.enabled ? (button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent)
                                 : Theme.quaternaryFill)
               : (button.down ? Theme.separator : Theme.quaternaryFill)
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
    }
}
