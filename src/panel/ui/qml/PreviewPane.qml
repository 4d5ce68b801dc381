import QtQuick
import QtQuick.Controls

// The preview beside the list: the selected row's title, and its text or full image.
Item {
    id: pane

    required property var panel
    required property var texts
    property real fontSize: 13

    readonly property bool showsImage: pane.panel.previewKind === "image" && pane.panel.previewImageReady

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Text {
            width: parent.width
            text: pane.panel.previewTitle
            textFormat: Text.PlainText
            font.pixelSize: pane.fontSize
            font.weight: Font.DemiBold
            color: Theme.primaryText
            elide: Text.ElideRight
        }

        Image {
            visible: pane.showsImage
            width: parent.width
            height: visible ? Math.min(parent.height - 40, implicitHeight) : 0
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            cache: false
            source: pane.showsImage ? "image://panelimages/preview/" + pane.panel.previewRowID : ""
        }

        ScrollView {
            visible: !pane.showsImage
            width: parent.width
            height: parent.height - 40
            clip: true
            Text {
                width: pane.width - 28
                text: pane.panel.previewText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: pane.fontSize
                color: Theme.primaryText
            }
        }
    }
}
