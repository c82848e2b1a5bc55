import QtQuick
import "../Components"
import Kernova

// A round icon button of the print studio (the preview's page arrows and
// zoom), dimmed and inert unless `active`.
Rectangle {
    id: ib
    property string icon: ""
    property bool active: true
    signal activated()
    width: 26; height: 26; radius: 13
    color: ibArea.containsMouse && active ? Theme.bgHover : "transparent"
    opacity: active ? 1.0 : 0.4
    KernovaIcon { anchors.centerIn: parent; name: ib.icon; size: 16; iconColor: Theme.textPrimary }
    MouseArea { id: ibArea; anchors.fill: parent; hoverEnabled: true; enabled: ib.active; onClicked: ib.activated() }
}
