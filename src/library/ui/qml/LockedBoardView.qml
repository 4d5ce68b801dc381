import QtQuick
import QtQuick.Controls

// The item pane of a protected board that is not unlocked: the lock, the board's name, why
// unlocking cannot work now when that is known, and the button that asks the device owner to
// unlock it (a cancel keeps the lock, without a message).
Item {
    id: locked

    required property var list
    required property var icons
    required property var texts

    function t(key) { return (locked.texts.revision, locked.texts.t(key)) }

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        LibrarySymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            icons: locked.icons
            symbol: "lock.fill"
            size: 30
        }
        Text {
            objectName: "lockedTitle"
            width: parent.width
            text: locked.list.lockedTitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: LibraryTheme.primaryText
        }
        Text {
            objectName: "unlockUnavailableReason"
            width: parent.width
            visible: text !== ""
            text: locked.list.unlockUnavailableReason
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: LibraryTheme.sansFamily
            font.pixelSize: 12
            color: LibraryTheme.secondaryText
        }
        Button {
            id: unlockButton
            objectName: "unlockButton"
            anchors.horizontalCenter: parent.horizontalCenter
            focusPolicy: Qt.TabFocus
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            contentItem: Row {
                spacing: 6
                LibrarySymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    icons: locked.icons
                    symbol: "lock.open"
                    size: 12
                    tint: LibraryTheme.primaryText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: locked.t("Entsperren …")
                    textFormat: Text.PlainText
                    font.family: LibraryTheme.sansFamily
                    font.pixelSize: 13
                    color: LibraryTheme.primaryText
                }
            }
            background: Rectangle {
                radius: 6
                color: unlockButton.down ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.12)
                border.width: 1
                border.color: LibraryTheme.hairline
            }
            onClicked: locked.list.unlock()
        }
    }
}
