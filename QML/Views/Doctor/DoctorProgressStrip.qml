import QtQuick
import Kernova

Rectangle {
    id: strip
    property real value: 0
    property string text
    property string trailing
    property bool cancellable: false
    signal cancelRequested()
    height: 52
    radius: Theme.radiusLg
    color: Theme.bgSurface
    border.color: Theme.borderColor
    Item {
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12; topMargin: 6 }
        height: 26
        Text {
            objectName: "stripText"
            anchors { left: parent.left; right: stripRight.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            text: strip.text; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
        }
        Row {
            id: stripRight
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: 8
            Text { anchors.verticalCenter: parent.verticalCenter; visible: strip.trailing.length > 0; text: strip.trailing
                   font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold; color: Theme.colorAccentText }
            DoctorButton { objectName: "stripCancel"; visible: strip.cancellable; small: true; kind: "danger"; text: "Cancel"
                           onClicked: strip.cancelRequested() }
        }
    }
    DoctorBar {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
        value: strip.value
    }
}
