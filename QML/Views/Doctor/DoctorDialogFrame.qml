import QtQuick
import Kernova

Item {
    id: frame
    property real panelHeight: 300
    default property alias panelContent: panel.data
    signal dismissed()
    anchors.fill: parent
    z: 50
    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        // Clicks outside the panel are swallowed.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
    }
    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 40)
        height: frame.panelHeight
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: Theme.borderColor
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    }
}
