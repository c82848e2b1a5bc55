import QtQuick
import Kernova

// A dialog's footer button: secondary by default, or the primary or the
// dangerous choice.
Rectangle {
    id: button
    property string label: ""
    property bool primary: false
    property bool danger: false
    signal clicked()
    height: Theme.btnHeightMd
    width: buttonText.implicitWidth + 28
    radius: Theme.btnRadius
    color: primary ? (area.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                   : danger ? (area.containsMouse ? Theme.colorDangerHover : Theme.colorDanger)
                            : (area.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
    Text {
        id: buttonText
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: button.primary ? Theme.textOnAccent : button.danger ? Theme.colorWhite : Theme.textPrimary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
