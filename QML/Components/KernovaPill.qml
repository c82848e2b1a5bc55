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
    // A plain label when false: no hover, no clicks.
    property bool interactive: true
    property int cursorShape: Qt.ArrowCursor
    readonly property bool hovered: pillArea.containsMouse
    signal clicked()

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
    MouseArea {
        id: pillArea
        anchors.fill: parent
        enabled: pill.interactive
        hoverEnabled: pill.interactive
        cursorShape: pill.cursorShape
        onClicked: pill.clicked()
    }
}
