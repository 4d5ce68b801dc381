import QtQuick
import QtQuick.Controls
import "qrc:/tavrin/panel/qml"

// The right pane: the one selected item's title and, for a text, its text, stored by the
// editor model a moment after the last keystroke; any other kind shows the read-only preview.
// Under a text the template fields it asks for; at the foot when the content was made, last
// used and where it came from. With several or no items selected a centred notice instead.
Item {
    id: pane

    required property var editor
    required property var preview
    required property var texts
    required property var icons

    readonly property alias titleField: titleField
    readonly property alias textArea: textArea

    function t(key) { return (pane.texts.revision, pane.texts.t(key)) }

    LibraryEmptyState {
        objectName: "editorNotice"
        anchors.fill: parent
        visible: pane.editor.content !== "editor"
        icons: pane.icons
        texts: pane.texts
        symbol: pane.editor.noticeSymbol
        // Already in the interface language; the lookup returns it unchanged.
        message: pane.editor.notice
        symbolSize: 30
        fontSize: 13
    }

    Item {
        id: column
        objectName: "editorColumn"
        x: 16
        y: 16
        width: parent.width - 32
        height: parent.height - 32
        visible: pane.editor.content === "editor"

        TextField {
            id: titleField
            objectName: "titleField"
            width: parent.width
            padding: 0
            background: null
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: LibraryTheme.primaryText
            placeholderText: pane.t("Titel (macht das Snippet per Voice/@ abrufbar)")
            placeholderTextColor: LibraryTheme.tertiaryText
            selectByMouse: true
            text: pane.editor.title
            onTextEdited: pane.editor.title = text
        }

        Rectangle {
            id: textBox
            objectName: "textBox"
            visible: pane.editor.isTextItem
            anchors.top: titleField.bottom
            anchors.topMargin: 12
            anchors.bottom: help.visible ? help.top : footer.top
            anchors.bottomMargin: 12
            width: parent.width
            radius: 10
            color: LibraryTheme.editorBackground
            border.width: 1
            border.color: LibraryTheme.editorBorder

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                TextArea {
                    id: textArea
                    objectName: "textArea"
                    padding: 8
                    background: null
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    font.family: pane.editor.looksLikeCode ? LibraryTheme.monoFamily
                                                           : LibraryTheme.sansFamily
                    font.pixelSize: 13
                    color: LibraryTheme.primaryText
                    selectionColor: Qt.rgba(LibraryTheme.accent.r, LibraryTheme.accent.g,
                                            LibraryTheme.accent.b, 0.45)
                    selectedTextColor: LibraryTheme.primaryText
                    text: pane.editor.text
                    // A load sets the same text back: only typing differs from the model.
                    onTextChanged: if (text !== pane.editor.text) pane.editor.text = text
                }
            }
        }

        Rectangle {
            id: previewBox
            objectName: "previewBox"
            visible: !pane.editor.isTextItem
            anchors.top: titleField.bottom
            anchors.topMargin: 12
            anchors.bottom: footer.top
            anchors.bottomMargin: 12
            width: parent.width
            radius: 10
            color: LibraryTheme.previewBackground
            clip: true

            PreviewPane {
                anchors.fill: parent
                presentation: pane.preview.presentation
                icons: pane.icons
                texts: pane.texts
            }
        }

        TemplateHelpRow {
            id: help
            objectName: "templateHelp"
            visible: pane.editor.isTextItem && pane.editor.showsTemplateHelp
            anchors.bottom: footer.top
            anchors.bottomMargin: 12
            width: parent.width
            editor: pane.editor
            texts: pane.texts
            icons: pane.icons
        }

        EditorFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            editor: pane.editor
            icons: pane.icons
        }
    }
}
