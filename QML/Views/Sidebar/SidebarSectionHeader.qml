import QtQuick
import "../../Components"
import Kernova

Item {
    id: sh
    // The sidebar the row belongs to: its width, compact state and actions.
    required property var sidebarView
    property string title: ""
    property string iconName: ""
    property bool folded: false
    property string foldTooltip: ""
    property string addTooltip: ""
    signal toggled()
    signal addClicked()
    signal rightClicked()
    width: sh.sidebarView.width
    height: 28
    MouseArea {
        id: shArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton) sh.rightClicked()
            else sh.toggled()
        }
    }
    KernovaIcon {
        visible: sh.sidebarView.compact
        anchors.centerIn: parent
        name: sh.iconName.length > 0 ? sh.iconName : (sh.folded ? "expand_more" : "expand_less")
        size: 18
        iconColor: shArea.containsMouse ? Theme.textPrimary : Theme.textMuted
    }
    Row {
        visible: !sh.sidebarView.compact
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: sh.folded ? "chevron_right" : "expand_more"
            size: 14
            iconColor: Theme.textMuted
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: sh.title
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.weight: Font.Bold
            font.letterSpacing: 0.8
            color: Theme.textMuted
        }
    }
    Rectangle {
        visible: sh.addTooltip.length > 0 && !sh.sidebarView.compact
        objectName: sh.objectName + "_add"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        radius: Theme.radiusSm
        color: addArea.containsMouse ? Theme.bgHover : "transparent"
        KernovaIcon { anchors.centerIn: parent; name: "add"; size: 15; iconColor: Theme.textSecondary }
        MouseArea {
            id: addArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: sh.addClicked()
        }
        KernovaToolTip {
            shown: addArea.containsMouse
            delay: 400
            text: sh.addTooltip
        }
    }
    KernovaToolTip {
        shown: sh.foldTooltip.length > 0 && shArea.containsMouse && !addArea.containsMouse
        delay: 600
        text: sh.foldTooltip
    }
}
