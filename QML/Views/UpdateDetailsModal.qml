pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "Settings"
import Kernova

// What the newest release brings, and its download: the headline, the list
// of changes, the release notes and the service's notice, with the download
// (progress, cancel) and the restart that hands the verified package to the
// updater. The settings window opens it from its "UPDATE AVAILABLE" pill.
ModalScaffold {
    id: updateDetailsRoot
    objectName: "updateDetailsRoot"

    // Which step the download is in: "ready", "downloading", "available" or
    // "current" (nothing newer is known).
    readonly property string stage: App.settingsCtrl.isUpdateReadyToApply ? "ready"
        : App.settingsCtrl.isDownloadingUpdate ? "downloading"
        : App.settingsCtrl.updateAvailable ? "available" : "current"
    readonly property string headline: App.settingsCtrl.updateHeadline.length > 0 ? App.settingsCtrl.updateHeadline
        : stage === "current" ? "Kernova is up to date"
        : "Kernova " + App.settingsCtrl.latestVersion + " is available"
    readonly property bool noticeActionShown: App.settingsCtrl.serverNoticeActionLabel.length > 0
        && App.settingsCtrl.serverNoticeActionUrl.length > 0

    function open() {
        isOpen = true
        forceActiveFocus()
    }
    // The controller opens only secure web addresses.
    function openNoticeAction() {
        App.settingsCtrl.openUrl(App.settingsCtrl.serverNoticeActionUrl)
    }
    // The main button: download, or restart once the package is verified.
    function primaryAction() {
        if (stage === "ready")
            App.settingsCtrl.applyUpdateAndRestart()
        else if (stage === "available")
            App.settingsCtrl.startSelectiveUpdateDownload()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: updateDetailsRoot.close() }
    }

    Rectangle {
        id: dialog
        objectName: "updateDetailsDialog"
        anchors.centerIn: parent
        width: Math.min(620, updateDetailsRoot.width - 40)
        height: Math.min(body.implicitHeight + header.height + footer.height + 24, updateDetailsRoot.height - 40)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        // --- header: the version and the state of the check
        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            height: 64
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: closeButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "updateHeadline"
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    text: updateDetailsRoot.headline
                    font.family: Theme.fontUi
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Row {
                    spacing: 8
                    Rectangle {
                        objectName: "updateVersionBadge"
                        visible: App.settingsCtrl.latestVersion.length > 0
                        height: 18
                        width: versionText.implicitWidth + 14
                        radius: 9
                        color: Theme.colorAccentSubtle
                        border.color: Theme.colorAccentBorder
                        Text {
                            id: versionText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: "v" + App.settingsCtrl.latestVersion
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            color: Theme.colorAccentText
                        }
                    }
                    Text {
                        objectName: "updateStatusLine"
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: App.settingsCtrl.updateStatus
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                }
            }
            Rectangle {
                id: closeButton
                objectName: "updateDetailsClose"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 6
                color: closeArea.containsMouse ? Theme.bgHover : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "\u2715"
                    font.pixelSize: 13
                    color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: updateDetailsRoot.close()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.borderColor }
        }

        // --- what the release brings
        Flickable {
            id: scroller
            anchors.top: header.bottom
            anchors.bottom: footer.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: body
                x: 8
                width: scroller.width - 16
                spacing: 14

                // The service's notice to every client.
                Rectangle {
                    objectName: "serverNotice"
                    visible: App.settingsCtrl.serverNoticeActive
                    width: parent.width
                    height: noticeColumn.implicitHeight + 24
                    radius: 8
                    color: Theme.colorAccentSubtle
                    border.color: Theme.colorAccentBorder
                    Column {
                        id: noticeColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            wrapMode: Text.WordWrap
                            visible: text.length > 0
                            text: App.settingsCtrl.serverNoticeTitle
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            wrapMode: Text.WordWrap
                            visible: text.length > 0
                            text: App.settingsCtrl.serverNoticeMessage
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        SettingsButton {
                            objectName: "noticeActionButton"
                            visible: updateDetailsRoot.noticeActionShown
                            label: App.settingsCtrl.serverNoticeActionLabel
                            onClicked: updateDetailsRoot.openNoticeAction()
                        }
                    }
                }

                Column {
                    objectName: "changeList"
                    visible: App.settingsCtrl.updateChangelogList.length > 0
                    width: parent.width
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: "What's new"
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Repeater {
                        model: App.settingsCtrl.updateChangelogList
                        delegate: Row {
                            id: noteRow
                            required property string modelData
                            width: parent.width
                            spacing: 8
                            Rectangle {
                                y: 6
                                width: 5
                                height: 5
                                radius: 2.5
                                color: Theme.colorAccent
                            }
                            Text {
                                objectName: "changeEntry"
                                textFormat: Text.PlainText
                                width: parent.width - 13
                                wrapMode: Text.WordWrap
                                text: noteRow.modelData
                                font.family: Theme.fontUi
                                font.pixelSize: 12
                                color: Theme.textPrimary
                            }
                        }
                    }
                }

                Column {
                    objectName: "releaseNotes"
                    visible: App.settingsCtrl.updateReleaseNotes.length > 0
                    width: parent.width
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: "Release notes"
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: App.settingsCtrl.updateReleaseNotes
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textSecondary
                    }
                }

                Text {
                    objectName: "lastChecked"
                    textFormat: Text.PlainText
                    text: "Last checked: " + App.settingsCtrl.lastUpdateCheckedTime
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    color: Theme.textMuted
                }
            }
        }

        // --- the download and the restart
        Item {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 64
            Rectangle { width: parent.width; height: 1; color: Theme.borderColor }

            Column {
                objectName: "downloadProgress"
                visible: updateDetailsRoot.stage === "downloading"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 260
                spacing: 6
                Text {
                    objectName: "downloadProgressText"
                    textFormat: Text.PlainText
                    text: "Downloading... " + Math.round(App.settingsCtrl.updateDownloadProgress) + "%"
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
                Rectangle {
                    width: parent.width
                    height: 5
                    radius: 2.5
                    color: Theme.bgSubtle
                    Rectangle {
                        objectName: "downloadProgressBar"
                        height: parent.height
                        radius: 2.5
                        width: parent.width * Math.max(0, Math.min(100, App.settingsCtrl.updateDownloadProgress)) / 100
                        color: Theme.colorAccent
                    }
                }
            }
            Text {
                objectName: "packageSize"
                visible: updateDetailsRoot.stage === "available" && App.settingsCtrl.hasSelectivePatch
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Download size: " + App.settingsCtrl.selectivePatchSizeHuman
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SettingsButton {
                    objectName: "checkAgainButton"
                    visible: updateDetailsRoot.stage === "current"
                    enabled: !App.settingsCtrl.isCheckingUpdate
                    label: App.settingsCtrl.isCheckingUpdate ? "Checking..." : "Check Again"
                    onClicked: App.settingsCtrl.checkForUpdates(true)
                }
                SettingsButton {
                    objectName: "downloadPageButton"
                    visible: updateDetailsRoot.stage === "available" && App.settingsCtrl.updateDownloadPageAvailable
                    label: "Download Page"
                    onClicked: App.settingsCtrl.openUpdateDownloadUrl()
                }
                SettingsButton {
                    objectName: "cancelDownloadButton"
                    visible: updateDetailsRoot.stage === "downloading"
                    label: "Cancel"
                    onClicked: App.settingsCtrl.cancelUpdateDownload()
                }
                SettingsButton {
                    objectName: "updatePrimaryButton"
                    visible: updateDetailsRoot.stage === "available" || updateDetailsRoot.stage === "ready"
                    primary: true
                    label: updateDetailsRoot.stage === "ready" ? "Restart to Update" : "Download Update"
                    onClicked: updateDetailsRoot.primaryAction()
                }
            }
        }
    }
}
