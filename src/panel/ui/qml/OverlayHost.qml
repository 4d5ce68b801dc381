import QtQuick

// The layer of the panel's overlay cards, above the list: black at a quarter opacity over the
// whole panel (a click on it closes the card) and the card of the open overlay in the middle,
// made from the panel's overlay arguments and wired to its operations. It scales in from 0.98
// while it fades in, and out again. The four cases shown in a window of their own (edit before
// paste, draft, AI task, reply) and the cases without a card here get the backdrop only.
//
// Above it, independent of the overlay, the rename layer of a saved search, which fades in
// and out.
Item {
    id: host

    required property var panel
    required property var icons
    property var texts: null
    property real cornerRadius: Theme.cornerRadius

    // The card on screen (null while none is), for tests and the screenshots.
    readonly property alias card: loader.item
    readonly property alias collectionCard: collectionLoader.item
    readonly property bool shown: host.panel.hasOverlay

    // The card's component for an overlay key; null for the cases drawn elsewhere or not here.
    function componentFor(key) {
        if (key === "picker") return pickerCard
        if (key === "boardEditor") return boardEditorCard
        if (key === "snippet") return snippetCard
        if (key === "join") return joinCard
        if (key === "rename") return renameCard
        if (key === "palette") return paletteCard
        if (key === "template") return templateCard
        return null
    }

    // Reads the open overlay's arguments and makes its card anew.
    function rebuild() {
        if (!host.panel.hasOverlay) {
            // The card stays while the layer fades out; it goes once the layer is hidden.
            return
        }
        loader.cardArgs = host.panel.overlayArguments()
        loader.sourceComponent = null
        loader.sourceComponent = host.componentFor(host.panel.overlayKey)
    }

    Component.onCompleted: host.rebuild()

    Connections {
        target: host.panel
        function onOverlayChanged() { host.rebuild() }
        // The picker's boards follow the panel's boards while it is open.
        function onBoardsChanged() {
            if (host.panel.overlayKey === "picker" && loader.item) {
                const args = host.panel.overlayArguments()
                loader.item.boards = args.boards
                loader.item.contextBoardIDs = args.contextBoardIDs
            }
        }
    }

    Item {
        id: layer
        objectName: "overlayLayer"
        anchors.fill: parent
        opacity: host.shown ? 1 : 0
        visible: opacity > 0
        clip: true
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        onVisibleChanged: {
            if (!visible && !host.shown) loader.sourceComponent = null
        }

        Rectangle {
            objectName: "overlayBackdrop"
            anchors.fill: parent
            radius: host.cornerRadius
            color: Qt.rgba(0, 0, 0, 0.25)
            // Also keeps hovering and scrolling from the dimmed list.
            MouseArea {
                anchors.fill: parent
                enabled: host.shown
                hoverEnabled: true
                onClicked: host.panel.closeOverlay()
                onWheel: (wheel) => { wheel.accepted = true }
            }
        }

        Item {
            anchors.fill: parent
            scale: host.shown ? 1 : 0.98
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

            // Clicks on the card's empty parts stay on the card.
            MouseArea {
                x: loader.x
                y: loader.y
                width: loader.width
                height: loader.height
                enabled: loader.item !== null
            }

            Loader {
                id: loader
                property var cardArgs: ({})
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: pickerCard
        BoardPickerOverlay {
            boards: loader.cardArgs.boards || []
            contextBoardIDs: loader.cardArgs.contextBoardIDs || []
            isMove: loader.cardArgs.isMove === true
            icons: host.icons
            texts: host.texts
            onSelect: (board) => host.panel.boardPickerDidSelect(board.id)
            onCreate: (name) => host.panel.boardPickerDidCreate(name)
        }
    }
    Component {
        id: boardEditorCard
        BoardEditorOverlay {
            isNew: loader.cardArgs.isNew !== false
            name: loader.cardArgs.name || ""
            colorHex: loader.cardArgs.colorHex || loader.cardArgs.defaultColor || ""
            symbolName: loader.cardArgs.symbolName || ""
            isProtected: loader.cardArgs.isProtected === true
            icons: host.icons
            texts: host.texts
            onSave: (name, colorHex, symbolName, isProtected) =>
                    host.panel.saveBoardEditor(name, colorHex, symbolName, isProtected)
            onCancel: host.panel.cancelBoardEditor()
        }
    }
    Component {
        id: snippetCard
        SnippetEditorOverlay {
            isExisting: loader.cardArgs.isExisting === true
            textEditable: loader.cardArgs.textEditable !== false
            title: loader.cardArgs.title || ""
            text: loader.cardArgs.text || ""
            texts: host.texts
            onSave: (title, text) => host.panel.saveSnippet(title, text)
            onCancel: host.panel.closeOverlay()
        }
    }
    Component {
        id: joinCard
        JoinPasteOverlay {
            count: loader.cardArgs.count || 0
            separator: loader.cardArgs.separator || "newline"
            texts: host.texts
            onChoose: (separatorRaw) => host.panel.storeJoinSeparator(separatorRaw)
            onPaste: (separatorRaw) => host.panel.pasteJoinedFromOverlay(separatorRaw)
            onCancel: host.panel.closeOverlay()
        }
    }
    Component {
        id: renameCard
        RenameClipOverlay {
            currentTitle: loader.cardArgs.currentTitle || ""
            texts: host.texts
            onSave: (title) => host.panel.saveClipTitle(title)
            onCancel: host.panel.closeOverlay()
        }
    }

    Component {
        id: templateCard
        TemplateFillOverlay {
            model: host.panel.templateFillCard()
            icons: host.icons
            texts: host.texts
        }
    }

    Component {
        id: paletteCard
        CommandPaletteOverlay {
            paletteModel: host.panel.palette
            icons: host.icons
            texts: host.texts
        }
    }

    // The rename layer of a saved search.
    Item {
        id: collectionLayer
        objectName: "collectionRenameLayer"
        anchors.fill: parent
        opacity: host.panel.renamingCollectionActive ? 1 : 0
        visible: opacity > 0
        clip: true
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        Rectangle {
            anchors.fill: parent
            radius: host.cornerRadius
            color: Qt.rgba(0, 0, 0, 0.25)
            MouseArea {
                anchors.fill: parent
                enabled: host.panel.renamingCollectionActive
                hoverEnabled: true
                onClicked: host.panel.dismissCollectionRename()
                onWheel: (wheel) => { wheel.accepted = true }
            }
        }
        MouseArea {
            anchors.fill: collectionLoader
            enabled: collectionLoader.item !== null
        }
        Loader {
            id: collectionLoader
            anchors.centerIn: parent
            active: host.panel.renamingCollectionActive || collectionLayer.visible
            sourceComponent: CollectionRenameCard {
                name: host.panel.renamingCollectionName
                texts: host.texts
                onSave: (name) => host.panel.saveCollectionRename(name)
                onCancel: host.panel.cancelCollectionRename()
            }
        }
    }
}
