import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova

Item {
    id: scene
    width: 900
    height: 800

    // The settings controller as the page reads it.
    QtObject {
        id: controllerStandIn
        property bool isCloudSyncEnabled: true
        property string cloudSyncStatus: "IDLE"
        property string cloudStatusBadge: ""
        property string cloudStatusMessage: ""
        property string lastCloudSyncTime: ""
        property bool isSyncingCloud: false
        property var cloudSnapshotsList: []
        property bool isRestoring: false
        property int pendingRelinkCount: 0
        property bool relinkReminderDismissed: false
        property var calls: []
        function setCloudSyncEnabled(on) { calls = calls.concat([["enable", on]]); isCloudSyncEnabled = on }
        function refreshCloudSnapshots() { calls = calls.concat([["refresh"]]) }
        function backupToCloud() { calls = calls.concat([["push"]]) }
        function inspectSnapshotDiff(id) { calls = calls.concat([["inspect", id]]) }
        function exportPortableBackup() { calls = calls.concat([["export"]]) }
        function restorePortableBackup() { calls = calls.concat([["restore"]]) }
        function locateAndRegisterMissingFolder() { calls = calls.concat([["locate"]]) }
        function clearPendingRelinks() { calls = calls.concat([["clear"]]) }
    }

    SettingsTabSyncBackup { id: page; controller: controllerStandIn }

    TestCase {
        name: "SyncBackupTab"
        when: windowShown

        function init() {
            controllerStandIn.calls = []
            controllerStandIn.isCloudSyncEnabled = true
            controllerStandIn.cloudSyncStatus = "IDLE"
            controllerStandIn.cloudStatusBadge = ""
            controllerStandIn.cloudStatusMessage = ""
            controllerStandIn.lastCloudSyncTime = ""
            controllerStandIn.cloudSnapshotsList = []
            controllerStandIn.pendingRelinkCount = 0
            controllerStandIn.relinkReminderDismissed = false
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function findText(item, text) {
            if (item.text === text && item.visible)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_pausedShowsOnlyTheNote() {
            controllerStandIn.isCloudSyncEnabled = false
            verify(find(page, "pausedNote").visible)
            compare(find(page, "statusLine").visible, false)
            compare(find(page, "pushButton").visible, false)
            controllerStandIn.isCloudSyncEnabled = true
            compare(find(page, "pausedNote").visible, false)
            verify(find(page, "pushButton").visible)
        }

        // No service (or no account): said so, with no switch and no Sync
        // Now, whatever the stored switch holds.
        function test_notSetUpOffersNoSync_data() {
            return [ { tag: "switch stored on", on: true }, { tag: "switch stored off", on: false } ]
        }
        function test_notSetUpOffersNoSync(data) {
            controllerStandIn.isCloudSyncEnabled = data.on
            controllerStandIn.cloudSyncStatus = "NOT_CONFIGURED"
            controllerStandIn.cloudStatusMessage = "No cloud service is configured."
            verify(find(page, "notSetUpNote").visible)
            compare(find(page, "notSetUpNote").text, "No cloud service is configured.")
            compare(find(page, "cloudSwitch").visible, false)
            compare(find(page, "pushButton").visible, false)
            compare(find(page, "statusLine").visible, false)
            compare(find(page, "pausedNote").visible, false)
            verify(findText(page, "Ready to sync") === null)
            compare(controllerStandIn.calls, [])
        }

        function test_statusLineAndBadge() {
            compare(find(page, "statusLine").text, "Ready to sync")
            compare(find(page, "statusBadge").visible, false)
            controllerStandIn.lastCloudSyncTime = "Mar 5, 2026 2:07 PM"
            compare(find(page, "statusLine").text, "Last synced Mar 5, 2026 2:07 PM")
            controllerStandIn.cloudSyncStatus = "UP_TO_DATE"
            controllerStandIn.cloudStatusBadge = "UP TO DATE"
            controllerStandIn.cloudStatusMessage = "Local library is identical to cloud snapshot."
            compare(find(page, "statusLine").text, "Local library is identical to cloud snapshot.")
            verify(find(page, "statusBadge").visible)
            compare(find(page, "pushButton").label, "Up to Date")
            mouseClick(find(page, "pushButton"))
            compare(controllerStandIn.calls, [["push"]])
        }

        function test_snapshotsAreListed() {
            controllerStandIn.cloudSnapshotsList = [
                { id: 3, deviceName: "Studio", timestampFormatted: "today", isLatest: true, badgeText: "LATEST" },
                { id: 2, deviceName: "", timestampFormatted: "yesterday", isLatest: false, badgeText: "PREVIOUS" },
                { id: 1, deviceName: "Laptop", timestampFormatted: "last week", isLatest: false }
            ]
            verify(findText(page, "LATEST") !== null)
            verify(find(page, "snapshotRow2") !== null)
            verify(findText(page, "Cloud Workstation") !== null)
            verify(findText(find(page, "snapshotRow2"), "PREVIOUS") !== null)
            tryVerify(function() { return find(page, "snapshotRow1").y > find(page, "snapshotRow0").y }, 2000)
            mouseClick(findText(find(page, "snapshotRow1"), "Inspect & Restore"))
            compare(controllerStandIn.calls, [["inspect", 2]])
        }

        function test_dismissHidesTheBoxAndKeepsTheRelinks() {
            controllerStandIn.pendingRelinkCount = 3
            verify(find(page, "relinkBox").visible)
            verify(findText(page, "3 fonts waiting for their files") !== null)
            mouseClick(find(page, "dismissButton"))
            compare(find(page, "relinkBox").visible, false)
            compare(controllerStandIn.calls, [], "the relinks are not cleared")
        }
    }
}
