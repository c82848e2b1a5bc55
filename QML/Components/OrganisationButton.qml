import QtQuick
import ".."
import Kernova

// A text button of the organisation views: plain, primary or danger.
Rectangle {
    id: button
    property string text: ""
    property string iconName: ""
    property bool primary: false
    property bool danger: false
    property bool enabledState: true
    signal clicked()

    implicitWidth: Math.max(72, row.implicitWidth + 24)
    implicitHeight: 30
    radius: Theme.btnRadius
    opacity: enabledState ? 1 : 0.5
    color: danger ? (area.containsMouse ? Theme.colorDangerHover : Theme.colorDanger)
         : primary ? (area.containsMouse ? Theme.btnPrimaryHover : Theme.btnPrimaryBg)
         : (area.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        KernovaIcon {
            visible: button.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: 14
            iconColor: label.color
        }
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: button.danger ? Theme.colorWhite : button.primary ? Theme.btnPrimaryText : Theme.textPrimary
        }
    }
    // A Tab stop (a click does not take the focus, so focus here came from
    // the keyboard): Space or Return presses it.
    activeFocusOnTab: enabledState
    Keys.onSpacePressed: if (button.enabledState) button.clicked()
    Keys.onReturnPressed: if (button.enabledState) button.clicked()
    Keys.onEnterPressed: if (button.enabledState) button.clicked()
    FocusRing { shown: button.activeFocus; controlRadius: button.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabledState ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.enabledState) button.clicked()
    }
}
