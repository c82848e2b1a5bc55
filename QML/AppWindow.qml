import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt.labs.platform as Platform
import "Components"
import "Views"
import Kernova

// The workspace window: frameless, with its tray icon, the fixed layout of
// header, sidebars, toolbar and grid, and the hosts of every modal view.
// The controllers are App's typed members (module Kernova) and are called
// directly: a missing one or a renamed member fails the build's lint.
ApplicationWindow {
    id: rootWindow

    width: 1380
    height: 880
    minimumWidth: 1080
    minimumHeight: 680
    visible: true
    title: App.settingsCtrl.currentAppVersion ? "Kernova v" + App.settingsCtrl.currentAppVersion : "Kernova"
    color: Theme.bgBase
    flags: Qt.Window | Qt.FramelessWindowHint
    font.family: Theme.fontUi
    // Text selection and tooltips of every control follow the theme.
    palette.highlight: Theme.selectionBg
    palette.highlightedText: Theme.selectionText
    palette.toolTipBase: Theme.tooltipBg
    palette.toolTipText: Theme.tooltipText

    // ---- State shared with the views ------------------------------------
    property bool wasMaximizedBeforeHide: false
    property int previewAlignment: 0
    property bool isWordWrap: false
    property string globalCasing: "none"
    property string customSpecimenTextColor: ""
    property string customSpecimenBgColor: ""
    property bool sidebarVisible: true
    readonly property var shortcutManager: ShortcutManager
    readonly property bool isToastActive: statusToast.isToastActive
    readonly property string activeToastText: statusToast.activeText
    readonly property string statusToastText: statusToast.activeText
    readonly property bool missingModalVisible: App.hostConnectorCtrl.missingModalVisible
    readonly property var fontGridItem: fontGrid
    property int detailRow: 0
    property bool filterDrawerOpen: false
    property bool updateIndicatorDismissed: false

    readonly property var modalHosts: [
        familyDetailModal, fontDoctorModal, fontMatcherModal, compareStudioModal, printStudioModal,
        designerFoundryStudioModal, tagSettingsModal, tagManagerModal, timedActivationModal,
        fontLicenseNotesModal, fontNotesModal, settingsModal, keyboardShortcutsModal, fontImportModal,
        syncReportModal, accountSwitchModal, firstLoginCloudSyncModal, cloudSyncDiffModal,
        systemFontUninstallDialog, batchOperationWarningDialog, updateDetailsModal
    ]
    readonly property bool anyModalOpen: {
        if (missingModalVisible)
            return true
        for (var i = 0; i < modalHosts.length; ++i) {
            if (modalHosts[i] && modalHosts[i].isOpen)
                return true
        }
        return false
    }

    // ---- Tray -------------------------------------------------------------
    function isHidden() { return !visible || visibility === Window.Hidden }

    // Without a tray to come back from, hiding would leave the program running
    // with nothing on screen: closing then quits, whatever the setting says.
    property bool trayAvailable: trayIcon.available
    readonly property bool closesToTray: App.settingsCtrl.closeToTray === true && trayAvailable

    function hideToTray() {
        wasMaximizedBeforeHide = visibility === Window.Maximized
        hide()
        App.hostConnectorCtrl.setAppInTray(true)
        App.catalogModel.setAppMinimized(true)
        App.settingsCtrl.onEnterTrayMode(rootWindow)
    }

    function restoreFromTray() {
        App.hostConnectorCtrl.setAppInTray(false)
        App.catalogModel.setAppMinimized(false)
        App.settingsCtrl.onExitTrayMode(rootWindow)
        if (wasMaximizedBeforeHide)
            showMaximized()
        else
            showNormal()
        raise()
        requestActivate()
        App.settingsCtrl.restoreAppWindow(rootWindow)
    }

    function quitFromTray() {
        trayIcon.hide()
        App.catalogModel.quitApp()
        Qt.quit()
    }

    onVisibilityChanged: function(newVisibility) {
        var hidden = isHidden()
        App.hostConnectorCtrl.setAppInTray(hidden)
        App.catalogModel.setAppMinimized(newVisibility === Window.Minimized || hidden)
    }

    onClosing: function(close) {
        if (closesToTray) {
            close.accepted = false
            hideToTray()
            return
        }
        close.accepted = true
        trayIcon.hide()
        App.catalogModel.quitApp()
        Qt.quit()
    }

    KernovaTrayIcon {
        id: trayIcon
        onOpenRequested: rootWindow.restoreFromTray()
        onExitRequested: rootWindow.quitFromTray()
        onClicked: rootWindow.bringForwardFromTray()
        onMessageClicked: {
            rootWindow.restoreFromTray()
            App.hostConnectorCtrl.openMissingModal()
        }
    }

    // A click on the tray icon brings a window behind others forward and
    // shows a hidden one; one already in front stays as it is.
    function bringForwardFromTray() {
        if (visible && !isHidden() && !active) {
            raise()
            requestActivate()
            App.settingsCtrl.restoreAppWindow(rootWindow)
        } else if (!visible || isHidden()) {
            restoreFromTray()
        }
    }

    // Balloons only reach a user whose window is hidden, unless turned off.
    function trayBalloonAllowed() {
        var mode = App.settingsCtrl.missingFontNotificationMode
        return mode !== "none" && isHidden()
    }

    Connections {
        target: App.hostConnectorCtrl
        function onTrayNotificationRequested(title, message, isError) {
            if (!rootWindow.trayBalloonAllowed())
                return
            trayIcon.showMessage(title, message,
                                 isError ? Platform.SystemTrayIcon.Warning : Platform.SystemTrayIcon.Information,
                                 4500)
        }
        // The controller brings the window forward when it opens the missing
        // fonts view itself (raiseOwnWindow): one raising path.
    }

    // ---- Theme ------------------------------------------------------------
    // The stored theme choice and the desktop's colour scheme reach the
    // palette in the shell (app/ThemeChoice), not here.

    Connections {
        target: App.settingsCtrl
        function onPortableBackupRestored(mapped, skipped, reportPath) {
            FontLicenseStore.reloadFromDisk()
            syncReportModal.show(function(v) { v.open(mapped, skipped, reportPath) })
        }
        function onAccountSwitchDetected(previousUser, newUser, snapshotPath) {
            accountSwitchModal.show(function(v) { v.open(previousUser, newUser, snapshotPath) })
        }
        function onFirstLoginCloudBackupFound(backupInfo) {
            firstLoginCloudSyncModal.show(function(v) { v.open(backupInfo ? backupInfo : ({})) })
        }
        function onSnapshotDiffReady(diffData) {
            cloudSyncDiffModal.show(function(v) { v.open(diffData) })
        }
    }

    // ---- Start-up switches ----------------------------------------------
    // The view-opening switches of the command line, as the shell reads them
    // (app/CommandLine).

    function runDetailSwitch(d) {
        var row = startupSwitches.resolveDetailRow(d)
        detailRow = row
        familyDetailModal.show(function(v) { v.openForFont(row, d.tab) })
        if (d.weight > 0)
            familyDetailModal.show(function(v) { v.setAxisValue("wght", d.weight) })
        if (d.width > 0)
            familyDetailModal.show(function(v) { v.setAxisValue("wdth", d.width) })
    }

    property alias detailSwitchPending: startupSwitches.detailPending
    StartupSwitches {
        id: startupSwitches
        onDetailDue: function(d) { rootWindow.runDetailSwitch(d) }
        onDoctorDue: function(d) { fontDoctorModal.show(function(v) { v.open(d.tab) }) }
        onMatcherViewDue: fontMatcherModal.show(function(v) { v.open() })
        onCompareViewDue: compareStudioModal.show(function(v) { v.open() })
        onSettingsDue: function(tab) { rootWindow.openSettings(tab) }
        onTagManagerDue: tagManagerModal.show(function(v) { v.open() })
    }
    function armStartupSwitches(req) { startupSwitches.arm(req) }
    function resolveDetailRow(d) { return startupSwitches.resolveDetailRow(d) }
    function runMatcherSwitch(m) { startupSwitches.runMatcher(m) }
    function runCompareSwitch(c) { startupSwitches.runCompare(c) }

    Component.onCompleted: {
        armStartupSwitches(App.commandLine.startupViewRequests(Qt.application.arguments))
    }

    // ---- Opening and closing views ----------------------------------------
    function exclusiveHost(id) {
        switch (id) {
        case "shortcuts": return keyboardShortcutsModal
        case "detail": return familyDetailModal
        case "doctor": return fontDoctorModal
        case "matcher": return fontMatcherModal
        case "compare": return compareStudioModal
        case "foundry": return designerFoundryStudioModal
        case "settings": return settingsModal
        case "print": return printStudioModal
        }
        return null
    }

    function closeExclusiveStudioModals(exceptId) {
        var ids = ["shortcuts", "detail", "doctor", "matcher", "compare", "foundry", "settings", "print"]
        for (var i = 0; i < ids.length; ++i) {
            if (ids[i] === exceptId)
                continue
            var host = exclusiveHost(ids[i])
            if (host && host.isOpen)
                host.close()
        }
    }

    function lastSelectedRow() {
        var row = fontGrid.lastSelectedRow
        return row >= 0 ? row : 0
    }

    function openFamilyDetails(row, tab) {
        closeExclusiveStudioModals("detail")
        detailRow = row
        familyDetailModal.show(function(v) { v.openForFont(row, tab === undefined ? -1 : tab) })
    }

    function openSettings(tab) {
        closeExclusiveStudioModals("settings")
        settingsModal.show(function(v) { v.open(tab === undefined ? 0 : tab) })
    }

    function openDesignerFoundryIndex(tab) {
        closeExclusiveStudioModals("foundry")
        designerFoundryStudioModal.open(tab === undefined ? 0 : tab)
    }

    function openShortcutSheet() {
        closeExclusiveStudioModals("shortcuts")
        keyboardShortcutsModal.show(function(v) { v.open() })
    }

    function openPrintStudio(mode, p1, p2, p3) {
        closeExclusiveStudioModals("print")
        switch (mode) {
        case "style":
            printStudioModal.show(function(v) { v.openForFont(p1, p2, p3) })
            break
        case "family":
            printStudioModal.show(function(v) { v.openForFamily(p1) })
            break
        case "glyph":
        case "glyphs":
            printStudioModal.show(function(v) { v.openForGlyphs(p1, p2 ? p2 : "All Glyphs") })
            break
        case "collection":
            printStudioModal.show(function(v) { v.openForCollection(p1, p2 ? p2 : "") })
            break
        case "selected":
            printStudioModal.show(function(v) { v.openForSelectedFonts() })
            break
        default:
            printStudioModal.show(function(v) { v.openForFont(typeof p1 === "number" ? p1 : lastSelectedRow()) })
        }
    }

    // The organisation views opened from a font card or the selection pill.
    function openFontNotes(row, family, path) { fontNotesModal.show(function(v) { v.openForFont(row, family, path) }) }
    function openFontLicense(row, family, path, rawLicense) {
        fontLicenseNotesModal.show(function(v) { v.openForFont(row, family, path, rawLicense ? rawLicense : "") })
    }
    function openQuickTagPicker(trigger, pill) { quickTagPicker.openAt(trigger, pill) }
    // Dropped font files or an archive, brought in through the import dialog.
    function openFontImport(kind, paths) {
        if (kind === "zip")
            fontImportModal.show(function(v) { v.openForZip(paths[0]) })
        else
            fontImportModal.show(function(v) { v.openForFonts(paths) })
    }
    function openQuickCollectionPicker(trigger, pill) { quickCollectionPicker.openAt(trigger, pill) }

    function showStatusToast(message, iconName, iconColour, actionCallback) {
        statusToast.show(message, iconName, iconColour, actionCallback)
    }

    function toggleHost(host, open) {
        if (host.isOpen)
            host.close()
        else
            open()
    }

    // The detail view of the selected font at `tab`; with no rows or no
    // selection there is no font to show, and the user is told so.
    function openSelectedFamilyDetails(tab) {
        var row = fontGrid.lastSelectedRow
        if (App.catalogModel.totalCount === 0 || row < 0) {
            showStatusToast("There is no font to show. Select a font first.", "info", Theme.colorInfo)
            return false
        }
        openFamilyDetails(row, tab)
        return true
    }
    function toggleFamilyDetails() {
        toggleHost(familyDetailModal, function() { openSelectedFamilyDetails(-1) })
    }
    function toggleDoctor() {
        toggleHost(fontDoctorModal, function() {
            closeExclusiveStudioModals("doctor")
            fontDoctorModal.show(function(v) { v.open(0) })
        })
    }
    function toggleMatcher() {
        toggleHost(fontMatcherModal, function() {
            closeExclusiveStudioModals("matcher")
            fontMatcherModal.show(function(v) { v.open() })
        })
    }
    function toggleFoundry() {
        toggleHost(designerFoundryStudioModal, function() { openDesignerFoundryIndex(0) })
    }
    function openCompareStudio() {
        fontGrid.syncSelectedFontsToCompare()
        closeExclusiveStudioModals("compare")
        compareStudioModal.show(function(v) { v.open() })
    }
    function toggleCompare() {
        toggleHost(compareStudioModal, openCompareStudio)
    }
    function togglePrint() {
        toggleHost(printStudioModal, function() {
            if (familyDetailModal.isOpen) {
                var tab = familyDetailModal.view && typeof familyDetailModal.view.currentTab === "number"
                        ? familyDetailModal.view.currentTab : 0
                if (tab === 3)
                    openPrintStudio("glyphs", detailRow, "All Glyphs")
                else
                    openPrintStudio("family", detailRow)
            } else if (App.catalogModel.selectedCount > 1) {
                openPrintStudio("selected")
            } else {
                openPrintStudio("style", lastSelectedRow())
            }
        })
    }
    function toggleSettings() {
        toggleHost(settingsModal, function() { openSettings(0) })
    }
    function toggleShortcutSheet() {
        toggleHost(keyboardShortcutsModal, openShortcutSheet)
    }

    // Opens the classification labels at (x, y) of the window for a card's
    // file and its family's other files; the same key again closes them.
    function openClassificationPillBar(key, filePath, stylePaths, category, x, y) {
        classificationPillBar.toggleFor(key, filePath, stylePaths, category, x, y)
    }

    // ---- Filter drawer ----------------------------------------------------
    function openFilterDrawer() {
        filterDrawerLoader.active = true
        filterDrawerOpen = true
    }
    function closeFilterDrawer() { filterDrawerOpen = false }
    function toggleFilterDrawer() {
        if (filterDrawerOpen)
            closeFilterDrawer()
        else
            openFilterDrawer()
    }
    // The filter drawer once its loader has made it, else null.
    readonly property AdvancedFilterDrawer filterDrawer: filterDrawerLoader.drawer
    function filterDrawerInCatalog(type, name) {
        designerFoundryStudioModal.close()
        filterDrawerLoader.holdForDrawer(type, name)
        openFilterDrawer()
        filterDrawerLoader.handOver()
    }
    function applyDrawerFilters() { filterDrawerLoader.applyFilters() }

    // ---- Keyboard ---------------------------------------------------------
    function isKeyboardInputActive() {
        var item = activeFocusItem
        if (!item)
            return false
        return item.cursorPosition !== undefined || item.echoMode !== undefined || item.inputMethodHints !== undefined
    }

    // The target of favourite, activation and navigation keys: the designer
    // and foundry index when open, else the detail view (favourite and
    // activation only), else the grid when no modal view is open.
    function dispatchTarget(detailToo) {
        if (designerFoundryStudioModal.isOpen)
            return designerFoundryStudioModal.view
        if (detailToo && familyDetailModal.isOpen)
            return familyDetailModal.view
        if (!anyModalOpen)
            return fontGrid
        return null
    }
    // Hands the target to `use`, which calls its member directly.
    function dispatch(use, detailToo) {
        if (isKeyboardInputActive())
            return
        var target = dispatchTarget(detailToo)
        if (target)
            use(target)
    }
    function dispatchPreviewText() {
        if (isKeyboardInputActive() || anyModalOpen)
            return
        windowHeader.focusSpecimenInput()
    }

    // Escape: closes the first open view of a fixed order, else clears the
    // tag filter, else goes to the grid. Returns what it did.
    function handleEscape() {
        if (isKeyboardInputActive()) {
            fontGrid.forceActiveFocus()
            return "focus"
        }
        var order = [printStudioModal, keyboardShortcutsModal, designerFoundryStudioModal, familyDetailModal,
                     fontDoctorModal, fontMatcherModal, compareStudioModal, settingsModal, tagSettingsModal,
                     tagManagerModal, timedActivationModal, fontLicenseNotesModal, fontNotesModal, syncReportModal]
        for (var i = 0; i < order.length; ++i) {
            if (order[i].isOpen) {
                order[i].close()
                return order[i].objectName
            }
        }
        if (filterDrawerOpen) {
            closeFilterDrawer()
            return "filterDrawer"
        }
        if (App.catalogModel.activeFilterTagCount > 0) {
            App.catalogModel.clearFilterTags()
            return "filterTags"
        }
        fontGrid.handleEscapeShortcut()
        return "grid"
    }

    WindowShortcuts { window: rootWindow }

    // ---- Developer screenshot ---------------------------------------------
    function captureDevHiResScreenshot(scale) {
        if (App.settingsCtrl.captureDevScreenshot(sceneRoot, scale))
            return
        var dir = App.settingsCtrl.getDevScreenshotDirectory()
        if (!dir || String(dir).length === 0)
            return
        var w = Math.round(sceneRoot.width * scale)
        var h = Math.round(sceneRoot.height * scale)
        var path = String(dir) + "/Kernova_" + w + "x" + h + "_"
                 + Qt.formatDateTime(new Date(), "yyyyMMdd_hhmmss") + ".png"
        sceneRoot.grabToImage(function(result) {
            if (result.saveToFile(path)) {
                App.settingsCtrl.copyImageFileToClipboard(path, w, h)
            } else {
                rootWindow.showStatusToast("Failed to save screenshot")
            }
        }, Qt.size(w, h))
    }

    // ---- Layout -----------------------------------------------------------
    Rectangle {
        id: sceneRoot
        anchors.fill: parent
        color: Theme.bgBase

        Component.onCompleted: {
            try {
                ToolTip.toolTip.font.family = Theme.fontUi
                ToolTip.toolTip.font.pixelSize = 10
            } catch (error) {
                console.warn("[AppWindow] ToolTip configuration exception: " + error)
            }
        }

        GlobalWindowHeader {
            id: windowHeader
            win: rootWindow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 42
            z: 10
            sidebarWidth: navigationSidebar.width
            onSettingsRequested: function(tabIndex) { rootWindow.openSettings(tabIndex) }
        }

        NavigationSidebar {
            id: navigationSidebar
            win: rootWindow
            anchors.left: parent.left
            anchors.top: windowHeader.bottom
            anchors.bottom: parent.bottom
            anchors.fill: undefined
            width: rootWindow.sidebarVisible ? 270 : 56
            collapsed: !rootWindow.sidebarVisible
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        Connections {
            target: navigationSidebar
            function onSettingsRequested(tabIndex) { rootWindow.openSettings(tabIndex) }
            function onFontDoctorRequested() { rootWindow.closeExclusiveStudioModals("doctor"); fontDoctorModal.show(function(v) { v.open(0) }) }
            function onVisualMatcherRequested() { rootWindow.closeExclusiveStudioModals("matcher"); fontMatcherModal.show(function(v) { v.open() }) }
            function onFoundryDesignerRequested() { rootWindow.openDesignerFoundryIndex(0) }
            function onPrintCollectionRequested(collectionId, name) { rootWindow.openPrintStudio("collection", collectionId, name) }
            function onCollectionSettingsRequested(collectionId, name, colour) {
                tagSettingsModal.show(function(v) { v.openForCollection(collectionId, name, colour) })
            }
        }

        Item {
            id: contentColumn
            anchors.left: navigationSidebar.right
            anchors.right: parent.right
            anchors.top: windowHeader.bottom
            anchors.bottom: parent.bottom

            TopToolbar {
                id: topToolbar
                window: rootWindow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.fill: undefined
                height: 38
            }
            Connections {
                target: topToolbar
                    function onFontSizeChanged(size) { fontGrid.currentFontSize = size }
                function onFilterDrawerToggled() { rootWindow.toggleFilterDrawer() }
                function onShortcutsRequested() { rootWindow.openShortcutSheet() }
            }

            Item {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topToolbar.bottom
                anchors.bottom: parent.bottom

                Item {
                    id: gridColumn
                    anchors.left: parent.left
                    anchors.right: rightSidebar.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom

                    FilterDrawerLoader {
                        id: filterDrawerLoader
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        open: rootWindow.filterDrawerOpen
                        onBrowseIndexRequested: function(tab) { rootWindow.openDesignerFoundryIndex(tab) }
                    }

                    FontGridView {
                        id: fontGrid
                        win: rootWindow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: filterDrawerLoader.bottom
                        anchors.bottom: parent.bottom
                        anchors.fill: undefined
                        currentFontSize: topToolbar.currentFontSize
                        onCurrentFontSizeChanged: if (topToolbar.currentFontSize !== undefined) topToolbar.currentFontSize = currentFontSize
                    }
                    Connections {
                        target: fontGrid
                                    function onViewFamilyDetailsRequested(row) { rootWindow.openFamilyDetails(row, -1) }
                        function onSystemUninstallRequested(row, family) { rootWindow.requestSystemUninstall(row, family) }
                        function onCompareStudioRequested() { rootWindow.openCompareStudio() }
                        function onTimedActivationRequested(row, family, path) {
                            timedActivationModal.show(function(v) { v.openForFont(row, family, path) })
                        }
                    }

                    // Batch progress pill below the toolbar.
                    BatchProgressPill {
                        anchors.horizontalCenter: parent.horizontalCenter
                        z: 50
                    }
                }

                RightTaxonomySidebar {
                    id: rightSidebar
                    onTagManagerRequested: function(autoTag) { tagManagerModal.show(function(v) { if (autoTag) v.openAutoTag(); else v.open() }) }
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.fill: undefined
                    width: App.catalogModel.isRightBarOpen ? 300 : 0
                    visible: width > 0
                    clip: true
                    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                }
            }
        }

        // Update indicator, centred over the workspace.
        UpdateIndicator {
            anchors.horizontalCenter: contentColumn.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            z: 60
            visible: App.settingsCtrl.updateAvailable
                     && !rootWindow.updateIndicatorDismissed && !rootWindow.anyModalOpen
            onDetailsRequested: updateDetailsModal.show(function(v) { v.open() })
            onDismissRequested: rootWindow.updateIndicatorDismissed = true
        }

        // Classification labels under a card's badge (the grid opens it
        // through openClassificationPillBar).
        ClassificationPillBar {
            id: classificationPillBar
            onToastRequested: function(message) { rootWindow.showStatusToast(message, "check") }
        }

        KernovaToast {
            id: statusToast
            sidebarVisible: rootWindow.sidebarVisible
            sidebarWidth: navigationSidebar.width
            toolbarHeight: windowHeader.height + topToolbar.height
            anyModalOpen: rootWindow.anyModalOpen
        }

        // ---- Hosted modal views ---------------------------------------------
        ModalHost { id: familyDetailModal; objectName: "familyDetailModal"; z: 9999; source: Qt.resolvedUrl("Views/FamilyDetailModal.qml"); reloadOnError: true }
        Connections {
            target: familyDetailModal.view
            function onToastRequested(message, icon, colour) { rootWindow.showStatusToast(message, icon, colour) }
            function onPrintStudioRequested(mode, row) { rootWindow.openPrintStudio(mode, row) }
        }
        ModalHost { id: fontDoctorModal; objectName: "fontDoctorModal"; z: 9998; source: Qt.resolvedUrl("Views/FontDoctorModal.qml"); unloadOnClose: true }
        ModalHost { id: fontMatcherModal; objectName: "fontMatcherModal"; z: 9997; source: Qt.resolvedUrl("Views/FontMatcherModal.qml"); asynchronous: true }
        Connections {
            target: fontMatcherModal.view
            function onToastRequested(message, icon, colour) { rootWindow.showStatusToast(message, icon, colour) }
        }
        ModalHost { id: compareStudioModal; objectName: "compareStudioModal"; z: 9996; source: Qt.resolvedUrl("Views/CompareStudioModal.qml") }
        ModalHost { id: printStudioModal; objectName: "printStudioModal"; z: 9996; source: Qt.resolvedUrl("Views/PrintStudioModal.qml") }
        Connections {
            target: compareStudioModal.view
            function onToastRequested(message, icon, colour) { rootWindow.showStatusToast(message, icon, colour) }
        }
        Connections {
            target: printStudioModal.view
            function onToastRequested(message, icon, colour) { rootWindow.showStatusToast(message, icon, colour) }
        }
        ModalHost { id: designerFoundryStudioModal; objectName: "designerFoundryStudioModal"; z: 9995; source: Qt.resolvedUrl("Views/DesignerFoundryStudioModal.qml"); unloadOnClose: true
            // A text tab name: "designer" (any case) is tab 1, any other text tab 0.
            function open(tab) {
                var index = typeof tab === "number" ? tab
                          : (typeof tab === "string" && tab.toLowerCase() === "designer" ? 1 : 0)
                show(function(v) { v.open(index) })
            }
        }
        Connections {
            target: designerFoundryStudioModal.view
            function onCatalogAnswerExpected(expected) { statusToast.answersUser = expected }
            function onFilterInCatalogRequested(type, name) { rootWindow.filterDrawerInCatalog(type, name) }
            function onViewFamilyDetailsRequested(row, family) {
                var target = row
                if (target < 0) {
                    target = App.catalogModel.findFontByFamily(family)
                }
                if (target >= 0)
                    rootWindow.openFamilyDetails(target, 0)
            }
        }
        ModalHost {
            id: missingFontsModal
            objectName: "missingFontsModal"
            z: 10000
            source: Qt.resolvedUrl("Views/MissingFontsModal.qml")
            isOpen: rootWindow.missingModalVisible
            onIsOpenChanged: if (isOpen) whenReady(function(v) { v.open() })
            function open() { App.hostConnectorCtrl.missingModalVisible = true }
            function close() { App.hostConnectorCtrl.dismissMissingModal() }
            function finishClose() { App.hostConnectorCtrl.dismissMissingModal() }
        }
        ModalHost { id: tagSettingsModal; objectName: "tagSettingsModal"; z: 10005; source: Qt.resolvedUrl("Views/CollectionSettingsModal.qml") }
        ModalHost { id: tagManagerModal; objectName: "tagManagerModal"; z: 10005; source: Qt.resolvedUrl("Views/TagManagerModal.qml") }
        ModalHost { id: timedActivationModal; objectName: "timedActivationModal"; z: 10006; source: Qt.resolvedUrl("Views/TimedActivationModal.qml") }
        ModalHost { id: fontLicenseNotesModal; objectName: "fontLicenseNotesModal"; z: 10006; source: Qt.resolvedUrl("Views/FontLicenseNotesModal.qml") }
        QuickTagPicker { id: quickTagPicker; win: rootWindow }
        QuickCollectionPicker { id: quickCollectionPicker; win: rootWindow }
        ModalHost { id: fontNotesModal; objectName: "fontNotesModal"; z: 10006; source: Qt.resolvedUrl("Views/FontNotesModal.qml") }
        ModalHost { id: settingsModal; objectName: "settingsModal"; z: 9995; source: Qt.resolvedUrl("Views/SettingsModal.qml"); asynchronous: true; reloadOnError: true }
        ModalHost { id: keyboardShortcutsModal; objectName: "keyboardShortcutsModal"; z: 10006; source: Qt.resolvedUrl("Views/KeyboardShortcutsModal.qml") }
        Connections {
            target: keyboardShortcutsModal.view
            function onToastRequested(message, icon) { rootWindow.showStatusToast(message, icon) }
        }
        // The settings window asks for the shortcuts view in customise mode
        // and for the details of an available update.
        ModalHost { id: updateDetailsModal; objectName: "updateDetailsModal"; z: 9996; source: Qt.resolvedUrl("Views/UpdateDetailsModal.qml") }
        Connections {
            target: settingsModal.view
            function onShortcutsCustomizeRequested() {
                rootWindow.closeExclusiveStudioModals("shortcuts")
                keyboardShortcutsModal.show(function(v) { v.open(); v.customizeMode = true })
            }
            function onUpdateDetailsRequested() {
                updateDetailsModal.show(function(v) { v.open() })
            }
        }
        ModalHost { id: fontImportModal; objectName: "fontImportModal"; z: 10007; source: Qt.resolvedUrl("Views/FontImportModal.qml") }
        ModalHost { id: syncReportModal; objectName: "syncReportModal"; z: 10012; source: Qt.resolvedUrl("Views/SyncReportModal.qml") }
        ModalHost { id: accountSwitchModal; objectName: "accountSwitchModal"; z: 10020; source: Qt.resolvedUrl("Views/AccountSwitchModal.qml") }
        ModalHost { id: firstLoginCloudSyncModal; objectName: "firstLoginCloudSyncModal"; z: 10022; source: Qt.resolvedUrl("Views/FirstLoginSyncModal.qml") }
        ModalHost { id: cloudSyncDiffModal; objectName: "cloudSyncDiffModal"; z: 10025; source: Qt.resolvedUrl("Views/CloudSyncDiffModal.qml") }
        ModalHost { id: systemFontUninstallDialog; objectName: "systemFontUninstallDialog"; z: 10006; source: Qt.resolvedUrl("Views/SystemFontUninstallDialog.qml") }
        Connections {
            target: systemFontUninstallDialog.view
            function onUninstalled(row, family, doBackup, backupDir) {
                systemFontUninstallDialog.close()
                // The catalogue tells how the uninstall ended once it has.
                if (!App.catalogModel.uninstallSystemFont(row, doBackup, backupDir))
                    rootWindow.showStatusToast("Failed to uninstall: " + family)
            }
        }
        ModalHost { id: batchOperationWarningDialog; objectName: "batchOperationWarningDialog"; z: 10007; source: Qt.resolvedUrl("Views/BatchOperationWarningDialog.qml") }
        Connections {
            target: batchOperationWarningDialog.view
            function onConfirmed(proceed) {
                batchOperationWarningDialog.close()
                App.catalogModel.confirmBatchOperation(proceed)
            }
        }
        Connections {
            target: App.catalogModel
            function onBatchOperationWarning(count, isActivating) {
                batchOperationWarningDialog.show(function(v) { v.openForBatch(count, isActivating) })
            }
        }

        // ---- Resize borders of the frameless window -----------------------
        WindowResizeBorders {
            anchors.fill: parent
            z: 30000
            hostWindow: rootWindow
        }
    }

    function requestSystemUninstall(row, family) {
        var status = App.catalogModel.checkSystemFontLibraryStatus(row)
        if (status && status.isProtected === true) {
            showStatusToast("Cannot uninstall a protected system font")
            return
        }
        var hasCopy = status ? status.hasCopy === true : false
        var libraryPath = status && status.libraryPath ? status.libraryPath : ""
        systemFontUninstallDialog.show(function(v) { v.openForFont(row, family, hasCopy, libraryPath) })
    }
}
