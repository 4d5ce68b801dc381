import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Privatsphäre" tab. Every value shown is the controller's; only what the user does goes
// back to it (activated, toggled, clicked), so nothing read while the page loads is written
// again. While the controller works, its actions are disabled.
ScrollView {
    id: root
    objectName: "privacyPage"

    required property var settings
    required property var tab
    required property var icons

    function t(key) { return root.settings.text(key, root.settings.language) }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color red: "#d7302a"
    readonly property int caption: 11

    // The tab fixes the height; the content scrolls inside it.
    implicitHeight: 0
    contentWidth: availableWidth
    clip: true

    Component.onCompleted: root.tab.loadSettings()

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: root.caption
        color: root.secondary
    }
    component Header: Label {
        Layout.fillWidth: true
        Layout.topMargin: 10
        wrapMode: Text.WordWrap
        font.bold: true
    }
    component Symbol: Image {
        property string symbol
        property color tint
        sourceSize.width: 16
        sourceSize.height: 16
        source: root.icons.url(symbol, tint)
    }
    component StatusLine: TextEdit {
        Layout.fillWidth: true
        visible: text !== ""
        readOnly: true
        selectByMouse: true
        wrapMode: Text.WordWrap
        font.pixelSize: root.caption
        color: root.secondary
    }
    // A switch whose label is a title over a help line.
    component HelpSwitch: RowLayout {
        id: helpSwitch
        property alias checked: control.checked
        property string title
        property string help
        property alias switchName: control.objectName
        signal toggled(bool on)
        Layout.fillWidth: true
        Switch {
            id: control
            Layout.alignment: Qt.AlignTop
            onToggled: helpSwitch.toggled(checked)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: helpSwitch.title
            }
            Caption {
                visible: helpSwitch.help !== ""
                text: helpSwitch.help
            }
        }
    }

    ColumnLayout {
        id: content
        objectName: "privacyContent"
        x: 20
        width: root.availableWidth - 40
        spacing: 8

        Item { Layout.preferredHeight: 4 }

        // 1: what is stored and how it is protected.
        Header { text: root.t("Auf einen Blick") }
        Repeater {
            objectName: "overviewRows"
            model: root.tab.overviewRows
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Layout.topMargin: 1
                Layout.bottomMargin: 1
                spacing: 10
                Item {
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    Layout.alignment: Qt.AlignVCenter
                    Image {
                        anchors.centerIn: parent
                        sourceSize.width: 18
                        sourceSize.height: 18
                        source: root.icons.url(modelData.symbol,
                                               modelData.color.valid ? modelData.color
                                                                     : root.secondary)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        text: modelData.title
                    }
                    Caption { text: modelData.subtitle }
                }
            }
        }
        Button {
            objectName: "revealButton"
            text: root.t("Speicherort anzeigen")
            onClicked: root.tab.revealStorageFolder()
        }

        // 2: duplicates.
        Header { text: root.t("Duplikate") }
        Caption {
            text: root.t("Beim Kopieren erkennt Tavrin exakte und fast identische Kopien (nur Leerzeichen/Zeilenenden anders) und hält den Verlauf automatisch sauber. Die Bereinigung räumt zusätzlich Alt-Bestände auf – pro Duplikat-Gruppe bleibt das neueste Item (gepinnte und benannte zuerst). Boards bleiben unberührt.")
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cleanupButton"
                enabled: !root.tab.busy
                text: root.t("Duplikate im Verlauf bereinigen …")
                onClicked: cleanupDialog.open()
            }
            StatusLine {
                objectName: "cleanupResult"
                text: root.tab.cleanupResult
            }
        }

        // 3: retention.
        Header { text: root.t("Aufbewahrung") }
        RowLayout {
            Layout.fillWidth: true
            Label { text: root.t("Löschen nach:") }
            ComboBox {
                objectName: "retentionPicker"
                Layout.fillWidth: true
                model: root.tab.retentionChoices
                currentIndex: root.tab.retentionIndex
                onActivated: (index) => root.tab.chooseRetention(index)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label { text: root.t("Maximale Anzahl:") }
            ComboBox {
                objectName: "maxItemsPicker"
                Layout.fillWidth: true
                model: root.tab.maxItemChoices
                currentIndex: root.tab.maxItemsIndex
                onActivated: (index) => root.tab.chooseMaxItems(index)
            }
        }
        HelpSwitch {
            switchName: "deleteAfterPasteSwitch"
            title: root.t("Nach dem Einfügen aus dem Verlauf löschen")
            help: root.t("Eingefügte Items verschwinden aus dem Verlauf – gepinnte Items und Boards bleiben.")
            checked: root.tab.deleteAfterPaste
            onToggled: (on) => root.tab.setDeleteAfterPaste(on)
        }
        HelpSwitch {
            switchName: "otpSwitch"
            title: root.t("2FA-Codes nach 60 Sekunden löschen")
            checked: root.tab.otpAutoDelete
            onToggled: (on) => root.tab.setOtpAutoDelete(on)
        }
        HelpSwitch {
            switchName: "passwordSwitch"
            title: root.t("Passwörter & API-Keys nach 60 Sekunden löschen")
            help: root.t("Fängt Passwörter aus Browser-Extensions (z. B. Proton Pass in Chrome) sowie API-Keys, Tokens und Private Keys ab, die sich nicht als vertraulich markieren.")
            checked: root.tab.passwordAutoDelete
            onToggled: (on) => root.tab.setPasswordAutoDelete(on)
        }
        HelpSwitch {
            switchName: "financeSwitch"
            title: root.t("IBANs & Kreditkartennummern nach 60 Sekunden löschen")
            help: root.t("Erkennt Finanzdaten per Prüfsummen-Validierung (mod-97/Luhn). Abschalten, wenn du beruflich häufig IBANs kopierst und im Verlauf brauchst.")
            checked: root.tab.financeAutoDelete
            onToggled: (on) => root.tab.setFinanceAutoDelete(on)
        }

        // 4: excluded applications.
        Header { text: root.t("Ausgeschlossene Apps") }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: root.secondary
            text: root.t("Kopien aus diesen Apps werden nie erfasst. Gängige Passwort-Manager sind immer ausgeschlossen.")
        }
        Repeater {
            model: root.tab.excludedApps
            delegate: RowLayout {
                required property string modelData
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    text: modelData
                }
                ToolButton {
                    objectName: "removeApp_" + modelData
                    flat: true
                    icon.source: root.icons.url("minus.circle", root.red)
                    icon.color: "transparent"
                    onClicked: root.tab.removeExcludedApp(modelData)
                }
            }
        }
        Button {
            objectName: "addAppButton"
            text: root.t("App hinzufügen …")
            onClicked: {
                root.tab.loadApplications()
                appDialog.open()
            }
        }

        // 5: backup.
        Header { text: root.t("Sicherung") }
        Caption {
            text: root.t("Exportiert Verlauf und Boards als eine Datei, verschlüsselt mit einer Passphrase deiner Wahl (AES-256, PBKDF2). Ohne Passphrase ist die Datei wertlos.")
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "exportButton"
                enabled: !root.tab.busy
                text: root.t("Sicherung exportieren …")
                onClicked: root.tab.exportBackup()
            }
            Button {
                objectName: "importButton"
                enabled: !root.tab.busy
                text: root.t("Sicherung importieren …")
                onClicked: root.tab.importBackup()
            }
        }
        StatusLine {
            objectName: "backupStatus"
            text: root.tab.backupStatus
        }

        // 6: clearing the history.
        Item { Layout.preferredHeight: 6 }
        Button {
            objectName: "clearHistoryButton"
            enabled: !root.tab.busy
            text: root.t("Gesamten Verlauf löschen …")
            palette.buttonText: root.red
            onClicked: clearDialog.open()
        }
        StatusLine {
            objectName: "clearHistoryStatus"
            text: root.tab.clearHistoryStatus
            color: root.red
        }

        // 7: erasing all data.
        Header { text: root.t("Alle lokalen Tavrin-Daten") }
        Caption {
            text: root.t("Entfernt Verlauf, Boards, Einstellungen, Tavrin-Modelle, API-Keys und den lokalen Inhaltsschlüssel. Externe Sicherungsdateien und wiederverwendete Modelle anderer Apps bleiben bestehen.")
        }
        Button {
            objectName: "eraseButton"
            enabled: !root.tab.busy && !root.tab.erasing
            text: root.t("Alle Tavrin-Daten löschen …")
            palette.buttonText: root.red
            onClicked: eraseDialog.open()
        }
        StatusLine {
            objectName: "erasureStatus"
            text: root.tab.erasureStatus
            color: root.red
        }

        Item { Layout.preferredHeight: 12 }
    }

    // The confirmations: one action each; cancelling changes nothing.
    component Confirmation: Dialog {
        id: confirmation
        property string actionTitle
        // The action's text colour: red for one that destroys.
        property color actionColor: palette.buttonText
        signal confirmed()
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 40 : 400, 420)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        contentItem: Label {
            text: confirmation.title
            wrapMode: Text.WordWrap
        }
        header: null
        footer: DialogButtonBox {
            Button {
                text: root.t("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmAction"
                text: confirmation.actionTitle
                palette.buttonText: confirmation.actionColor
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: confirmation.confirmed()
    }
    Confirmation {
        id: cleanupDialog
        objectName: "cleanupDialog"
        title: root.t("Fast identische Kopien im Verlauf zusammenführen? Pro Gruppe bleibt ein Item erhalten.")
        actionTitle: root.t("Duplikate bereinigen")
        onConfirmed: root.tab.removeDuplicateClips()
    }
    Confirmation {
        id: clearDialog
        objectName: "clearHistoryDialog"
        title: root.t("Gesamten Verlauf unwiderruflich löschen?")
        actionTitle: root.t("Alles löschen")
        actionColor: root.red
        onConfirmed: root.tab.clearHistory()
    }

    // The installed applications, by name; the one chosen is excluded by its identifier.
    Dialog {
        id: appDialog
        objectName: "appDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width - 40 : 400
        height: parent ? Math.min(parent.height - 40, 420) : 400
        modal: true
        focus: true
        title: root.t("App hinzufügen …")
        closePolicy: Popup.CloseOnEscape
        property string chosen: ""
        onAboutToShow: chosen = ""
        contentItem: ColumnLayout {
            spacing: 6
            BusyIndicator {
                visible: root.tab.applicationsLoading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                visible: !root.tab.applicationsLoading && root.tab.applicationChoices.length === 0
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: root.secondary
                text: root.t("Keine Apps gefunden.")
            }
            ListView {
                id: appList
                objectName: "appList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.tab.applicationChoices
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property var modelData
                    width: appList.width
                    enabled: !modelData.excluded
                    highlighted: appDialog.chosen === modelData.identifier
                    icon.name: modelData.icon
                    icon.source: modelData.iconSource
                    icon.color: "transparent"
                    icon.width: 22
                    icon.height: 22
                    text: modelData.name
                    onClicked: appDialog.chosen = modelData.identifier
                    onDoubleClicked: {
                        appDialog.chosen = modelData.identifier
                        appDialog.accept()
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                text: root.t("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "addChosenApp"
                text: root.t("Hinzufügen")
                enabled: appDialog.chosen !== ""
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: root.tab.addExcludedApp(chosen)
    }

    // The erasure asks for the confirmation word; Return and Escape cancel.
    Dialog {
        id: eraseDialog
        objectName: "eraseDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 40 : 400, 440)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        title: root.t("Alle lokalen Tavrin-Daten unwiderruflich löschen?")
        onAboutToShow: wordField.text = ""
        onOpened: wordField.forceActiveFocus()
        contentItem: ColumnLayout {
            spacing: 10
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.tab.erasurePromptText
            }
            TextField {
                id: wordField
                objectName: "eraseWordField"
                Layout.preferredWidth: 280
                placeholderText: root.tab.confirmationWord
                Keys.onReturnPressed: eraseDialog.reject()
                Keys.onEnterPressed: eraseDialog.reject()
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "eraseCancel"
                // The default: Return in the field chooses it too.
                highlighted: true
                text: root.t("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "eraseConfirm"
                text: root.t("Alle Daten löschen")
                palette.buttonText: root.red
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    eraseDialog.close()
                    root.tab.confirmErasure(wordField.text)
                }
            }
        }
    }

    // After the erasure: closing it, in any way, ends the program.
    Dialog {
        id: finalDialog
        objectName: "finalAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 40 : 400, 440)
        modal: true
        closePolicy: Popup.CloseOnEscape
        visible: root.tab.finalAlert.message !== undefined
        title: root.tab.finalAlert.message ?? ""
        contentItem: RowLayout {
            spacing: 10
            Symbol {
                Layout.alignment: Qt.AlignTop
                visible: root.tab.finalAlert.critical === true
                symbol: "exclamationmark.triangle.fill"
                tint: root.red
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.tab.finalAlert.text ?? ""
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "quitButton"
                text: root.t("Beenden")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onClosed: root.tab.closeFinalAlert()
    }
}
