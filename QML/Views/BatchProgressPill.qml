import QtQuick
import "../Components"
import Kernova

// The pill that tells how far the catalogue's batch activation or
// deactivation has come, with a button that cancels it. It slides in while
// a batch runs and fades out when it ends.
Rectangle {
    id: batchPill
    readonly property bool active: App.catalogModel.isBatchOperating
    y: active ? 12 : -8
    height: 32
    width: batchRow.implicitWidth + 28
    radius: 16
    opacity: active ? 1 : 0
    visible: opacity > 0
    color: Theme.bgSurface
    border.color: Theme.borderColor
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Row {
        id: batchRow
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8; radius: 4
            color: Theme.colorAccent
            SequentialAnimation on opacity {
                running: batchPill.visible
                loops: Animation.Infinite
                NumberAnimation { from: 1; to: 0.3; duration: 500 }
                NumberAnimation { from: 0.3; to: 1; duration: 500 }
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: !batchPill.active ? "" :
                  (App.catalogModel.batchIsActivating ? "Activating fonts " : "Deactivating fonts ")
                  + App.catalogModel.batchCurrent + " / " + App.catalogModel.batchTotal
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "close"
            size: 14
            iconColor: cancelBatchArea.containsMouse ? Theme.colorDanger : Theme.textMuted
            MouseArea {
                id: cancelBatchArea
                anchors.fill: parent
                anchors.margins: -4
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: App.catalogModel.cancelBatchOperation()
            }
        }
    }
}
