import QtQuick

// The filter suggestions for what is typed, under the search header: "⇥ filtert:" and one
// chip per suggestion; a click takes it. Its sizes are fixed (not the panel's font size).
Item {
    id: suggestions

    required property var panel
    required property var icons
    required property var texts
    readonly property var chips: suggestions.panel.filterSuggestionChips
    readonly property alias repeater: repeater

    visible: chips.length > 0
    implicitHeight: visible ? row.implicitHeight + 6 : 0

    Row {
        id: row
        x: 14
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: (suggestions.texts.revision, suggestions.texts.t("⇥ filtert:"))
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Theme.tertiaryText
        }

        Repeater {
            id: repeater
            model: suggestions.chips
            delegate: Rectangle {
                required property var modelData
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: chipRow.implicitWidth + 14
                implicitHeight: chipRow.implicitHeight + 6
                width: implicitWidth
                height: implicitHeight
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: Theme.separator

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icons: suggestions.icons
                        symbol: modelData.symbol
                        side: 9
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.primaryText
                    }
                }
                TapHandler { onTapped: suggestions.panel.applyFilterSuggestion(index) }
            }
        }
    }
}
