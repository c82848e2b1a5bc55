import QtQuick
import "../Components"
import Kernova

// A button of the title bar: an icon, an optional label and a tip; it
// reports left clicks, and right clicks when `acceptRight`.
Rectangle {
    id: hb
    property string iconName: ""
    property string label: ""
    property string tooltip: ""
    property bool acceptRight: false
    // While a dialog is open the tip stays hidden.
    property bool tipBlocked: false
    signal clicked()
    signal rightClicked()
    height: 28
    width: hbRow.implicitWidth + 12
    radius: Theme.radiusMd
    color: hbArea.containsMouse ? Theme.bgHover : "transparent"
    Row {
        id: hbRow
        anchors.centerIn: parent
        spacing: 4
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: hb.iconName
            size: 18
            iconColor: hbArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: hb.label.length > 0
            text: hb.label
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }
    MouseArea {
        id: hbArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: hb.acceptRight ? (Qt.LeftButton | Qt.RightButton) : Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton)
                hb.rightClicked()
            else
                hb.clicked()
        }
    }
    // Below the button it describes (above it would leave the window and
    // come back over the button), and never over an open dialog. The
    // text is bound, so it changes with the state it describes (the
    // theme button's with the theme it offers next).
    KernovaToolTip {
        objectName: "headerButtonTip"
        shown: hbArea.containsMouse && !hb.tipBlocked
        text: hb.tooltip
    }
}
