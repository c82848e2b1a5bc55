import QtQuick
import "../Components"
import Kernova

// One choice of a segmented row in the print studio's inspector: a label
// and an optional icon, in the accent while `selected`.
Rectangle {
    id: cb
    property string label: ""
    property string icon: ""
    property bool selected: false
    signal activated()
    height: 30
    radius: Theme.radiusSm
    color: selected ? Theme.bgSurface : (cbArea.containsMouse ? Theme.bgHover : "transparent")
    border.width: selected ? 1 : 0
    border.color: Theme.borderColor
    Row {
        anchors.centerIn: parent
        spacing: 5
        KernovaIcon { visible: cb.icon !== ""; name: cb.icon; size: 14; iconColor: cb.selected ? Theme.colorAccent : Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: cb.label
            font.family: Theme.fontUi; font.pixelSize: 11; font.bold: cb.selected
            color: cb.selected ? Theme.colorAccent : Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea { id: cbArea; anchors.fill: parent; hoverEnabled: true; onClicked: cb.activated() }
}
