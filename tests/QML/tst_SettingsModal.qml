import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

// The settings window and its Appearance tab against the program's settings
// controller: tab selection, the colour roles' hex fields, presets, saving
// and deleting themes from the library.
Item {
    id: scene
    width: 1280
    height: 820

    Program.FontCatalogModel {
        id: catalogModel
        property var watchedFolders: [{ name: "Fonts", path: "C:\\Fonts\\", count: 12, depth: 0 }]
        property bool isAiClassifying: false
        property int unclassifiedCount: 0
        // What the Storage tab's catalogue tools read.
        property bool isBatchDownloadingGoogle: false
        property double batchDownloadGoogleProgress: 0
        property string batchDownloadGoogleStatusText: ""
    }

    // The main window's members the tabs use.
    Item {
        id: rootWindow
        property var toasts: []
        property string customSpecimenTextColor: "#123456"
        property string customSpecimenBgColor: "#654321"
        function showStatusToast(message, icon, colour) { toasts = toasts.concat([{ text: message, icon: icon }]) }
    }

    // The connector controller's members the Host Connectors tab reads.
    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool isScanningHosts: false
        property var installedHostApps: []
        property string hostSearchHint: ""
        property bool isInstallingPlugin: false
        property string installingHostKey: ""
        property bool drawvaneRunning: false
    }

    SettingsModal { id: modal; anchors.fill: parent; mainWindow: rootWindow }
    // Made after the window, so it outlives it when the scene goes.
    Program.FontSettingsController { id: settingsCtrl }

    TestCase {
        name: "SettingsModal"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.data !== undefined ? item.data : (item.children !== undefined ? item.children : [])
            for (var i = 0; i < kids.length; ++i) {
                var found = findByName(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                var inContent = findByName(item.contentItem, name)
                if (inContent)
                    return inContent
            }
            return null
        }
        function appearance() {
            modal.open(4)
            tryVerify(function() { return modal.loadedTab !== null && modal.loadedTab.objectName === "tabAppearanceRoot" })
            return modal.loadedTab
        }
        function lastToast() { return rootWindow.toasts.length ? rootWindow.toasts[rootWindow.toasts.length - 1] : null }

        function init() {
            rootWindow.toasts = []
            Theme.setPreset("light")
            settingsCtrl.saveThemePreference("light", "")
        }
        function cleanup() {
            modal.close()
        }

        // The scene's objects go together at the end; the tabs that read the
        // settings go first, with the controller still there.
        function cleanupTestCase() {
            modal.open(0)
            modal.close()
        }

        function test_tabs_data() {
            return [
                { tag: "out of range", index: 9, tab: 0, name: "tabGeneralRoot" },
                { tag: "negative", index: -1, tab: 0, name: "tabGeneralRoot" },
                { tag: "library", index: 1, tab: 1, name: "" },
                { tag: "activation", index: 2, tab: 2, name: "tabPolicyRoot" },
                { tag: "connectors", index: 3, tab: 3, name: "tabConnectorsRoot" },
                { tag: "appearance", index: 4, tab: 4, name: "tabAppearanceRoot" },
                { tag: "sync", index: 5, tab: 5, name: "tabSyncBackupRoot" },
                { tag: "storage", index: 6, tab: 6, name: "tabStorageRoot" },
                { tag: "about", index: 7, tab: 7, name: "tabAboutRoot" }
            ]
        }
        function test_tabs(data) {
            modal.open(data.index)
            verify(modal.isOpen)
            compare(settingsCtrl.currentTab, data.tab)
            compare(modal.currentTab, data.tab)
            tryVerify(function() { return modal.loadedTab !== null })
            if (data.text !== undefined)
                compare(modal.loadedTab.text, data.text)
            if (data.name)
                compare(modal.loadedTab.objectName, data.name)
            if (data.tab === 4)
                compare(modal.loadedTab.modalRoot, modal, "the window hands itself to the tab")
        }

        function test_openWithoutATabKeepsTheLastOne() {
            modal.open(6)
            modal.close()
            modal.open()
            compare(settingsCtrl.currentTab, 6)
        }

        function test_railClickSelectsTheTab() {
            modal.open(0)
            var item = findByName(modal, "railItem4")
            verify(item !== null)
            mouseClick(item)
            compare(settingsCtrl.currentTab, 4)
            tryVerify(function() { return modal.loadedTab && modal.loadedTab.objectName === "tabAppearanceRoot" })
        }

        function test_backdropClosesTheWindow() {
            modal.open(0)
            mouseClick(modal, 5, 5)
            verify(!modal.isOpen)
            modal.open(0)
            mouseClick(findByName(modal, "settingsDialog"), 400, 300)
            verify(modal.isOpen, "a click inside the dialog keeps it open")
        }

        function test_folderCountMatchesNormalisedPaths() {
            compare(modal.getFolderFontCount("c:/fonts", 3), 12)
            compare(modal.getFolderFontCount("/elsewhere", 3), 3)
            compare(modal.getFolderFontCount("/elsewhere"), 0)
        }

        function typeHex(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
            keyClick(Qt.Key_Return)
        }

        function test_hexFieldAppliesSixDigitsWithoutHash() {
            var tab = appearance()
            var field = findByName(tab, "hexField5")
            verify(field !== null)
            typeHex(field, "0284c7")
            compare(Theme.accentHex, "#0284C7")
            compare(Theme.themeMode, "custom")
            compare(settingsCtrl.themeMode, "custom")
            verify(settingsCtrl.customThemeJson.indexOf("#0284C7") >= 0)
            compare(lastToast().text, "Accent Highlights set to #0284C7")
            compare(findByName(tab, "accentChip_Ocean Blue").selected, true)
        }

        function test_hexFieldRefusesFiveCharacters() {
            var tab = appearance()
            var field = findByName(tab, "hexField0")
            var before = Theme.canvasHex
            typeHex(field, "12345")
            compare(Theme.canvasHex, before)
            compare(Theme.themeMode, "light")
            compare(rootWindow.toasts.length, 0)
            compare(field.text, before, "the field shows the colour again")
        }

        function test_presetCards() {
            var tab = appearance()
            mouseClick(findByName(tab, "presetDark"))
            verify(Theme.isDark)
            compare(settingsCtrl.themeMode, "dark")
            compare(rootWindow.customSpecimenTextColor, "")
            compare(lastToast().text, "Switched to Dark Graphite theme")
            mouseClick(findByName(tab, "presetCustom"))
            compare(settingsCtrl.themeMode, "custom")
            compare(Theme.themeName, "Custom Theme")
            verify(settingsCtrl.customThemeJson.length > 0)
        }

        function test_lightPairingListOffersTheFallback() {
            var tab = appearance()
            compare(tab.lightThemes[0].name, "Light Minimalist")
            tab.choosePairing(false, tab.lightThemes[0])
            compare(settingsCtrl.quickLightName, "Light Minimalist")
            compare(settingsCtrl.quickLightJson, tab.lightThemes[0].jsonString ? tab.lightThemes[0].jsonString : "")
            compare(lastToast().text, "Default daytime theme set to Light Minimalist")
        }

        function test_pairingPopupChoosesADarkTheme() {
            var tab = appearance()
            var slot = findByName(tab, "pairingDark")
            var popup = findByName(slot, "pairingPopup")
            verify(popup !== null)
            popup.open()
            tryVerify(function() { return popup.opened })
            var names = tab.darkThemes.map(function(e) { return e.name })
            compare(names[0], "Dark Graphite", "the fallback comes first when the library lacks it")
            var row = findByName(popup.contentItem, "pairingChoice_Dark Graphite")
            verify(row !== null)
            mouseClick(row)
            tryVerify(function() { return !popup.visible })
            compare(settingsCtrl.quickDarkName, "Dark Graphite")
            compare(tab.qmlQuickDarkName, "Dark Graphite")
            compare(lastToast().text, "Default nighttime theme set to Dark Graphite")
        }

        function test_saveApplyAndDeleteATheme() {
            var tab = appearance()
            Theme.coreAccent = "#10b981"
            tab.openSaveDialog()
            var field = findByName(modal, "saveNameField")
            verify(field !== null)
            compare(field.text, "My Theme")
            field.text = "Test Mint"
            tab.saveTheme()
            compare(lastToast().text, "Saved theme 'Test Mint' to library")
            compare(tab.selectedThemeName, "Test Mint")
            var row = null
            tryVerify(function() { row = findByName(tab, "themeRow_Test Mint"); return row !== null })

            // Applying the row switches to its colours in custom mode.
            Theme.setPreset("light")
            verify(tab.applyEntry(row.modelData))
            compare(Theme.themeName, "Test Mint")
            compare(Theme.accentHex, "#10B981")
            compare(settingsCtrl.themeMode, "custom")

            // Deleting the selected row selects the active theme.
            Theme.setPreset("dark")
            tab.selectedThemeName = "Test Mint"
            mouseClick(findByName(row, "deleteButton"))
            compare(tab.selectedThemeName, "Dark Graphite")
            tryVerify(function() { return findByName(tab, "themeRow_Test Mint") === null })
        }

        function test_emptySaveNameIsRefused() {
            var tab = appearance()
            tab.openSaveDialog()
            findByName(modal, "saveNameField").text = "   "
            tab.saveTheme()
            compare(lastToast().text, "Please enter a theme name")
            compare(lastToast().icon, "error")
            findByName(modal, "saveThemeDialog").close()
        }
    }
}
