import QtQuick
import Kernova

// A small button: a text, or an icon with a tip. Filled with the accent
// while `highlighted`; its size, corners and label are its user's.
Rectangle {
    id: button
    property string text: ""
    property string icon: ""
    property string tip: ""
    property bool highlighted: false
    property int fontSize: 12
    property int fontWeight: Font.Normal
    // The room beside the label, both sides together.
    property real padding: 22
    // Whether the pointer over it shows (in `hoverColor`).
    property bool hoverable: true
    property color hoverColor: Theme.bgHover
    property int cursorShape: Qt.PointingHandCursor
    readonly property bool hovered: buttonArea.containsMouse
    signal clicked()

    width: icon.length > 0 ? 28 : buttonLabel.implicitWidth + padding
    height: 28
    radius: Theme.radiusMd
    color: highlighted ? Theme.colorAccent : (hovered ? hoverColor : Theme.bgSubtle)
    border.color: highlighted ? Theme.colorAccent : Theme.borderColor
    Text {
        id: buttonLabel
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: button.icon.length === 0
        text: button.text
        font.family: Theme.fontUi
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        color: button.highlighted ? Theme.textOnAccent : Theme.textPrimary
    }
    KernovaIcon { anchors.centerIn: parent; visible: button.icon.length > 0; name: button.icon; size: 16 }
    KernovaToolTip {
        shown: button.tip.length > 0 && buttonArea.containsMouse
        text: button.tip
    }
    MouseArea {
        id: buttonArea
        anchors.fill: parent
        hoverEnabled: button.hoverable
        cursorShape: button.cursorShape
        onClicked: button.clicked()
    }
}
