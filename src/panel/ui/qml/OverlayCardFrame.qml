import QtQuick
import QtQuick.Layouts

// The frame every overlay card draws itself in: a rounded rectangle of the panel's material,
// edged by a thin line in the separator colour, with a fixed width and the content stacked
// top to bottom. The card's height follows its content.
Rectangle {
    id: frame

    // The card's fixed width.
    property real cardWidth: 340
    // Between the stacked rows and around them.
    property real spacing: 12
    property real padding: 16
    default property alias content: stack.data

    // Return that no control of the card took: the card's confirming button.
    signal defaultAction()

    Keys.onReturnPressed: frame.defaultAction()
    Keys.onEnterPressed: frame.defaultAction()

    width: frame.cardWidth
    implicitWidth: frame.cardWidth
    implicitHeight: stack.implicitHeight + 2 * frame.padding
    height: implicitHeight
    radius: 12
    color: Theme.solidMaterial
    border.width: 1
    border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b,
                          Theme.separator.a * 0.6)

    ColumnLayout {
        id: stack
        x: frame.padding
        y: frame.padding
        width: frame.width - 2 * frame.padding
        spacing: frame.spacing
    }
}
