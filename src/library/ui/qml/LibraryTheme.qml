pragma Singleton
import QtQuick
import "qrc:/tavrin/theme"

// The library window's colours and fixed sizes. The window is always dark: its colours are
// the program's dark set (ColorSets), the tints below are white or the accent over it.
QtObject {
    readonly property var colors: ColorSets.dark

    readonly property color accent: colors.accent
    readonly property color primaryText: colors.primaryText
    readonly property color secondaryText: colors.secondaryText
    readonly property color tertiaryText: colors.tertiaryText
    readonly property color quaternaryText: Qt.rgba(0.95, 0.95, 0.97, 0.25)
    readonly property color quaternaryFill: colors.quaternaryFill
    readonly property color orange: colors.orange
    readonly property color red: colors.red
    readonly property color backdrop: colors.backdrop
    readonly property color material: colors.material
    readonly property color solidMaterial: Qt.tint(backdrop, material)
    readonly property color separator: colors.separator
    // Black over the backdrop, as the panel's dark set has it.
    readonly property color tint: Qt.rgba(0, 0, 0, colors.tintOpacity)

    // The separators between sections and panes, and the dividers' line.
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.08)
    readonly property color rowHover: Qt.rgba(1, 1, 1, 0.06)
    readonly property color rowSelected: Qt.rgba(accent.r, accent.g, accent.b, 0.22)
    readonly property color headerTargeted: Qt.rgba(accent.r, accent.g, accent.b, 0.12)
    readonly property color chipFill: Qt.rgba(accent.r, accent.g, accent.b, 0.18)
    readonly property color listBackground: Qt.rgba(1, 1, 1, 0.03)
    readonly property color fieldBackground: Qt.rgba(1, 1, 1, 0.06)
    readonly property color editorBackground: Qt.rgba(1, 1, 1, 0.05)
    readonly property color editorBorder: Qt.rgba(1, 1, 1, 0.07)
    readonly property color previewBackground: Qt.rgba(1, 1, 1, 0.04)
    // The dimmed window behind a prompt.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.45)

    readonly property real rowRadius: 8
    readonly property string sansFamily: "DejaVu Sans"
    readonly property string monoFamily: "DejaVu Sans Mono"
}
