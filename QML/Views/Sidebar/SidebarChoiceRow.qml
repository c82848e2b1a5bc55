import QtQuick
import Kernova

Item {
    id: ch
    property string text: ""
    property bool checked: false
    signal clicked()
    width: chRow.width
    height: 22
    Row {
        id: chRow
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            width: 14; height: 14; radius: 7
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            border.color: ch.checked ? Theme.colorAccent : Theme.borderHover
            border.width: 1.5
            Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: Theme.colorAccent; visible: ch.checked }
        }
        Text { textFormat: Text.PlainText; text: ch.text; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: ch.clicked() }
}
