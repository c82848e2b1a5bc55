import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import QtQuick.Window
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1380
    height: 200

    Program.FontCatalogModel {
        id: catalogModel
        property string searchQuery: ""
        property string activeCollectionId: ""
        property int activeCount: 0
        property int queryWrites: 0
        onSearchQueryChanged: queryWrites++
        property var previewTexts: []
        property var calls: []
        function setCustomPreviewText(text) { previewTexts = previewTexts.concat([text]) }
        function getSearchSuggestions(q) {
            return { hasMatches: true, collections: [{ id: 1, name: q, count: 1 }], tags: [] }
        }
        function clearFilterTags() {}
        function toggleFilterTag(id) {}
        function quitApp() {}
        function pickAndAddFolder() { calls = calls.concat(["pickAndAddFolder"]) }
        function rescanLibrary() { calls = calls.concat(["rescanLibrary"]) }
        function scanSystemFonts() { calls = calls.concat(["scanSystemFonts"]) }
        function deactivateAll() { calls = calls.concat(["deactivateAll"]) }
    }

    Program.FontSettingsController {
        id: settingsCtrl
        property string cloudSyncStatus: "NOT_CONFIGURED"
        property string cloudPillState: "NOT SET UP"
        property string cloudStatusMessage: "No cloud service is configured."
        property string lastCloudSyncTime: ""
        property bool isSyncingCloud: false
        property bool closeToTray: false
        property string quickLightName: ""
        property string quickDarkName: ""
        property var availableThemes: []
        property var quickDark: []
        property var calls: []
        function setQuickDarkTheme(name, text) { quickDark = quickDark.concat([name]) }
        function setQuickLightTheme(name, text) {}
        function saveThemePreference(mode, text) {}
        // The program stores the choice and the window applies it.
        function toggleQuickTheme() { Theme.setPreset(Theme.isDark ? "light" : "dark") }
        function backupToCloud() { calls = calls.concat(["backupToCloud"]) }
        function checkForUpdates(manual) { calls = calls.concat(["checkForUpdates"]) }
    }

    // The main window as the header sees it.
    Item {
        id: rootWindow
        property Item fontGridItem: gridStandIn
        property bool anyModalOpen: false
        property string customSpecimenTextColor: ""
        property string customSpecimenBgColor: ""
        property int visibility: Window.Windowed
        property bool closesToTray: false
        property var toasts: []
        function showStatusToast(message, icon) { toasts = toasts.concat([message]) }
        property int moves: 0
        function startSystemMove() { moves++ }
        function showMinimized() {}
        function showMaximized() {}
        function showNormal() {}
        function hideToTray() {}
        function close() {}
        Item { id: gridStandIn; focus: false; activeFocusOnTab: true }
    }

    // The main window's shortcut on Return (preview text).
    property int returnShortcutHits: 0
    Shortcut { sequence: "Return"; onActivated: scene.returnShortcutHits++ }
    // The main window's own Escape.
    property int escapeShortcutHits: 0
    Shortcut { sequence: "Escape"; onActivated: scene.escapeShortcutHits++ }

    GlobalWindowHeader {
        id: header
        win: rootWindow
        width: parent.width
        height: 42
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findByName(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function findText(item, text) {
        if (item.text === text && item.font !== undefined)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "GlobalWindowHeader"
        when: windowShown

        property var searchField: null
        property var specimenField: null

        function initTestCase() {
            searchField = scene.findByName(header, "globalSearchField")
            specimenField = scene.findByName(header, "specimenField")
            verify(searchField !== null && specimenField !== null)
        }
        function init() {
            header.clearSearchSuggestions()
            catalogModel.searchQuery = ""
            catalogModel.queryWrites = 0
            catalogModel.previewTexts = []
        }

        function test_searchWritesQueryOnceAfterThePause() {
            searchField.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_C)
            compare(catalogModel.queryWrites, 0)
            verify(header.searchApplyPending)
            verify(header.suggestionsHaveMatches, "suggestions follow each edit")
            tryCompare(catalogModel, "searchQuery", "abc", 5000)
            verify(!header.searchApplyPending, "nothing more is pending")
            compare(catalogModel.queryWrites, 1)

            // Deleting all text clears the query at once.
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            compare(catalogModel.searchQuery, "")
            compare(header.suggestionsHaveMatches, false)
        }

        function test_searchReturnWritesAtOnce() {
            searchField.forceActiveFocus()
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Return)
            compare(scene.returnShortcutHits, 0, "Return reached the field")
            compare(catalogModel.searchQuery, "x")
            compare(header.suggestionsHaveMatches, false)
            verify(gridStandIn.activeFocus, "focus moves to the grid")
        }

        // The field clears itself on the first Escape, before the window's
        // Escape; the next one, with the focus on the grid, is the window's.
        function test_searchEscapeClearsBeforeTheWindowsEscape() {
            scene.escapeShortcutHits = 0
            searchField.forceActiveFocus()
            keyClick(Qt.Key_Q)
            keyClick(Qt.Key_Return)
            compare(catalogModel.searchQuery, "q")
            searchField.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(scene.escapeShortcutHits, 0, "the field had the first Escape")
            compare(searchField.text, "")
            compare(catalogModel.searchQuery, "")
            verify(gridStandIn.activeFocus)
            keyClick(Qt.Key_Escape)
            compare(scene.escapeShortcutHits, 1, "the second Escape went on to the window")
        }

        function test_specimenEscapeKeepsThePreviousText() {
            scene.escapeShortcutHits = 0
            specimenField.forceActiveFocus()
            specimenField.selectAll()
            keyClick(Qt.Key_Z)
            verify(header.specimenApplyPending)
            keyClick(Qt.Key_Escape)
            verify(!header.specimenApplyPending, "the pending edit is dropped")
            compare(scene.escapeShortcutHits, 0, "the field had the Escape")
            compare(catalogModel.previewTexts, [])

            specimenField.forceActiveFocus()
            keyClick(Qt.Key_Y)
            tryCompare(catalogModel, "previewTexts", ["zy"], 5000)
        }

        function test_pairingSections() {
            settingsCtrl.availableThemes = [
                { name: "Midnight Nord" },
                { name: "Solarised", canvas: "#fdf6e3" },
                { name: "Ink", isDark: true, canvas: "#ffffff" },
                { name: "Dark Graphite", canvas: "#0b0d11" }
            ]
            var names = function(list) { return list.map(function(t) { return t.name }) }
            compare(names(header.pairingThemes(true)), ["Midnight Nord", "Ink", "Dark Graphite"])
            compare(names(header.pairingThemes(false)), ["Light Minimalist", "Solarised"])
        }

        function test_pairingPopoverPicksNighttime() {
            settingsCtrl.availableThemes = [{ name: "Midnight Nord" }, { name: "Solarised", canvas: "#fdf6e3" }]
            var button = scene.findByName(header, "themeButton")
            mouseClick(button, button.width / 2, button.height / 2, Qt.RightButton)
            var root = scene.Window.window.contentItem
            var row = null
            tryVerify(function() {
                row = scene.findText(root, "Midnight Nord")
                return row !== null && row.visible
            }, 2000)
            verify(scene.findText(root, "NIGHTTIME (DARK)") !== null)
            mouseClick(row)
            compare(settingsCtrl.quickDark, ["Midnight Nord"])
            compare(header.quickDarkName, "Midnight Nord")
            compare(rootWindow.toasts[rootWindow.toasts.length - 1], "Nighttime theme set to Midnight Nord")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !row.visible || scene.findText(root, "Midnight Nord") === null }, 2000)
        }

        function test_quickThemeToggle() {
            Theme.setPreset("light")
            rootWindow.customSpecimenTextColor = "#ff0000"
            var button = scene.findByName(header, "themeButton")
            mouseClick(button)
            compare(Theme.isDark, true)
            compare(rootWindow.customSpecimenTextColor, "")
            // The nighttime name picked in the pairing popover, else the built-in one.
            compare(rootWindow.toasts[rootWindow.toasts.length - 1], header.quickDarkName + " activated")
            mouseClick(button)
            compare(Theme.isDark, false)
            compare(rootWindow.toasts[rootWindow.toasts.length - 1], "Light Minimalist activated")
            compare(header.quickLightName, "Light Minimalist")
        }

        // A click on the free title bar starts no window move (the window
        // manager would take the release, and the next click with it); a
        // drag does, once; the File menu opens on the first click after.
        function test_titleBarMovesOnlyOnADrag() {
            var area = scene.findByName(header, "titleDragArea")
            verify(area !== null)
            rootWindow.moves = 0
            var x = header.width / 2 + 200
            mouseClick(area, x, 20)
            compare(rootWindow.moves, 0, "a click moves nothing")
            mousePress(area, x, 20)
            mouseMove(area, x + 30, 22)
            mouseMove(area, x + 60, 24)
            mouseRelease(area, x + 60, 24)
            compare(rootWindow.moves, 1)
            var file = scene.findByName(header, "fileButton")
            mouseClick(file)
            var menu = findChild(file, "fileMenu")
            tryCompare(menu, "opened", true)
            menu.close()
        }

        // A header button's tip shows below it, not over it; its text follows
        // the state while shown; an open dialog hides it.
        function test_headerTipBelowItsButton() {
            Theme.setPreset("light")
            var button = scene.findByName(header, "themeButton")
            var tip = findChild(button, "headerButtonTip")
            verify(tip !== null)
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(tip, "opened", true)
            var origin = button.mapToItem(null, 0, 0)
            var tipTop = tip.contentItem.mapToItem(null, 0, 0).y
            verify(tipTop >= origin.y + button.height, "tip at " + tipTop + ", button ends at " + (origin.y + button.height))
            var before = tip.text
            Theme.setPreset("dark")
            verify(tip.text !== before, tip.text)
            compare(tip.text, button.tooltip)
            rootWindow.anyModalOpen = true
            tryCompare(tip, "visible", false)
            rootWindow.anyModalOpen = false
            mouseMove(scene, 5, 150)
            Theme.setPreset("light")
        }

        // The pill shows the controller's state; only local changes upload on
        // a click, everything else opens the Sync & Backup tab.
        function test_syncState_data() {
            return [
                { tag: "syncing", pill: "SYNCING", status: "CLOUD_UPDATE", icon: "sync", calls: [] },
                { tag: "local changes", pill: "UPDATE", status: "LOCAL_CHANGES", icon: "cloud_upload", calls: ["backupToCloud"] },
                { tag: "cloud update", pill: "UPDATE", status: "CLOUD_UPDATE", icon: "cloud_upload", calls: [] },
                { tag: "no service", pill: "NOT SET UP", status: "NOT_CONFIGURED", icon: "cloud_off", calls: [] },
                { tag: "paused", pill: "OFF", status: "OFFLINE", icon: "cloud_off", calls: [] },
                { tag: "never synced here", pill: "NOT SYNCED", status: "IDLE", icon: "cloud", calls: [] },
                { tag: "synced", pill: "SYNCED", status: "UP_TO_DATE", icon: "cloud_done", calls: [] }
            ]
        }
        function test_syncState(data) {
            settingsCtrl.cloudPillState = data.pill
            settingsCtrl.cloudSyncStatus = data.status
            compare(header.syncState, data.pill)
            verify(scene.findText(header, data.pill) !== null, "the pill reads " + data.pill)
            verify(scene.findText(header, data.icon) !== null, "the pill's icon is " + data.icon)
            if (data.pill !== "UPDATE")
                verify(header.syncTooltip.indexOf("pending") < 0, header.syncTooltip)
            settingsCtrl.calls = []
            header.syncClicked()
            compare(settingsCtrl.calls, data.calls)
            settingsCtrl.cloudPillState = "NOT SET UP"
            settingsCtrl.cloudSyncStatus = "NOT_CONFIGURED"
        }

        // "Deactivate All Fonts" answers even with nothing to deactivate, and
        // the menu shows no key for it (no key runs it).
        function test_deactivateAll_data() {
            return [
                { tag: "nothing active", active: 0, calls: [], toast: "No fonts are active." },
                { tag: "fonts active", active: 3, calls: ["deactivateAll"], toast: null }
            ]
        }
        function test_deactivateAll(data) {
            catalogModel.activeCount = data.active
            catalogModel.calls = []
            rootWindow.toasts = []
            header.deactivateAllFonts()
            compare(catalogModel.calls, data.calls)
            compare(rootWindow.toasts.length > 0 ? rootWindow.toasts[rootWindow.toasts.length - 1] : null, data.toast)
        }
        function test_fileMenuShowsOnlyWorkingKeys() {
            var button = scene.findByName(header, "fileButton")
            verify(button !== null)
            mouseClick(button)
            var root = scene.Window.window.contentItem
            var row = null
            tryVerify(function() {
                row = scene.findText(root, "Deactivate All Fonts")
                return row !== null && row.visible
            }, 5000)
            compare(scene.findText(root, "Esc"), null)
            verify(scene.findText(root, "Ctrl+,") !== null, "Preferences shows its key")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !row.visible || scene.findText(root, "Deactivate All Fonts") === null }, 5000)
        }
    }
}
