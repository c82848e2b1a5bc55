import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import "../../QML/Views/Settings"
import Kernova

// The import dialog, the uninstall dialog and the library settings tab over
// a catalogue stand-in that records what they ask of it.
Item {
    id: scene
    width: 1000
    height: 760

    QtObject {
        id: catalog
        property var calls: []
        property var watchedFolders: []
        property string picked: ""
        property bool isAiClassifying: false
        property int unclassifiedCount: 0
        function record(call) { calls = calls.concat([call]) }
        function defaultImportLocation() { return "/home/me/Fonts" }
        function pickFolder(title) { record(["pick", title]); return picked }
        function extractZipToFolder(zip, target, watch) { record(["zip", zip, target, watch]) }
        function importFontsToFolder(paths, target, watch) { record(["fonts", paths, target, watch]) }
        function pickAndAddFolder() { record(["add"]) }
        function rescanLibrary() { record(["rescan"]) }
        function removeWatchedFolder(path) { record(["remove", path]) }
        function scanSystemFonts() { record(["system"]) }
        function runAiClassification(entire) { record(["classify", entire]) }
    }
    QtObject {
        id: librarySettings
        property bool autoSyncFolders: false
        function setAutoSyncFolders(enabled) { autoSyncFolders = enabled }
    }
    QtObject {
        id: toasts
        property var shown: []
        function showStatusToast(message, icon) { shown = shown.concat([[message, icon]]) }
    }

    FontImportModal { id: importModal; catalog: catalog }
    SystemFontUninstallDialog { id: uninstallDialog; catalog: catalog }
    SettingsTabLibrary { id: libraryTab; catalog: catalog; settings: librarySettings; toastSink: toasts; visible: false }

    SignalSpy { id: importClosed; target: importModal; signalName: "closed" }
    SignalSpy { id: uninstallClosedSpy; target: uninstallDialog; signalName: "closed" }
    SignalSpy { id: uninstalledSpy; target: uninstallDialog; signalName: "uninstalled" }

    function resetCatalog() {
        catalog.calls = []
        catalog.watchedFolders = []
        catalog.picked = ""
        catalog.isAiClassifying = false
        catalog.unclassifiedCount = 0
        toasts.shown = []
    }

    TestCase {
        name: "FontImportModal"
        when: windowShown

        function init() {
            scene.resetCatalog()
            importModal.isOpen = false
            importModal.selectedOption = 0
            importModal.selectedExistingFolder = ""
            importClosed.clear()
        }

        function test_openingProposesNamesAndLocations_data() {
            return [
                { tag: "one font, no folders", zip: false, paths: ["/in/Sans.otf"], folders: [],
                  summary: "1 font file", name: "Sans Library", location: "/home/me/Fonts", selected: "" },
                { tag: "two fonts", zip: false, paths: ["/in/A.ttf", "/in/B.ttf"],
                  folders: [{ path: "/data/Fonts/Mine", name: "Mine", count: 3 }],
                  summary: "2 font files", name: "A Library", location: "/data/Fonts", selected: "/data/Fonts/Mine" },
                { tag: "a package", zip: true, paths: "/dl/Sans Pack 1.1.zip", folders: [],
                  summary: "Sans Pack 1.1.zip", name: "Sans Pack 1.1", location: "/home/me/Fonts", selected: "" },
                { tag: "a package beside watched folders", zip: true, paths: "/work/dir/Pack.zip",
                  folders: [{ path: "/work/dir/Mine", name: "Mine", count: 3 }],
                  summary: "Pack.zip", name: "Pack", location: "/home/me/Fonts", selected: "/work/dir/Mine" },
            ]
        }
        function test_openingProposesNamesAndLocations(data) {
            catalog.watchedFolders = data.folders
            if (data.zip)
                importModal.openForZip(data.paths)
            else
                importModal.openForFonts(data.paths)
            compare(importModal.isOpen, true)
            compare(importModal.importType, data.zip ? "zip" : "fonts")
            compare(importModal.sourceSummary, data.summary)
            compare(importModal.newFolderName, data.name)
            compare(importModal.newFolderLocation, data.location)
            compare(importModal.selectedExistingFolder, data.selected)
        }

        function test_nothingToOpen() {
            importModal.openForFonts([])
            importModal.openForZip("")
            compare(importModal.isOpen, false)
        }

        function test_confirmingANewFolder() {
            importModal.openForZip("/dl/Pack.zip")
            importModal.newFolderName = "  Display  "
            importModal.newFolderLocation = "/srv/Type\\Fonts//"
            verify(importModal.canConfirm)
            importModal.confirmAction()
            compare(catalog.calls, [["zip", "/dl/Pack.zip", "/srv/Type/Fonts/Display", true]])
            compare(importModal.isOpen, false)
            tryCompare(importClosed, "count", 1)
        }

        function test_confirmingAnExistingFolder() {
            catalog.watchedFolders = [{ path: "/data/A", name: "A", count: 1 }, { path: "/data/B", name: "B", count: 2 }]
            importModal.openForFonts(["/in/X.ttf"])
            importModal.selectOption(1)
            importModal.selectedExistingFolder = "/data/B"
            verify(importModal.isFolderSelected("/DATA/b"))
            importModal.confirmAction()
            compare(catalog.calls, [["fonts", ["/in/X.ttf"], "/data/B", false]])
        }

        function test_whatCanBeConfirmed() {
            importModal.openForFonts(["/in/X.ttf"])
            importModal.newFolderName = "   "
            verify(!importModal.canConfirm)
            importModal.newFolderName = "X"
            verify(importModal.canConfirm)
            importModal.selectOption(1)
            verify(!importModal.canConfirm, "no watched folder to pick")
            importModal.confirmAction()
            compare(catalog.calls, [])
            compare(importModal.isOpen, true, "stays open without a folder")
        }

        function test_browsingForALocation() {
            importModal.openForFonts(["/in/X.ttf"])
            catalog.picked = ""
            importModal.browseLocation()
            compare(importModal.newFolderLocation, "/home/me/Fonts")
            catalog.picked = "/chosen"
            importModal.browseLocation()
            compare(importModal.newFolderLocation, "/chosen")
            compare(catalog.calls[0], ["pick", "Select Folder Location"])
        }
    }

    TestCase {
        name: "SystemFontUninstallDialog"
        when: windowShown

        function init() {
            scene.resetCatalog()
            uninstallDialog.closeDialog()
            uninstalledSpy.clear()
        }

        function test_withALibraryCopy() {
            catalog.watchedFolders = [{ path: "/data/A", name: "A", count: 1 }]
            uninstallDialog.openForFont(4, "Mono", true, "/data/A/Mono.ttf")
            compare(uninstallDialog.backupDestination, "")
            uninstallDialog.finish(false, "")
            compare(uninstalledSpy.count, 1)
            compare(Array.prototype.slice.call(uninstalledSpy.signalArguments[0]), [4, "Mono", false, ""])
            compare(uninstallDialog.fontRow, -1)
            compare(uninstallDialog.isOpen, false)
        }

        function test_withoutACopyTheBackupGoesToTheFirstWatchedFolder() {
            catalog.watchedFolders = [{ path: "/data/A", name: "A", count: 1 }]
            uninstallDialog.openForFont(2, "Mono", false, "")
            compare(uninstallDialog.backupDestination, "/data/A")
            catalog.picked = "/backups"
            uninstallDialog.browseBackup()
            compare(catalog.calls, [["pick", "Select Backup Destination Folder"]])
            uninstallDialog.finish(true, uninstallDialog.backupDestination)
            compare(Array.prototype.slice.call(uninstalledSpy.signalArguments[0]), [2, "Mono", true, "/backups"])
        }

        // Closing by a button or by the frame's Escape resets the dialog, and
        // the host hears of it once the fade has run.
        function test_closingResetsEverything_data() {
            return [{ tag: "cancel" }, { tag: "escape", key: Qt.Key_Escape }]
        }
        function test_closingResetsEverything(data) {
            uninstallClosedSpy.clear()
            uninstallDialog.openForFont(2, "Mono", false, "")
            if (data.key) {
                uninstallDialog.forceActiveFocus()
                keyClick(data.key)
            } else {
                uninstallDialog.closeDialog()
            }
            compare(uninstallDialog.isOpen, false)
            compare(uninstallDialog.fontRow, -1)
            compare(uninstallDialog.fontName, "")
            compare(uninstallDialog.backupDestination, "")
            compare(uninstalledSpy.count, 0)
            compare(uninstallClosedSpy.count, 0, "not before the fade")
            tryCompare(uninstallClosedSpy, "count", 1, 2000)
        }
    }

    TestCase {
        name: "SettingsTabLibrary"
        when: windowShown

        function init() { scene.resetCatalog() }

        function test_foldersAndRescans() {
            catalog.watchedFolders = [{ path: "/data/A", name: "A", count: 1, depth: 0 },
                                      { path: "/data/A/Sub", name: "Sub", count: 1, depth: 1 }]
            compare(libraryTab.rootFolders.length, 1)
            libraryTab.addFolder()
            libraryTab.rescanAll()
            libraryTab.removeFolder("/data/A")
            libraryTab.rescanSystemFonts()
            compare(catalog.calls, [["add"], ["rescan"], ["remove", "/data/A"], ["system"]])
            compare(toasts.shown, [["Scanning system fonts...", "refresh"]])
            catalog.watchedFolders = []
            compare(libraryTab.rootFolders.length, 0)
        }

        function test_classification() {
            libraryTab.classifyEntireLibrary = true
            libraryTab.startClassification()
            catalog.isAiClassifying = true
            libraryTab.startClassification()
            compare(catalog.calls, [["classify", true]], "no second run while one runs")
            compare(toasts.shown, [["Analyzing entire library...", "auto_awesome"]])
            catalog.isAiClassifying = false
            libraryTab.classifyEntireLibrary = false
            libraryTab.startClassification()
            compare(catalog.calls[1], ["classify", false])
            compare(toasts.shown[1], ["Classifying new fonts...", "auto_awesome"])
        }
    }
}
