import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The third-party licences over the settings window, which it blocks while it is open. It shows
// what the controller read when it was opened; "Schließen", Escape and the window's own close
// button all close it.
Window {
    id: root

    required property var settings
    required property var tab

    function t(key) { return root.settings.text(key, root.settings.language) }

    width: 760
    height: 620
    minimumWidth: 760
    maximumWidth: 760
    minimumHeight: 620
    maximumHeight: 620
    modality: Qt.WindowModal
    flags: Qt.Dialog
    title: root.t("Drittanbieter-Lizenzen")
    color: palette.window
    visible: root.tab.showsThirdPartyNotices

    onClosing: root.tab.closeThirdPartyNotices()

    Shortcut {
        sequences: [StandardKey.Cancel]
        context: Qt.WindowShortcut
        onActivated: root.tab.closeThirdPartyNotices()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.t("Drittanbieter-Lizenzen")
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "closeNoticesButton"
                text: root.t("Schließen")
                onClicked: root.tab.closeThirdPartyNotices()
            }
        }

        ScrollView {
            id: area
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            background: Rectangle {
                radius: 10
                color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b,
                               0.035)
            }

            TextEdit {
                objectName: "noticesText"
                width: area.availableWidth
                padding: 12
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                color: palette.windowText
                text: root.tab.notices
            }
        }
    }
}
