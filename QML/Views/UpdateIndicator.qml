import QtQuick
import "../Components"
import Kernova

// The pill that says an update is available, downloading or ready, with
// its Update or Restart button and a close button. A click elsewhere on it
// asks for the update's details; the close button asks to dismiss it.
Rectangle {
    id: updateIndicator
    readonly property bool ready: App.settingsCtrl.isUpdateReadyToApply
    readonly property bool downloading: App.settingsCtrl.isDownloadingUpdate
    signal detailsRequested()
    signal dismissRequested()
    height: 38
    width: updateRow.implicitWidth + 28
    radius: 19
    color: Theme.bgSurface
    border.color: Theme.colorAccentBorder
    // The pill takes its own clicks and the pointer (the card beneath
    // once got both) and asks for the update's details; its buttons lie
    // above.
    MouseArea {
        objectName: "updateIndicatorArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: updateIndicator.detailsRequested()
    }
    HoverHandler { blocking: true }
    Row {
        id: updateRow
        anchors.centerIn: parent
        spacing: 10
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "system_update_alt"
            size: 16
            iconColor: Theme.colorAccent
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: updateIndicator.ready ? "Update ready"
                : updateIndicator.downloading ? "Downloading... " + Math.round(App.settingsCtrl.updateDownloadProgress) + "%"
                : "Update available"
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: !updateIndicator.downloading
            height: 24
            width: updateButtonText.implicitWidth + 18
            radius: 12
            color: updateButtonArea.containsMouse ? Theme.colorAccentHover : Theme.colorAccent
            Text {
                id: updateButtonText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: updateIndicator.ready ? "Restart" : "Update"
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.textOnAccent
            }
            MouseArea {
                id: updateButtonArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (updateIndicator.ready)
                        App.settingsCtrl.applyUpdateAndRestart()
                    else
                        App.settingsCtrl.startSelectiveUpdateDownload()
                }
            }
        }
        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "close"
            size: 14
            iconColor: Theme.textMuted
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: updateIndicator.dismissRequested()
            }
        }
    }
}
