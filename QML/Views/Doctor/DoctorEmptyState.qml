import QtQuick
import "../../Components"
import Kernova

Item {
    id: empty
    property string icon
    property string title
    property string message
    property string actionText
    signal actionClicked()
    anchors.fill: parent
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 460)
        spacing: 10
        KernovaIcon { anchors.horizontalCenter: parent.horizontalCenter; name: empty.icon; size: 40; iconColor: Theme.textSubtle }
        Text {
            objectName: "emptyTitle"
            width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
            text: empty.title; font.family: Theme.fontUi; font.pixelSize: 16; font.weight: Font.Bold; color: Theme.textPrimary
        }
        Text {
            visible: empty.message.length > 0
            width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
            text: empty.message; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted
        }
        DoctorButton {
            objectName: "emptyAction"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.actionText.length > 0
            kind: "primary"
            text: empty.actionText
            onClicked: empty.actionClicked()
        }
    }
}
