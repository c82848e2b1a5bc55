import QtQuick
import ".."
import Kernova

// Where the keyboard focus is: an outline in the theme's focus colour just
// outside the control it is declared in, shown while `shown` (the control
// has focus that came from the keyboard, not from a click).
Rectangle {
    id: ring
    property bool shown: false
    property real controlRadius: Theme.radiusMd

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: Math.max(0, controlRadius - anchors.margins)
    color: "transparent"
    border.width: 2
    border.color: Theme.borderFocus
    visible: shown
    z: 100
}
