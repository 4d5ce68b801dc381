import QtQuick
import QtQuick.Controls

// The large preview of one item: its title and its whole text, or its image. Its window is
// transparent: the card fills it, with rounded corners only where a compositing manager shows
// the transparent ones as such (they would be black otherwise).
Rectangle {
    id: card

    property bool rounded: true
    property string title: ""
    property string text: ""
    property string imageSource: ""

    anchors.fill: parent
    radius: rounded ? 14 : 0
    color: Theme.backdrop
    border.width: 1
    // A border is drawn beside the fill, not over it: without a compositor it must be opaque.
    border.color: rounded ? Theme.separator : Qt.tint(Theme.backdrop, Theme.separator)

    Column {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 10

        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.primaryText
            elide: Text.ElideRight
        }
        Image {
            visible: card.imageSource !== ""
            width: parent.width
            height: visible ? parent.height - 40 : 0
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            source: card.imageSource
        }
        ScrollView {
            visible: card.imageSource === ""
            width: parent.width
            height: parent.height - 40
            clip: true
            Text {
                width: card.width - 36
                text: card.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.primaryText
            }
        }
    }
}
