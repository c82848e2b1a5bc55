pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Window
import ".."
import "../Components"
import Kernova

// Title bar and command strip of the frameless main window.
Rectangle {
    id: header

    property real sidebarWidth: 270
    readonly property bool isCompact: sidebarWidth < 120
    signal settingsRequested(int tabIndex)

    // The main window, which its parent gives; the controllers are reached
    // directly. A missing member is an error, not a silent no-op.
    required property var win

    implicitHeight: 42
    color: Theme.bgSurface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderColor
    }

    function toast(msg, icon) {
        win.showStatusToast(msg, icon)
    }
    function focusGrid() {
        win.fontGridItem.forceActiveFocus()
    }
    function focusSpecimenInput() {
        specimenField.forceActiveFocus()
        specimenField.selectAll()
    }
    function clearSearchSuggestions() {
        searchDebounce.stop()
        searchField.text = ""
        suggestions = null
    }
    // The keys an action has now, as the menus show them ("" when unbound).
    function keysOf(actionId) {
        return ShortcutManager.revision >= 0 ? ShortcutManager.getSequence(actionId, "") : ""
    }
    // With nothing active there is nothing to deactivate: say so.
    function deactivateAllFonts() {
        if (App.catalogModel.activeCount === 0) {
            win.showStatusToast("No fonts are active.", "info", Theme.colorInfo)
            return
        }
        App.catalogModel.deactivateAll()
    }
    function quitApplication() {
        App.catalogModel.quitApp()
        Qt.quit()
    }

    // Free title-bar space moves the window once the pointer is dragged; a
    // double click maximises or restores. The move starts on the drag, not
    // on the press: a window manager that takes the pointer for a move also
    // takes the release, and the next click (on the File menu) went to
    // ending that press instead.
    MouseArea {
        id: titleDragArea
        objectName: "titleDragArea"
        property point pressedAt
        property bool moving: false
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: function(mouse) {
            pressedAt = Qt.point(mouse.x, mouse.y)
            moving = false
        }
        onPositionChanged: function(mouse) {
            if (moving || !pressed)
                return
            if (Math.abs(mouse.x - pressedAt.x) >= Qt.styleHints.startDragDistance
                    || Math.abs(mouse.y - pressedAt.y) >= Qt.styleHints.startDragDistance) {
                moving = true
                header.win.startSystemMove()
            }
        }
        onReleased: moving = false
        onDoubleClicked: header.toggleMaximized()
    }
    function toggleMaximized() {
        if (win.visibility === Window.Maximized)
            win.showNormal()
        else
            win.showMaximized()
    }

    // ---- Left: logo and File menu -------------------------------------
    Row {
        id: leftBlock
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        KernovaLogo {
            anchors.verticalCenter: parent.verticalCenter
            width: 19
            height: 19
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !header.isCompact
            text: "Kernova"
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        WindowHeaderButton {
            id: fileButton
            tipBlocked: header.win.anyModalOpen
            objectName: "fileButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "menu"
            label: header.isCompact ? "" : "File"
            tooltip: header.isCompact ? "File Menu" : ""
            onClicked: fileMenu.open()
            KernovaDropdown {
                id: fileMenu
                objectName: "fileMenu"
                y: fileButton.height + 6
                menuWidth: 224
                items: [
                    { text: "Add Font Folder...", action: function() { App.catalogModel.pickAndAddFolder() } },
                    { text: "Rescan Library", action: function() { App.catalogModel.rescanLibrary() } },
                    { text: "Scan System Fonts", action: function() { App.catalogModel.scanSystemFonts() } },
                    { isSeparator: true },
                    { text: "Deactivate All Fonts", action: function() { header.deactivateAllFonts() } },
                    { isSeparator: true },
                    { text: "Preferences...", shortcut: function() { return header.keysOf("settings") },
                      action: function() { header.settingsRequested(0) } },
                    { text: "Check for Updates...", action: function() { App.settingsCtrl.checkForUpdates(true) } },
                    { isSeparator: true },
                    // Alt+F4 closes the window: it names this item only when closing quits.
                    { text: "Exit", shortcut: header.closesToTray ? "" : "Alt+F4", action: function() { header.quitApplication() } }
                ]
            }
        }
    }

    // ---- Centre: global search and specimen text ----------------------
    property var suggestions: null
    readonly property bool suggestionsHaveMatches: suggestions !== null && suggestions !== undefined
                                                   && suggestions.hasMatches === true

    function writeQuery(text) {
        if (App.catalogModel.searchQuery !== text)
            App.catalogModel.searchQuery = text
    }

    // Whether an edit still waits for its pause before it is applied.
    readonly property bool searchApplyPending: searchDebounce.running
    readonly property bool specimenApplyPending: specimenDebounce.running

    // A query costs the window a few milliseconds (the catalogue answers
    // on its own threads), so the field only gathers a burst of keys
    // (auto-repeat, a fast typist) into one query, rather than waiting for
    // the typing to pause.
    Timer {
        id: searchDebounce
        interval: 50
        onTriggered: header.writeQuery(searchField.text)
    }
    Timer {
        id: specimenDebounce
        interval: 120
        onTriggered: App.catalogModel.setCustomPreviewText(specimenField.text)
    }

    Row {
        id: centreBlock
        anchors.verticalCenter: parent.verticalCenter
        x: Math.max(leftBlock.x + leftBlock.width + 16, header.sidebarWidth + 12)
        spacing: 10
        readonly property real available: rightBlock.x - x - 16
        readonly property real searchWidth: Math.max(160, Math.min(360, available * 0.45))

        Rectangle {
            id: searchBar
            width: centreBlock.searchWidth
            height: 30
            radius: Theme.radiusMd
            color: Theme.bgInput
            border.color: searchField.activeFocus ? Theme.borderFocus : Theme.borderColor

            KernovaIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 16
                iconColor: searchField.activeFocus ? Theme.colorAccent : Theme.textMuted
            }
            TextField {
                id: searchField
                objectName: "globalSearchField"
                anchors.left: searchIcon.right
                anchors.right: searchClear.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                background: null
                padding: 2
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textPrimary
                placeholderText: (text.length === 0 && !activeFocus) ? "Search fonts, styles... (Ctrl+F)" : ""
                placeholderTextColor: Theme.textMuted
                text: App.catalogModel.searchQuery
                onTextEdited: header.searchTextChanged(text)
                Keys.onReturnPressed: header.submitSearch()
                Keys.onEnterPressed: header.submitSearch()
                // The field's own Escape (clear the search) comes before the
                // window's; the next Escape, with the focus on the grid, goes
                // on to the window.
                Keys.onShortcutOverride: function(event) {
                    event.accepted = event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier
                }
                Keys.onEscapePressed: function(event) {
                    event.accepted = true
                    searchDebounce.stop()
                    header.suggestions = null
                    searchField.text = ""
                    header.writeQuery("")
                    header.focusGrid()
                }
            }
            KernovaIcon {
                id: searchClear
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: searchField.text.length > 0
                name: "close"
                size: 14
                iconColor: Theme.textMuted
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        searchField.text = ""
                        header.searchTextChanged("")
                        searchField.forceActiveFocus()
                    }
                }
            }

            Popup {
                id: suggestionPopup
                y: searchBar.height + 4
                width: Math.max(searchBar.width, 280)
                padding: 6
                modal: false
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                visible: searchField.activeFocus && header.suggestionsHaveMatches
                background: Rectangle {
                    color: Theme.bgSurface
                    border.color: Theme.borderColor
                    radius: Theme.radiusLg
                }
                contentItem: Column {
                    spacing: 2
                    HeaderSuggestionSection {
                        width: suggestionPopup.availableWidth
                        title: "COLLECTIONS"
                        iconName: "folder"
                        entries: header.suggestions && header.suggestions.collections ? header.suggestions.collections : []
                        onPicked: function(entry) {
                            App.catalogModel.activeCollectionId = entry.id
                            header.clearSearchSuggestions()
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.borderColor
                        visible: header.suggestions && header.suggestions.collections && header.suggestions.collections.length > 0
                                 && header.suggestions.tags && header.suggestions.tags.length > 0
                    }
                    HeaderSuggestionSection {
                        width: suggestionPopup.availableWidth
                        title: "TAGS"
                        iconName: "label"
                        entries: header.suggestions && header.suggestions.tags ? header.suggestions.tags : []
                        onPicked: function(entry) {
                            App.catalogModel.clearFilterTags()
                            App.catalogModel.toggleFilterTag(entry.id)
                            header.clearSearchSuggestions()
                        }
                    }
                }
            }
        }

        Rectangle {
            id: specimenBar
            width: Math.max(160, centreBlock.available - centreBlock.searchWidth - centreBlock.spacing)
            height: 30
            radius: Theme.radiusMd
            color: Theme.bgInput
            border.color: specimenField.activeFocus ? Theme.borderFocus : Theme.borderColor

            KernovaIcon {
                id: specimenIcon
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                name: "text_fields"
                size: 16
                iconColor: specimenField.activeFocus ? Theme.colorAccent : Theme.textMuted
            }
            TextField {
                id: specimenField
                objectName: "specimenField"
                anchors.left: specimenIcon.right
                anchors.right: presetButton.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                background: null
                padding: 2
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textPrimary
                text: App.specimenRules.defaultText
                placeholderText: (text.length === 0 && !activeFocus) ? "Type custom specimen preview..." : ""
                placeholderTextColor: Theme.textMuted
                // A text longer than the field shows its beginning, not its end,
                // whenever the user is not editing it; editing goes on at the end.
                function showStart() { if (!activeFocus) cursorPosition = 0 }
                Component.onCompleted: showStart()
                onActiveFocusChanged: {
                    if (activeFocus)
                        cursorPosition = text.length
                    else
                        showStart()
                }
                onTextChanged: {
                    specimenDebounce.restart()
                    showStart()
                }
                Keys.onReturnPressed: header.submitSpecimen()
                Keys.onEnterPressed: header.submitSpecimen()
                // As in the search field: the field's Escape (drop the pending
                // edit) comes before the window's.
                Keys.onShortcutOverride: function(event) {
                    event.accepted = event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier
                }
                Keys.onEscapePressed: function(event) {
                    event.accepted = true
                    specimenDebounce.stop()
                    header.focusGrid()
                }
            }
            WindowHeaderButton {
                id: presetButton
                tipBlocked: header.win.anyModalOpen
                anchors.right: parent.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                height: 26
                iconName: "expand_more"
                tooltip: "Pangram Presets"
                onClicked: presetMenu.open()
                KernovaDropdown {
                    id: presetMenu
                    x: presetButton.width - width
                    y: presetButton.height + 6
                    menuWidth: 260
                    items: {
                        var texts = App.specimenRules.headerPresets
                        var list = texts.map(function(t) { return { text: t, action: function() { specimenField.text = t } } }) // qmllint disable
                        list.push({ isSeparator: true })
                        list.push({ text: App.specimenRules.figuresPreset,
                                    action: function() { specimenField.text = App.specimenRules.figuresPreset } })
                        return list
                    }
                }
            }
        }
    }

    function searchTextChanged(text) {
        var trimmed = text.trim()
        if (trimmed.length > 0)
            suggestions = App.catalogModel.getSearchSuggestions(trimmed)
        else
            suggestions = null
        if (text.length === 0) {
            searchDebounce.stop()
            writeQuery("")
        } else {
            searchDebounce.restart()
        }
    }
    function submitSearch() {
        searchDebounce.stop()
        suggestions = null
        writeQuery(searchField.text)
        focusGrid()
    }
    function submitSpecimen() {
        specimenDebounce.stop()
        App.catalogModel.setCustomPreviewText(specimenField.text)
        focusGrid()
    }

    // The search shortcut focuses the field.
    Shortcut {
        sequence: ShortcutManager.revision >= 0 ? ShortcutManager.getSequence("search", "Ctrl+F") : "Ctrl+F"
        enabled: !header.win.anyModalOpen
        context: Qt.ApplicationShortcut
        onActivated: {
            searchField.forceActiveFocus()
            searchField.selectAll()
        }
    }

    // ---- Right: theme, sync, preferences and caption buttons ----------
    property string chosenLightName: ""
    property string chosenDarkName: ""
    readonly property string quickLightName: chosenLightName.length > 0 ? chosenLightName
        : (App.settingsCtrl.quickLightName ? App.settingsCtrl.quickLightName : "Light Minimalist")
    readonly property string quickDarkName: chosenDarkName.length > 0 ? chosenDarkName
        : (App.settingsCtrl.quickDarkName ? App.settingsCtrl.quickDarkName : "Dark Graphite")

    function toggleQuickTheme() {
        App.settingsCtrl.toggleQuickTheme()
        win.customSpecimenTextColor = ""
        win.customSpecimenBgColor = ""
        toast((Theme.isDark ? quickDarkName : quickLightName) + " activated", "palette")
    }

    // The pill's state is the settings controller's rule: SYNCING, UPDATE,
    // SYNCED, OFF, NOT SET UP or NOT SYNCED.
    readonly property string syncState: App.settingsCtrl.cloudPillState
    readonly property string syncTooltip: {
        if (syncState === "SYNCING")
            return "Syncing library with Kernova Cloud..."
        if (syncState === "UPDATE")
            return App.settingsCtrl.cloudSyncStatus === "CLOUD_UPDATE"
                ? "Newer snapshot available in cloud. Click to review."
                : "Local changes pending. Click to quick-sync now."
        if (syncState === "NOT SET UP" || syncState === "OFF" || syncState === "NOT SYNCED")
            return "Cloud & Backup: " + App.settingsCtrl.cloudStatusMessage
        var last = App.settingsCtrl.lastCloudSyncTime
        return last && String(last).length > 0 ? "Cloud & Backup: Synced (" + last + ")" : "Cloud & Backup: Up to date"
    }
    function syncClicked() {
        if (syncState === "SYNCING")
            return
        if (syncState === "UPDATE") {
            if (App.settingsCtrl.cloudSyncStatus === "CLOUD_UPDATE")
                settingsRequested(5)
            else
                App.settingsCtrl.backupToCloud()
            return
        }
        settingsRequested(5)
    }

    Row {
        id: rightBlock
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        WindowHeaderButton {
            id: themeButton
            tipBlocked: header.win.anyModalOpen
            objectName: "themeButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: Theme.isDark ? "light_mode" : "dark_mode"
            tooltip: "Switch to " + (Theme.isDark ? header.quickLightName : header.quickDarkName) + " (Right-click for pairing)"
            acceptRight: true
            onClicked: header.toggleQuickTheme()
            onRightClicked: pairingPopup.open()
        }

        Rectangle {
            id: syncPill
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            width: syncRow.implicitWidth + 16
            radius: 12
            readonly property bool accent: header.syncState === "UPDATE"
            color: accent ? Theme.colorAccentSubtle : (syncArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
            border.color: accent ? Theme.colorAccentBorder : Theme.borderColor
            Row {
                id: syncRow
                anchors.centerIn: parent
                spacing: 4
                KernovaIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: header.syncState === "SYNCING" ? "sync" : header.syncState === "UPDATE" ? "cloud_upload"
                        : header.syncState === "SYNCED" ? "cloud_done" : header.syncState === "NOT SYNCED" ? "cloud"
                        : "cloud_off"
                    size: 14
                    iconColor: syncPill.accent ? Theme.colorAccentText : Theme.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.syncState
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                    color: syncPill.accent ? Theme.colorAccentText : Theme.textSecondary
                }
            }
            MouseArea {
                id: syncArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: header.syncClicked()
            }
            KernovaToolTip {
                shown: syncArea.containsMouse && !header.win.anyModalOpen
                text: header.syncTooltip
            }
        }

        WindowHeaderButton {
            tipBlocked: header.win.anyModalOpen
            anchors.verticalCenter: parent.verticalCenter
            iconName: "settings"
            tooltip: "Preferences (Ctrl+,)"
            onClicked: header.settingsRequested(0)
        }

        Item { width: 6; height: 1 }

        // Caption buttons: 3 x 46 pixels.
        WindowCaptionButton {
            tipBlocked: header.win.anyModalOpen
            iconName: "remove"
            tooltip: "Minimize"
            onClicked: header.win.showMinimized()
        }
        WindowCaptionButton {
            tipBlocked: header.win.anyModalOpen
            readonly property bool maximized: header.win.visibility === Window.Maximized
            iconName: maximized ? "filter_none" : "crop_square"
            tooltip: maximized ? "Restore Down" : "Maximize"
            onClicked: header.toggleMaximized()
        }
        WindowCaptionButton {
            tipBlocked: header.win.anyModalOpen
            iconName: "close"
            tooltip: "Close (Alt+F4)"
            danger: true
            onClicked: header.closeClicked()
        }
    }

    // Hides to the tray only where the window has one (see the window's closesToTray).
    readonly property bool closesToTray: win.closesToTray
    function closeClicked() {
        if (closesToTray) {
            win.hideToTray()
            return
        }
        win.close()
        quitApplication()
    }

    // ---- Quick theme pairing popover ------------------------------------
    function themeIsDark(t) {
        if (typeof t.isDark === "boolean")
            return t.isDark
        if (t.canvas) {
            try {
                return Theme.luminance(Qt.color(String(t.canvas))) < 0.5
            } catch (e) {
                // An unreadable canvas colour: judge by the name below.
            }
        }
        var n = String(t.name || "").toLowerCase()
        return n.indexOf("dark") >= 0 || n.indexOf("night") >= 0 || n.indexOf("cyber") >= 0 || n.indexOf("nord") >= 0
    }
    function pairingThemes(dark) {
        var list = []
        var themes = App.settingsCtrl.availableThemes ? App.settingsCtrl.availableThemes : []
        for (var i = 0; i < themes.length; ++i) {
            var t = themes[i]
            if (t && themeIsDark(t) === dark)
                list.push(t)
        }
        var builtIn = dark ? Theme.presets.dark : Theme.presets.light
        var found = list.some(function(t) { return String(t.name).toLowerCase() === builtIn.name.toLowerCase() })
        if (!found)
            list.unshift(builtIn)
        return list
    }
    function pickPairing(dark, t) {
        var name = String(t.name)
        var text = t.jsonString ? String(t.jsonString) : ""
        if (dark) {
            chosenDarkName = name
            App.settingsCtrl.setQuickDarkTheme(name, text)
            if (Theme.isDark) {
                if (text.length === 0 || name === "Dark Graphite")
                    App.settingsCtrl.saveThemePreference("dark", "")
                else
                    App.settingsCtrl.saveThemePreference("custom", text)
            }
            toast("Nighttime theme set to " + name, "check")
        } else {
            chosenLightName = name
            App.settingsCtrl.setQuickLightTheme(name, text)
            if (!Theme.isDark) {
                if (text.length === 0 || name === "Light Minimalist")
                    App.settingsCtrl.saveThemePreference("light", "")
                else
                    App.settingsCtrl.saveThemePreference("custom", text)
            }
            toast("Daytime theme set to " + name, "check")
        }
    }

    Popup {
        id: pairingPopup
        modal: true
        focus: true
        parent: Overlay.overlay
        x: parent ? parent.width - width - 150 : 0
        y: 48
        width: 300
        padding: 14
        Overlay.modal: Rectangle { color: "transparent" }
        background: Rectangle {
            color: Theme.bgSurface
            border.color: Theme.borderColor
            radius: Theme.radiusXl
        }
        contentItem: Column {
            spacing: 8
            Text {
                text: "Quick Theme Pairing"
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Text {
                text: "Choose daytime and nighttime pairing"
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
            Repeater {
                model: [false, true]
                delegate: Column {
                    id: pairSection
                    required property bool modelData
                    width: 272
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        topPadding: 6
                        text: pairSection.modelData ? "NIGHTTIME (DARK)" : "DAYTIME (LIGHT)"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        font.letterSpacing: 0.8
                        color: Theme.textMuted
                    }
                    Repeater {
                        model: pairingPopup.opened ? header.pairingThemes(pairSection.modelData) : []
                        delegate: Rectangle {
                            id: pairRow
                            required property var modelData
                            readonly property bool dark: pairSection.modelData
                            readonly property bool assigned: String(modelData.name).toLowerCase()
                                === (dark ? header.quickDarkName : header.quickLightName).toLowerCase()
                            width: 272
                            height: 30
                            radius: Theme.radiusMd
                            color: pairArea.containsMouse ? Theme.bgHover : "transparent"
                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 12; height: 12; radius: 6
                                    color: "transparent"
                                    border.color: pairRow.assigned ? Theme.colorAccent : Theme.borderHover
                                    border.width: 1.5
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 6; height: 6; radius: 3
                                        visible: pairRow.assigned
                                        color: Theme.colorAccent
                                    }
                                }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 26; height: 16; radius: 3
                                    color: pairRow.modelData.canvas ? pairRow.modelData.canvas : Theme.bgBase
                                    border.color: pairRow.modelData.border ? pairRow.modelData.border : Theme.borderColor
                                    Rectangle {
                                        anchors.right: parent.right
                                        anchors.rightMargin: 3
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 6; height: 6; radius: 3
                                        color: pairRow.modelData.accent ? pairRow.modelData.accent : Theme.colorAccent
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: String(pairRow.modelData.name)
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    color: Theme.textPrimary
                                }
                            }
                            MouseArea {
                                id: pairArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: header.pickPairing(pairRow.dark, pairRow.modelData)
                            }
                        }
                    }
                }
            }
            Text {
                topPadding: 6
                text: "Preferences & Custom Themes..."
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.underline: linkArea.containsMouse
                color: Theme.colorAccentText
                MouseArea {
                    id: linkArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        pairingPopup.close()
                        header.settingsRequested(4)
                    }
                }
            }
        }
    }
}
