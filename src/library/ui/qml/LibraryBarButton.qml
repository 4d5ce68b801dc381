import QtQuick
import QtQuick.Controls

// A borderless button of the library's bars: a symbol, an optional label, the secondary colour,
// and a help text shown when the pointer rests on it.
AbstractButton {
    id: button

    required property var icons
    property string symbol: ""
    property string label: ""
    property string help: ""
    property real fontSize: 12
    property real symbolSize: 12
    property color tint: LibraryTheme.secondaryText

    padding: 2
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: button.enabled ? (button.down ? 0.6 : 1) : 0.4

    contentItem: Row {
        spacing: 5
        LibrarySymbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol !== ""
            icons: button.icons
            symbol: button.symbol
            size: button.symbolSize
            tint: button.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.label !== ""
            text: button.label
            textFormat: Text.PlainText
            font.family: LibraryTheme.sansFamily
            font.pixelSize: button.fontSize
            color: button.tint
        }
    }
    background: Item {}

    // A press hides the help until the pointer leaves: the menu the button opens stays clear.
    property bool helpDismissed: false
    onHoveredChanged: if (!button.hovered) button.helpDismissed = false
    onPressed: button.helpDismissed = true

    LibraryToolTip {
        shown: button.hovered && !button.helpDismissed
        text: button.help
    }
}
