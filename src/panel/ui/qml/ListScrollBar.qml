import QtQuick
import QtQuick.Controls

// The vertical scroll bar of a list, made apart from the list: it attaches itself when made.
// Its parent is the list, as with a bar declared in the list: only then is it laid out along it.
ScrollBar {
    id: bar

    required property Flickable flickable

    parent: bar.flickable
    policy: ScrollBar.AsNeeded
    Component.onCompleted: bar.flickable.ScrollBar.vertical = bar
}
