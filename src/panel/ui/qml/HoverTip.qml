import QtQuick

// A tooltip for the item it is placed in, in the look of Qt Quick Controls' own. The tooltip
// itself is made the first time it is due: until then the views that carry one need no Qt Quick
// Controls, which the panel's first frame after start is not kept waiting for.
Item {
    id: tip

    property bool shown: false
    property string text: ""
    property int delay: 0

    readonly property Item owner: parent
    // Made once, then kept: the popup runs its own delay and fade on every hover.
    property bool made: false
    onShownChanged: if (shown && text !== "") made = true

    width: 0
    height: 0

    Loader {
        active: tip.made
        Component.onCompleted: setSource("HoverTipPopup.qml", { tip: tip })
    }
}
