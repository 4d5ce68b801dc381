import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The settings window: one tab per page, in the fixed order. A tab's page is made when the tab
// is shown and goes when another is; its controller stays.
Window {
    id: root

    required property var model
    required property var aiTab
    required property var generalTab
    required property var shortcutsTab
    required property var aboutTab
    required property var placeholderTab
    required property var actionTab
    required property var privacyTab
    required property var icons

    function t(key) { return root.model.text(key, root.model.language) }

    readonly property var currentTab: root.model.tabs[Math.max(0, bar.currentIndex)]

    width: root.model.windowWidth
    minimumWidth: root.model.windowWidth
    maximumWidth: root.model.windowWidth
    // The tab's own height; a page whose content grows (an explanation under a field) is never
    // cut off.
    height: bar.height + Math.max(root.currentTab.height,
                                  pages.item ? pages.item.implicitHeight : 0)
    color: palette.window

    TabBar {
        id: bar
        objectName: "tabBar"
        width: parent.width
        spacing: 0

        // The symbol above the title, as a settings toolbar shows them: seven titles side by
        // side fit the fixed width only so. Each tab takes its title's width and an equal share
        // of what is left, so a long title ("Privatsphäre") is never cut.
        readonly property real contentSum: {
            let sum = 0
            for (let i = 0; i < tabs.count; ++i) {
                const tab = tabs.itemAt(i)
                if (tab) sum += tab.implicitWidth
            }
            return sum
        }

        Repeater {
            id: tabs
            model: root.model.tabs
            delegate: TabButton {
                required property var modelData
                objectName: "tab_" + modelData.name
                width: implicitWidth + Math.max(0, bar.width - bar.contentSum) / tabs.count
                leftPadding: 4
                rightPadding: 4
                text: root.t(modelData.titleKey)
                font.pixelSize: 12
                // Drawn in one colour and tinted by the style with the tab's text colour.
                icon.source: root.icons.url(modelData.symbol, "#000000")
                icon.width: 16
                icon.height: 16
                display: AbstractButton.TextUnderIcon
            }
        }
    }

    Loader {
        id: pages
        objectName: "page"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: ({
            general: generalPage,
            shortcuts: shortcutsPage,
            placeholders: placeholdersPage,
            actions: actionsPage,
            ai: aiPage,
            privacy: privacyPage,
            about: aboutPage
        })[root.currentTab.name] ?? null
    }

    Component {
        id: generalPage
        GeneralSettingsPage {
            settings: root.model
            tab: root.generalTab
            icons: root.icons
        }
    }

    Component {
        id: shortcutsPage
        ShortcutSettingsPage {
            settings: root.model
            tab: root.shortcutsTab
        }
    }
    Component {
        id: placeholdersPage
        PlaceholderSettingsPage {
            settings: root.model
            tab: root.placeholderTab
            icons: root.icons
        }
    }
    Component {
        id: actionsPage
        ActionSettingsPage {
            settings: root.model
            tab: root.actionTab
        }
    }
    Component {
        id: aiPage
        AISettingsPage {
            settings: root.model
            tab: root.aiTab
            icons: root.icons
        }
    }
    Component {
        id: privacyPage
        PrivacySettingsPage {
            settings: root.model
            tab: root.privacyTab
            icons: root.icons
        }
    }
    Component {
        id: aboutPage
        AboutSettingsPage {
            settings: root.model
            tab: root.aboutTab
        }
    }
}
