import QtQuick

// The quick look of one clip: the preview pane, large, over a hint how to close it. Its window
// is transparent: the card fills it, with rounded corners only where a compositing manager
// shows the transparent ones as such (they would be black otherwise). The window sizes it and
// handles the keys.
Rectangle {
    id: card

    property bool rounded: true
    required property var presentation
    required property var icons
    required property var texts
    property var preview: null
    readonly property alias pane: pane

    anchors.fill: parent
    radius: rounded ? 14 : 0
    color: Theme.backdrop
    border.width: 1
    // A border is drawn beside the fill, not over it: without a compositor it must be opaque.
    border.color: rounded ? Theme.separator : Qt.tint(Theme.backdrop, Theme.separator)

    Column {
        anchors.fill: parent
        anchors.margins: 1

        PreviewPane {
            id: pane
            width: parent.width
            height: parent.height - divider.height - hint.height
            presentation: card.presentation
            icons: card.icons
            texts: card.texts
            preview: card.preview
        }
        Rectangle {
            id: divider
            width: parent.width
            height: 1
            color: Theme.separator
        }
        Item {
            id: hint
            width: parent.width
            height: hintText.implicitHeight + 10
            Text {
                id: hintText
                objectName: "quickLookHint"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: (card.texts.revision, card.texts.t("␣ oder esc schließt"))
                textFormat: Text.PlainText
                font.family: Theme.sansFamily
                font.pixelSize: 10
                color: Theme.tertiaryText
            }
        }
    }
}
