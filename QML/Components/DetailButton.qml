import QtQuick
import ".."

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
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
