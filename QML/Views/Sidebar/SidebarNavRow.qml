import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: nr
    // The sidebar the row belongs to: its width, compact state and actions.
    required property var sidebarView
    property string label: ""
    property string iconName: ""
    property string countText: ""
    property string tooltip: ""
    property bool active: false
    signal clicked()
    signal rightClicked(real mx, real my)
    x: 6
    width: nr.sidebarView.width - 12
    height: 28
    radius: Theme.radiusMd
    color: active ? Theme.colorAccentSubtle : (nrArea.containsMouse ? Theme.bgHover : "transparent")
    KernovaIcon {
        x: nr.sidebarView.compact ? (parent.width - width) / 2 : 8
        anchors.verticalCenter: parent.verticalCenter
        name: nr.iconName
        size: 16
        iconColor: nr.active ? Theme.colorAccent : Theme.textSecondary
    }
    Text {
        textFormat: Text.PlainText
        visible: !nr.sidebarView.compact
        x: 32
        width: parent.width - x - countLabel.width - 14
        anchors.verticalCenter: parent.verticalCenter
        text: nr.label
        elide: Text.ElideRight
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: nr.active ? Font.DemiBold : Font.Medium
        color: nr.active ? Theme.colorAccentText : Theme.textPrimary
    }
    Text {
        id: countLabel
        textFormat: Text.PlainText
        visible: !nr.sidebarView.compact && nr.countText.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: nr.countText
        font.family: Theme.fontUi
        font.pixelSize: 11
        color: Theme.textMuted
    }
    MouseArea {
        id: nrArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton) nr.rightClicked(mouse.x, mouse.y)
            else nr.clicked()
        }
    }
    // A Tab stop: Return or Space opens the view.
    activeFocusOnTab: true
    Keys.onReturnPressed: nr.clicked()
    Keys.onEnterPressed: nr.clicked()
    Keys.onSpacePressed: nr.clicked()
    FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: nr.activeFocus; controlRadius: nr.radius }
    KernovaToolTip {
        shown: nrArea.containsMouse && (nr.sidebarView.compact || nr.tooltip !== nr.label)
        delay: 500
        text: nr.tooltip
    }
}
