import QtQuick
import "../../Components"
import Kernova

// A small button of the matcher's results: a text, or an icon with a tip;
// filled with the accent while `selected`.
Rectangle {
    id: sb
    property string text: ""
    property string icon: ""
    property string tip: ""
    property bool selected: false
    signal clicked()
    width: (icon.length > 0 ? 28 : label.implicitWidth + 22)
    height: 28
    radius: Theme.radiusMd
    color: selected ? Theme.colorAccent : (sbArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
    border.color: selected ? Theme.colorAccent : Theme.borderColor
    Text { id: label; anchors.centerIn: parent; visible: sb.icon.length === 0; text: sb.text
           font.family: Theme.fontUi; font.pixelSize: 12
           color: sb.selected ? Theme.textOnAccent : Theme.textPrimary }
    KernovaIcon { anchors.centerIn: parent; visible: sb.icon.length > 0; name: sb.icon; size: 16 }
    KernovaToolTip {
        shown: sb.tip.length > 0 && sbArea.containsMouse
        text: sb.tip
    }
    MouseArea { id: sbArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor
                onClicked: sb.clicked() }
}
