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

    // The cards by overlay key (the cases drawn elsewhere or not here have none): each card's
    // file, what a new card shows from the overlay's arguments, and how what the user does on it
    // reaches the panel. A card's file is read when its first card is made, not with the panel,
    // whose start it would otherwise lengthen.
    readonly property var cards: ({
        picker: {
            file: "BoardPickerOverlay.qml",
            properties: (args) => ({ boards: args.boards || [],
                                     contextBoardIDs: args.contextBoardIDs || [],
                                     isMove: args.isMove === true,
                                     icons: host.icons, texts: host.texts }),
            wire: (card) => {
                card.select.connect((board) => host.panel.boardPickerDidSelect(board.id))
                card.create.connect((name) => host.panel.boardPickerDidCreate(name))
            }
        },
        boardEditor: {
            file: "BoardEditorOverlay.qml",
            properties: (args) => ({ isNew: args.isNew !== false, name: args.name || "",
                                     colorHex: args.colorHex || args.defaultColor || "",
                                     symbolName: args.symbolName || "",
                                     isProtected: args.isProtected === true,
                                     icons: host.icons, texts: host.texts }),
            wire: (card) => {
                card.save.connect((name, colorHex, symbolName, isProtected) =>
                                  host.panel.saveBoardEditor(name, colorHex, symbolName,
                                                             isProtected))
                card.cancel.connect(() => host.panel.cancelBoardEditor())
            }
        },
        snippet: {
            file: "SnippetEditorOverlay.qml",
            properties: (args) => ({ isExisting: args.isExisting === true,
                                     textEditable: args.textEditable !== false,
                                     title: args.title || "", text: args.text || "",
                                     texts: host.texts }),
            wire: (card) => {
                card.save.connect((title, text) => host.panel.saveSnippet(title, text))
                card.cancel.connect(() => host.panel.closeOverlay())
            }
        },
        join: {
            file: "JoinPasteOverlay.qml",
            properties: (args) => ({ count: args.count || 0,
                                     separator: args.separator || "newline",
                                     texts: host.texts }),
            wire: (card) => {
                card.choose.connect((separatorRaw) => host.panel.storeJoinSeparator(separatorRaw))
                card.paste.connect((separatorRaw) =>
                                   host.panel.pasteJoinedFromOverlay(separatorRaw))
                card.cancel.connect(() => host.panel.closeOverlay())
            }
        },
        rename: {
            file: "RenameClipOverlay.qml",
            properties: (args) => ({ currentTitle: args.currentTitle || "", texts: host.texts }),
            wire: (card) => {
                card.save.connect((title) => host.panel.saveClipTitle(title))
                card.cancel.connect(() => host.panel.closeOverlay())
            }
        },
        palette: {
            file: "CommandPaletteOverlay.qml",
            properties: (args) => ({ paletteModel: host.panel.palette,
                                     icons: host.icons, texts: host.texts }),
            // The panel may make its palette anew while the card is open.
            wire: (card) => { card.paletteModel = Qt.binding(() => host.panel.palette) }
        },
        template: {
            file: "TemplateFillOverlay.qml",
            properties: (args) => ({ model: host.panel.templateFillCard(),
                                     icons: host.icons, texts: host.texts }),
            wire: (card) => {}
        }
    })

    // Reads the open overlay's arguments and makes its card anew.
    function rebuild() {
        if (!host.panel.hasOverlay) {
            // The card stays while the layer fades out; it goes once the layer is hidden.
            return
        }
        const key = host.panel.overlayKey
        const args = host.panel.overlayArguments()
        loader.source = ""
        loader.kind = host.cards.hasOwnProperty(key) ? host.cards[key] : null
        if (loader.kind) loader.setSource(Qt.resolvedUrl(loader.kind.file), loader.kind.properties(args))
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
            if (!visible && !host.shown) loader.source = ""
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
                // The entry of `cards` of the card it holds.
                property var kind: null
                anchors.centerIn: parent
                onLoaded: loader.kind.wire(loader.item)
            }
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
