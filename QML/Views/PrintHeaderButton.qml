import QtQuick
import "../Components"
import Kernova

// A button of the print studio's header bar: an icon and a label, filled
// when `primary`, with a tip; it does nothing while an export runs.
Rectangle {
    id: hb
    property string label: ""
    property string icon: ""
    property string tip: ""
    property bool primary: false
    signal activated()
    readonly property bool inert: App.printCtrl.isBusy
    height: 32
    width: row.implicitWidth + 24
    radius: Theme.radiusSm
    opacity: inert ? 0.5 : 1.0
    color: primary ? (hbArea.containsMouse && !inert ? Theme.colorAccent : Theme.textPrimary)
                   : (hbArea.containsMouse && !inert ? Theme.bgHover : Theme.bgSurface)
    border.width: primary ? 0 : 1
    border.color: Theme.borderColor
    Behavior on color { ColorAnimation { duration: 120 } }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KernovaIcon { name: hb.icon; size: 15; iconColor: hb.primary ? Theme.bgSurface : Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
        Text { text: hb.label; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: hb.primary ? Theme.bgSurface : Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
    }
    MouseArea {
        id: hbArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: !hb.inert
        onClicked: hb.activated()
    }
    KernovaToolTip {
        shown: hbArea.containsMouse && hb.tip !== ""
        delay: 300
        text: hb.tip
    }
}
