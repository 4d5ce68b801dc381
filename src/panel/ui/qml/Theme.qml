pragma Singleton
import QtQuick

// The panel's colours and fixed sizes, in one place. Two sets of colours: light, and dark
// while `dark` is set (the panel's root view sets it from the desktop's colour scheme).
QtObject {
    property bool dark: false

    readonly property color accent: dark ? "#4A8BFF" : "#2F6FEB"
    readonly property color primaryText: dark ? "#F2F2F5" : "#1D1D1F"
    readonly property color secondaryText: dark ? Qt.rgba(0.95, 0.95, 0.97, 0.62)
                                                : Qt.rgba(0.11, 0.11, 0.12, 0.58)
    readonly property color tertiaryText: dark ? Qt.rgba(0.95, 0.95, 0.97, 0.40)
                                               : Qt.rgba(0.11, 0.11, 0.12, 0.36)
    readonly property color quaternaryFill: dark ? Qt.rgba(0.95, 0.95, 0.97, 0.14)
                                                 : Qt.rgba(0.11, 0.11, 0.12, 0.12)
    // Secondary text on a selected (accent-tinted) row.
    readonly property color selectedSecondaryText: dark ? Qt.rgba(0.95, 0.95, 0.97, 0.78)
                                                        : Qt.rgba(0.11, 0.11, 0.12, 0.7)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.18)
    // The separator at half its strength: the panel's and the toast's border.
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.09)
    readonly property color orange: dark ? "#FF9F2E" : "#E8820C"
    readonly property color green: dark ? "#3CC36A" : "#2E9E4F"
    readonly property color red: dark ? "#FF5A4F" : "#D93A30"
    // The window's own backdrop (there is no system material to blur through) and its black
    // tint: 0.34 over the dark backdrop, 0.05 over the light one.
    readonly property color backdrop: dark ? "#3A3A3E" : "#F4F4F6"
    readonly property real tintOpacity: dark ? 0.34 : 0.05
    readonly property color tint: Qt.rgba(0, 0, 0, tintOpacity)
    readonly property color material: dark ? Qt.rgba(0.17, 0.17, 0.19, 0.92)
                                           : Qt.rgba(1, 1, 1, 0.92)
    // The material where nothing beneath may show through (the row's action capsule over its
    // badges).
    readonly property color solidMaterial: Qt.tint(backdrop, material)
    readonly property real cornerRadius: 16
    readonly property real rowRadius: 8
    readonly property string sansFamily: "DejaVu Sans"
    readonly property string monoFamily: "DejaVu Sans Mono"
}
