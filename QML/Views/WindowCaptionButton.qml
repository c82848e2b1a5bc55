import QtQuick
import "../Components"
import Kernova

// A caption button of the frameless window (minimise, maximise, close):
// 46 by 42 pixels, red under the pointer when `danger`.
Rectangle {
    id: cb
    property string iconName: ""
    property string tooltip: ""
    property bool danger: false
    // While a dialog is open the tip stays hidden.
    property bool tipBlocked: false
    signal clicked()
    width: 46
    height: 42
    color: cbArea.containsMouse ? (danger ? Theme.windowCloseHover : Theme.bgHover) : "transparent"
    KernovaIcon {
        anchors.centerIn: parent
        name: cb.iconName
        size: 16
        iconColor: cbArea.containsMouse && cb.danger ? Theme.colorWhite : Theme.textSecondary
    }
    MouseArea {
        id: cbArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: cb.clicked()
    }
    KernovaToolTip {
        objectName: "captionButtonTip"
        shown: cbArea.containsMouse && !cb.tipBlocked
        delay: 600
        text: cb.tooltip
    }
}
