import QtQuick
import QtQuick.Layouts

// The review of a masked cloud prompt (PIIReviewModel). Stand-in until the sheet is drawn.
OverlayCardFrame {
    id: sheet

    required property var model
    property var icons
    property var texts: null

    Component.onCompleted: if (sheet.model) sheet.model.appear()
    Component.onDestruction: if (sheet.model) sheet.model.disappear()
}
