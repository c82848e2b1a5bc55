pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ".."
import "../Components"
import Kernova

// The outcome of a library restore: what was connected, what was restored
// per collection and tag, and the fonts still missing with the actions that
// can connect them. The data is read from the settings controller when the
// view opens and again whenever fonts waiting for their files are relinked.
// The counts are of distinct fonts, however often the backup named each.
Item {
    id: modal
    signal closed()

    // The settings controller the report comes from (tests give their own).
    property var controller: App.settingsCtrl

    property bool isOpen: false
    property int mappedCount: 0
    property int skippedCount: 0
    property string reportFilePath: ""
    property var lastReportData: null
    property var missingFontsList: []
    property int currentTab: 0
    property string searchQuery: ""
    property string syncSearchQuery: ""

    function count(key) {
        var v = lastReportData ? lastReportData[key] : undefined
        return typeof v === "number" ? v : 0
    }
    readonly property int collectionsCount: count("collectionsRestored")
    readonly property int collectionFontsCount: count("collectionFontsSynced")
    readonly property int tagsCount: count("tagsRestored")
    readonly property int tagFontsCount: count("tagFontsSynced")
    readonly property int notesCount: count("notesRestored")
    readonly property int licensesCount: count("licensesRestored")
    readonly property int favoritesCount: count("favoritesRestored")
    readonly property int favoriteFamiliesCount: count("favoriteFamiliesRestored")
    readonly property int favoritesAwaitingCount: count("favoritesAwaitingFiles")
    readonly property int styleOverridesCount: count("styleOverridesRestored")
    readonly property var syncedCollections: lastReportData && lastReportData.syncedCollections ? lastReportData.syncedCollections : []
    readonly property var syncedTags: lastReportData && lastReportData.syncedTags ? lastReportData.syncedTags : []
    readonly property int pendingRelinks: controller ? controller.pendingRelinkCount : 0
    readonly property bool showAddFolder: skippedCount > 0 || pendingRelinks > 0

    // Filters: trimmed, lower-cased; an empty query keeps everything.
    function matches(text, query) {
        return String(text === undefined || text === null ? "" : text).toLowerCase().indexOf(query) >= 0
    }
    readonly property var filteredMissing: {
        var q = searchQuery.trim().toLowerCase()
        if (q.length === 0)
            return missingFontsList
        return missingFontsList.filter(function(m) {
            return matches(m.name, q) || matches(m.postscriptName, q) || matches(m.collection, q) || matches(m.tags, q)
        })
    }
    function filterSynced(list) {
        var q = syncSearchQuery.trim().toLowerCase()
        if (q.length === 0)
            return list
        return list.filter(function(e) { return matches(e.name, q) })
    }
    readonly property var filteredCollections: filterSynced(syncedCollections)
    readonly property var filteredTags: filterSynced(syncedTags)

    function number(n) { return Number(n).toLocaleString(Qt.locale(), "f", 0) }
    function missingDetail(m) {
        var parts = []
        if (m.collection)
            parts.push("Collection: " + m.collection)
        if (m.tags)
            parts.push("Tags: " + m.tags)
        if (m.wasFavorite)
            parts.push("Favorite")
        return parts.length > 0 ? parts.join(" \u2022 ") : "Saved in library"
    }

    // `mapped` and `skipped` (references, as the restore signal gives them)
    // stand only when the controller has no report.
    function open(mapped, skipped, reportPath) {
        reportFilePath = typeof reportPath === "string" ? reportPath : ""
        currentTab = 0
        searchQuery = ""
        syncSearchQuery = ""
        reload(mapped, skipped)
        isOpen = true
        forceActiveFocus()
    }
    function reload(mapped, skipped) {
        lastReportData = controller ? controller.getLastRestoreReport() : null
        missingFontsList = controller ? controller.getMissingFontsList() : []
        var known = lastReportData && typeof lastReportData.fontsConnected === "number"
        if (known) {
            mappedCount = lastReportData.fontsConnected
            skippedCount = lastReportData.fontsMissing
        } else if (mapped !== undefined) {
            mappedCount = typeof mapped === "number" ? mapped : 0
            skippedCount = typeof skipped === "number" ? skipped : 0
        }
    }
    Connections {
        target: modal.controller
        ignoreUnknownSignals: true
        function onPendingRelinkCountChanged() {
            if (modal.isOpen)
                modal.reload()
        }
    }
    function close() {
        if (!isOpen)
            return
        isOpen = false
        closed()
    }
    function copyReport() {
        controller.copyRestoreReportToClipboard()
        controller.triggerToast("Synchronization report copied to clipboard")
    }

    anchors.fill: parent
    z: 10012
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    Keys.onEscapePressed: close()

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: modal.close() }
    }

    component Tile: Rectangle {
        id: tile
        property string label
        property string value
        property string caption
        property color valueColor: Theme.textPrimary
        radius: 10
        color: Theme.bgSubtle
        border.color: Theme.borderColor
        Column {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 7
            spacing: 0
            Text { text: tile.label; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textMuted }
            Text { text: tile.value; font.family: Theme.fontUi; font.pixelSize: 18; font.bold: true; color: tile.valueColor }
            Text { text: tile.caption; font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted; elide: Text.ElideRight; width: parent.width }
        }
    }

    component ActionButton: Rectangle {
        id: button
        property string label
        property bool primary: false
        signal clicked()
        implicitWidth: Math.max(90, labelText.implicitWidth + 24)
        height: 32
        radius: 8
        color: primary ? Theme.colorAccent : (area.containsMouse ? Theme.bgHover : Theme.bgSubtle)
        border.color: primary ? Theme.colorAccent : Theme.borderColor
        Text {
            id: labelText
            anchors.centerIn: parent
            text: button.label
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.bold: button.primary
            color: button.primary ? Theme.textOnAccent : Theme.textPrimary
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: button.clicked() }
    }

    component SearchField: Rectangle {
        id: field
        property alias text: input.text
        property string placeholder
        height: 34
        radius: 8
        color: Theme.bgInput
        border.color: input.activeFocus ? Theme.borderFocus : Theme.borderColor
        TextInput {
            id: input
            anchors.left: parent.left
            anchors.right: clear.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 10
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textPrimary
            clip: true
            Text {
                visible: input.text.length === 0
                text: field.placeholder
                font: input.font
                color: Theme.textMuted
            }
        }
        Text {
            id: clear
            objectName: "clearSearch"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length > 0
            text: "\u2715"
            color: Theme.textMuted
            MouseArea { anchors.fill: parent; onClicked: input.text = "" }
        }
    }

    Rectangle {
        id: card
        objectName: "reportCard"
        anchors.centerIn: parent
        width: Math.min(680, modal.width - 48)
        height: Math.min(560, modal.height - 48)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Text { text: "Library Organization Restored"; font.family: Theme.fontUi; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.textPrimary }
                    Text {
                        width: parent.width
                        text: "Your collections, tags, favorites, notes, and licenses have been synchronized."
                        font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted; wrapMode: Text.WordWrap
                    }
                }
                Rectangle {
                    width: 28; height: 28; radius: 14
                    color: closeArea.containsMouse ? Theme.bgHover : "transparent"
                    Text { anchors.centerIn: parent; text: "\u2715"; color: Theme.textMuted }
                    MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; onClicked: modal.close() }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                height: 34
                radius: 8
                color: Theme.bgSubtle
                Row {
                    anchors.fill: parent
                    anchors.margins: 3
                    Repeater {
                        model: [
                            { title: "Summary", badge: 0 },
                            { title: "Synced Data", badge: modal.collectionsCount + modal.tagsCount },
                            { title: "Missing Font Files", badge: modal.skippedCount }
                        ]
                        delegate: Rectangle {
                            id: tabItem
                            required property int index
                            required property var modelData
                            width: (parent.width) / 3
                            height: parent.height
                            radius: 6
                            color: modal.currentTab === tabItem.index ? Theme.bgSurface : "transparent"
                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                Text {
                                    text: tabItem.modelData.title
                                    font.family: Theme.fontUi; font.pixelSize: 12
                                    font.bold: modal.currentTab === tabItem.index
                                    color: Theme.textPrimary
                                }
                                Rectangle {
                                    objectName: "tabBadge" + tabItem.index
                                    visible: tabItem.modelData.badge > 0
                                    width: badgeText.implicitWidth + 10; height: 16; radius: 8
                                    color: modal.currentTab === tabItem.index ? Theme.accentOrange : Theme.bgActive
                                    Text {
                                        id: badgeText
                                        anchors.centerIn: parent
                                        text: modal.number(tabItem.modelData.badge)
                                        font.pixelSize: 10; font.bold: true
                                        color: modal.currentTab === tabItem.index ? Theme.textOnAccent : Theme.textPrimary
                                    }
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: modal.currentTab = tabItem.index }
                        }
                    }
                }
            }

            // Summary.
            ColumnLayout {
                visible: modal.currentTab === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Tile { objectName: "connectedTile"; Layout.fillWidth: true; height: 68; label: "CONNECTED FONTS"; value: modal.number(modal.mappedCount); caption: "Linked to folders & cloud catalog"; valueColor: Theme.colorSuccess }
                    Tile { objectName: "missingTile"; Layout.fillWidth: true; height: 68; label: "MISSING FONT FILES"; value: modal.number(modal.skippedCount); caption: "Files not present on this device"; valueColor: modal.skippedCount > 0 ? Theme.accentOrange : Theme.textPrimary }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Tile { Layout.fillWidth: true; height: 60; label: "COLLECTIONS"; value: modal.number(modal.collectionsCount); caption: modal.number(modal.collectionFontsCount) + " fonts synced" }
                    Tile { Layout.fillWidth: true; height: 60; label: "TAGS"; value: modal.number(modal.tagsCount); caption: modal.number(modal.tagFontsCount) + " fonts synced" }
                    Tile { Layout.fillWidth: true; height: 60; label: "NOTES & LICENSES"; value: modal.number(modal.notesCount) + " / " + modal.number(modal.licensesCount); caption: "Notes / Licenses" }
                    Tile { Layout.fillWidth: true; height: 60; objectName: "favoritesTile"; label: "FAVORITES & STYLES"; value: modal.number(modal.favoritesCount); caption: modal.favoritesAwaitingCount > 0 ? modal.number(modal.favoritesAwaitingCount) + " awaiting files" : modal.number(modal.styleOverridesCount) + " style overrides" }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 10
                    color: Theme.bgSubtle
                    border.color: Theme.borderColor
                    Column {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        Text {
                            text: modal.skippedCount > 0 ? "About Missing Font Files" : "All Organization Synchronized"
                            font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary
                            text: modal.skippedCount > 0
                                  ? "Some fonts in your saved collections and tags are not currently present in your font folders on this computer. All collection, tag (including custom tags), and favorite assignments have been preserved. Once you add the folder containing these font files, Kernova will connect them automatically."
                                  : "All collections, tags (including user-created tags), font notes, licenses, and typography style overrides were matched and linked successfully to your local font library."
                        }
                        Repeater {
                            model: modal.skippedCount > 0
                                   ? [{ title: "View Synced Collections & Tags", action: "Inspect", tab: 1 },
                                      { title: "View Missing Font Files", action: "Missing List", tab: 2 }]
                                   : [{ title: "View Synced Collections & Tags", action: "Inspect", tab: 1 }]
                            delegate: Item {
                                id: linkRow
                                required property int index
                                required property var modelData
                                objectName: "linkRow" + index
                                width: parent.width
                                height: 26
                                Text { anchors.verticalCenter: parent.verticalCenter; text: linkRow.modelData.title; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textPrimary }
                                Text { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: linkRow.modelData.action + " \u2192"; font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true; color: Theme.colorAccentText }
                                MouseArea { anchors.fill: parent; onClicked: modal.currentTab = linkRow.modelData.tab }
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ActionButton { label: "Copy Sync Report"; onClicked: modal.copyReport() }
                    Item { Layout.fillWidth: true }
                    ActionButton { objectName: "summaryAddFolder"; visible: modal.showAddFolder; primary: true; label: "Add Missing Fonts Folder..."; onClicked: modal.controller.locateAndRegisterMissingFolder() }
                    ActionButton { objectName: "summaryDone"; label: "Done"; implicitWidth: modal.skippedCount > 0 ? 90 : 120; onClicked: modal.close() }
                }
            }

            // Synced data.
            ColumnLayout {
                visible: modal.currentTab === 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10
                SearchField {
                    objectName: "syncSearch"
                    Layout.fillWidth: true
                    placeholder: "Search synced collections and tags..."
                    onTextChanged: modal.syncSearchQuery = text
                }
                ListView {
                    id: syncedList
                    objectName: "syncedList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: {
                        var rows = []
                        if (modal.filteredCollections.length > 0) {
                            rows.push({ kind: "heading", text: "COLLECTIONS (" + modal.filteredCollections.length + ")" })
                            modal.filteredCollections.forEach(function(c) { rows.push({ kind: "collection", item: c }) })
                        }
                        if (modal.filteredTags.length > 0) {
                            rows.push({ kind: "heading", text: "TAGS (" + modal.filteredTags.length + ")" })
                            modal.filteredTags.forEach(function(t) { rows.push({ kind: "tag", item: t }) })
                        }
                        rows.push({ kind: "heading", text: "NOTES & LICENSING DATA" })
                        rows.push({ kind: "metric", text: "Font Notes", value: modal.number(modal.notesCount) + " notes restored" })
                        rows.push({ kind: "metric", text: "Font Licenses", value: modal.number(modal.licensesCount) + " licenses restored" })
                        rows.push({ kind: "heading", text: "FAVORITES & CUSTOM METADATA" })
                        rows.push({ kind: "metric", text: "Favorites", value: modal.number(modal.favoritesCount) + " fonts, " + modal.number(modal.favoriteFamiliesCount) + " families" })
                        rows.push({ kind: "metric", text: "Style Overrides", value: modal.number(modal.styleOverridesCount) + " custom classifications" })
                        return rows
                    }
                    delegate: Item {
                        id: syncedRow
                        required property var modelData
                        width: syncedList.width
                        height: syncedRow.modelData.kind === "heading" ? 28 : 36
                        Text {
                            visible: syncedRow.modelData.kind === "heading"
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 4
                            text: syncedRow.modelData.text || ""
                            font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textMuted
                        }
                        Rectangle {
                            visible: syncedRow.modelData.kind !== "heading"
                            anchors.fill: parent
                            anchors.bottomMargin: 2
                            radius: 6
                            color: Theme.bgSubtle
                            KernovaIcon {
                                id: rowIcon
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: syncedRow.modelData.kind === "collection" ? 16 : 0
                                visible: syncedRow.modelData.kind === "collection"
                                name: "folder"
                                size: 16
                            }
                            Text {
                                anchors.left: rowIcon.right
                                anchors.leftMargin: syncedRow.modelData.kind === "collection" ? 8 : 0
                                anchors.verticalCenter: parent.verticalCenter
                                font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary
                                text: syncedRow.modelData.kind === "collection" ? (syncedRow.modelData.item.name || "Untitled Collection")
                                     : syncedRow.modelData.kind === "tag" ? (syncedRow.modelData.item.name || "Untitled Tag")
                                     : (syncedRow.modelData.text || "")
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Rectangle {
                                    visible: syncedRow.modelData.kind === "tag" && syncedRow.modelData.item.isCustom === true
                                    width: customText.implicitWidth + 10; height: 18; radius: 9
                                    color: Theme.colorAccentSubtle
                                    Text { id: customText; anchors.centerIn: parent; text: "CUSTOM"; font.pixelSize: 9; font.bold: true; color: Theme.colorAccentText }
                                }
                                Rectangle {
                                    visible: syncedRow.modelData.kind === "collection" || syncedRow.modelData.kind === "tag"
                                    width: fontsText.implicitWidth + 10; height: 18; radius: 9
                                    color: Theme.bgActive
                                    Text {
                                        id: fontsText
                                        anchors.centerIn: parent
                                        text: syncedRow.modelData.item ? modal.number(syncedRow.modelData.item.fontCount) + " FONTS" : ""
                                        font.pixelSize: 9; font.bold: true
                                        color: syncedRow.modelData.item && syncedRow.modelData.item.fontCount > 0 ? Theme.textPrimary : Theme.textMuted
                                    }
                                }
                                Text {
                                    visible: syncedRow.modelData.kind === "metric"
                                    text: syncedRow.modelData.value || ""
                                    font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    ActionButton { label: "Copy Sync Report"; onClicked: modal.copyReport() }
                    Item { Layout.fillWidth: true }
                    ActionButton { label: "Done"; implicitWidth: 100; onClicked: modal.close() }
                }
            }

            // Missing font files.
            ColumnLayout {
                visible: modal.currentTab === 2
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10
                SearchField {
                    objectName: "missingSearch"
                    Layout.fillWidth: true
                    placeholder: "Search missing fonts by name, collection, or tag..."
                    onTextChanged: modal.searchQuery = text
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListView {
                        id: missingView
                        objectName: "missingList"
                        anchors.fill: parent
                        clip: true
                        model: modal.filteredMissing
                        delegate: Rectangle {
                            id: missingRow
                            required property var modelData
                            width: missingView.width
                            height: 46
                            radius: 6
                            color: Theme.bgSubtle
                            Column {
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.right: missingBadge.left
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    width: parent.width; elide: Text.ElideRight
                                    text: missingRow.modelData.name || missingRow.modelData.postscriptName || "Unknown Font"
                                    font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary
                                }
                                Text {
                                    width: parent.width; elide: Text.ElideRight
                                    text: modal.missingDetail(missingRow.modelData)
                                    font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted
                                }
                            }
                            Rectangle {
                                id: missingBadge
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: missingText.implicitWidth + 10; height: 18; radius: 9
                                color: Theme.colorWarningBg
                                Text { id: missingText; anchors.centerIn: parent; text: "MISSING FILE"; font.pixelSize: 9; font.bold: true; color: Theme.colorWarningText }
                            }
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: modal.filteredMissing.length === 0
                        text: modal.missingFontsList.length > 0 ? "No fonts match your search filter."
                                                                 : "No missing font files. All library items connected!"
                        font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    ActionButton {
                        label: "Copy Missing List"
                        onClicked: {
                            modal.controller.copyMissingFontsToClipboard()
                            modal.controller.triggerToast("Missing fonts list copied to clipboard")
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ActionButton { primary: true; label: "Add Missing Fonts Folder..."; onClicked: modal.controller.locateAndRegisterMissingFolder() }
                    ActionButton { label: "Done"; implicitWidth: 80; onClicked: modal.close() }
                }
            }
        }
    }
}
