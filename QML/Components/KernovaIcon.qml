import QtQuick
import ".."
import Kernova

// One glyph of the outlined icon font, chosen by its ligature name ("check").
Text {
    id: icon
    property string name: ""
    property real size: 16
    property color iconColor: Theme.textSecondary

    text: name
    color: iconColor
    font.family: Theme.fontIcon
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
