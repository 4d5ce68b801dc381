pragma Singleton
import QtQuick
import "qrc:/tavrin/theme"

// The panel's colours and fixed sizes, in one place. The colours are the program's shared
// sets (ColorSets): light, and dark while `dark` is set (the panel's root view sets it from
// the desktop's colour scheme; the library window sets it for the panel views it shows).
QtObject {
    property bool dark: false
    readonly property var colors: dark ? ColorSets.dark : ColorSets.light

    readonly property color accent: colors.accent
    readonly property color primaryText: colors.primaryText
    readonly property color secondaryText: colors.secondaryText
    readonly property color tertiaryText: colors.tertiaryText
    readonly property color quaternaryFill: colors.quaternaryFill
    // Secondary text on a selected (accent-tinted) row.
    readonly property color selectedSecondaryText: colors.selectedSecondaryText
    readonly property color separator: colors.separator
    // The separator at half its strength: the panel's and the toast's border.
    readonly property color hairline: colors.hairline
    readonly property color orange: colors.orange
    readonly property color green: colors.green
    readonly property color red: colors.red
    // The window's own backdrop (there is no system material to blur through) and its black
    // tint: 0.34 over the dark backdrop, 0.05 over the light one.
    readonly property color backdrop: colors.backdrop
    readonly property real tintOpacity: colors.tintOpacity
    readonly property color tint: Qt.rgba(0, 0, 0, tintOpacity)
    readonly property color material: colors.material
    // The material where nothing beneath may show through (the row's action capsule over its
    // badges).
    readonly property color solidMaterial: Qt.tint(backdrop, material)
    // Selected text in the search field.
    readonly property color selection: "#0066ff"
    readonly property color selectedText: "#090909"
    readonly property real cornerRadius: 16
    readonly property real rowRadius: 8
    // The program reads these three at start, before the panel is made
    // (QmlPanelController::fontFamilies): a family changed here is changed there.
    readonly property string sansFamily: "DejaVu Sans"
    // The same face narrowed, for the footer's one-line key legend: DejaVu Sans runs about a
    // sixth wider than the system faces the panel's widths were drawn for, and the history's
    // six hints would not fit the default width in German.
    readonly property string condensedFamily: "DejaVu Sans Condensed"
    readonly property string monoFamily: "DejaVu Sans Mono"
}
