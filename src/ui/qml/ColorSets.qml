pragma Singleton
import QtQuick

// The program's two colour sets, one place for every window: the floating panel picks one by
// the desktop's colour scheme, the library window is always dark. Import the folder
// ("qrc:/tavrin/theme") and read `ColorSets.dark.accent`; a window's own Theme keeps its
// sizes. The sets are plain values, not objects, so nothing of them goes away before the
// views that read them when an engine shuts down.
QtObject {
    readonly property var light: ({
        accent: "#2F6FEB",
        primaryText: "#1D1D1F",
        secondaryText: Qt.rgba(0.11, 0.11, 0.12, 0.58),
        tertiaryText: Qt.rgba(0.11, 0.11, 0.12, 0.36),
        quaternaryFill: Qt.rgba(0.11, 0.11, 0.12, 0.12),
        selectedSecondaryText: Qt.rgba(0.11, 0.11, 0.12, 0.7),
        separator: Qt.rgba(0, 0, 0, 0.18),
        hairline: Qt.rgba(0, 0, 0, 0.09),
        orange: "#E8820C",
        green: "#2E9E4F",
        red: "#D93A30",
        backdrop: "#F4F4F6",
        tintOpacity: 0.05,
        material: Qt.rgba(1, 1, 1, 0.92),
    })

    readonly property var dark: ({
        accent: "#4A8BFF",
        primaryText: "#F2F2F5",
        secondaryText: Qt.rgba(0.95, 0.95, 0.97, 0.62),
        tertiaryText: Qt.rgba(0.95, 0.95, 0.97, 0.40),
        quaternaryFill: Qt.rgba(0.95, 0.95, 0.97, 0.14),
        selectedSecondaryText: Qt.rgba(0.95, 0.95, 0.97, 0.78),
        separator: Qt.rgba(1, 1, 1, 0.16),
        hairline: Qt.rgba(1, 1, 1, 0.08),
        orange: "#FF9F2E",
        green: "#3CC36A",
        red: "#FF5A4F",
        backdrop: "#3A3A3E",
        tintOpacity: 0.34,
        material: Qt.rgba(0.17, 0.17, 0.19, 0.92),
    })
}
