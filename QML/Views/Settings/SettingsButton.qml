import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// A button of the settings tabs: secondary by default, accent-filled when
// primary, with an optional hover text.
Rectangle {
    id: button
    property string label: ""
    property string tip: ""
    property bool primary: false
    signal clicked()

    height: Theme.btnHeightMd
    width: buttonText.implicitWidth + 28
    radius: Theme.btnRadius
    opacity: enabled ? 1 : 0.5
    color: primary ? (area.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                   : (area.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
    border.color: primary ? "transparent" : Theme.borderColor
    Text {
        textFormat: Text.PlainText
        id: buttonText
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: button.primary ? Theme.textOnAccent : Theme.textPrimary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    KernovaToolTip {
        shown: button.tip.length > 0 && area.containsMouse
        text: button.tip
        delay: 200
    }
}
