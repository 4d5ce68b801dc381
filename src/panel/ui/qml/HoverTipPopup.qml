import QtQuick
import QtQuick.Controls

// The popup of a HoverTip, over the item the tip belongs to.
ToolTip {
    required property Item tip

    parent: tip.owner
    text: tip.text
    delay: tip.delay
    visible: tip.shown && tip.text !== ""
}
