import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova.Controllers 1.0 as Program
import Kernova

// The Storage & Engine tab against the program's settings controller (whose
// library database is not opened here): the statistics, the maintenance card,
// the location buttons and the reset that asks first.
Item {
    id: scene
    width: 1100
    height: 1800

    Program.FontSettingsController { id: settingsCtrl }

    Program.FontCatalogModel {
        id: catalogModel
        property int systemScans: 0
        property int googleReloads: 0
        property int batchStarts: 0
        property int batchCancels: 0
        property bool isBatchDownloadingGoogle: false
        property double batchDownloadGoogleProgress: 0.4
        property string batchDownloadGoogleStatusText: "Downloading 400 of 1,000 families"
        function scanSystemFonts() { systemScans += 1 }
        function reloadGoogleFonts() { googleReloads += 1 }
        function startBatchGoogleFontsDownload() { batchStarts += 1 }
        function cancelBatchGoogleFontsDownload() { batchCancels += 1 }
    }

    SettingsTabStorage { id: tab; width: 900 }

    TestCase {
        name: "SettingsTabStorage"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children !== undefined ? item.children : []
            for (var i = 0; i < kids.length; ++i) {
                var found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }
        function cleanup() {
            tab.confirmingReset = false
            settingsCtrl.onWarmupFinished(0)
            tryVerify(function() { return !settingsCtrl.maintenanceBusy }, 10000)
        }

        function test_resetToDefaultIsHiddenForTheDefaultFolder() {
            verify(!settingsCtrl.isCustomDatabaseLocation)
            verify(!findByName(tab, "resetLocationButton").visible)
            verify(findByName(tab, "moveLibraryButton").visible)
        }

        function test_statisticsArriveAfterARefresh() {
            findByName(tab, "refreshStatsButton").clicked()
            compare(settingsCtrl.toastMessage, "Database statistics refreshed successfully")
            tryVerify(function() { return settingsCtrl.databaseDirectory.length > 0 }, 10000)
            compare(findByName(tab, "databaseDirectoryText").text, settingsCtrl.databaseDirectory)
            compare(findByName(findByName(tab, "libraryDataTile"), "tileValue").text, settingsCtrl.dbFileSize)
        }

        function test_resetAsksFirstAndCancelChangesNothing() {
            var ask = findByName(tab, "resetLibraryButton")
            var confirmation = findByName(tab, "resetConfirmation")
            verify(!confirmation.visible)
            ask.clicked()
            verify(confirmation.visible)
            verify(!ask.visible)
            verify(findByName(tab, "resetQuestion").text.indexOf("font records") >= 0)
            findByName(tab, "cancelResetButton").clicked()
            verify(!confirmation.visible)
            verify(!settingsCtrl.maintenanceBusy)
        }

        function test_confirmedResetWithoutALibraryIsRefusedAndShowsProgress() {
            // The library database is not open in this test, so no snapshot can
            // be taken and the reset must refuse.
            findByName(tab, "resetLibraryButton").clicked()
            findByName(tab, "confirmResetButton").clicked()
            verify(!tab.confirmingReset)
            tryVerify(function() { return settingsCtrl.toastMessage.indexOf("Reset failed: ") === 0 }, 10000)
            tryVerify(function() { return !findByName(tab, "maintenanceCard").visible }, 10000)
        }

        function test_rebuildPreviewsIsInertDuringWarmupAndTheBarStartsAt15Percent() {
            settingsCtrl.onWarmupStarted(0)
            var strip = findByName(tab, "warmupStrip")
            var button = findByName(tab, "rebuildPreviewsButton")
            verify(strip.visible)
            compare(button.label, "Caching Previews...")
            verify(!button.enabled)
            settingsCtrl.triggerToast("")
            tab.rebuildPreviews()  // refused while warming up, and said so
            compare(settingsCtrl.toastMessage, "Preview caching is already in progress.")
            compare(findByName(tab, "warmupBar").width, strip.width * 0.15)
            settingsCtrl.onWarmupProgress(30, 60)
            compare(findByName(tab, "warmupBar").width, strip.width * 0.5)
            settingsCtrl.onWarmupProgress(90, 60)
            compare(findByName(tab, "warmupBar").width, strip.width)
            settingsCtrl.onWarmupFinished(60)
            verify(!strip.visible)
            compare(button.label, "Rebuild Previews")
        }

        // Each catalogue tool asks the catalogue once and says so; the
        // offline download button cancels while a download runs.
        function test_catalogTools_data() {
            return [
                { tag: "rescan system fonts", button: "rescanSystemButton", downloading: false,
                  counter: "systemScans", toast: "Scanning system fonts..." },
                { tag: "reload Google Fonts", button: "reloadGoogleButton", downloading: false,
                  counter: "googleReloads", toast: "Reloaded Google Fonts catalog." },
                { tag: "start the offline download", button: "offlineDownloadButton", downloading: false,
                  counter: "batchStarts", toast: "Started offline Google Fonts package download..." },
                { tag: "cancel the offline download", button: "offlineDownloadButton", downloading: true,
                  counter: "batchCancels", toast: "" }
            ]
        }
        function test_catalogTools(data) {
            catalogModel.isBatchDownloadingGoogle = data.downloading
            settingsCtrl.triggerToast("")
            var counters = ["systemScans", "googleReloads", "batchStarts", "batchCancels"]
            var before = counters.map(function(c) { return catalogModel[c] })
            mouseClick(findByName(tab, data.button))
            for (var i = 0; i < counters.length; ++i)
                compare(catalogModel[counters[i]], before[i] + (counters[i] === data.counter ? 1 : 0), counters[i])
            compare(settingsCtrl.toastMessage, data.toast)
            catalogModel.isBatchDownloadingGoogle = false
        }

        function test_offlineDownloadShowsItsProgress() {
            var progress = findByName(tab, "offlineProgress")
            verify(!progress.visible)
            compare(findByName(tab, "offlineDownloadLabel").text, "Download All (~1.8 GB)")
            catalogModel.isBatchDownloadingGoogle = true
            verify(progress.visible)
            compare(findByName(tab, "offlineDownloadLabel").text, "Cancel Download")
            var bar = findByName(tab, "offlineProgressBar")
            fuzzyCompare(bar.width, bar.parent.width * 0.4, 0.5)
            catalogModel.isBatchDownloadingGoogle = false
        }

        function test_locationBadgeNamesTheDefaultFolder() {
            compare(findByName(tab, "locationBadge").label, "DEFAULT")
        }

        function test_maintenanceCardFollowsTheQueue() {
            settingsCtrl.createSnapshotBackup()
            verify(settingsCtrl.maintenanceBusy)
            verify(findByName(tab, "maintenanceCard").visible)
            compare(findByName(tab, "maintenanceStatusText").text, "Creating library backup...")
            verify(!findByName(tab, "optimizeButton").enabled)
            tryVerify(function() { return !settingsCtrl.maintenanceBusy }, 10000)
            verify(!findByName(tab, "maintenanceCard").visible)
            verify(settingsCtrl.toastMessage.indexOf("Backup creation failed: ") === 0)
        }
    }
}
