import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: tick
    property bool checked: false
    property bool partial: false
    property string toolTip
    signal toggled()
    width: 18; height: 18; radius: 4
    color: checked ? Theme.colorAccent : Theme.bgInput
    border.color: checked ? Theme.colorAccent : Theme.borderHover
    KernovaIcon {
        anchors.centerIn: parent
        visible: tick.checked || tick.partial
        name: tick.checked ? "check" : "remove"; size: 14
        iconColor: tick.checked ? Theme.textOnAccent : Theme.textMuted
    }
    MouseArea { id: tickArea; anchors.fill: parent; anchors.margins: -4; hoverEnabled: true; onClicked: tick.toggled() }
    KernovaToolTip {
        shown: tick.toolTip.length > 0 && tickArea.containsMouse
        text: tick.toolTip
    }
}
