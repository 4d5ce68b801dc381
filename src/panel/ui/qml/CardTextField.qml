import QtQuick
import QtQuick.Controls

// A single-line field of a card, in the rounded-border style.
TextField {
    id: field

    font.pixelSize: 13
    color: Theme.primaryText
    placeholderTextColor: Theme.tertiaryText
    selectByMouse: true
    leftPadding: 7
    rightPadding: 7
    topPadding: 5
    bottomPadding: 5
    background: Rectangle {
        radius: 5
        color: Theme.solidMaterial
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6)
                                        : Theme.separator
    }
}
