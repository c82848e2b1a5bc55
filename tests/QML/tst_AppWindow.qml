import QtQuick
import QtTest
import "../../QML"
import Kernova.Controllers 1.0 as Program
import Kernova

// The main window document with small stand-ins for the controllers: fakes
// of the program's controller classes, each of which takes its place in App
// when it is made.
Item {
    id: scene

    // The program's classes, to hold the stand-ins against; made first, as
    // the last object of a class made stands in App.
    Program.FontCatalogModel { id: programModel }
    Program.FontSettingsController { id: programSettings }
    Program.HostConnectorController { id: programConnector }
    Program.FontCompareController { id: programCompare }
    Program.FontMatcherController { id: programMatcher }
    Program.FontDoctorController { id: programDoctor }
    Program.SpecimenPrintController { id: programPrint }

    // Every member below exists on the program's controller of the same
    // name (test_standInsMatchTheProgram checks it); the window calls them
    // directly, so a member missing here fails the run.
    Program.FontCatalogModel {
        id: catalogModel
        // The catalogue's signals the views listen to.
        signal dataChanged(var topLeft, var bottomRight, var roles)
        function prepareFontGlyphs(row, path) {}
        property int activeFilterTagCount: 0
        property int clearedTags: 0
        property string searchQuery: ""
        property string activeCollectionId: ""
        property int totalCount: 10
        property bool isStartupComplete: true
        property int selectedCount: 0
        property int selectedShownCount: 0
        property int activeCount: 0
        property bool isRightBarOpen: false
        property bool isBatchOperating: false
        property bool batchIsActivating: false
        property int batchCurrent: 0
        property int batchTotal: 0
        property bool isIngesting: false
        property bool isAiClassifying: false
        property bool isDownloadingFont: false
        property string ingestionStatusText: ""
        property string aiClassificationStatusText: ""
        property int aiClassificationCurrent: 0
        property int aiClassificationTotal: 0
        property var familyRows: ({ "Inter": 4 })
        property int sortMode: 0
        property int gridColumns: 3
        property int recentTimeFrame: 0
        property var collections: []
        property var userTags: []
        property var selectedFontTags: []
        function getComprehensiveFontDetails(row, customPath) { return {} }
        // What the grid asks of the rows it shows.
        property bool isLoading: false
        property bool isFetchingMore: false
        function updateVisibleViewport(first, last, height) {}
        function index(row, column) { return null }
        function canFetchMore(parent) { return false }
        function enableFetchMore() {}
        function fetchMore(parent) {}
        property var calls: []
        function clearFilterTags() { clearedTags++; activeFilterTagCount = 0 }
        property int clearedSelections: 0
        function clearSelection() { clearedSelections++ }
        function toggleFilterTag(id) {}
        function findFontByFamily(family) { return familyRows[family] !== undefined ? familyRows[family] : -1 }
        function findFirstVariableFont() { return 7 }
        function getFontDetails(row) {
            return row === 1 ? { family: "NoFile" } : { filePath: "/fonts/f" + row + ".ttf", family: "F" + row, subfamily: "Regular" }
        }
        function getSearchSuggestions(query) { return { hasMatches: false, collections: [], tags: [] } }
        // What the family detail view reads when it opens.
        property int filterMode: 0
        function isFamilyPending(familyId) { return false }
        function getVariableAxes(row) { return [] }
        function registerApplicationFont(pathOrUrl) { return "" }
        function isColorFont(row) { return false }
        function fileExists(path) { return true }
        function clearGlyphCache() {}
        function setAppMinimized(flag) {}
        function setCustomPreviewText(text) {}
        function quitApp() {}
        function applyAdvancedFilters(designer, foundry, script, minGlyphs, license, isVariable, isColor, isOtf, isTtf) {}
        function resetAdvancedFilters() {}
        function pickAndAddFolder() { calls = calls.concat(["pickAndAddFolder"]) }
        function rescanLibrary() { calls = calls.concat(["rescanLibrary"]) }
        function scanSystemFonts() { calls = calls.concat(["scanSystemFonts"]) }
        function deactivateAll() { calls = calls.concat(["deactivateAll"]) }
        function cancelBatchOperation() {}
        function checkSystemFontLibraryStatus(row) { return { isProtected: true, hasCopy: false, libraryPath: "" } }
        function uninstallSystemFont(row, backupFirst, backupFolder) { return false }
        property var confirmations: []
        function confirmBatchOperation(proceed) { confirmations = confirmations.concat([proceed]) }
        // What the filter drawer and the foundry and designer index read.
        property int activePropertyFilterCount: 0
        property bool hasActiveFilters: false
        property int filterClassification: -1
        property int filterWeight: -1
        property int filterWidth: -1
        property int filterXHeight: -1
        property int filterContrast: -1
        property int filterCase: -1
        property int filterMonospace: -1
        function getFoundryDirectory() { return [] }
        function getDesignerDirectory() { return [] }
        function getFontsByFoundry(name, limit) { return [] }
        function getFontsByDesigner(name, limit) { return [] }
        function getFilteredDesignerSuggestions(text, limit) { return [] }
        function getFilteredFoundrySuggestions(text, limit) { return [] }
        function toggleClassificationFilter(id) {}
        function togglePropertyFilter(name, value) {}
        function clearAllPropertyFilters() {}
        function setManualClassification(path, id) {}
    }

    Program.FontSettingsController {
        id: settingsCtrl
        // Not a known mode: the window starts in the light preset.
        property string themeMode: "sepia"
        property string customThemeJson: ""
        property bool closeToTray: false
        property bool windowsStartupHelper: false
        property bool showSidebarGreeting: true
        property string missingFontNotificationMode: "all"
        property string currentAppVersion: ""
        property bool updateAvailable: false
        property bool updateDownloadPageAvailable: false
        property bool isDownloadingUpdate: false
        property bool isUpdateReadyToApply: false
        property int updateDownloadProgress: 0
        // What the update details read.
        property string updateStatus: "Ready"
        property bool isCheckingUpdate: false
        property string latestVersion: ""
        property string updateHeadline: ""
        property var updateChangelogList: []
        property string updateReleaseNotes: ""
        property string lastUpdateCheckedTime: "Never checked"
        property bool hasSelectivePatch: false
        property string selectivePatchSizeHuman: ""
        property bool serverNoticeActive: false
        property string serverNoticeTitle: ""
        property string serverNoticeMessage: ""
        property string serverNoticeActionLabel: ""
        property string serverNoticeActionUrl: ""
        function cancelUpdateDownload() {}
        function openUpdateDownloadUrl() {}
        property bool showToast: false
        property string toastMessage: ""
        property string quickLightName: ""
        property string quickDarkName: ""
        property var availableThemes: []
        property bool isSyncingCloud: false
        property string cloudSyncStatus: "NOT_CONFIGURED"
        property string cloudPillState: "NOT SET UP"
        property string cloudStatusMessage: "No cloud service is configured."
        property string lastCloudSyncTime: ""
        property int trayEnters: 0
        property real scrollSpeed: 1.2
        property string defaultDuration: "today"
        property int defaultPreviewSize: 0
        property bool smoothScrolling: true
        property int currentTab: 0
        property int pendingRelinkCount: 0
        function getLastRestoreReport() { return ({}) }
        function getMissingFontsList() { return [] }
        function copyRestoreReportToClipboard() {}
        function copyMissingFontsToClipboard() {}
        function locateAndRegisterMissingFolder() {}
        function triggerToast(message) {}
        function applySnapshotRestore(id, clean) {}
        function restoreFromCloudBackup(options) {}
        function skipCloudBackup() {}
        function reloadFolders() {}
        function refreshConnectorProcessesAsync() {}
        function onEnterTrayMode(window) { trayEnters++ }
        function onExitTrayMode(window) {}
        function restoreAppWindow(window) {}
        function checkForUpdates(manual) {}
        function startSelectiveUpdateDownload() {}
        function applyUpdateAndRestart() {}
        function captureDevScreenshot(item, scale) { return false }
        function getDevScreenshotDirectory() { return "" }
        function copyImageFileToClipboard(path, width, height) {}
        function backupToCloud() {}
        function saveThemePreference(mode, json) {}
        function toggleQuickTheme() {}
        function setQuickLightTheme(name, json) {}
        function setQuickDarkTheme(name, json) {}
        function importThemeFromFile(path) { return "" }
        function exportThemeToFile(path, text) { return true }
    }

    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool missingModalVisible: false
        property string missingHostName: ""
        property var lastResolvedFonts: []
        property var lastUnresolvedFonts: []
        property int lastResolvedCount: 0
        property int lastUnresolvedCount: 0
        property bool autoActivateMissing: false
        property bool lastAutoActivated: false
        property bool showToast: false
        property string toastMessage: ""
        property bool illustratorConnected: false
        property string connectedHostName: ""
        // What the settings window's Host Connectors tab reads.
        property bool isScanningHosts: false
        property var installedHostApps: []
        property string hostSearchHint: ""
        property bool isInstallingPlugin: false
        property string installingHostKey: ""
        property bool drawvaneRunning: false
        property var inTray: []
        function setAppInTray(flag) { inTray = inTray.concat([flag]) }
        function openMissingModal() { missingModalVisible = true }
        function dismissMissingModal() { missingModalVisible = false }
    }

    Program.FontCompareController {
        id: compareCtrl
        property int fontCount: 0
        property string layoutMode: "columns"
        property var compareFonts: []
        property string sharedPreviewText: "Sphinx of black quartz, judge my vow."
        property int fontSize: 42
        property int letterSpacing: 0
        property real lineHeight: 1.25
        property string alignment: "left"
        property string textTransform: "none"
        function clearAll() {}
        function copyMetricsReport() {}
        function setPresetText(index) {}
        function toggleActivation(index) {}
        function removeFont(index) { return false }
        property var added: []
        function addFont(filePath, family, subfamily) { added = added.concat([filePath + "|" + family + "|" + subfamily]); return true }
    }

    Program.FontMatcherController {
        id: matcherCtrl
        property bool hasImage: true
        // What the matcher studio's views read.
        property var extractedGlyphs: []
        property bool canUndo: false
        property bool canRedo: false
        property string currentTool: "select"
        property real imageRotation: 0
        property int brushSize: 15
        property color brushColor: "black"
        property color autoBgColor: "white"
        property int selectionTolerance: 32
        property real zoomLevel: 1
        property real panX: 0
        property real panY: 0
        property bool isCanvasDark: false
        property int sourceImageWidth: 400
        property int sourceImageHeight: 200
        property string sourceImageDataUrl: ""
        property int activeGlyphIndex: -1
        property string predictedWord: ""
        property int currentStep: 1
        // What the scope and results steps read.
        property bool searchOffline: true
        property bool searchGoogleFonts: false
        property bool googleSourceAvailable: false
        property string googleSourceUnavailableReason: "Not available: no web service host is configured"
        property bool isIndexing: false
        property int indexProgress: 0
        property string indexStatusText: ""
        property int totalIndexedFonts: 0
        property bool isMatching: false
        property int matchProgress: 0
        property string matchStatusText: ""
        property var matchResults: []
        property int totalResults: 0
        property bool closeMatchFound: false
        property int selectedResultIndex: 0
        property var selectedResult: ({})
        property int sampleGlyphHeight: 52
        property string croppedImageDataUrl: ""
        property var calls: []
        function refreshIndexedCount() {}
        function refreshSearchSources() {}
        function startIndexing() {}
        function cancelIndexing() {}
        function cancelMatching() {}
        function activateFont(index) { return false }
        function toggleFavorite(index) { return false }
        function revealInExplorer(path) {}
        function resetMatcher() {}
        function licenseInfo(path, family) { return ({ title: "Commercial", icon: "verified", desc: "" }) }
        function loadDroppedImage(path) { calls = calls.concat(["load:" + path]); return true }
        function performSegmentation() { calls = calls.concat(["segment"]) }
        function distributeWord(word) { calls = calls.concat(["word:" + word]) }
        function startMatching() { calls = calls.concat(["match"]) }
    }

    PrintControllerStandIn { id: printCtrl }

    DoctorControllerStandIn { id: doctorCtrl }

    property var window: null

    TestCase {
        id: testCase
        name: "AppWindow"
        when: windowShown

        function initTestCase() {
            var component = Qt.createComponent(Qt.resolvedUrl("../../QML/AppWindow.qml"))
            compare(component.status, Component.Ready, component.errorString())
            scene.window = component.createObject(scene)
            verify(scene.window !== null)
            tryVerify(function() { return scene.window.active || scene.window.visible }, 3000)
        }

        // Key presses go to the window of the test's parent item: for the
        // keyboard tests that is the main window, made the active one.
        function useMainWindowForKeys() {
            testCase.parent = scene.window.contentItem
            scene.window.requestActivate()
            tryVerify(function() { return scene.window.active }, 5000, "the main window is active")
            scene.window.fontGridItem.forceActiveFocus()
        }
        function cleanupTestCase() {
            if (scene.window)
                scene.window.destroy()
        }

        function host(name) {
            var hosts = scene.window.modalHosts
            for (var i = 0; i < hosts.length; ++i) {
                if (hosts[i].objectName === name)
                    return hosts[i]
            }
            return null
        }

        function waitClosed(name) {
            var h = host(name)
            tryVerify(function() { return !h.isOpen }, 2000, name + " closes")
        }

        // The shell's reading of the view switches (app/CommandLine), as the
        // window receives it.
        function test_parseSwitches_data() {
            return [
                { tag: "detail tab alone", args: ["prog", "--detail-tab", "2"],
                  check: function(r) { return r.detail && r.detail.tab === 2 && r.detail.row === -1 } },
                { tag: "value switch as last argument is ignored", args: ["prog", "--settings-tab"],
                  check: function(r) { return r.settings === null } },
                { tag: "settings tab", args: ["prog", "--settings-tab", "5"],
                  check: function(r) { return r.settings && r.settings.tab === 5 } },
                { tag: "plain settings", args: ["prog", "--settings"],
                  check: function(r) { return r.settings && r.settings.tab === 0 } },
                { tag: "matched exactly", args: ["prog", "--DETAIL", "--doctor-tabs", "3"],
                  check: function(r) { return r.detail === null && r.doctor === null } },
                { tag: "detail parts combine", args: ["prog", "--detail-row", "3", "--detail-weight", "650", "--detail-width", "87.5"],
                  check: function(r) { return r.detail.row === 3 && r.detail.weight === 650 && r.detail.width === 87.5 } },
                { tag: "matcher step and image", args: ["prog", "--matcher-step", "4", "--matcher-image", "/tmp/a.png"],
                  check: function(r) { return r.matcher.step === 4 && r.matcher.image === "/tmp/a.png" } },
                { tag: "compare mode", args: ["prog", "--compare-mode", "grid"],
                  check: function(r) { return r.compare.mode === "grid" } },
                { tag: "missing fonts", args: ["prog", "--missing-fonts"],
                  check: function(r) { return r.missingFonts === true } },
                { tag: "program path is not a switch", args: ["--doctor"],
                  check: function(r) { return r.doctor === null } }
            ]
        }
        function test_parseSwitches(data) {
            verify(data.check(App.commandLine.startupViewRequests(data.args)), JSON.stringify(App.commandLine.startupViewRequests(data.args)))
        }

        function test_detailRowResolution_data() {
            return [
                { tag: "tab 2 alone opens the first variable font", d: { row: -1, tab: 2, family: "" }, row: 7 },
                { tag: "unknown family opens row 0", d: { row: -1, tab: -1, family: "Nope" }, row: 0 },
                { tag: "known family", d: { row: -1, tab: 0, family: "Inter" }, row: 4 },
                { tag: "given row wins", d: { row: 3, tab: 1, family: "Inter" }, row: 3 }
            ]
        }
        function test_detailRowResolution(data) {
            compare(scene.window.resolveDetailRow(data.d), data.row)
        }

        // A detail switch whose timer fires before the catalogue's first load
        // waits for it instead of opening whatever row 0 is then.
        function test_detailSwitchWaitsForTheCatalogue() {
            var w = scene.window
            catalogModel.isStartupComplete = false
            w.armStartupSwitches(App.commandLine.startupViewRequests(["prog", "--detail", "--detail-family", "Inter"]))
            tryVerify(function() { return w.detailSwitchPending }, 5000, "the timer fired")
            verify(!host("familyDetailModal").isOpen, "nothing opens before the catalogue is loaded")
            catalogModel.isStartupComplete = true
            tryVerify(function() { return host("familyDetailModal").isOpen }, 2000)
            compare(w.detailRow, 4)
            verify(!w.detailSwitchPending)
            compare(w.handleEscape(), "familyDetailModal")
            tryVerify(function() { return !host("familyDetailModal").isOpen })
        }

        // Escape closes the first open view of the fixed order, then the
        // filter drawer, then clears tag filters, then goes to the grid.
        function test_escapeOrder() {
            var w = scene.window
            var order = ["printStudioModal", "keyboardShortcutsModal", "designerFoundryStudioModal",
                         "familyDetailModal", "fontDoctorModal", "fontMatcherModal", "compareStudioModal",
                         "settingsModal", "tagSettingsModal", "tagManagerModal", "timedActivationModal",
                         "fontLicenseNotesModal", "fontNotesModal", "syncReportModal"]
            // Each view's own way in; a view that has no "open" is opened
            // through the function the window uses for it.
            var entry = {
                printStudioModal: function(v) { v.openForSelectedFonts() },
                familyDetailModal: function(v) { v.openForFont(0, -1) },
                tagSettingsModal: function(v) { v.openForCollection("col_1", "Serif", "#ff0000") },
                timedActivationModal: function(v) { v.openForFont(0, "F0", "/fonts/f0.ttf") },
                fontLicenseNotesModal: function(v) { v.openForFont(0, "F0", "/fonts/f0.ttf", "") },
                fontNotesModal: function(v) { v.openForFont(0, "F0", "/fonts/f0.ttf") }
            }
            // Open them in reverse, so opening order cannot explain the result.
            for (var i = order.length - 1; i >= 0; --i) {
                host(order[i]).show(entry[order[i]] ? entry[order[i]] : function(v) { v.open() })
            }
            for (var k = 0; k < order.length; ++k)
                tryVerify(function() { return host(order[k]).isOpen }, 2000, order[k] + " open")
            compare(w.anyModalOpen, true)
            w.openFilterDrawer()
            catalogModel.activeFilterTagCount = 2

            for (var j = 0; j < order.length; ++j) {
                compare(w.handleEscape(), order[j])
                waitClosed(order[j])
            }
            compare(w.anyModalOpen, false)
            compare(w.handleEscape(), "filterDrawer")
            compare(w.filterDrawerOpen, false)
            compare(w.handleEscape(), "filterTags")
            compare(catalogModel.clearedTags, 1)
            compare(w.handleEscape(), "grid")
            compare(catalogModel.clearedSelections, 1)
        }

        function test_escapeInTextFieldOnlyTakesFocus() {
            var w = scene.window
            host("fontNotesModal").show(function(v) { v.openForFont(0, "F0", "/fonts/f0.ttf") })
            var field = findChild(w.contentItem, "globalSearchField")
            verify(field !== null)
            field.forceActiveFocus()
            verify(w.isKeyboardInputActive())
            compare(w.handleEscape(), "focus")
            verify(!w.isKeyboardInputActive())
            verify(host("fontNotesModal").isOpen, "the open view stays open")
            compare(w.handleEscape(), "fontNotesModal")
            waitClosed("fontNotesModal")
        }

        function test_exclusiveViews() {
            var w = scene.window
            w.openFamilyDetails(2, 1)
            tryVerify(function() { return host("familyDetailModal").isOpen })
            w.openSettings(4)
            tryVerify(function() { return !host("familyDetailModal").isOpen })
            verify(host("settingsModal").isOpen)
            tryVerify(function() { return host("settingsModal").view !== null })
            compare(host("settingsModal").view.currentTab, 4)
            w.toggleSettings()
            waitClosed("settingsModal")
        }

        function test_printStudioModes_data() {
            return [
                { tag: "glyphs default category", mode: "glyphs", p1: 5, expected: 'openForGlyphs(5, "All Glyphs")' },
                { tag: "collection default name", mode: "collection", p1: 9, expected: 'openForCollection(9, "")' },
                { tag: "style", mode: "style", p1: 1, p2: 2, p3: "wght=700", expected: 'openForFont(1, 2, "wght=700")' },
                { tag: "selected", mode: "selected", expected: "openForSelectedFonts()" },
                { tag: "other with a number", mode: "", p1: 6, expected: 'openForFont(6, -1, "")' },
                { tag: "other without a row", mode: "", p1: "x", expected: 'openForFont(0, -1, "")' }
            ]
        }
        function test_printStudioModes(data) {
            var w = scene.window
            w.openPrintStudio(data.mode, data.p1, data.p2, data.p3)
            var h = host("printStudioModal")
            tryVerify(function() { return h.view !== null })
            compare(printCtrl.calls[printCtrl.calls.length - 1], data.expected)
            h.close()
            waitClosed("printStudioModal")
        }

        function test_batchWarning_data() {
            return [
                { tag: "proceed", button: "Proceed with Queue", answer: true },
                { tag: "cancel", button: "Cancel", answer: false }
            ]
        }
        function test_batchWarning(data) {
            catalogModel.confirmations = []
            catalogModel.batchOperationWarning(420, false)
            var h = host("batchOperationWarningDialog")
            tryVerify(function() { return h.isOpen && h.view !== null && h.view.isOpen })
            compare(h.view.batchCount, 420)
            compare(h.view.isActivating, false)
            var label = findText(h.view, data.button)
            verify(label !== null, data.button)
            tryCompare(h.view, "opacity", 1)
            mouseClick(label.parent)
            compare(catalogModel.confirmations, [data.answer])
            tryVerify(function() { return !h.isOpen }, 2000)
        }

        function findText(item, text) {
            if (item.text === text)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_designerFoundryTabNames_data() {
            return [
                { tag: "designer by name", tab: "Designer", expected: 1 },
                { tag: "other text", tab: "foundry", expected: 0 },
                { tag: "number", tab: 1, expected: 1 }
            ]
        }
        function test_designerFoundryTabNames(data) {
            var w = scene.window
            w.openDesignerFoundryIndex(data.tab)
            var h = host("designerFoundryStudioModal")
            tryVerify(function() { return h.view !== null })
            compare(h.view.currentTab, data.expected)
            compare(w.handleEscape(), "designerFoundryStudioModal")
            waitClosed("designerFoundryStudioModal")
            compare(h.view, null, "unloaded on close")
        }

        function test_closeToTray() {
            var w = scene.window
            settingsCtrl.closeToTray = true
            w.trayAvailable = true  // the offscreen test display has no tray
            hostConnectorCtrl.inTray = []
            w.close()
            tryCompare(w, "visible", false)
            verify(settingsCtrl.trayEnters > 0)
            verify(hostConnectorCtrl.inTray.indexOf(true) >= 0)
            compare(w.trayBalloonAllowed(), true)
            settingsCtrl.missingFontNotificationMode = "none"
            compare(w.trayBalloonAllowed(), false)
            settingsCtrl.missingFontNotificationMode = "all"
            w.restoreFromTray()
            tryCompare(w, "visible", true)
            compare(hostConnectorCtrl.inTray[hostConnectorCtrl.inTray.length - 1], false)
            compare(w.trayBalloonAllowed(), false, "no balloons while the window is shown")
            settingsCtrl.closeToTray = false
            w.trayAvailable = false
        }

        function test_missingFontsFollowController() {
            var w = scene.window
            w.armStartupSwitches(App.commandLine.startupViewRequests(["prog", "--missing-fonts"]))
            tryCompare(hostConnectorCtrl, "missingModalVisible", true, 2000)
            compare(w.anyModalOpen, true)
            hostConnectorCtrl.dismissMissingModal()
            compare(w.anyModalOpen, false)
        }

        function test_compareSwitch() {
            compareCtrl.added = []
            compareCtrl.fontCount = 0
            scene.window.runCompareSwitch({ mode: "grid" })
            compare(compareCtrl.added, ["/fonts/f0.ttf|F0|Regular", "/fonts/f2.ttf|F2|Regular"])
            compare(compareCtrl.layoutMode, "grid")
            var h = host("compareStudioModal")
            tryVerify(function() { return h.isOpen })
            h.close()
            waitClosed("compareStudioModal")
        }

        function test_matcherSwitch() {
            matcherCtrl.calls = []
            scene.window.runMatcherSwitch({ step: 4, image: "/tmp/shot.png" })
            compare(matcherCtrl.calls, ["load:/tmp/shot.png", "segment", "word:DESIGN", "match"])
            matcherCtrl.calls = []
            scene.window.runMatcherSwitch({ step: 3, image: "" })
            compare(matcherCtrl.calls, ["segment"])
            compare(matcherCtrl.currentStep, 3)
            var h = host("fontMatcherModal")
            tryVerify(function() { return h.isOpen })
            h.close()
            waitClosed("fontMatcherModal")
        }

        // The settings window's requests open the shortcuts view in
        // customise mode and the update details.
        function test_settingsRequestsOpenTheirViews() {
            var settings = host("settingsModal")
            settings.show(function(v) { v.open(0) })
            tryVerify(function() { return settings.view !== null }, 4000)
            settings.view.shortcutsCustomizeRequested()
            var shortcuts = host("keyboardShortcutsModal")
            tryVerify(function() { return shortcuts.isOpen && shortcuts.view !== null && shortcuts.view.customizeMode }, 2000)
            waitClosed("settingsModal")
            shortcuts.close()
            waitClosed("keyboardShortcutsModal")

            settings.show(function(v) { v.open(0) })
            settings.view.updateDetailsRequested()
            var details = host("updateDetailsModal")
            tryVerify(function() { return details.isOpen && details.view !== null }, 2000)
            compare(details.view.stage, "current")
            verify(scene.window.anyModalOpen)
            details.close()
            waitClosed("updateDetailsModal")
            settings.close()
            waitClosed("settingsModal")
        }

        // The "Update available" pill takes its own click and opens the
        // update's details; nothing beneath it is clicked.
        function test_updatePillOpensTheDetails() {
            settingsCtrl.updateAvailable = true
            var area = findChild(scene.window.contentItem, "updateIndicatorArea")
            verify(area !== null)
            tryVerify(function() { return area.visible && area.width > 0 }, 2000)
            var cleared = catalogModel.clearedSelections
            mouseClick(area, 12, area.height / 2)
            var details = host("updateDetailsModal")
            tryVerify(function() { return details.isOpen && details.view !== null }, 2000)
            compare(catalogModel.clearedSelections, cleared, "the grid beneath got no click")
            compare(findChild(details.view, "downloadPageButton").visible, false, "no page named: no Download Page")
            details.close()
            waitClosed("updateDetailsModal")
            settingsCtrl.updateAvailable = false
        }

        // Switch timers run from the window's creation; settings after 1800 ms.
        function test_settingsSwitchTimer() {
            var w = scene.window
            var start = Date.now()
            w.armStartupSwitches(App.commandLine.startupViewRequests(["prog", "--settings-tab", "3"]))
            var h = host("settingsModal")
            tryVerify(function() { return h.isOpen && h.view !== null }, 4000)
            verify(Date.now() - start >= 0.9 * 1800, "after " + (Date.now() - start) + " ms")
            tryCompare(h.view, "currentTab", 3)
            h.close()
            waitClosed("settingsModal")
        }

        // A stand-in may only offer what the program's controller offers;
        // what it lacks shows up as an error of the window's direct calls.
        function test_standInsMatchTheProgram_data() {
            return [
                { tag: "catalogModel", standIn: catalogModel, program: programModel },
                { tag: "settingsCtrl", standIn: settingsCtrl, program: programSettings },
                { tag: "hostConnectorCtrl", standIn: hostConnectorCtrl, program: programConnector },
                { tag: "compareCtrl", standIn: compareCtrl, program: programCompare },
                { tag: "matcherCtrl", standIn: matcherCtrl, program: programMatcher },
                { tag: "doctorCtrl", standIn: doctorCtrl, program: programDoctor },
                { tag: "printCtrl", standIn: printCtrl, program: programPrint }
            ]
        }
        function test_standInsMatchTheProgram(data) {
            // What the tests record or steer, with its change signal.
            var testOnly = ["clearedTags", "clearedSelections", "familyRows", "calls", "confirmations", "trayEnters", "inTray", "added",
                            "quarantineResults", "record"]
            var missing = []
            var checked = 0
            for (var name in data.standIn) {
                var bare = name.replace(/Changed$/, "")
                if (testOnly.indexOf(name) >= 0 || testOnly.indexOf(bare) >= 0)
                    continue
                // The change signal QML makes for a stand-in property; the
                // program may announce the property by another signal.
                if (bare !== name && bare in data.standIn)
                    continue
                ++checked
                if (!(name in data.program))
                    missing.push(name)
            }
            verify(checked > 0, "members were enumerated")
            compare(missing, [])
        }

        // Ctrl+D opens the details of the selected font, and with no rows or
        // no selection says there is no font to show.
        function test_familyDetailsKey_data() {
            return [
                { tag: "empty catalogue", rows: 0, selected: 3, opens: false },
                { tag: "no selection", rows: 10, selected: -1, opens: false },
                { tag: "a selected font", rows: 10, selected: 3, opens: true }
            ]
        }
        function test_familyDetailsKey(data) {
            useMainWindowForKeys()
            var w = scene.window
            var h = host("familyDetailModal")
            catalogModel.totalCount = data.rows
            w.fontGridItem.lastSelectedRow = data.selected
            keyClick(Qt.Key_D, Qt.ControlModifier)
            if (data.opens) {
                tryVerify(function() { return h.isOpen && h.view !== null }, 5000)
                compare(h.view.fontRow, 3)
                compare(h.view.currentTab, 0)
                keyClick(Qt.Key_D, Qt.ControlModifier)
                waitClosed("familyDetailModal")
            } else {
                compare(h.isOpen, false)
                compare(w.activeToastText, "There is no font to show. Select a font first.")
            }
            catalogModel.totalCount = 10
            w.fontGridItem.lastSelectedRow = -1
        }

        // Keys taken from another action work for the new one; the other
        // action no longer answers to them.
        function test_rebindingOntoKeysInUse() {
            useMainWindowForKeys()
            var w = scene.window
            ShortcutManager.resetDefaults()
            ShortcutManager.setSequence("sidebar", "Ctrl+K")
            compare(w.sidebarVisible, true)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            compare(w.sidebarVisible, false, "Ctrl+K now toggles the sidebar")
            compare(host("compareStudioModal").isOpen, false, "and no longer opens the compare studio")
            keyClick(Qt.Key_K, Qt.ControlModifier)
            compare(w.sidebarVisible, true)
            ShortcutManager.resetDefaults()
            keyClick(Qt.Key_K, Qt.ControlModifier)
            tryVerify(function() { return host("compareStudioModal").isOpen }, 5000, "Ctrl+K is the compare studio's again")
            host("compareStudioModal").close()
            waitClosed("compareStudioModal")
        }

        function test_toastFromWindow() {
            scene.window.showStatusToast("Hello")
            compare(scene.window.isToastActive, true)
            // After any toast still queued by earlier cases.
            tryCompare(scene.window, "activeToastText", "Hello", 30000)
        }
    }
}
