import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: button
    property string text
    property string icon
    property string toolTip
    // "secondary", "primary", "danger" or "flat".
    property string kind: "secondary"
    property bool active: true
    property bool small: false
    signal clicked()
    width: (text.length > 0 ? buttonRow.implicitWidth + (small ? 16 : 24) : (small ? 26 : 32))
    height: small ? 26 : 32
    radius: Theme.btnRadius
    opacity: active ? 1 : 0.6
    color: kind === "primary" ? (area.containsMouse && active ? Theme.btnPrimaryHover : Theme.btnPrimaryBg)
         : kind === "danger" ? (area.containsMouse && active ? Theme.colorDangerBorder : Theme.colorDangerBg)
         : kind === "flat" ? (area.containsMouse ? Theme.bgHover : "transparent")
         : (area.containsMouse && active ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
    border.color: kind === "secondary" ? Theme.borderColor : (kind === "danger" ? Theme.colorDangerBorder : "transparent")
    readonly property color ink: kind === "primary" ? Theme.btnPrimaryText
                               : kind === "danger" ? Theme.colorDangerText : Theme.textPrimary
    Row {
        id: buttonRow
        anchors.centerIn: parent
        spacing: 5
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.length > 0
            name: button.icon; size: button.small ? 14 : 16; iconColor: button.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.text.length > 0
            text: button.text; font.family: Theme.fontUi; font.pixelSize: button.small ? 11 : 12
            font.weight: Font.DemiBold; color: button.ink
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.active) button.clicked()
    }
    KernovaToolTip {
        shown: button.toolTip.length > 0 && area.containsMouse
        text: button.toolTip
        delay: 400
    }
}
