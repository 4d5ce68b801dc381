import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "KI" tab. Every value shown is the controller's; only what the user does goes back to it
// (toggled, activated, edited), so nothing read while the page loads is written again.
ScrollView {
    id: root
    objectName: "aiPage"

    required property var settings
    required property var tab
    required property var icons

    function t(key) { return root.settings.text(key, root.settings.language) }
    function shows(section) { return root.tab.sections.indexOf(section) >= 0 }

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color orange: "#e07b00"
    readonly property color green: "#2e9d4a"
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
        Layout.topMargin: 8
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
    // Beside a button in a row whose preferred height is at least the line's contentHeight. A
    // TextEdit's implicit height is that of its unwrapped text, and a row keeps it when the text
    // then wraps at the width the row gives it; so the row asks for the wrapped lines' height
    // and the line fills the row.
    component ResultLine: TextEdit {
        Layout.fillWidth: true
        Layout.fillHeight: true
        verticalAlignment: TextEdit.AlignVCenter
        readOnly: true
        selectByMouse: true
        wrapMode: Text.WordWrap
        font.pixelSize: root.caption
    }
    component BusyLabel: RowLayout {
        property string text
        spacing: 6
        BusyIndicator { running: true; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
        Label { text: parent.text }
    }

    ColumnLayout {
        id: content
        objectName: "aiContent"
        x: 20
        width: root.availableWidth - 40
        spacing: 8

        Item { Layout.preferredHeight: 8 }

        // 1: provider choice and privacy notes.
        Label { text: root.t("KI-Funktionen:") }
        ButtonGroup { id: providers }
        Repeater {
            model: root.tab.providerChoices
            delegate: RadioButton {
                required property var modelData
                objectName: "provider_" + modelData.value
                text: modelData.title
                ButtonGroup.group: providers
                checked: root.tab.provider === modelData.value
                onClicked: root.tab.provider = modelData.value
            }
        }
        RowLayout {
            visible: root.tab.privacyBlock === "local"
            Layout.fillWidth: true
            Symbol { symbol: "lock.shield.fill"; tint: root.green }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: root.green
                text: root.t("Alles bleibt auf diesem Computer – Texte werden lokal verarbeitet.")
            }
        }
        Rectangle {
            objectName: "cloudModeBox"
            visible: root.tab.privacyBlock === "cloud"
            Layout.fillWidth: true
            implicitHeight: boxRow.implicitHeight + 20
            radius: 8
            color: Qt.rgba(root.tab.cloudModeColor.r, root.tab.cloudModeColor.g,
                           root.tab.cloudModeColor.b, 0.12)
            RowLayout {
                id: boxRow
                x: 10
                y: 10
                width: parent.width - 20
                Symbol {
                    Layout.alignment: Qt.AlignTop
                    symbol: root.tab.cloudModeSymbol
                    tint: root.tab.cloudModeColor
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.tab.cloudModeNote
                }
            }
        }
        RowLayout {
            visible: root.tab.privacyBlock === "cloud"
            Layout.fillWidth: true
            Switch {
                objectName: "maskingSwitch"
                Layout.alignment: Qt.AlignTop
                checked: root.tab.cloudMaskingEnabled
                onToggled: root.tab.cloudMaskingEnabled = checked
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.t("Cloud-Schutz: sensible Daten vor dem Senden maskieren")
                }
                Caption {
                    text: root.t("Namen, E-Mails, Telefonnummern, IBANs/Karten und Adressen werden lokal durch Platzhalter ersetzt; du prüfst die maskierte Fassung vor jedem Senden. Die Zuordnung bleibt ausschließlich im Arbeitsspeicher – die Cloud sieht nie die Originale.")
                }
            }
        }
        Switch {
            objectName: "amountsSwitch"
            visible: root.tab.privacyBlock === "cloud" && root.tab.cloudMaskingEnabled
            Layout.leftMargin: 18
            text: root.t("Auch Geldbeträge maskieren")
            checked: root.tab.maskAmountsEnabled
            onToggled: root.tab.maskAmountsEnabled = checked
        }
        Label {
            objectName: "statusLine"
            visible: root.tab.statusText !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: root.orange
            text: root.tab.statusText
        }
        Caption {
            text: root.t("KI läuft nie automatisch: Sie verarbeitet ausschließlich den Clip, den du auswählst – plus Snippets, die du per @Name erwähnst.")
        }

        // 2: local models.
        Loader {
            objectName: "localModelsSection"
            active: root.shows(2) && root.tab.localModels !== null
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component {
                LocalModelsView {
                    section: root.tab.localModels
                    icons: root.icons
                }
            }
        }

        // 3: cloud access.
        ColumnLayout {
            objectName: "cloudSection"
            visible: root.shows(3)
            Layout.fillWidth: true
            spacing: 8

            Header { text: root.t("Cloud-Zugang") }
            RowLayout {
                Layout.fillWidth: true
                Label { text: root.t("Anbieter:") }
                ComboBox {
                    objectName: "servicePicker"
                    Layout.fillWidth: true
                    enabled: !root.tab.isConnecting
                    model: root.tab.serviceNames
                    currentIndex: root.tab.cloudService
                    onActivated: (index) => root.tab.chooseCloudService(index)
                }
            }
            Caption {
                text: root.t("Wichtig: Ein Chat-Abo des Anbieters (ChatGPT Plus, Claude Pro …) genügt NICHT – nötig ist ein API-Key (Bezahlung nach Verbrauch) aus dessen Entwicklerkonsole.")
            }
            Label {
                objectName: "keyLink"
                visible: root.tab.keyLinkUrl !== ""
                font.pixelSize: root.caption
                textFormat: Text.StyledText
                text: "<a href=\"" + root.tab.keyLinkUrl + "\">" + root.tab.keyLinkText + "</a>"
                onLinkActivated: (link) => Qt.openUrlExternally(link)
            }
            TextField {
                objectName: "baseURLField"
                visible: root.tab.cloudService === 3
                Layout.fillWidth: true
                placeholderText: root.t("Basis-URL (OpenAI-kompatibel), z. B. ") + "https://api.together.xyz/v1"
                text: root.tab.customBaseURL
                onTextEdited: root.tab.editCustomBaseURL(text)
            }
            Caption {
                visible: root.tab.cloudService === 3
                text: root.t("Funktioniert mit OpenAI-kompatiblen Diensten. Entfernte Endpunkte brauchen HTTPS; HTTP ist nur lokal erlaubt, z. B. Ollama unter ") + "http://localhost:11434/v1."
            }
            TextField {
                objectName: "apiKeyField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: root.tab.apiKeyPlaceholder
                text: root.tab.apiKeyInput
                onTextEdited: root.tab.apiKeyInput = text
            }
            Caption {
                visible: root.tab.hasStoredAPIKey
                text: root.t("API-Key gespeichert. Leer lassen, um ihn zu verwenden, oder einen neuen Schlüssel eingeben.")
            }
            Caption {
                text: root.t("Erst „Verbinden“ liest den gespeicherten API-Key und lädt die Modellliste vom Anbieter.")
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(implicitHeight, connectStatusLine.contentHeight)
                spacing: 8
                Button {
                    objectName: "connectButton"
                    enabled: root.tab.canConnect
                    onClicked: root.tab.connectService()
                    contentItem: Loader {
                        sourceComponent: root.tab.isConnecting ? connectingLabel : connectLabel
                    }
                    Component {
                        id: connectLabel
                        RowLayout {
                            spacing: 6
                            Symbol { symbol: "bolt.horizontal"; tint: palette.buttonText }
                            Label { text: root.t("Verbinden") }
                        }
                    }
                    Component {
                        id: connectingLabel
                        BusyLabel { text: root.t("Verbindet …") }
                    }
                }
                ResultLine {
                    id: connectStatusLine
                    objectName: "connectStatus"
                    visible: root.tab.connectStatus !== ""
                    text: root.tab.connectStatus
                    color: root.tab.connectStatusColor
                }
            }
            RowLayout {
                visible: root.tab.availableModels.length > 0
                Layout.fillWidth: true
                Label { text: root.t("Modell:") }
                ComboBox {
                    objectName: "modelPicker"
                    Layout.fillWidth: true
                    model: root.tab.modelChoices.map(
                        id => id === "__custom__" ? root.t("Eigenes Modell …") : id)
                    currentIndex: root.tab.modelChoices.indexOf(root.tab.modelSelection)
                    onActivated: (index) => root.tab.modelSelection = root.tab.modelChoices[index]
                }
            }
            RowLayout {
                visible: root.tab.showsCustomModelRow
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "customModelField"
                    Layout.fillWidth: true
                    placeholderText: root.t("Modell-ID, z. B. kimi-k3-preview")
                    text: root.tab.customModelInput
                    onTextEdited: root.tab.customModelInput = text
                    onAccepted: root.tab.applyCustomModel()
                }
                Button {
                    text: root.t("Übernehmen")
                    enabled: root.tab.canApplyCustomModel
                    onClicked: root.tab.applyCustomModel()
                }
            }
            Caption {
                visible: root.tab.showsCustomModelRow
                text: root.t("Genaue Modell-ID aus der Doku des Anbieters – nützlich für brandneue Modelle, die die Liste noch nicht führt.")
            }
            Caption { text: root.tab.keyNote }
        }

        // 4: speech recognition.
        Loader {
            objectName: "speechSection"
            active: root.shows(4) && root.tab.speechRecognition !== null
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component {
                SpeechRecognitionView {
                    section: root.tab.speechRecognition
                    icons: root.icons
                }
            }
        }

        // 5: voice presets.
        Loader {
            objectName: "voicePresetsSection"
            active: root.shows(5) && root.tab.voicePresets !== null
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component {
                VoicePresetsView {
                    section: root.tab.voicePresets
                    icons: root.icons
                }
            }
        }

        // 6: provider test.
        ColumnLayout {
            objectName: "testSection"
            visible: root.shows(6)
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(implicitHeight, testResultLine.contentHeight)
                Button {
                    objectName: "testButton"
                    enabled: !root.tab.testRunning
                    onClicked: root.tab.runProviderTest()
                    contentItem: Loader {
                        sourceComponent: root.tab.testRunning ? testingLabel : testLabel
                    }
                    Component {
                        id: testLabel
                        RowLayout {
                            spacing: 6
                            Symbol { symbol: "bolt"; tint: palette.buttonText }
                            Label { text: root.t("KI testen") }
                        }
                    }
                    Component {
                        id: testingLabel
                        BusyLabel { text: root.t("Testet …") }
                    }
                }
                ResultLine {
                    id: testResultLine
                    objectName: "testResult"
                    visible: root.tab.testResult !== ""
                    text: root.tab.testResult
                    color: root.tab.testResultColor
                }
            }
            Caption {
                text: root.t("Schickt eine Mini-Anfrage an den gewählten Provider. Beim lokalen Modell lädt der erste Test das Modell in den Speicher (kann 10–30 s dauern).")
            }
        }

        // 7: style rules.
        ColumnLayout {
            objectName: "styleRulesSection"
            visible: root.shows(7)
            Layout.fillWidth: true
            spacing: 8
            Header { text: root.t("Stil-Regeln – gelten automatisch für JEDE KI-Anfrage") }
            Caption {
                text: root.t("Immer aktiv, ohne dass du etwas sagen musst (anders als Voice-Presets, die du per Namen aufrufst). Mehrzeilig möglich – z. B. eine feste Anrede:\n„Beginne E-Mail-Antworten immer so:\nGuten Tag {Name}\n\nVielen Dank für Ihre Nachricht.“")
            }
            Repeater {
                model: root.tab.styleRules
                delegate: RowLayout {
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        text: modelData
                    }
                    ToolButton {
                        objectName: "removeRule_" + index
                        Layout.alignment: Qt.AlignTop
                        flat: true
                        icon.source: root.icons.url("minus.circle", "#d7302a")
                        icon.color: "transparent"
                        onClicked: root.tab.removeStyleRule(index)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                radius: 8
                color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.4)
                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 6
                    TextArea {
                        objectName: "newRuleEditor"
                        font.pixelSize: 12
                        wrapMode: TextEdit.Wrap
                        background: null
                        text: root.tab.newInstruction
                        onTextChanged: if (text !== root.tab.newInstruction) root.tab.newInstruction = text
                    }
                }
                Label {
                    visible: root.tab.newInstruction === ""
                    x: 10
                    y: 8
                    font.pixelSize: 12
                    color: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                   palette.windowText.b, 0.45)
                    text: root.t("Neue Regel – Zeilenumbrüche mit ↩ …")
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "addRuleButton"
                    text: root.t("Regel hinzufügen")
                    enabled: root.tab.canAddStyleRule
                    onClicked: root.tab.addStyleRule()
                }
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
