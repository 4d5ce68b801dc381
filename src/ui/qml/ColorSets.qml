pragma Singleton
import QtQuick

// The program's two colour sets, one place for every window: the floating panel picks one by
// the desktop's colour scheme, the library window is always dark. Import the folder
// ("qrc:/tavrin/theme") and read `ColorSets.dark.accent`; a window's own Theme keeps its sizes.
QtObject {
    readonly property QtObject light: QtObject {
        readonly property color accent: "#2F6FEB"
        readonly property color primaryText: "#1D1D1F"
        readonly property color secondaryText: Qt.rgba(0.11, 0.11, 0.12, 0.58)
        readonly property color tertiaryText: Qt.rgba(0.11, 0.11, 0.12, 0.36)
        readonly property color quaternaryFill: Qt.rgba(0.11, 0.11, 0.12, 0.12)
        readonly property color selectedSecondaryText: Qt.rgba(0.11, 0.11, 0.12, 0.7)
        readonly property color separator: Qt.rgba(0, 0, 0, 0.18)
        readonly property color hairline: Qt.rgba(0, 0, 0, 0.09)
        readonly property color orange: "#E8820C"
        readonly property color green: "#2E9E4F"
        readonly property color red: "#D93A30"
        readonly property color backdrop: "#F4F4F6"
        readonly property real tintOpacity: 0.05
        readonly property color material: Qt.rgba(1, 1, 1, 0.92)
    }

    readonly property QtObject dark: QtObject {
        readonly property color accent: "#4A8BFF"
        readonly property color primaryText: "#F2F2F5"
        readonly property color secondaryText: Qt.rgba(0.95, 0.95, 0.97, 0.62)
        readonly property color tertiaryText: Qt.rgba(0.95, 0.95, 0.97, 0.40)
        readonly property color quaternaryFill: Qt.rgba(0.95, 0.95, 0.97, 0.14)
        readonly property color selectedSecondaryText: Qt.rgba(0.95, 0.95, 0.97, 0.78)
        readonly property color separator: Qt.rgba(1, 1, 1, 0.16)
        readonly property color hairline: Qt.rgba(1, 1, 1, 0.08)
        readonly property color orange: "#FF9F2E"
        readonly property color green: "#3CC36A"
        readonly property color red: "#FF5A4F"
        readonly property color backdrop: "#3A3A3E"
        readonly property real tintOpacity: 0.34
        readonly property color material: Qt.rgba(0.17, 0.17, 0.19, 0.92)
    }
}
