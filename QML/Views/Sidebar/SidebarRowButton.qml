import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: rb
    property string iconName: ""
    property string tooltip: ""
    readonly property bool hovered: rbArea.containsMouse
    signal clicked()
    width: 20; height: 20
    radius: Theme.radiusSm
    color: rbArea.containsMouse ? Theme.bgActive : "transparent"
    KernovaIcon { anchors.centerIn: parent; name: rb.iconName; size: 13; iconColor: Theme.textSecondary }
    MouseArea {
        id: rbArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: rb.clicked()
    }
    KernovaToolTip {
        shown: rbArea.containsMouse
        delay: 400
        text: rb.tooltip
    }
}
