pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// The "Appearance" tab, the theme builder: preset cards, the light/dark
// pairing of the title bar's theme button, accent chips and the six colour
// roles, saving, importing and resetting themes, and the theme library.
Column {
    id: tabAppearanceRoot
    objectName: "tabAppearanceRoot"
    // The settings window, set by it when the tab is loaded.
    property var modalRoot: null
    readonly property var mainWindow: modalRoot ? modalRoot.mainWindow : null
    property string selectedThemeName: Theme.themeName ? Theme.themeName : "Light Minimalist"
    property string qmlQuickLightName: ""
    property string qmlQuickDarkName: ""

    // The two built-in presets' colours by name ("light", "dark").
    readonly property var presets: Theme.presets
    // The two presets, for the pairing lists when the library lacks them.
    readonly property var lightFallback: ({ name: tabAppearanceRoot.presets.light.name, isBuiltIn: true, isDark: false,
                                            canvas: tabAppearanceRoot.presets.light.canvas, surface: tabAppearanceRoot.presets.light.surface,
                                            border: tabAppearanceRoot.presets.light.border, accent: tabAppearanceRoot.presets.light.accent,
                                            jsonString: "" })
    readonly property var darkFallback: ({ name: tabAppearanceRoot.presets.dark.name, isBuiltIn: true, isDark: true,
                                           canvas: tabAppearanceRoot.presets.dark.canvas, surface: tabAppearanceRoot.presets.dark.surface,
                                           border: tabAppearanceRoot.presets.dark.border, accent: tabAppearanceRoot.presets.dark.accent,
                                           jsonString: "" })
    readonly property var accentChips: Theme.accentChoices
    readonly property var colorRoles: [
        { title: "Canvas (Background)", description: "Base application background", role: "coreCanvas" },
        { title: "Surface (Cards & Modals)", description: "Card, modal, and drawer panels", role: "coreSurface" },
        { title: "Border & Dividers", description: "Hairline contours and separators", role: "coreBorder" },
        { title: "Primary Text & Glyphs", description: "Headings, specimen vector glyphs", role: "coreText" },
        { title: "Muted Text & Hints", description: "Subtitles, metadata, placeholders", role: "coreMuted" },
        { title: "Accent Highlights", description: "Active states, pills, focus rings", role: "coreAccent" }]

    readonly property var themes: App.settingsCtrl.availableThemes
    readonly property var lightThemes: themeList(false)
    readonly property var darkThemes: themeList(true)
    readonly property string pairedLightName: qmlQuickLightName || App.settingsCtrl.quickLightName || "Light Minimalist"
    readonly property string pairedDarkName: qmlQuickDarkName || App.settingsCtrl.quickDarkName || "Dark Graphite"

    width: parent ? parent.width : 900
    spacing: 16

    // --- helpers

    function toast(message, icon) {
        if (mainWindow)
            mainWindow.showStatusToast(message, icon || "check", Theme.colorAccent)
    }
    function clearSpecimenColours() {
        if (!mainWindow)
            return
        mainWindow.customSpecimenTextColor = ""
        mainWindow.customSpecimenBgColor = ""
    }
    function luminanceOf(hex) {
        var c = Qt.color(hex)
        return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b
    }
    function isColorText(text) {
        return typeof text === "string" && text.length > 0 && Qt.color(text).valid
    }
    function isDarkEntry(entry) {
        if (typeof entry.isDark === "boolean")
            return entry.isDark
        if (isColorText(entry.canvas))
            return luminanceOf(entry.canvas) < 0.5
        var name = String(entry.name || "").toLowerCase()
        return name.indexOf("dark") >= 0 || name.indexOf("night") >= 0 || name.indexOf("cyber") >= 0
            || name.indexOf("nord") >= 0
    }
    function themeList(dark) {
        var out = []
        var hasFallback = false
        var fallback = dark ? darkFallback : lightFallback
        for (var i = 0; i < themes.length; ++i) {
            if (isDarkEntry(themes[i]) !== dark)
                continue
            out.push(themes[i])
            if (themes[i].name === fallback.name)
                hasFallback = true
        }
        if (!hasFallback)
            out.unshift(fallback)
        return out
    }
    function pairingSwatch(dark) {
        var name = dark ? pairedDarkName : pairedLightName
        var fixed = dark ? "dark graphite" : "light minimalist"
        var plain = dark ? tabAppearanceRoot.presets.dark.canvas : tabAppearanceRoot.presets.light.canvas
        if (name.toLowerCase() === fixed)
            return plain
        var list = dark ? darkThemes : lightThemes
        for (var i = 0; i < list.length; ++i) {
            if (list[i].name === name)
                return list[i].canvas
        }
        return plain
    }
    function choosePairing(dark, entry) {
        var json = entry.jsonString ? entry.jsonString : ""
        if (dark) {
            qmlQuickDarkName = entry.name
            App.settingsCtrl.setQuickDarkTheme(entry.name, json)
            toast("Default nighttime theme set to " + entry.name)
        } else {
            qmlQuickLightName = entry.name
            App.settingsCtrl.setQuickLightTheme(entry.name, json)
            toast("Default daytime theme set to " + entry.name)
        }
    }
    function saveCustom() {
        App.settingsCtrl.saveThemePreference("custom", Theme.exportToJson())
    }
    function choosePreset(mode) {
        Theme.setPreset(mode)
        App.settingsCtrl.saveThemePreference(mode, "")
        clearSpecimenColours()
        toast(mode === "dark" ? "Switched to Dark Graphite theme" : "Switched to Light Minimalist theme")
    }
    function chooseCustomMode() {
        Theme.themeMode = "custom"
        Theme.themeName = "Custom Theme"
        saveCustom()
        toast("Switched to Custom Theme mode")
    }
    function chooseAccent(chip) {
        Theme.coreAccent = chip.hex
        Theme.themeMode = "custom"
        Theme.themeName = "Custom (" + chip.name + ")"
        saveCustom()
        // Said from the palette as it now is, not from the click.
        if (Theme.accentHex === String(chip.hex).toUpperCase())
            toast("Accent color updated to " + chip.name)
        else
            toast("Accent color could not be applied", "warning")
    }
    // A role's colour, its hex text and its setter, each through the
    // palette's own member.
    function roleColor(role) {
        switch (role) {
        case "coreCanvas": return Theme.coreCanvas
        case "coreSurface": return Theme.coreSurface
        case "coreBorder": return Theme.coreBorder
        case "coreText": return Theme.coreText
        case "coreMuted": return Theme.coreMuted
        default: return Theme.coreAccent
        }
    }
    function roleHex(role) {
        switch (role) {
        case "coreCanvas": return Theme.canvasHex
        case "coreSurface": return Theme.surfaceHex
        case "coreBorder": return Theme.borderHex
        case "coreText": return Theme.textHex
        case "coreMuted": return Theme.mutedHex
        default: return Theme.accentHex
        }
    }
    function setRoleColor(role, colorText) {
        switch (role) {
        case "coreCanvas": Theme.coreCanvas = colorText; break
        case "coreSurface": Theme.coreSurface = colorText; break
        case "coreBorder": Theme.coreBorder = colorText; break
        case "coreText": Theme.coreText = colorText; break
        case "coreMuted": Theme.coreMuted = colorText; break
        default: Theme.coreAccent = colorText
        }
    }
    function applyRoleColor(role, colorText) {
        setRoleColor(role.role, colorText)
        Theme.themeMode = "custom"
        saveCustom()
        toast(role.title + " set to " + String(colorText).toUpperCase())
    }
    // A typed hex value: trimmed, "#" added when missing, then 4 or 7
    // characters long. Returns whether it was applied.
    function applyTypedHex(role, typed) {
        var text = String(typed).trim()
        if (text.length > 0 && text.charAt(0) !== "#")
            text = "#" + text
        if ((text.length !== 4 && text.length !== 7) || !Qt.color(text).valid)
            return false
        // Focus leaving an untouched field is no edit.
        if (Qt.colorEqual(text, roleHex(role.role)))
            return false
        applyRoleColor(role, text)
        return true
    }
    function pickRoleColor(role) {
        var picked = App.settingsCtrl.pickColor(roleHex(role.role))
        if (picked.length > 0)
            applyRoleColor(role, picked)
    }
    function importTheme() {
        var path = App.settingsCtrl.pickThemeImportPath()
        if (path.length === 0)
            return
        var text = App.settingsCtrl.importAndSaveTheme(path)
        if (text.length === 0) {
            toast("Failed to import theme JSON file", "error")
            return
        }
        try {
            var doc = JSON.parse(text)
            if (typeof doc.name === "string")
                selectedThemeName = doc.name
        } catch (e) {
            console.log("[Appearance] imported theme does not parse:", e)
        }
        toast("Theme imported and added to library")
    }
    function resetToDefault() {
        Theme.setPreset("light")
        App.settingsCtrl.saveThemePreference("light", "")
        selectedThemeName = "Light Minimalist"
        toast("Theme reset to Light Minimalist default")
    }
    function applyEntry(entry) {
        selectedThemeName = entry.name
        if (!entry.jsonString || !Theme.loadFromJson(entry.jsonString))
            return false
        App.settingsCtrl.saveThemePreference("custom", entry.jsonString)
        toast("Applied theme: " + entry.name)
        return true
    }
    function deleteEntry(entry) {
        var wasSelected = selectedThemeName === entry.name
        if (App.settingsCtrl.deleteCustomTheme(entry.filePath) && wasSelected)
            selectedThemeName = Theme.themeName ? Theme.themeName : "Light Minimalist"
    }
    function isActiveEntry(entry) {
        return String(Theme.themeName).toLowerCase() === String(entry.name).toLowerCase()
    }
    function isPairedEntry(entry) {
        var name = String(entry.name).toLowerCase()
        return name === pairedLightName.toLowerCase() || name === pairedDarkName.toLowerCase()
    }
    function openSaveDialog() {
        var name = Theme.themeName
        saveNameField.text = name === "Light Minimalist" || name === "Dark Graphite" || !name ? "My Theme" : name
        saveDialog.open()
    }
    function saveTheme() {
        var name = saveNameField.text.trim()
        if (name.length === 0) {
            toast("Please enter a theme name", "error")
            return
        }
        if (App.settingsCtrl.saveCurrentThemePreset(name, Theme.exportToJson(name, ""))) {
            saveDialog.close()
            selectedThemeName = name
            toast("Saved theme '" + name + "' to library")
        } else {
            toast("Failed to save theme preset", "error")
        }
    }

    // --- 1. title

    Text {
        textFormat: Text.PlainText
        text: "Appearance & Interface Themes"
        font.family: Theme.fontUi
        font.pixelSize: 15
        font.bold: true
        color: Theme.textPrimary
    }

    // --- 2. preset cards

    SectionTitle { text: "Theme Preset" }
    Row {
        id: presetRow
        width: parent.width
        spacing: 14
        ThemePresetCard {
            width: (presetRow.width - 2 * presetRow.spacing) / 3
            objectName: "presetLight"
            title: "Light Minimalist"
            mode: "light"
            canvasColor: tabAppearanceRoot.presets.light.canvas; borderTint: tabAppearanceRoot.presets.light.border
            surfaceColor: tabAppearanceRoot.presets.light.surface; textColor: tabAppearanceRoot.presets.light.text
            mutedColor: tabAppearanceRoot.presets.light.muted; accentColor: tabAppearanceRoot.presets.light.accent
            onChosen: tabAppearanceRoot.choosePreset("light")
        }
        ThemePresetCard {
            width: (presetRow.width - 2 * presetRow.spacing) / 3
            objectName: "presetDark"
            title: "Dark Graphite"
            mode: "dark"
            canvasColor: tabAppearanceRoot.presets.dark.canvas; borderTint: tabAppearanceRoot.presets.dark.border
            surfaceColor: tabAppearanceRoot.presets.dark.surface; textColor: tabAppearanceRoot.presets.dark.text
            mutedColor: tabAppearanceRoot.presets.dark.muted; accentColor: tabAppearanceRoot.presets.dark.accent
            onChosen: tabAppearanceRoot.choosePreset("dark")
        }
        ThemePresetCard {
            width: (presetRow.width - 2 * presetRow.spacing) / 3
            objectName: "presetCustom"
            title: "Custom Theme"
            mode: "custom"
            canvasColor: Theme.coreCanvas; borderTint: Theme.coreBorder; surfaceColor: Theme.coreSurface
            textColor: Theme.coreText; mutedColor: Theme.coreMuted; accentColor: Theme.coreAccent
            onChosen: tabAppearanceRoot.chooseCustomMode()
        }
    }

    // --- 3. pairing

    SectionTitle { text: "Quick Switch Pairing" }
    Row {
        width: parent.width
        spacing: 14
        ThemePairingSlot { objectName: "pairingLight"; dark: false; tab: tabAppearanceRoot }
        ThemePairingSlot { objectName: "pairingDark"; dark: true; tab: tabAppearanceRoot }
    }

    // --- 4. accent and colour roles

    SectionTitle { text: "Accent Color" }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: tabAppearanceRoot.accentChips
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool selected: Theme.accentHex === modelData.hex.toUpperCase()
                                                 || Theme.toHex(Theme.coreAccent) === modelData.hex.toUpperCase()
                objectName: "accentChip_" + modelData.name
                height: 30
                width: chipRow.implicitWidth + 20
                radius: 15
                color: selected ? Theme.colorAccentSubtle : Theme.bgSubtle
                border.width: selected ? 2 : 1
                border.color: selected ? Theme.colorAccent : Theme.borderColor
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12; height: 12; radius: 6
                        color: chip.modelData.hex
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.name
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        font.bold: chip.selected
                        color: Theme.textPrimary
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tabAppearanceRoot.chooseAccent(chip.modelData)
                }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
    Grid {
        id: roleGrid
        width: parent.width
        columns: 2
        columnSpacing: 14
        rowSpacing: 8
        Repeater {
            model: tabAppearanceRoot.colorRoles
            delegate: Rectangle {
                id: roleRow
                required property var modelData
                required property int index
                objectName: "colorRole" + index
                width: (roleGrid.width - roleGrid.columnSpacing) / 2
                height: 54
                radius: 8
                color: Theme.bgSubtle
                border.color: Theme.borderColor
                Rectangle {
                    id: roleSwatch
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34; height: 34; radius: 6
                    color: tabAppearanceRoot.roleColor(roleRow.modelData.role)
                    border.color: Theme.borderColor
                    MouseArea {
                        id: swatchArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabAppearanceRoot.pickRoleColor(roleRow.modelData)
                    }
                    KernovaToolTip {
                        shown: swatchArea.containsMouse
                        text: "Click to open Color Picker"
                        delay: 200
                    }
                }
                Column {
                    anchors.left: roleSwatch.right
                    anchors.leftMargin: 10
                    anchors.right: hexField.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: roleRow.modelData.title
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: roleRow.modelData.description
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        color: Theme.textMuted
                    }
                }
                TextField {
                    id: hexField
                    objectName: "hexField" + roleRow.index
                    anchors.right: pickButton.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 78
                    height: 30
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    text: tabAppearanceRoot.roleHex(roleRow.modelData.role)
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                    color: Theme.textPrimary
                    selectByMouse: true
                    background: Rectangle {
                        radius: 4
                        color: Theme.bgInput
                        border.color: hexField.activeFocus ? Theme.colorAccent : Theme.borderColor
                    }
                    // Shows the role's colour again after every edit, applied or not.
                    onEditingFinished: {
                        tabAppearanceRoot.applyTypedHex(roleRow.modelData, text)
                        text = Qt.binding(function() { return tabAppearanceRoot.roleHex(roleRow.modelData.role) })
                    }
                }
                Rectangle {
                    id: pickButton
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30; height: 30; radius: 4
                    color: pickArea.containsMouse ? Theme.bgHover : Theme.bgSurface
                    border.color: Theme.borderColor
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "\u25CF"
                        font.pixelSize: 12
                        color: tabAppearanceRoot.roleColor(roleRow.modelData.role)
                    }
                    MouseArea {
                        id: pickArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabAppearanceRoot.pickRoleColor(roleRow.modelData)
                    }
                    KernovaToolTip {
                        shown: pickArea.containsMouse
                        text: "Open Color Picker"
                        delay: 200
                    }
                }
            }
        }
    }

    // --- 5. backup and profiles

    SectionTitle { text: "Theme Backup & Profiles" }
    Row {
        spacing: 8
        SettingsButton { objectName: "saveThemeButton"; label: "Save Theme"; primary: true; onClicked: tabAppearanceRoot.openSaveDialog() }
        SettingsButton { objectName: "importThemeButton"; label: "Import Theme (JSON)..."; onClicked: tabAppearanceRoot.importTheme() }
        SettingsButton { objectName: "resetThemeButton"; label: "Reset to Default"; onClicked: tabAppearanceRoot.resetToDefault() }
    }

    // --- 6. library

    Item {
        width: parent.width
        height: libraryButtons.height
        SectionTitle { anchors.verticalCenter: parent.verticalCenter; text: "Theme Presets & Library" }
        Row {
            id: libraryButtons
            anchors.right: parent.right
            spacing: 8
            SettingsButton { label: "Open Folder"; onClicked: App.settingsCtrl.openThemesFolder() }
            SettingsButton { objectName: "refreshThemesButton"; label: "Refresh"; onClicked: App.settingsCtrl.refreshThemes() }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: tabAppearanceRoot.themes
            delegate: ThemeLibraryRow { tab: tabAppearanceRoot }
        }
    }

    // --- components

    component SectionTitle: Text {
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.bold: true
        color: Theme.textSecondary
    }

    Popup {
        id: saveDialog
        objectName: "saveThemeDialog"
        parent: tabAppearanceRoot.modalRoot ? tabAppearanceRoot.modalRoot : tabAppearanceRoot
        anchors.centerIn: parent
        width: 380
        height: 180
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
        onOpened: {
            saveNameField.selectAll()
            saveNameField.forceActiveFocus()
        }
        background: Rectangle { radius: 10; color: Theme.bgSurface; border.color: Theme.borderColor }
        contentItem: Column {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: "Save Theme"
                font.family: Theme.fontUi
                font.pixelSize: 14
                font.bold: true
                color: Theme.textPrimary
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Enter a name for your theme. It will be saved directly into presets library."
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
            TextField {
                id: saveNameField
                objectName: "saveNameField"
                width: parent.width
                height: 30
                placeholderText: "Enter theme name..."
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textPrimary
                placeholderTextColor: Theme.textMuted
                selectByMouse: true
                background: Rectangle {
                    radius: 4
                    color: Theme.bgInput
                    border.color: saveNameField.activeFocus ? Theme.colorAccent : Theme.borderColor
                }
                Keys.onReturnPressed: tabAppearanceRoot.saveTheme()
                Keys.onEnterPressed: tabAppearanceRoot.saveTheme()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SettingsButton { label: "Cancel"; height: 28; onClicked: saveDialog.close() }
                SettingsButton { objectName: "saveDialogSave"; label: "Save"; primary: true; height: 28; onClicked: tabAppearanceRoot.saveTheme() }
            }
        }
    }
}
