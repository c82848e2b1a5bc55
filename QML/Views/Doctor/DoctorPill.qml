import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: pill
    property string text
    property color tint: Theme.colorAccent
    property string toolTip
    width: pillText.implicitWidth + 12
    height: 18
    radius: 4
    color: Qt.rgba(tint.r, tint.g, tint.b, Theme.isDark ? 0.22 : 0.12)
    Text {
        id: pillText
        anchors.centerIn: parent
        text: pill.text; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold
        color: Theme.isDark ? Qt.lighter(pill.tint, 1.35) : Qt.darker(pill.tint, 1.25)
    }
    MouseArea { id: pillArea; anchors.fill: parent; hoverEnabled: pill.toolTip.length > 0; acceptedButtons: Qt.NoButton }
    KernovaToolTip {
        shown: pill.toolTip.length > 0 && pillArea.containsMouse
        text: pill.toolTip
    }
}
