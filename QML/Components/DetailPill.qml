import QtQuick
import ".."
import Kernova

// A small rounded label (format, licence, colour badges).
Rectangle {
    property alias text: label.text
    property bool accent: false
    implicitWidth: label.implicitWidth + 14
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight
    radius: 10
    color: accent ? Theme.accentOrangeBg : Theme.bgSubtle
    border.width: 1
    border.color: accent ? Theme.accentOrangeBorder : Theme.borderColor
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: parent.accent ? Theme.accentOrangeText : Theme.textSecondary
        font { family: Theme.fontUi; pixelSize: 10; bold: true }
    }
}
