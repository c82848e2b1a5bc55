pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "Sidebar"
import Kernova

// The left column of the main window: the greeting, the library views with
// their counts, the tools, and the collections and watched folders, which
// share the height left through a splitter. Below 120 units wide it shows
// icons only.
Rectangle {
    id: sidebar

    // The catalogue, the settings controller and the main window; tests give
    // their own.
    property var catalog: App.catalogModel
    property var settings: App.settingsCtrl
    required property var win
    // The clock the greeting reads.
    property var now: function() { return new Date() }

    property bool collapsed: false
    readonly property bool compact: width < 120

    property bool libraryCollapsed: false
    property bool toolsCollapsed: false
    property bool collectionsCollapsed: false
    property bool foldersCollapsed: false
    property real tagsHeightRatio: 0.5
    property var collapsedCollectionIds: ({})
    property var collectionParentMap: ({})
    property var draggedCollection: null
    property bool isDraggingCollection: false
    property string lastToast: ""
    // Bumped every minute so the greeting follows the clock.
    property int minuteTick: 0

    signal settingsRequested(int tabIndex)
    signal visualMatcherRequested()
    signal fontDoctorRequested()
    signal foundryDesignerRequested()
    signal collectionSettingsRequested(var collectionId, string name, string colour)
    signal printCollectionRequested(var collectionId, string name)

    color: Theme.bgSurface
    clip: true

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.borderColor
    }

    // ---- Display rules ---------------------------------------------------
    function formatCount(value) {
        var n = Number(value)
        if (value === undefined || value === null || value === "" || isNaN(n))
            return "0"
        var negative = n < 0
        var digits = String(Math.floor(Math.abs(n)))
        var out = ""
        while (digits.length > 3) {
            out = "," + digits.slice(-3) + out
            digits = digits.slice(0, -3)
        }
        return (negative ? "-" : "") + digits + out
    }

    function greetingPrefixAt(date) {
        var minutes = date.getHours() * 60 + date.getMinutes()
        if (minutes >= 4 * 60 && minutes < 12 * 60)
            return "Good morning,"
        if (minutes >= 12 * 60 && minutes < 17 * 60)
            return "Good afternoon,"
        return "Good evening,"
    }

    function plainText(v) { return v === undefined || v === null ? "" : String(v) }

    function firstName() {
        var own = plainText(settings.userFirstName).trim()
        if (own.length > 0)
            return own
        var mail = plainText(settings.accountEmail)
        var at = mail.indexOf("@")
        if (at > 0) {
            var local = mail.slice(0, at).split(/[._-]/)[0]
            if (local.length > 0)
                return local.charAt(0).toUpperCase() + local.slice(1)
        }
        return "Creator"
    }

    function greetingText() {
        var prefix = plainText(settings.greetingPrefix)
        return (prefix.length > 0 ? prefix : greetingPrefixAt(now())) + " " + firstName()
    }

    readonly property bool greetingShown: !compact && settings.showSidebarGreeting !== false

    function textColorOn(colour) {
        var hex = String(colour).replace("#", "")
        if (hex.length === 8)
            hex = hex.slice(2)
        if (hex.length !== 6)
            return Theme.textPrimary
        var r = parseInt(hex.slice(0, 2), 16), g = parseInt(hex.slice(2, 4), 16), b = parseInt(hex.slice(4, 6), 16)
        return (r * 299 + g * 587 + b * 114) / 1000 > 155 ? Theme.textPrimary : Theme.colorWhite
    }

    function toast(message, icon) {
        lastToast = message
        win.showStatusToast(message, icon)
    }


    // ---- LIBRARY ---------------------------------------------------------
    readonly property int recentFrame: catalog.recentTimeFrame
    readonly property var libraryEntries: {
        var frameSuffix = ["", " (1D)", " (7D)", " (30D)"][recentFrame] || ""
        var frameTip = ["", " - Today (24h)", " - This Week (7d)", " - This Month (30d)"][recentFrame] || ""
        var list = [
            { name: "TROVES", view: 0, icon: "inventory_2", count: catalog.totalCount },
            { name: "System Fonts", view: 9, icon: "computer", count: catalog.systemCount },
            { name: "Active Fonts", view: 1, icon: "bolt", count: catalog.activeCount },
            { name: "Favorites", view: 2, icon: "favorite_border", count: catalog.favoriteCount }
        ]
        if (settings.enableGoogleFonts !== false)
            list.push({ name: "Google Fonts", view: 3, icon: "public",
                        count: catalog.googleCount < 0 ? "" : catalog.googleCount })
        list.push({ name: "Recently Used" + frameSuffix, tipName: "Recently Used" + frameTip, view: 10,
                    icon: "history", count: catalog.recentCount })
        list.push({ name: "Most Used", view: 11, icon: "trending_up", count: catalog.mostUsedCount })
        return list
    }

    function showView(view) {
        catalog.filterMode = view
    }

    function libraryMenuItems(view) {
        var c = catalog
        switch (view) {
        case 0:
            return [
                { text: "Activate All", action: function() { c.activateTroves(true) } },
                { text: "Deactivate All", action: function() { c.activateTroves(false) } },
                { text: "Select All", action: function() { c.selectTroves() } },
                { text: "Add to Favorites", action: function() { c.favoriteTroves() } }
            ]
        case 1:
            return [
                { text: "Activate All", action: function() { c.activateActiveFonts(true) } },
                { text: "Deactivate All", action: function() { c.activateActiveFonts(false) } },
                { text: "Select All", action: function() { c.selectActiveFonts() } },
                { text: "Add to Favorites", action: function() { c.favoriteActiveFonts() } }
            ]
        case 2:
            return [
                { text: "Activate All", action: function() { c.activateFavorites(true) } },
                { text: "Deactivate All", action: function() { c.activateFavorites(false) } },
                { text: "Select All", action: function() { c.selectFavorites() } },
                { text: "Clear Favorites", action: function() { c.clearAllFavorites() } }
            ]
        case 10:
            var frames = ["All Time", "Today (Last 24 Hours)", "This Week (Last 7 Days)", "This Month (Last 30 Days)"]
            var items = []
            frames.forEach(function(label, i) {
                items.push({ text: label, checked: sidebar.recentFrame === i,
                             action: function() { c.recentTimeFrame = i; sidebar.showView(10) } })
            })
            items.push({ isSeparator: true })
            items.push({ text: "Clear Recent History", action: function() { c.clearRecentHistory() } })
            return items
        case 11:
            return [{ text: "Clear Most Used History", action: function() { c.clearMostUsedHistory() } }]
        }
        return []
    }

    function openMenu(items, item, x, y) {
        if (items.length === 0)
            return
        contextMenu.items = items
        var p = item.mapToItem(sidebar, x, y)
        contextMenu.x = Math.min(p.x, Math.max(0, sidebar.width - contextMenu.width))
        contextMenu.y = p.y
        contextMenu.open()
    }

    // ---- COLLECTIONS -----------------------------------------------------
    readonly property var collectionList: {
        var list = catalog.collections
        return list && list.length !== undefined ? list : []
    }
    readonly property var collectionTree: buildCollectionTree(collectionList, collapsedCollectionIds, collectionParentMap)

    // Nodes in display order: each collection once, children after their
    // parent while it is unfolded and above depth 6.
    function buildCollectionTree(list, collapsedIds, parentMap) {
        var nodes = {}, order = []
        for (var i = 0; i < list.length; ++i) {
            var e = list[i]
            if (!e || !e.id || nodes[e.id])
                continue
            nodes[e.id] = { entry: e, children: [] }
            order.push(e.id)
        }
        var roots = []
        order.forEach(function(id) {
            var e = nodes[id].entry
            var parent = e.parentId !== undefined && e.parentId !== null ? String(e.parentId) : (parentMap[id] || "")
            if (parent.length > 0 && parent !== id && nodes[parent])
                nodes[parent].children.push(id)
            else
                roots.push(id)
        })
        var out = [], seen = {}
        var shownId = sidebar.catalog.filterMode === 7 ? sidebar.catalog.activeCollectionId : ""
        function walk(id, depth) {
            if (seen[id])
                return
            seen[id] = true
            var n = nodes[id], e = n.entry
            var expanded = !collapsedIds[id]
            out.push({ id: id, name: e.name || "", color: e.color || Theme.accentHex, icon: e.icon || "folder",
                       parentId: e.parentId || parentMap[id] || "", depth: depth,
                       hasChildren: n.children.length > 0, isExpanded: expanded,
                       count: e.count !== undefined ? e.count : 0, isActive: shownId === id })
            if (expanded && depth < 6)
                n.children.forEach(function(child) { walk(child, depth + 1) })
        }
        roots.forEach(function(id) { walk(id, 0) })
        return out
    }

    function toggleCollectionFold(id) {
        var next = Object.assign({}, collapsedCollectionIds)
        if (next[id])
            delete next[id]
        else
            next[id] = true
        collapsedCollectionIds = next
        catalog.toggleCollectionExpansion(id)
    }
    function unfoldCollection(id) {
        if (!collapsedCollectionIds[id])
            return
        toggleCollectionFold(id)
    }

    function nodeById(id) {
        for (var i = 0; i < collectionList.length; ++i)
            if (collectionList[i].id === id)
                return collectionList[i]
        return null
    }

    function createCollectionNamed(name) {
        var trimmed = String(name).trim()
        if (trimmed.length === 0)
            return false
        catalog.createCollection(trimmed)
        // The new collection is brought into view, even below the section's edge.
        Qt.callLater(revealCollectionNamed, trimmed)
        return true
    }
    function revealCollectionNamed(name) {
        var tree = collectionTree
        for (var i = tree.length - 1; i >= 0; --i) {
            if (tree[i].name === name) {
                collectionView.positionViewAtIndex(i, ListView.Contain)
                return
            }
        }
    }
    function createSubCollectionNamed(parentId, name) {
        var trimmed = String(name).trim()
        if (trimmed.length === 0)
            return false
        unfoldCollection(parentId)
        catalog.createSubCollection(parentId, trimmed)
        return true
    }

    // A dragged collection may land on `targetId` ("" for the top level).
    function canDropCollection(sourceId, targetId) {
        return sourceId.length > 0 && sourceId !== targetId
               && catalog.canReparentCollection(sourceId, targetId)
    }
    function moveCollection(sourceId, targetId) {
        if (!canDropCollection(sourceId, targetId) || !catalog.reparentCollection(sourceId, targetId))
            return false
        var source = nodeById(sourceId)
        var sourceName = source ? source.name : sourceId
        var map = Object.assign({}, collectionParentMap)
        map[sourceId] = targetId
        collectionParentMap = map
        if (targetId.length > 0) {
            unfoldCollection(targetId)
            var target = nodeById(targetId)
            toast("Moved " + sourceName + " into " + (target ? target.name : targetId), "drive_file_move")
        } else {
            toast("Moved " + sourceName + " to top level", "drive_file_move")
        }
        return true
    }
    function addDroppedFiles(collectionId, name, urls) {
        var added = catalog.addDroppedFontsToCollection(collectionId, urls)
        if (added > 0)
            toast("Added " + Theme.counted(added, "font") + " to " + name, "folder")
        return added
    }
    function deleteCollectionConfirmed(id, cascade) {
        catalog.deleteCollection(id, cascade)
        var folded = Object.assign({}, collapsedCollectionIds)
        delete folded[id]
        collapsedCollectionIds = folded
        var parents = Object.assign({}, collectionParentMap)
        delete parents[id]
        collectionParentMap = parents
    }

    function collectionMenuItems(node) {
        var c = catalog
        var items = [{ text: "New Sub-collection...", action: function() { subCollectionPopup.openFor(node) } }]
        if (node.parentId && node.parentId.length > 0)
            items.push({ text: "Move to Top Level", action: function() { sidebar.moveCollection(node.id, "") } })
        items.push({ isSeparator: true })
        items.push({ text: "Activate All", action: function() { c.activateCollection(node.id, true) } })
        items.push({ text: "Deactivate All", action: function() { c.activateCollection(node.id, false) } })
        items.push({ text: "Add to Favorites", action: function() { c.favoriteCollection(node.id) } })
        items.push({ isSeparator: true })
        items.push({ text: "Print Collection Catalog...", action: function() { sidebar.printCollectionRequested(node.id, node.name) } })
        items.push({ text: "Delete Collection", action: function() { deletePopup.openFor(node) } })
        return items
    }

    // ---- FOLDERS ---------------------------------------------------------
    readonly property var folderList: {
        var list = catalog.watchedFolders
        return list && list.length !== undefined ? list : []
    }
    readonly property var rootFolders: folderList.filter(function(f) { return (f.depth || 0) === 0 })

    function folderTooltip(f) {
        if (f.isOnline === false)
            return (f.name || f.path) + " (Disconnected / Drive Offline)"
        return f.path
    }
    function cloudIconOf(provider) {
        var p = String(provider || "").toLowerCase()
        if (p === "googledrive") return "add_to_drive"
        if (p === "dropbox") return "cloud_sync"
        if (p === "onedrive") return "cloud"
        if (p === "adobe" || p === "creativecloud") return "brush"
        return p.length > 0 ? "cloud" : ""
    }
    function folderMenuItems(f) {
        var c = catalog
        return [
            { text: "Activate All", action: function() { c.activateFolder(f.path, true) } },
            { text: "Deactivate All", action: function() { c.activateFolder(f.path, false) } },
            { text: "Add to Favorites", action: function() { c.favoriteFolder(f.path) } }
        ]
    }
    // A drop is sorted by the catalogue: its folders become watched folders
    // at once; the first archive, or else the font files, open the import
    // dialog. Returns how many folders were added.
    function handleFolderDrop(urls) {
        var sorted = catalog.classifyDroppedUrls(urls)
        var folders = sorted.folders || []
        var zips = sorted.zips || []
        var fonts = sorted.fonts || []
        for (var i = 0; i < folders.length; ++i)
            catalog.addWatchedFolder(folders[i])
        if (zips.length > 0)
            win.openFontImport("zip", [zips[0]])
        else if (fonts.length > 0)
            win.openFontImport("fonts", fonts)
        return folders.length
    }

    Timer {
        interval: 60000
        repeat: true
        running: sidebar.greetingShown
        onTriggered: sidebar.minuteTick++
    }

    KernovaDropdown { id: contextMenu; menuWidth: 230 }

    // ---- Layout ----------------------------------------------------------
    Column {
        id: topColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 10
        spacing: 2

        // In compact form the mark heads the column and shows the whole
        // library; in full form the window's title bar carries it.
        Item {
            width: parent.width
            height: sidebar.compact ? 34 : 0
            visible: sidebar.compact
            KernovaLogo {
                id: logo
                objectName: "sidebarLogo"
                x: sidebar.compact ? (parent.width - width) / 2 : 16
                anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22
                MouseArea {
                    anchors.fill: parent
                    enabled: sidebar.compact
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sidebar.showView(0)
                }
            }
            Text {
                visible: !sidebar.compact
                anchors.left: logo.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Kernova"
                font.family: Theme.fontUi
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "sidebarGreeting"
            visible: sidebar.greetingShown
            x: 16
            width: parent.width - 32
            text: sidebar.minuteTick >= 0 ? sidebar.greetingText() : ""
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.textSecondary
            bottomPadding: 6
        }

        SidebarSectionHeader {
            sidebarView: sidebar
            title: "LIBRARY"
            folded: sidebar.libraryCollapsed
            onToggled: sidebar.libraryCollapsed = !sidebar.libraryCollapsed
        }
        Repeater {
            model: sidebar.libraryCollapsed ? [] : sidebar.libraryEntries
            delegate: SidebarNavRow {
                id: libraryRow
                sidebarView: sidebar
                required property var modelData
                objectName: "libraryRow_" + modelData.view
                label: modelData.name
                iconName: modelData.icon
                // An unknown count ("") shows no number.
                countText: modelData.count === "" ? "" : sidebar.formatCount(modelData.count)
                active: sidebar.catalog.filterMode === modelData.view
                tooltip: (modelData.tipName || modelData.name) + (countText ? " (" + countText + ")" : "")
                onClicked: sidebar.showView(modelData.view)
                onRightClicked: function(mx, my) { sidebar.openMenu(sidebar.libraryMenuItems(modelData.view), libraryRow, mx, my) }
            }
        }

        SidebarSectionHeader {
            sidebarView: sidebar
            title: "TOOLS & LABS"
            folded: sidebar.toolsCollapsed
            onToggled: sidebar.toolsCollapsed = !sidebar.toolsCollapsed
        }
        Repeater {
            model: sidebar.toolsCollapsed ? [] : [
                { name: "Visual Matcher", icon: "image_search", tip: "Visual Matcher", key: "matcher" },
                { name: "Font Doctor & Vault", icon: "healing", tip: "Font Doctor & Vault", key: "doctor" },
                { name: "Foundry & Designers", icon: "apartment", tip: "Foundry & Designer Index", key: "foundry" }
            ]
            delegate: SidebarNavRow {
                sidebarView: sidebar
                required property var modelData
                objectName: "toolRow_" + modelData.key
                label: modelData.name
                iconName: modelData.icon
                tooltip: modelData.tip
                onClicked: {
                    if (modelData.key === "matcher") sidebar.visualMatcherRequested()
                    else if (modelData.key === "doctor") sidebar.fontDoctorRequested()
                    else sidebar.foundryDesignerRequested()
                }
            }
        }
        Item { width: 1; height: 6 }
    }

    // The two sections share what is left below the lists.
    Item {
        id: sections
        objectName: "sidebarSections"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topColumn.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6

        readonly property real headerHeight: 28
        readonly property real minBody: sidebar.compact ? 30 : 40
        readonly property bool bothOpen: !sidebar.collectionsCollapsed && !sidebar.foldersCollapsed
        readonly property real bodySpace: Math.max(0, height - 2 * headerHeight - (bothOpen ? 8 : 0))
        readonly property real collectionsBody: sidebar.collectionsCollapsed ? 0
            : sidebar.foldersCollapsed ? bodySpace
            : Math.max(minBody, Math.min(bodySpace - minBody, bodySpace * sidebar.tagsHeightRatio))
        readonly property real foldersBody: sidebar.foldersCollapsed ? 0 : bodySpace - collectionsBody

        // COLLECTIONS header: folds the section, "+" creates a collection;
        // dropping a collection here moves it to the top level.
        SidebarSectionHeader {
            id: collectionsHeader
            objectName: "collectionsHeader"
            sidebarView: sidebar
            y: 0
            title: "COLLECTIONS"
            iconName: "collections_bookmark"
            folded: sidebar.collectionsCollapsed
            foldTooltip: sidebar.compact ? "" : (folded ? "Expand Collections" : "Collapse Collections")
            addTooltip: "Create New Collection"
            onToggled: sidebar.collectionsCollapsed = !sidebar.collectionsCollapsed
            onAddClicked: newCollectionPopup.open()
            onRightClicked: if (sidebar.compact) newCollectionPopup.open()
            DropArea {
                anchors.fill: parent
                keys: ["application/x-kernova-collection-id"]
                onEntered: function(drag) { drag.accepted = sidebar.canDropCollection(sidebar.dragSource(drag), "") }
                onDropped: function(drop) {
                    var source = sidebar.dragSource(drop)
                    drop.accept(Qt.MoveAction)
                    Qt.callLater(sidebar.moveCollection, source, "")
                }
            }
        }

        ListView {
            id: collectionView
            objectName: "collectionView"
            anchors.left: parent.left
            anchors.right: parent.right
            y: sections.headerHeight
            height: sections.collectionsBody
            visible: height > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.collectionTree
            // Shown whenever rows lie outside the section, so a row cut at its
            // edge says there is more.
            ScrollBar.vertical: ScrollBar {
                objectName: "collectionScrollBar"
                policy: collectionView.contentHeight > collectionView.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            delegate: SidebarCollectionRow {
                required property var modelData
                node: modelData
                width: collectionView.width
                sidebarView: sidebar
                onSubCollectionRequested: subCollectionPopup.openFor(node)
                onDeleteRequested: deletePopup.openFor(node)
            }

            Text {
                objectName: "noCollectionsText"
                visible: sidebar.collectionTree.length === 0 && !sidebar.compact
                anchors.left: parent.left
                anchors.leftMargin: 18
                y: 6
                text: "No collections created yet"
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
        }

        // Shown while a nested collection is dragged.
        Rectangle {
            objectName: "topLevelDropZone"
            visible: sidebar.isDraggingCollection && sidebar.draggedCollection !== null
                     && String(sidebar.draggedCollection.parentId || "").length > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            y: sections.headerHeight + Math.max(0, collectionView.height - height)
            height: 30
            radius: Theme.radiusMd
            color: Theme.colorAccentSubtle
            border.color: Theme.colorAccentBorder
            Text {
                anchors.centerIn: parent
                text: "Drop here to move to top level"
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.colorAccentText
            }
            DropArea {
                anchors.fill: parent
                keys: ["application/x-kernova-collection-id"]
                onEntered: function(drag) { drag.accepted = sidebar.canDropCollection(sidebar.dragSource(drag), "") }
                onDropped: function(drop) {
                    var source = sidebar.dragSource(drop)
                    drop.accept(Qt.MoveAction)
                    Qt.callLater(sidebar.moveCollection, source, "")
                }
            }
        }

        // Splitter, while both sections are open.
        Rectangle {
            id: splitter
            objectName: "sectionSplitter"
            visible: sections.bothOpen
            anchors.left: parent.left
            anchors.right: parent.right
            y: sections.headerHeight + sections.collectionsBody
            height: 8
            color: splitArea.containsMouse || splitArea.pressed ? Theme.bgHover : "transparent"
            Rectangle {
                anchors.centerIn: parent
                width: 28; height: 2; radius: 1
                color: Theme.borderColor
            }
            MouseArea {
                id: splitArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SizeVerCursor
                property real startY: 0
                property real startBody: 0
                onPressed: function(mouse) { startY = mapToItem(sections, 0, mouse.y).y; startBody = sections.collectionsBody }
                onPositionChanged: function(mouse) {
                    if (!pressed || sections.bodySpace <= 0)
                        return
                    var body = startBody + mapToItem(sections, 0, mouse.y).y - startY
                    body = Math.max(sections.minBody, Math.min(sections.bodySpace - sections.minBody, body))
                    sidebar.tagsHeightRatio = body / sections.bodySpace
                }
            }
            KernovaToolTip {
                shown: splitArea.containsMouse && !splitArea.pressed
                delay: 600
                text: "Drag up/down to resize sections"
            }
        }

        SidebarSectionHeader {
            id: foldersHeader
            objectName: "foldersHeader"
            sidebarView: sidebar
            y: sections.headerHeight + sections.collectionsBody + (sections.bothOpen ? 8 : 0)
            title: "FOLDERS TROVE"
            iconName: "folder_open"
            folded: sidebar.foldersCollapsed
            foldTooltip: sidebar.compact
                ? (folded ? "Folders TROVE (Click to expand)" : "Folders TROVE (Click to collapse)")
                : (folded ? "Expand Folders TROVE" : "Collapse Folders TROVE")
            addTooltip: "Add Font Folder"
            onToggled: sidebar.foldersCollapsed = !sidebar.foldersCollapsed
            onAddClicked: sidebar.catalog.pickAndAddFolder()
            onRightClicked: if (sidebar.compact) sidebar.catalog.pickAndAddFolder()
        }

        SidebarFolderList {
            id: folderBody
            anchors.left: parent.left
            anchors.right: parent.right
            y: foldersHeader.y + sections.headerHeight
            height: sections.foldersBody
            sidebarView: sidebar
        }
    }

    // The id a collection drag carries: the sidebar's own, else the drag's data.
    function dragSource(event) {
        if (draggedCollection)
            return String(draggedCollection.id)
        if (event && typeof event.getDataAsString === "function")
            return String(event.getDataAsString("application/x-kernova-collection-id") || "")
        return ""
    }

    SidebarNamePopup {
        id: newCollectionPopup
        objectName: "newCollectionPopup"
        sidebarView: sidebar
        title: "New Collection"
        placeholder: "Collection name..."
        onAccepted: function(name) { sidebar.createCollectionNamed(name) }
    }

    SidebarNamePopup {
        id: subCollectionPopup
        objectName: "subCollectionPopup"
        sidebarView: sidebar
        property var parentNode: null
        title: parentNode ? "Sub-collection of " + parentNode.name : ""
        placeholder: "Sub-collection name..."
        function openFor(node) { parentNode = node; open() }
        onAccepted: function(name) { if (parentNode) sidebar.createSubCollectionNamed(parentNode.id, name) }
    }

    Popup {
        id: deletePopup
        objectName: "deleteCollectionPopup"
        property var node: null
        property bool cascade: true
        readonly property bool hasChildren: node !== null && node.hasChildren === true
        function openFor(n) { node = n; cascade = true; open() }
        function confirm() {
            if (node)
                sidebar.deleteCollectionConfirmed(node.id, cascade)
            close()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 360
        modal: true
        focus: true
        padding: 18
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { color: Theme.bgSurface; border.color: Theme.borderColor; radius: Theme.radiusXl }
        contentItem: Column {
            spacing: 10
            Text { text: "Delete Collection"; font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: deletePopup.node ? "\"" + deletePopup.node.name + "\"" : ""
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.textPrimary
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Deleting this collection will not remove font files from your disk. Only organizational tags and groupings will be deleted."
                font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
            }
            Column {
                visible: deletePopup.hasChildren
                spacing: 6
                Text { text: "Sub-collections detected:"; font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.textPrimary }
                SidebarChoiceRow { text: "Delete sub-collections also"; checked: deletePopup.cascade; onClicked: deletePopup.cascade = true }
                SidebarChoiceRow { text: "Keep sub-collections (promote to root)"; checked: !deletePopup.cascade; onClicked: deletePopup.cascade = false }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SidebarDialogButton { text: "Cancel"; onClicked: deletePopup.close() }
                SidebarDialogButton { text: "Delete"; danger: true; onClicked: deletePopup.confirm() }
            }
        }
    }
}
