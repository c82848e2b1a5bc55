import QtQuick
import ".."
import Kernova

// The frame of the organisation dialogs (notes, licence, tags, collection
// settings): a backdrop that closes the dialog, a card with a title and a
// close button, and the dialog's content below the title.
Item {
    id: dialog
    property bool isOpen: false
    property string title: ""
    property real cardWidth: 440
    default property alias content: body.data
    readonly property alias card: card
    signal closed()

    anchors.fill: parent
    visible: isOpen
    focus: isOpen

    function open() { isOpen = true; forceActiveFocus() }
    function close() {
        if (!isOpen)
            return
        isOpen = false
        closed()
    }

    Keys.onEscapePressed: close()

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: dialog.close() }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(dialog.cardWidth, dialog.width - 32)
        height: Math.min(dialog.height - 32, header.height + body.childrenRect.height + 40)
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        Item {
            id: header
            x: 20; y: 16
            width: card.width - 40
            height: 28
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Rectangle {
                id: closeButton
                objectName: "dialogCloseButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 26; height: 26
                radius: Theme.radiusMd
                color: closeArea.containsMouse ? Theme.bgHover : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: "✕"
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
                MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: dialog.close() }
            }
        }
        Item {
            id: body
            x: 20
            y: header.y + header.height + 12
            width: card.width - 40
            height: card.height - y - 20
        }
    }
}
