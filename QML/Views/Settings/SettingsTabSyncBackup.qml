pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import "../.."
import "../../Components"
import Kernova

// The "Sync & Backup" tab: the cloud library (switch, status, push, the
// snapshots to inspect), and the portable backup file with the fonts a
// restore left waiting for their files.
Column {
    id: tabSyncRoot
    objectName: "tabSyncBackupRoot"
    // The settings controller (tests give their own).
    property var controller: App.settingsCtrl
    property var modalRoot: null

    readonly property bool syncOn: controller.isCloudSyncEnabled
    // Without a service or an account there is nothing to switch or sync;
    // the stored switch is left as it is.
    readonly property bool setUp: controller.cloudSyncStatus !== "NOT_CONFIGURED"
    readonly property bool live: setUp && syncOn
    readonly property string status: controller.cloudSyncStatus
    readonly property var snapshots: controller.cloudSnapshotsList ? controller.cloudSnapshotsList : []

    width: parent ? parent.width : 900
    spacing: 16

    function statusLine() {
        if (controller.cloudStatusMessage)
            return controller.cloudStatusMessage
        if (controller.lastCloudSyncTime)
            return "Last synced " + controller.lastCloudSyncTime
        return "Ready to sync"
    }
    function badgeColors() {
        if (status === "UP_TO_DATE")
            return [Theme.colorSuccessBg, Theme.colorSuccessText]
        if (status === "LOCAL_CHANGES")
            return [Theme.colorAccentSubtle, Theme.colorAccentText]
        if (status === "CLOUD_UPDATE")
            return [Theme.colorWarningBg, Theme.colorWarningText]
        return [Theme.colorInfoBg, Theme.colorInfo]
    }
    function pushLabel() {
        if (controller.isSyncingCloud)
            return "Syncing..."
        return status === "UP_TO_DATE" ? "Up to Date" : "Sync Now"
    }

    component Card: Rectangle {
        default property alias content: inner.data
        width: tabSyncRoot.width
        height: inner.implicitHeight + 28
        radius: 8
        color: Theme.bgSurface
        border.color: Theme.borderColor
        Column {
            id: inner
            x: 14; y: 14
            width: parent.width - 28
            spacing: 12
        }
    }
    // The tab's buttons: filled with the accent while primary, dimmed and
    // deaf while busy.
    component BackupButton: KernovaSmallButton {
        property string label
        property bool busy: false
        property bool primary: false
        text: label
        width: 110; height: 30; radius: 6
        fontSize: 11; fontWeight: Font.Bold
        hoverable: false
        cursorShape: Qt.ArrowCursor
        highlighted: primary && !busy
        opacity: busy ? 0.6 : 1
        enabled: !busy
    }

    Text { text: "Sync & Backup"; font.family: Theme.fontUi; font.pixelSize: 16; font.bold: true; color: Theme.textPrimary }

    Card {
        objectName: "cloudCard"
        Item {
            width: parent.width; height: 24
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Cloud Synchronization"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            KernovaSwitch {
                objectName: "cloudSwitch"
                visible: tabSyncRoot.setUp
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                checked: tabSyncRoot.syncOn
                onToggled: function(newState) { tabSyncRoot.controller.setCloudSyncEnabled(newState) }
            }
        }
        Text {
            objectName: "notSetUpNote"
            visible: !tabSyncRoot.setUp
            width: parent.width; wrapMode: Text.WordWrap
            text: tabSyncRoot.controller.cloudStatusMessage
            font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
        }
        Text {
            objectName: "pausedNote"
            visible: tabSyncRoot.setUp && !tabSyncRoot.syncOn
            width: parent.width; wrapMode: Text.WordWrap
            text: "Cloud synchronization is paused. Your font metadata stays 100% offline on this computer."
            font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
        }
        Rectangle { visible: tabSyncRoot.live; width: parent.width; height: 1; color: Theme.borderColor }
        Item {
            objectName: "statusRow"
            visible: tabSyncRoot.live
            width: parent.width; height: 32
            Rectangle {
                id: statusBadge
                objectName: "statusBadge"
                visible: tabSyncRoot.controller.cloudStatusBadge.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? badgeText.implicitWidth + 12 : 0; height: 20; radius: 3
                color: tabSyncRoot.badgeColors()[0]
                Text { id: badgeText; anchors.centerIn: parent; text: tabSyncRoot.controller.cloudStatusBadge; font.pixelSize: 9; font.bold: true; color: tabSyncRoot.badgeColors()[1] }
            }
            Text {
                objectName: "statusLine"
                anchors.left: statusBadge.right; anchors.leftMargin: statusBadge.visible ? 8 : 0
                anchors.right: refreshLink.left; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: tabSyncRoot.statusLine()
                font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
            }
            Text {
                id: refreshLink
                anchors.right: pushButton.left; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                text: "Refresh"
                font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true
                color: refreshArea.containsMouse ? Theme.colorAccent : Theme.textSecondary
                MouseArea { id: refreshArea; anchors.fill: parent; hoverEnabled: true; onClicked: tabSyncRoot.controller.refreshCloudSnapshots() }
            }
            BackupButton {
                id: pushButton
                objectName: "pushButton"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                primary: true
                busy: tabSyncRoot.controller.isSyncingCloud
                label: tabSyncRoot.pushLabel()
                onClicked: tabSyncRoot.controller.backupToCloud()
            }
        }
        Rectangle { visible: tabSyncRoot.live && tabSyncRoot.snapshots.length > 0; width: parent.width; height: 1; color: Theme.borderColor }
        Text {
            visible: tabSyncRoot.live && tabSyncRoot.snapshots.length > 0
            text: "Cloud Snapshots"; font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true; color: Theme.textPrimary
        }
        Repeater {
            model: tabSyncRoot.live ? tabSyncRoot.snapshots : []
            delegate: Rectangle {
                id: snapshotRow
                required property int index
                required property var modelData
                objectName: "snapshotRow" + index
                width: parent.width; height: 38; radius: 5
                color: Theme.bgSubtle
                readonly property string badge: snapshotRow.modelData.badgeText ? snapshotRow.modelData.badgeText : (snapshotRow.modelData.isLatest ? "LATEST" : "PREVIOUS")
                Rectangle {
                    id: rowBadge
                    x: 10; anchors.verticalCenter: parent.verticalCenter
                    width: rowBadgeText.implicitWidth + 10; height: 16; radius: 3
                    color: snapshotRow.modelData.isLatest ? Theme.colorAccentSubtle : Theme.bgActive
                    Text { id: rowBadgeText; anchors.centerIn: parent; text: snapshotRow.badge; font.pixelSize: 8; font.bold: true; color: snapshotRow.modelData.isLatest ? Theme.colorAccentText : Theme.textMuted }
                }
                Text {
                    id: deviceText
                    anchors.left: rowBadge.right; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width / 3)
                    elide: Text.ElideRight
                    text: snapshotRow.modelData.deviceName ? snapshotRow.modelData.deviceName : "Cloud Workstation"
                    font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true; color: Theme.textPrimary
                }
                Text {
                    anchors.left: deviceText.right; anchors.leftMargin: 6; anchors.verticalCenter: parent.verticalCenter
                    text: "\u2022 " + (snapshotRow.modelData.timestampFormatted || "")
                    font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                }
                Rectangle {
                    anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                    width: 110; height: 24; radius: 5
                    color: Theme.bgSurface; border.color: Theme.borderColor
                    Text { anchors.centerIn: parent; text: "Inspect & Restore"; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textPrimary }
                    MouseArea { anchors.fill: parent; onClicked: tabSyncRoot.controller.inspectSnapshotDiff(snapshotRow.modelData.id) }
                }
            }
        }
    }

    Card {
        objectName: "fileCard"
        Item {
            width: parent.width; height: 30
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Library Backup File (.knbackup)"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            Row {
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                BackupButton { width: 85; label: "Export"; onClicked: tabSyncRoot.controller.exportPortableBackup() }
                BackupButton {
                    objectName: "restoreButton"
                    width: 85
                    label: tabSyncRoot.controller.isRestoring ? "Restoring..." : "Restore"
                    busy: tabSyncRoot.controller.isRestoring
                    onClicked: tabSyncRoot.controller.restorePortableBackup()
                }
            }
        }
        Rectangle {
            objectName: "relinkBox"
            visible: tabSyncRoot.controller.pendingRelinkCount > 0 && !tabSyncRoot.controller.relinkReminderDismissed
            width: parent.width; height: visible ? 44 : 0; radius: 6
            color: Theme.colorWarningBg; border.color: Theme.colorWarningBorder
            Text {
                anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter
                text: Theme.counted(tabSyncRoot.controller.pendingRelinkCount, "font") + " waiting for their files"
                font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true; color: Theme.colorWarningText
            }
            Row {
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                BackupButton { width: 140; height: 28; primary: true; label: "Locate Folder..."; onClicked: tabSyncRoot.controller.locateAndRegisterMissingFolder() }
                BackupButton { objectName: "dismissButton"; width: 70; height: 28; label: "Dismiss"; onClicked: tabSyncRoot.controller.relinkReminderDismissed = true }
            }
        }
    }
}
