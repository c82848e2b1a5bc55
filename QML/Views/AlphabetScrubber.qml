pragma ComponentBehavior: Bound

import QtQuick
import Kernova

// The alphabet rail at the grid's left edge: its letters fill its height;
// a press or a drag picks the letter under the pointer, shown large in a
// bubble beside it, and `activeLetter` is drawn in the accent.
Item {
    id: scrubber
    width: 22
    property string activeLetter: "#"
    property string hoverLetter: ""
    property bool dragging: false
    // A press or a drag over a letter; `dragging` while the pointer moves
    // with the button held.
    signal letterPicked(string letter, bool dragging)
    signal released()
    property var letters: []
    readonly property real share: height / letters.length

    function letterAt(y) {
        var i = Math.max(0, Math.min(letters.length - 1, Math.floor(y / share)))
        return letters[i]
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.bgHover
        opacity: railArea.containsMouse || railArea.pressed ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }

    Column {
        anchors.fill: parent
        Repeater {
            model: scrubber.letters
            delegate: Text {
                textFormat: Text.PlainText
                required property string modelData
                width: scrubber.width
                height: scrubber.share
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontUi
                font.pixelSize: Math.max(9, Math.min(12, Math.floor(scrubber.share * 0.55)))
                font.bold: modelData === scrubber.activeLetter || modelData === scrubber.hoverLetter
                color: modelData === scrubber.activeLetter ? Theme.accentOrange
                     : modelData === scrubber.hoverLetter ? Theme.textPrimary : Theme.textMuted
            }
        }
    }

    MouseArea {
        id: railArea
        anchors.fill: parent
        hoverEnabled: true
        property bool moved: false
        onPositionChanged: function(mouse) {
            scrubber.hoverLetter = scrubber.letterAt(mouse.y)
            if (!pressed)
                return
            scrubber.dragging = true
            scrubber.letterPicked(scrubber.letterAt(mouse.y), true)
        }
        onPressed: function(mouse) { scrubber.letterPicked(scrubber.letterAt(mouse.y), false) }
        onReleased: {
            scrubber.dragging = false
            scrubber.hoverLetter = ""
            scrubber.released()
        }
        onExited: if (!pressed) scrubber.hoverLetter = ""
        onWheel: function(wheel) { wheel.accepted = false }
    }

    Rectangle {
        objectName: "scrubberBubble"
        x: scrubber.width + 8
        y: Math.max(0, Math.min(scrubber.height - height, railArea.mouseY - height / 2))
        width: 36
        height: 36
        radius: 18
        color: Theme.accentOrange
        border.width: 2
        border.color: Theme.textOnAccent
        opacity: railArea.pressed ? 1 : 0
        scale: railArea.pressed ? 1 : 0.65
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutBack } }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: scrubber.activeLetter
            font.family: Theme.fontUi
            font.pixelSize: 18
            font.bold: true
            color: Theme.textOnAccent
        }
    }
}
