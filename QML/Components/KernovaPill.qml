pragma ComponentBehavior: Bound

import QtQuick
import Kernova

// A short label in a rounded box: a tag, a name, a choice. The box is the
// rectangle's own (its size, corners, fill and outline are its user's);
// these properties carry the label and how the pill answers the pointer.
Rectangle {
    id: pill
    property string text
    property int fontSize: 11
    property int fontWeight: Font.Normal
    property real letterSpacing: 0
    property color textColor: Theme.textPrimary
    // The room beside the label, both sides together.
    property real padding: 20
    // A plain label when false: no hover, no clicks. Read once, when the
    // pill is made.
    property bool interactive: true
    property int cursorShape: Qt.ArrowCursor
    readonly property bool hovered: pointerArea !== null && pointerArea.containsMouse
    signal clicked()

    // Only a pill that answers the pointer gets an area for it: the plain
    // labels sit on every card of the grid, which makes cards by the
    // hundred while it scrolls.
    property MouseArea pointerArea: null
    Component.onCompleted: {
        if (interactive)
            pointerArea = pointerAreaShape.createObject(pill)
    }

    implicitWidth: pillLabel.implicitWidth + padding
    Text {
        id: pillLabel
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: pill.text
        font.family: Theme.fontUi
        font.pixelSize: pill.fontSize
        font.weight: pill.fontWeight
        font.letterSpacing: pill.letterSpacing
        color: pill.textColor
    }
    Component {
        id: pointerAreaShape
        MouseArea {
            anchors.fill: pill
            hoverEnabled: true
            cursorShape: pill.cursorShape
            onClicked: pill.clicked()
        }
    }
}
