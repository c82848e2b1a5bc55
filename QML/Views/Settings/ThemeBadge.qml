import QtQuick
import Kernova

// A small label on a theme card or row: "ACTIVE", "PAIRED", "BUILT-IN"…,
// in the accent's colours when `accent`.
Rectangle {
    property string label: ""
    property bool accent: false
    height: 16
    width: badgeText.implicitWidth + 10
    radius: 3
    color: accent ? Theme.colorAccentSubtle : Theme.bgSubtle
    border.color: accent ? Theme.colorAccentBorder : Theme.borderColor
    Text {
        textFormat: Text.PlainText
        id: badgeText
        anchors.centerIn: parent
        text: parent.label
        font.family: Theme.fontUi
        font.pixelSize: 9
        font.bold: true
        color: parent.accent ? Theme.colorAccentText : Theme.textSecondary
    }
}
