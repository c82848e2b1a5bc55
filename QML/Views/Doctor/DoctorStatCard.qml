import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: card
    property string icon
    property string label
    property string value
    property color tint: Theme.colorAccent
    height: 116
    radius: Theme.radiusLg
    color: Theme.bgSurface
    border.color: Theme.borderColor
    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
        spacing: 6
        Rectangle {
            width: 30; height: 30; radius: 8
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, Theme.isDark ? 0.2 : 0.1)
            KernovaIcon { anchors.centerIn: parent; name: card.icon; size: 17; iconColor: card.tint }
        }
        Text {
            objectName: "cardValue"
            width: parent.width; elide: Text.ElideRight
            text: card.value; font.family: Theme.fontUi; font.pixelSize: 22; font.weight: Font.Bold; color: Theme.textPrimary
        }
        Text {
            objectName: "cardLabel"
            width: parent.width; elide: Text.ElideRight
            text: card.label; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
        }
    }
}
