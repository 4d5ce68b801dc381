import QtQuick
import QtQuick.Controls

// The multi-line editor of a card: a fixed height, scrolling inside, on a faint rounded
// background. Return types a line break; Ctrl+Return runs the card's default action
// (`submitted`).
ScrollView {
    id: scroller

    property alias text: area.text
    property string fontFamily: Theme.sansFamily
    property real fontSize: 13
    readonly property alias editor: area

    signal submitted()

    function focusEditor() { area.forceActiveFocus() }

    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    background: Rectangle {
        radius: 8
        color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                       Theme.quaternaryFill.a * 0.4)
    }

    TextArea {
        id: area
        padding: 6
        font.pixelSize: scroller.fontSize
        font.family: scroller.fontFamily
        color: Theme.primaryText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        textFormat: TextEdit.PlainText
        background: null
        Keys.onPressed: (event) => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    && (event.modifiers & Qt.ControlModifier)) {
                event.accepted = true
                scroller.submitted()
            }
        }
    }
}
