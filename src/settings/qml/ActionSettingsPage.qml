import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Aktionen" tab: one switch per palette action, grouped by category, with its use count.
// A switch writes only when the user flips it.
ScrollView {
    id: root
    objectName: "actionsPage"

    required property var settings
    required property var tab

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color tertiary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                              palette.windowText.b, 0.45)

    // The tab fixes the height; the content scrolls inside it.
    implicitHeight: 0
    contentWidth: availableWidth
    clip: true

    Component.onCompleted: root.tab.loadSettings()

    // A group of rows in a rounded box, under its title when it has one.
    component Section: ColumnLayout {
        id: section
        property string title
        default property alias rows: inner.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            visible: section.title !== ""
            Layout.topMargin: 6
            text: section.title
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inner.implicitHeight + 16
            radius: 8
            color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.15)
            border.color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.45)
            ColumnLayout {
                id: inner
                x: 10
                y: 8
                width: parent.width - 20
                spacing: 2
            }
        }
    }

    ColumnLayout {
        id: content
        objectName: "actionsContent"
        x: 20
        width: root.availableWidth - 40
        spacing: 8

        Item { Layout.preferredHeight: 4 }

        Section {
            Label {
                objectName: "actionsIntroduction"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: root.secondary
                text: root.tab.introduction
            }
            Button {
                objectName: "enableAllButton"
                Layout.topMargin: 4
                text: root.t("Alle aktivieren")
                enabled: root.tab.canEnableAll
                onClicked: root.tab.enableAll()
            }
        }

        Repeater {
            model: root.tab.categories
            delegate: Section {
                id: category
                required property var modelData
                title: modelData.name
                Repeater {
                    model: category.modelData.entries
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: modelData.title
                        }
                        Label {
                            objectName: "usage_" + modelData.id
                            font.pixelSize: 11
                            color: root.tertiary
                            text: root.tab.usageText(modelData.id, root.tab.revision)
                        }
                        Switch {
                            objectName: "action_" + modelData.id
                            checked: root.tab.isEnabled(modelData.id, root.tab.revision)
                            onToggled: root.tab.setEnabled(checked, modelData.id)
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
