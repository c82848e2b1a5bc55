import QtQuick
import Kernova

// A button of a dialog's footer: a bold label on the accent when `primary`,
// else on the subtle surface. `compact` is the lower form, at least 80
// pixels wide, whose label is bold only when primary.
Rectangle {
    id: fb
    property string label
    property bool primary: false
    property bool compact: false
    signal clicked()
    implicitWidth: compact ? Math.max(80, fbText.implicitWidth + 24) : fbText.implicitWidth + 28
    height: compact ? 32 : 38
    radius: 8
    color: primary ? Theme.colorAccent : Theme.bgSubtle
    border.color: primary ? Theme.colorAccent : Theme.borderColor
    Text {
        id: fbText
        anchors.centerIn: parent
        text: fb.label
        font.family: Theme.fontUi
        font.pixelSize: fb.compact ? 12 : 13
        font.bold: fb.primary || !fb.compact
        color: fb.primary ? Theme.textOnAccent : Theme.textPrimary
    }
    MouseArea { anchors.fill: parent; onClicked: fb.clicked() }
}
