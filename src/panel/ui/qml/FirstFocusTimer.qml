import QtQuick

// A card's first focus, a moment after the card shows: `due` then, unless the window's keyboard
// is already in one of the items inside `fields`. A click into a field before that moment (a
// fast user, or a busy machine that fires the timer late) keeps the keyboard there, and what is
// typed stays whole in the clicked field.
Timer {
    // The card or form whose fields count; the item itself holding the keyboard does not.
    required property Item fields

    signal due()

    function keyboardInFields() {
        const focused = fields.Window.activeFocusItem
        for (let item = focused ? focused.parent : null; item; item = item.parent) {
            if (item === fields) return true
        }
        return false
    }

    objectName: "firstFocusTimer"
    interval: 80
    onTriggered: if (!keyboardInFields()) due()
}
