import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The setup window: welcome header, three step cards, "Fertig". Its state and actions live in
// OnboardingModel; the controller sets the title, size and position.
Window {
    id: root

    required property var model

    readonly property color doneColor: "#2E9E4F"
    readonly property color pendingColor: "#E07B00"
    readonly property color accentColor: palette.highlight

    function t(key) { return root.model.text(key, root.model.language) }

    width: 520
    height: content.implicitHeight + 48
    flags: Qt.Dialog
    color: palette.window

    component KeyCap: Label {
        font.pixelSize: 12
        font.weight: Font.Medium
        leftPadding: 6
        rightPadding: 6
        topPadding: 2
        bottomPadding: 2
        background: Rectangle { radius: 5; color: Qt.rgba(0.5, 0.5, 0.5, 0.18) }
    }

    component DoneMark: Label {
        text: "✔"
        color: root.doneColor
        font.pixelSize: 11
    }

    component StepCard: Rectangle {
        id: card
        property int number: 1
        property bool done: false
        property string title
        // What the step shows while not done.
        property string pendingText: root.t("Ausstehend")
        default property alias body: bodyColumn.data

        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 28
        radius: 12
        color: Qt.rgba(0.5, 0.5, 0.5, 0.09)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 26
                implicitHeight: 26
                radius: 13
                color: card.done ? root.doneColor
                                 : Qt.rgba(root.accentColor.r, root.accentColor.g,
                                           root.accentColor.b, 0.15)
                Label {
                    anchors.centerIn: parent
                    text: card.done ? "✓" : String(card.number)
                    color: card.done ? "white" : root.accentColor
                    font.pixelSize: card.done ? 12 : 13
                    font.bold: true
                }
            }

            ColumnLayout {
                id: bodyColumn
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: card.title
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Label {
                        visible: !card.done
                        text: card.pendingText
                        color: root.pendingColor
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: root.width - 48
        spacing: 18

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            spacing: 6
            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "image://tavrin/appicon"
                sourceSize: Qt.size(72, 72)
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.t("Willkommen bei Tavrin")
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.t("Kopiert ist nie verloren – lokal, verschlüsselt, ohne Cloud.")
                opacity: 0.7
            }
        }

        StepCard {
            objectName: "step1"
            number: 1
            done: root.model.step1Done
            title: root.t("Kopieren – läuft von selbst")
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.t("Tavrin merkt sich automatisch alles, was du kopierst – verschlüsselt und nur auf diesem Computer. Kopiere zum Testen irgendwo einen Text (Strg+C).")
            }
            Label {
                objectName: "capturedCountLabel"
                visible: root.model.capturedCount > 0
                color: root.doneColor
                text: "✔ " + root.t("Elemente im Verlauf: %1").arg(root.model.capturedCount)
            }
        }

        StepCard {
            objectName: "step2"
            number: 2
            done: root.model.step2Done
            title: root.model.waylandSession ? root.t("Direktes Einfügen – nur in X11-Fenstern")
                                             : root.t("Direktes Einfügen erlauben")
            pendingText: root.model.waylandSession ? root.t("Eingeschränkt") : root.t("Ausstehend")
            Label {
                visible: !root.model.step2Done && !root.model.waylandSession
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.t("Damit ↩ den Inhalt direkt in deine App einfügt, braucht Tavrin eine X11-Sitzung mit XTest. Unter Wayland ohne XWayland landet die Auswahl nur in der Zwischenablage (dann selbst Strg+V drücken).")
            }
            // In a Wayland session nothing here can be granted: the step says what reaches
            // which windows, and what stands in for the hot key.
            ColumnLayout {
                objectName: "waylandNotes"
                visible: root.model.waylandSession
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.model.waylandNotes
                    Label {
                        required property string modelData
                        required property int index
                        objectName: "waylandNote" + index
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: modelData
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    opacity: 0.7
                    text: root.t("Alles davon geht in einer X11-Sitzung.")
                }
            }
            Button {
                visible: !root.model.step2Done && !root.model.waylandSession
                Layout.alignment: Qt.AlignHCenter
                text: root.t("Erneut prüfen")
                onClicked: root.model.checkPermissionAgain()
            }
            Label {
                visible: !root.model.step2Done && !root.model.waylandSession
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                opacity: 0.7
                text: root.t("Melde dich dafür in einer X11-Sitzung an – der Status hier aktualisiert sich automatisch.")
            }
            Label {
                visible: root.model.step2Done
                color: root.doneColor
                text: "✔ " + root.t("Direktes Einfügen ist bereit")
            }
            Label {
                visible: root.model.step2Done
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                opacity: 0.7
                text: root.t("Falls das Einfügen noch nicht klappt, hilft ein Neustart von Tavrin.")
            }
            Button {
                visible: root.model.step2Done
                text: root.t("Tavrin neu starten")
                onClicked: root.model.restart()
            }
        }

        StepCard {
            objectName: "step3"
            number: 3
            done: root.model.step3Done
            title: root.t("Ausprobieren")
            RowLayout {
                spacing: 6
                RowLayout {
                    spacing: 8
                    KeyCap {
                        objectName: "panelShortcut"
                        visible: text !== ""
                        text: root.model.openPanelKey
                    }
                    Label {
                        objectName: "openPanelHint"
                        text: root.model.openPanelHint
                    }
                }
                DoneMark { visible: root.model.didOpenPanel }
            }
            RowLayout {
                spacing: 6
                RowLayout {
                    spacing: 8
                    KeyCap { text: "↩" }
                    Label {
                        objectName: "pasteHint"
                        text: root.model.pasteHint
                    }
                }
                DoneMark { visible: root.model.didTryPaste }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                opacity: 0.55
                text: root.t("Alles Weitere (Boards, Aktionen, Voice) zeigt dir Strg+K im Panel.")
            }
        }

        Button {
            objectName: "doneButton"
            Layout.alignment: Qt.AlignHCenter
            text: root.t("Fertig")
            highlighted: true
            onClicked: root.model.done()
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.model.done()
    }
}
