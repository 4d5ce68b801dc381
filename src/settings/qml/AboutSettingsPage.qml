import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Über" tab: the version, and the third-party licences in a window of their own.
Item {
    id: root
    objectName: "aboutPage"

    required property var settings
    required property var tab

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)

    // The tab fixes the height.
    implicitHeight: 0

    // The licences belong to this page: they close with it.
    Component.onDestruction: root.tab.closeThirdPartyNotices()

    component Header: Label {
        Layout.fillWidth: true
        Layout.topMargin: 4
        font.bold: true
    }

    ColumnLayout {
        x: 20
        y: 20
        width: root.width - 40
        spacing: 10

        Header { text: root.t("Tavrin") }
        RowLayout {
            Layout.fillWidth: true
            Label { text: root.t("Version") }
            Item { Layout.fillWidth: true }
            // Shown as it stands, and selectable for a bug report.
            TextEdit {
                objectName: "versionText"
                readOnly: true
                selectByMouse: true
                color: palette.windowText
                text: root.tab.versionText
            }
        }

        Header {
            Layout.topMargin: 12
            text: root.t("Rechtliche Hinweise")
        }
        Button {
            objectName: "noticesButton"
            text: root.t("Drittanbieter-Lizenzen …")
            onClicked: root.tab.showThirdPartyNotices()
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: root.secondary
            text: root.t("Enthält die Lizenztexte aller im geprüften Build verwendeten Pakete sowie der optionalen lokalen KI-Modelle.")
        }
    }

    ThirdPartyNoticesWindow {
        objectName: "noticesWindow"
        settings: root.settings
        tab: root.tab
    }
}
