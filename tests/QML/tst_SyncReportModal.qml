import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 900
    height: 700

    // The settings controller as the report view uses it.
    QtObject {
        id: controllerStandIn
        property int pendingRelinkCount: 0
        property var report: ({})
        property var missing: []
        property var calls: []
        property var toasts: []
        function getLastRestoreReport() { return report }
        function getMissingFontsList() { return missing }
        function copyRestoreReportToClipboard() { calls = calls.concat(["copyReport"]) }
        function copyMissingFontsToClipboard() { calls = calls.concat(["copyMissing"]) }
        function locateAndRegisterMissingFolder() { calls = calls.concat(["locate"]) }
        function triggerToast(text) { toasts = toasts.concat([text]) }
    }

    SyncReportModal { id: view; controller: controllerStandIn }
    SignalSpy { id: closedSpy; target: view; signalName: "closed" }

    TestCase {
        name: "SyncReportModal"
        when: windowShown

        function init() {
            closedSpy.clear()
            controllerStandIn.pendingRelinkCount = 0
            controllerStandIn.calls = []
            controllerStandIn.toasts = []
            controllerStandIn.report = {
                collectionsRestored: 2, collectionFontsSynced: 5, tagsRestored: 1, tagFontsSynced: 3,
                notesRestored: 1, licensesRestored: 0, favoritesRestored: 4, favoriteFamiliesRestored: 1,
                styleOverridesRestored: 0,
                syncedCollections: [{ id: "a", name: "Brand", fontCount: 3 }, { id: "b", name: "Retro Work", fontCount: 2 }],
                syncedTags: [{ id: "t", name: "Serif", fontCount: 3, isCustom: false }]
            }
            controllerStandIn.missing = [
                { name: "Gone Bold", postscriptName: "Gone-Bold", collection: "Brand", tags: "Serif", wasFavorite: true },
                { name: "Lonely", postscriptName: "Lonely", collection: "", tags: "", wasFavorite: false }
            ]
        }
        function cleanup() { view.close() }
        // Opens and waits until the fade-in has ended, so visibility reads true.
        function show(mapped, skipped, path) {
            view.open(mapped, skipped, path)
            tryCompare(view, "opacity", 1, 2000)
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

        function test_nothingMissingHidesTheMissingParts() {
            show(12, 0, "")
            verify(view.isOpen)
            compare(find(view, "tabBadge2").visible, false)
            compare(find(view, "summaryAddFolder").visible, false)
            compare(find(view, "summaryDone").width, 120)
            compare(find(view, "linkRow1"), null)
            verify(findText(view, "All Organization Synchronized") !== null)
            compare(find(view, "tabBadge1").visible, true)
        }

        function test_missingFontsShowTheirParts() {
            show(12, 2, "/r/skipped.json")
            compare(find(view, "tabBadge2").visible, true)
            compare(find(view, "summaryAddFolder").visible, true)
            compare(find(view, "summaryDone").width, 90)
            verify(find(view, "linkRow1") !== null)
            mouseClick(find(view, "summaryAddFolder"))
            compare(controllerStandIn.calls, ["locate"])
        }

        function test_pendingRelinksKeepTheFolderButton() {
            controllerStandIn.pendingRelinkCount = 3
            show(5, 0, "")
            compare(find(view, "summaryAddFolder").visible, true)
        }

        function test_searchFilters() {
            show(12, 2, "")
            view.currentTab = 2
            view.searchQuery = "   "
            compare(view.filteredMissing.length, 2, "blanks keep every row")
            view.searchQuery = " BRAND "
            compare(view.filteredMissing.length, 1)
            view.searchQuery = "nothing like it"
            compare(view.filteredMissing.length, 0)
            tryVerify(function() { return findText(view, "No fonts match your search filter.") !== null }, 2000)
            view.syncSearchQuery = " "
            compare(view.filteredCollections.length, 2)
            view.syncSearchQuery = "retro"
            compare(view.filteredCollections.length, 1)
            compare(view.filteredTags.length, 0)
        }

        function test_missingRowDetails() {
            show(12, 2, "")
            view.currentTab = 2
            tryVerify(function() { return findText(view, "Saved in library") !== null }, 2000)
            verify(findText(view, "Collection: Brand \u2022 Tags: Serif \u2022 Favorite") !== null)
        }

        // The tiles count distinct fonts from the report, not the references
        // the restore signal gives, and follow a relink while open.
        function test_distinctFontsAndARelinkWhileOpen() {
            var r = controllerStandIn.report
            r.fontsConnected = 0
            r.fontsMissing = 3
            r.favoritesAwaitingFiles = 3
            r.favoritesRestored = 0
            controllerStandIn.report = r
            controllerStandIn.pendingRelinkCount = 9
            show(0, 9, "/r/skipped.json")
            compare(find(view, "connectedTile").value, "0")
            compare(find(view, "missingTile").value, "3")
            compare(find(view, "favoritesTile").caption, "3 awaiting files")

            var relinked = controllerStandIn.report
            relinked.fontsConnected = 3
            relinked.fontsMissing = 0
            relinked.favoritesAwaitingFiles = 0
            relinked.favoritesRestored = 3
            controllerStandIn.report = relinked
            controllerStandIn.missing = []
            controllerStandIn.pendingRelinkCount = 0
            compare(find(view, "connectedTile").value, "3")
            compare(find(view, "missingTile").value, "0")
            compare(find(view, "favoritesTile").value, "3")
            compare(find(view, "summaryAddFolder").visible, false)
            compare(view.missingFontsList.length, 0)
        }

        function test_opensFreshAndCloses() {
            view.open(1, 2, "")
            view.currentTab = 2
            view.searchQuery = "x"
            view.open("not a number", undefined, 5)
            compare(view.mappedCount, 0)
            compare(view.skippedCount, 0)
            compare(view.reportFilePath, "")
            compare(view.currentTab, 0)
            compare(view.searchQuery, "")
            view.copyReport()
            compare(controllerStandIn.calls, ["copyReport"])
            compare(controllerStandIn.toasts, ["Synchronization report copied to clipboard"])
            keyClick(Qt.Key_Escape)
            compare(view.isOpen, false)
            compare(closedSpy.count, 1)
        }
    }
}
