import QtQuick
import QtQuick.Layouts
import "qrc:/tavrin/panel/qml"

// The sidebar's two modal cards: "Gruppe umbenennen" (a name field, "Sichern", "Abbrechen")
// and the board editor of the floating panel for the board being edited. Both open and close
// with the sidebar model's state.
Item {
    id: sheets

    required property var model
    required property var texts
    required property var icons

    readonly property alias renameLayer: renameLayer
    readonly property alias editorLayer: editorLayer

    function t(key) { return (sheets.texts.revision, sheets.texts.t(key)) }

    LibraryModalLayer {
        id: renameLayer
        objectName: "renameLayer"
        anchors.fill: parent
        shown: sheets.model.isRenamingGroup
        onDismissed: sheets.model.cancelGroupRename()
        onShownChanged: if (shown) { renameField.forceActiveFocus(); renameField.selectAll() }

        OverlayCardFrame {
            id: renameCard
            cardWidth: 300
            onDefaultAction: sheets.model.saveGroupRename()

            Text {
                text: sheets.t("Gruppe umbenennen")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: LibraryTheme.primaryText
            }
            CardTextField {
                id: renameField
                objectName: "groupNameField"
                Layout.fillWidth: true
                placeholderText: sheets.t("Name")
                text: sheets.model.groupName
                onTextEdited: sheets.model.groupName = text
                Keys.onReturnPressed: sheets.model.saveGroupRename()
                Keys.onEnterPressed: sheets.model.saveGroupRename()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                CardButton {
                    text: sheets.t("Abbrechen")
                    onClicked: sheets.model.cancelGroupRename()
                }
                CardButton {
                    objectName: "saveRenameButton"
                    text: sheets.t("Sichern")
                    isDefault: true
                    onClicked: sheets.model.saveGroupRename()
                }
            }
        }
    }

    LibraryModalLayer {
        id: editorLayer
        objectName: "boardEditorLayer"
        anchors.fill: parent
        shown: sheets.model.isEditingBoard
        onDismissed: sheets.model.cancelBoardEditor()

        Loader {
            active: editorLayer.shown
            sourceComponent: BoardEditorOverlay {
                isNew: sheets.model.boardEditor.isNew
                name: sheets.model.boardEditor.name
                colorHex: sheets.model.boardEditor.colorHex
                symbolName: sheets.model.boardEditor.symbolName
                isProtected: sheets.model.boardEditor.isProtected
                icons: sheets.icons
                texts: sheets.texts
                onSave: (name, colorHex, symbolName, isProtected) =>
                        sheets.model.saveEditedBoard(name, colorHex, symbolName, isProtected)
                onCancel: sheets.model.cancelBoardEditor()
                // The name selected, as in the group rename: typing replaces "Neues Board".
                Component.onCompleted: {
                    nameField.forceActiveFocus()
                    nameField.selectAll()
                }
            }
        }
    }
}
