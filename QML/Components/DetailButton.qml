import QtQuick
import ".."
import Kernova

// A small text button of the detail view's bars; `checked` marks the chosen
// one of a group.
Rectangle {
    id: button
    property alias text: label.text
    property bool checked: false
    property bool accent: false
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: Theme.radiusMd
    color: checked ? Theme.colorAccentSubtle : area.containsMouse ? Theme.bgHover : Theme.bgSubtle
    border.width: 1
    border.color: checked || accent ? Theme.colorAccentBorder : Theme.borderColor

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: button.checked || button.accent ? Theme.colorAccentText : Theme.textSecondary
        font { family: Theme.fontUi; pixelSize: 12; bold: button.checked }
    }
    // A Tab stop (a click does not take the focus, so focus here came from
    // the keyboard): Space or Return presses it.
    activeFocusOnTab: true
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    FocusRing { shown: button.activeFocus; controlRadius: button.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
