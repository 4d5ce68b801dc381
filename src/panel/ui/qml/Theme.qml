pragma Singleton
import QtQuick

// The panel's colours and fixed sizes, in one place.
QtObject {
    readonly property color accent: "#2F6FEB"
    readonly property color primaryText: "#1D1D1F"
    readonly property color secondaryText: Qt.rgba(0.11, 0.11, 0.12, 0.58)
    readonly property color tertiaryText: Qt.rgba(0.11, 0.11, 0.12, 0.36)
    readonly property color quaternaryFill: Qt.rgba(0.11, 0.11, 0.12, 0.12)
    readonly property color separator: Qt.rgba(0, 0, 0, 0.18)
    // The separator at half its strength: the panel's and the toast's border.
    readonly property color hairline: Qt.rgba(0, 0, 0, 0.09)
    readonly property color orange: "#E8820C"
    readonly property color green: "#2E9E4F"
    readonly property color red: "#D93A30"
    // The window's own backdrop (there is no system material to blur through) and its tint.
    readonly property color backdrop: "#F4F4F6"
    readonly property color tint: Qt.rgba(0, 0, 0, 0.05)
    readonly property color material: Qt.rgba(1, 1, 1, 0.92)
    // The material where nothing beneath may show through (the row's action capsule over its
    // badges).
    readonly property color solidMaterial: Qt.tint(backdrop, material)
    readonly property real cornerRadius: 16
    readonly property real rowRadius: 8
    readonly property string sansFamily: "DejaVu Sans"
    readonly property string monoFamily: "DejaVu Sans Mono"
}
