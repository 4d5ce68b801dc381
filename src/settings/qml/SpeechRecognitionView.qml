import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The speech recognition of the "KI" tab: every value is the section's; what the user does goes
// back to it (the language, "Laden", "Verwenden", the trash button).
ColumnLayout {
    id: view
    objectName: "speechRecognitionView"

    required property var section
    required property var icons

    readonly property color secondary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                               palette.windowText.b, 0.65)
    readonly property color tertiary: Qt.rgba(palette.windowText.r, palette.windowText.g,
                                              palette.windowText.b, 0.45)
    readonly property color green: "#2e9d4a"
    readonly property color red: "#d7302a"
    readonly property color orange: "#e07b00"
    readonly property int caption: 11
    readonly property int smallCaption: 10
    readonly property int callout: 12

    spacing: 8

    component Symbol: Image {
        property string symbol
        property color tint
        property int size: 12
        sourceSize.width: size
        sourceSize.height: size
        source: view.icons.url(symbol, tint)
    }
    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: view.caption
        color: view.secondary
    }
    component Link: Label {
        property string address
        font.pixelSize: view.smallCaption
        color: palette.link
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(parent.address)
        }
    }

    // The rows as the section has them now. A row's item stays while only its values change (a
    // progress step, a state), so a button under the pointer is never rebuilt away between press
    // and release; only a change in the number of rows makes new ones.
    readonly property var rows: section.rows

    component ModelRow: RowLayout {
        id: row
        required property int index
        readonly property var modelData: view.rows[index] ?? ({})
        objectName: "speechRow_" + modelData.id
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3

            RowLayout {
                spacing: 6
                Label {
                    text: row.modelData.title
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                Label {
                    text: row.modelData.size
                    font.pixelSize: view.caption
                    color: view.secondary
                }
                Label {
                    objectName: "damaged"
                    visible: row.modelData.state === "downloaded" && row.modelData.damaged
                    text: row.modelData.damagedText
                    font.pixelSize: view.caption
                    color: view.orange
                }
                RowLayout {
                    objectName: "active"
                    visible: row.modelData.active
                    spacing: 3
                    Symbol { symbol: "checkmark.circle.fill"; tint: view.green; size: 11 }
                    Label {
                        text: row.modelData.activeText
                        font.pixelSize: view.caption
                        color: view.green
                    }
                }
            }
            Caption { text: row.modelData.description }
            RowLayout {
                spacing: 8
                Link { text: row.modelData.sourceText; address: row.modelData.sourceURL }
                Link { text: row.modelData.licenseText; address: row.modelData.licenseURL }
                Label {
                    text: row.modelData.revisionText
                    font.pixelSize: view.smallCaption
                    color: view.tertiary
                }
            }
            RowLayout {
                objectName: "progressLine"
                visible: row.modelData.state === "downloading"
                spacing: 8
                ProgressBar {
                    Layout.preferredWidth: 160
                    from: 0
                    to: 1
                    value: row.modelData.progress
                }
                Label {
                    objectName: "percent"
                    // Room for "100 %", so the bar does not move as the digits change.
                    Layout.preferredWidth: widest.advanceWidth
                    horizontalAlignment: Text.AlignRight
                    text: row.modelData.percentText
                    font.pixelSize: view.caption
                    color: view.secondary
                    TextMetrics { id: widest; font.pixelSize: view.caption; text: "100 %" }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            Button {
                objectName: "downloadButton"
                visible: row.modelData.state === "notDownloaded"
                text: row.modelData.downloadText
                onClicked: view.section.startDownload(row.modelData.id)
            }
            Button {
                objectName: "useButton"
                visible: row.modelData.state === "downloaded" && !row.modelData.active
                         && !row.modelData.damaged
                text: row.modelData.useText
                onClicked: view.section.useModel(row.modelData.id)
            }
            ToolButton {
                objectName: "deleteButton"
                visible: row.modelData.state === "downloaded"
                flat: true
                icon.source: view.icons.url("trash", view.red)
                icon.color: "transparent"
                onClicked: view.section.deleteModel(row.modelData.id)
            }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        wrapMode: Text.WordWrap
        font.bold: true
        text: view.section.header
    }

    // Switched off: the notice alone.
    RowLayout {
        objectName: "speechNotice"
        visible: !view.section.featureEnabled
        Layout.fillWidth: true
        spacing: 6
        Symbol {
            Layout.alignment: Qt.AlignTop
            symbol: "lock.shield"
            tint: view.secondary
            size: 14
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: view.callout
            color: view.secondary
            text: view.section.notice
        }
    }

    ColumnLayout {
        objectName: "speechContent"
        visible: view.section.featureEnabled
        Layout.fillWidth: true
        spacing: 8

        Caption { text: view.section.usage }
        Caption { text: view.section.downloadNote }
        RowLayout {
            Layout.fillWidth: true
            Label { text: view.section.languageLabel }
            ComboBox {
                objectName: "speechLanguagePicker"
                textRole: "label"
                valueRole: "tag"
                model: view.section.languageOptions
                currentIndex: view.section.languageOptions.findIndex(
                    option => option.tag === view.section.speechLanguage)
                onActivated: (index) =>
                    view.section.speechLanguage = view.section.languageOptions[index].tag
            }
        }
        Caption { text: view.section.languageNote }
        Repeater {
            model: view.rows.length
            delegate: ModelRow {}
        }
        Label {
            objectName: "voiceError"
            visible: view.section.voiceError !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: view.caption
            color: view.red
            text: view.section.voiceError
        }
        Caption { text: view.section.privacyNote }
    }
}
