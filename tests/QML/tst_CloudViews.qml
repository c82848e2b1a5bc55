import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 900
    height: 800

    // The settings controller as the two cloud views use it.
    QtObject {
        id: controllerStandIn
        property var calls: []
        function applySnapshotRestore(id, clean) { calls = calls.concat([["apply", id, clean]]) }
        function backupToCloud() { calls = calls.concat([["push"]]) }
        function restoreFromCloudBackup(options) { calls = calls.concat([["restore", options]]) }
        function skipCloudBackup() { calls = calls.concat([["skip"]]) }
        function applyAccountSwitchChoice(option) { calls = calls.concat([["choice", option]]) }
        function copyToClipboard(text) { calls = calls.concat([["copy", text]]) }
        function triggerToast(text) {}
        function accountSwitchArchiveError() { return "Cannot open output file for writing: /x/Backups/a.knbackup" }
    }

    CloudSyncDiffModal { id: diffView; controller: controllerStandIn }
    FirstLoginSyncModal { id: offerView; controller: controllerStandIn }
    AccountSwitchModal { id: switchView; controller: controllerStandIn }

    TestCase {
        name: "CloudViews"
        when: windowShown

        function init() {
            controllerStandIn.calls = []
            // A view still fading out would take the clicks meant for another.
            tryCompare(diffView, "visible", false, 2000)
            tryCompare(offerView, "visible", false, 2000)
            tryCompare(switchView, "visible", false, 2000)
        }
        function cleanup() { diffView.close(); offerView.close(); switchView.close() }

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

        // The pill a name is shown in.
        function pillOf(item) {
            while (item && item.accent === undefined)
                item = item.parent
            return item
        }

        function test_diffShowsFourLocalOnlyNamesAndApplies() {
            diffView.open({ snapshotId: 7, remoteDevice: "Studio", localCollectionsCount: 6, localTagsCount: 0,
                            localFavoritesCount: 2, remoteCollectionsCount: 1, remoteTagsCount: 0, remoteFavoritesCount: 0,
                            localOnlyCollections: ["A", "B", "C", "D", "E", "F"], remoteOnlyCollections: ["R"] })
            tryCompare(diffView, "opacity", 1, 2000)
            verify(findText(diffView, "D") !== null)
            compare(findText(diffView, "E"), null, "only the first four are shown")
            compare(pillOf(findText(diffView, "R")).accent, true, "the cloud panel's names take its accent")
            compare(pillOf(findText(diffView, "D")).accent, false)
            verify(findText(diffView, "6 collections \u2022 0 tags \u2022 2 favorites") !== null)
            compare(find(diffView, "applyButton").label, "Merge Restore")
            mouseClick(find(diffView, "cleanChoice"))
            compare(find(diffView, "applyButton").label, "Clean Replace")
            mouseClick(find(diffView, "applyButton"))
            compare(diffView.isOpen, false)
            compare(controllerStandIn.calls, [["apply", 7, true]])
        }

        function test_diffDimmerClosesWithoutRestoring() {
            diffView.open({})
            tryCompare(diffView, "opacity", 1, 2000)
            verify(findText(diffView, "Scanning local library...") !== null)
            mouseClick(diffView, 5, 5)
            compare(diffView.isOpen, false)
            compare(controllerStandIn.calls, [])
            diffView.open({ snapshotId: 3 })
            compare(diffView.isCleanReplaceMode, false, "a new opening forgets the old choice")
        }

        function test_offerSelectsSectionsAndForgetsOldChoices() {
            offerView.open({ deviceName: "Studio", collectionsCount: 4, tagsCount: 0 })
            tryCompare(offerView, "opacity", 1, 2000)
            verify(findText(offerView, "4 items") !== null)
            compare(findText(offerView, "0 tags"), null)
            verify(findText(offerView, "Recent") !== null)
            mouseClick(find(offerView, "optTags"))
            mouseClick(find(offerView, "optPreferences"))
            mouseClick(offerView, 5, 5)  // the dimmer asks for a choice
            compare(offerView.isOpen, true)
            mouseClick(find(offerView, "restoreSelected"))
            compare(offerView.isOpen, false)
            compare(controllerStandIn.calls.length, 1)
            var options = controllerStandIn.calls[0][1]
            compare(options.restoreTags, false)
            compare(options.restorePreferences, true)
            compare(options.restoreCollections, true)
            offerView.open(undefined)
            compare(offerView.optTags, true)
            compare(offerView.optPreferences, false)
            tryCompare(offerView, "opacity", 1, 2000)
            mouseClick(find(offerView, "startClean"))
            compare(controllerStandIn.calls[1], ["skip"])
        }

        function test_accountSwitchWithSnapshot() {
            switchView.open("a@example.com", "b@example.com", "/home/u/.local/share/Kernova/Backups/archive_previous_user_a.knbackup")
            tryCompare(switchView, "opacity", 1, 2000)
            compare(switchView.selectedOption, 0)
            verify(findText(switchView, "ARCHIVED & SECURE") !== null)
            compare(find(switchView, "applyChoice").label, "Switch & Apply Library")
            mouseClick(find(switchView, "copyPath"))
            compare(controllerStandIn.calls[0][0], "copy")
            mouseClick(switchView, 5, 5)
            compare(switchView.isOpen, true, "the dimmer asks for a choice")
            mouseClick(find(switchView, "option1"))
            compare(find(switchView, "applyChoice").label, "Merge & Apply Library")
            mouseClick(find(switchView, "applyChoice"))
            compare(controllerStandIn.calls[1], ["choice", 1])
            compare(switchView.isOpen, false)
        }

        function test_accountSwitchWithFailedSnapshot() {
            switchView.open("a@example.com", "b@example.com", "")
            tryCompare(switchView, "opacity", 1, 2000)
            compare(switchView.selectedOption, 2, "keeping the local library is preselected")
            verify(findText(switchView, "SNAPSHOT FAILED") !== null)
            verify(find(switchView, "switchExplanation").text.indexOf(
                       "Reason: Cannot open output file for writing: /x/Backups/a.knbackup") > 0)
            compare(findText(switchView, "ARCHIVED & SECURE"), null)
            compare(find(switchView, "copyPath").visible, false)
            compare(find(switchView, "applyChoice").label, "Confirm Keep Local")
            mouseClick(find(switchView, "keepLocal"))
            compare(controllerStandIn.calls, [["choice", 2]])
        }
    }
}
