import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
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
    property var win: rootWindow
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

        SectionHeader {
            title: "LIBRARY"
            folded: sidebar.libraryCollapsed
            onToggled: sidebar.libraryCollapsed = !sidebar.libraryCollapsed
        }
        Repeater {
            model: sidebar.libraryCollapsed ? [] : sidebar.libraryEntries
            delegate: NavRow {
                id: libraryRow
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

        SectionHeader {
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
            delegate: NavRow {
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
        SectionHeader {
            id: collectionsHeader
            objectName: "collectionsHeader"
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
            delegate: CollectionRow { required property var modelData; node: modelData; width: collectionView.width }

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

        SectionHeader {
            id: foldersHeader
            objectName: "foldersHeader"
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

        Item {
            id: folderBody
            anchors.left: parent.left
            anchors.right: parent.right
            y: foldersHeader.y + sections.headerHeight
            height: sections.foldersBody
            visible: height > 0
            clip: true

            ListView {
                id: folderView
                objectName: "folderView"
                anchors.fill: parent
                visible: !sidebar.compact
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sidebar.folderList
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: FolderRow { required property var modelData; folder: modelData; width: folderView.width }
            }
            Text {
                objectName: "noFoldersText"
                visible: sidebar.folderList.length === 0 && !sidebar.compact
                anchors.left: parent.left
                anchors.leftMargin: 18
                y: 6
                text: "No font folders synced yet"
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
            // Compact form: one numbered square per root folder.
            Column {
                visible: sidebar.compact
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Repeater {
                    model: sidebar.compact ? sidebar.rootFolders : []
                    delegate: Rectangle {
                        id: rootSquare
                        required property var modelData
                        required property int index
                        width: 30; height: 30
                        radius: Theme.radiusMd
                        readonly property bool shown: sidebar.catalog.filterMode === 8
                                                      && sidebar.catalog.activeFolderPath === modelData.path
                        color: shown ? Theme.colorAccentSubtle : (sqArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                        border.color: shown ? Theme.colorAccent : Theme.borderColor
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: String(index + 1)
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                        Rectangle {
                            visible: String(modelData.cloudProvider || "").length > 0
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 2
                            width: 6; height: 6; radius: 3
                            color: Theme.colorInfo
                        }
                        MouseArea {
                            id: sqArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: sidebar.catalog.activeFolderPath = modelData.path
                        }
                        KernovaToolTip {
                            shown: sqArea.containsMouse
                            delay: 400
                            text: rootSquare.modelData.isOnline === false
                                  ? (rootSquare.modelData.name || rootSquare.modelData.path) + " (Disconnected / Drive Offline)"
                                  : (rootSquare.modelData.name || rootSquare.modelData.path) + " (" + sidebar.formatCount(rootSquare.modelData.count) + ")"
                        }
                    }
                }
            }

            // Folders dropped here are watched.
            DropArea {
                id: folderDrop
                objectName: "folderDropArea"
                anchors.fill: parent
                onEntered: function(drag) { drag.accepted = drag.hasUrls }
                onDropped: function(drop) {
                    if (!drop.hasUrls)
                        return
                    drop.accept(Qt.CopyAction)
                    var urls = drop.urls
                    Qt.callLater(sidebar.handleFolderDrop, urls)
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                visible: folderDrop.containsDrag
                radius: Theme.radiusMd
                color: Theme.colorAccentSubtle
                border.color: Theme.colorAccent
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Drop to Add Folder or Import Fonts"
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.colorAccentText
                }
            }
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

    // ---- Row components --------------------------------------------------
    component SectionHeader: Item {
        id: sh
        property string title: ""
        property string iconName: ""
        property bool folded: false
        property string foldTooltip: ""
        property string addTooltip: ""
        signal toggled()
        signal addClicked()
        signal rightClicked()
        width: sidebar.width
        height: 28
        MouseArea {
            id: shArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: function(mouse) {
                if (mouse.button === Qt.RightButton) sh.rightClicked()
                else sh.toggled()
            }
        }
        KernovaIcon {
            visible: sidebar.compact
            anchors.centerIn: parent
            name: sh.iconName.length > 0 ? sh.iconName : (sh.folded ? "expand_more" : "expand_less")
            size: 18
            iconColor: shArea.containsMouse ? Theme.textPrimary : Theme.textMuted
        }
        Row {
            visible: !sidebar.compact
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KernovaIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: sh.folded ? "chevron_right" : "expand_more"
                size: 14
                iconColor: Theme.textMuted
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: sh.title
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 0.8
                color: Theme.textMuted
            }
        }
        Rectangle {
            visible: sh.addTooltip.length > 0 && !sidebar.compact
            objectName: sh.objectName + "_add"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            radius: Theme.radiusSm
            color: addArea.containsMouse ? Theme.bgHover : "transparent"
            KernovaIcon { anchors.centerIn: parent; name: "add"; size: 15; iconColor: Theme.textSecondary }
            MouseArea {
                id: addArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sh.addClicked()
            }
            KernovaToolTip {
                shown: addArea.containsMouse
                delay: 400
                text: sh.addTooltip
            }
        }
        KernovaToolTip {
            shown: sh.foldTooltip.length > 0 && shArea.containsMouse && !addArea.containsMouse
            delay: 600
            text: sh.foldTooltip
        }
    }

    component NavRow: Rectangle {
        id: nr
        property string label: ""
        property string iconName: ""
        property string countText: ""
        property string tooltip: ""
        property bool active: false
        signal clicked()
        signal rightClicked(real mx, real my)
        x: 6
        width: sidebar.width - 12
        height: 28
        radius: Theme.radiusMd
        color: active ? Theme.colorAccentSubtle : (nrArea.containsMouse ? Theme.bgHover : "transparent")
        KernovaIcon {
            x: sidebar.compact ? (parent.width - width) / 2 : 8
            anchors.verticalCenter: parent.verticalCenter
            name: nr.iconName
            size: 16
            iconColor: nr.active ? Theme.colorAccent : Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            visible: !sidebar.compact
            x: 32
            width: parent.width - x - countLabel.width - 14
            anchors.verticalCenter: parent.verticalCenter
            text: nr.label
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: nr.active ? Font.DemiBold : Font.Medium
            color: nr.active ? Theme.colorAccentText : Theme.textPrimary
        }
        Text {
            id: countLabel
            textFormat: Text.PlainText
            visible: !sidebar.compact && nr.countText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: nr.countText
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
        MouseArea {
            id: nrArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: function(mouse) {
                if (mouse.button === Qt.RightButton) nr.rightClicked(mouse.x, mouse.y)
                else nr.clicked()
            }
        }
        // A Tab stop: Return or Space opens the view.
        activeFocusOnTab: true
        Keys.onReturnPressed: nr.clicked()
        Keys.onEnterPressed: nr.clicked()
        Keys.onSpacePressed: nr.clicked()
        FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: nr.activeFocus; controlRadius: nr.radius }
        KernovaToolTip {
            shown: nrArea.containsMouse && (sidebar.compact || nr.tooltip !== nr.label)
            delay: 500
            text: nr.tooltip
        }
    }

    component CollectionRow: Rectangle {
        id: cr
        property var node: ({})
        readonly property bool hovered: crArea.containsMouse || subButton.hovered || editButton.hovered
                                        || printButton.hovered || deleteButton.hovered
        objectName: "collectionRow_" + node.id
        height: 28
        color: node.isActive ? Theme.colorAccentSubtle
             : crDrop.containsDrag ? Theme.bgActive
             : hovered ? Theme.bgHover : "transparent"
        border.color: crDrop.containsDrag ? Theme.colorAccent : "transparent"
        radius: Theme.radiusSm

        readonly property real indent: sidebar.compact ? 0 : 10 + node.depth * 14
        KernovaIcon {
            visible: !sidebar.compact && node.hasChildren
            x: cr.indent - 2
            anchors.verticalCenter: parent.verticalCenter
            name: node.isExpanded ? "expand_more" : "chevron_right"
            size: 14
            iconColor: Theme.textMuted
            MouseArea {
                anchors.fill: parent
                anchors.margins: -3
                cursorShape: Qt.PointingHandCursor
                onClicked: sidebar.toggleCollectionFold(cr.node.id)
            }
        }
        Rectangle {
            id: swatch
            x: sidebar.compact ? (cr.width - width) / 2 : cr.indent + 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            radius: Theme.radiusSm
            color: node.color
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: String(cr.node.name || "?").charAt(0).toUpperCase()
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.weight: Font.Bold
                color: sidebar.textColorOn(cr.node.color)
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: !sidebar.compact
            anchors.left: swatch.right
            anchors.leftMargin: 7
            anchors.right: cr.hovered ? hoverButtons.left : countText.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: cr.node.name
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: cr.node.isActive ? Font.DemiBold : Font.Normal
            color: cr.node.isActive ? Theme.colorAccentText : Theme.textPrimary
        }
        Text {
            id: countText
            textFormat: Text.PlainText
            visible: !sidebar.compact && !cr.hovered
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: sidebar.formatCount(cr.node.count)
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
        MouseArea {
            id: crArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            property point pressAt: Qt.point(0, 0)
            property bool dragStarted: false
            onPressed: function(mouse) { pressAt = Qt.point(mouse.x, mouse.y); dragStarted = false }
            onPositionChanged: function(mouse) {
                if (!pressed || dragStarted || !(mouse.buttons & Qt.LeftButton))
                    return
                if (Math.abs(mouse.x - pressAt.x) + Math.abs(mouse.y - pressAt.y) <= 8)
                    return
                dragStarted = true
                sidebar.draggedCollection = cr.node
                sidebar.isDraggingCollection = true
                // The system drag runs until the drop; the state is cleared after.
                sidebar.catalog.startDragCollection(cr.node.id)
                sidebar.draggedCollection = null
                sidebar.isDraggingCollection = false
            }
            onClicked: function(mouse) {
                if (dragStarted)
                    return
                if (mouse.button === Qt.RightButton)
                    sidebar.openMenu(sidebar.collectionMenuItems(cr.node), cr, mouse.x, mouse.y)
                else
                    sidebar.catalog.activeCollectionId = cr.node.id
            }
            onDoubleClicked: if (cr.node.hasChildren) sidebar.toggleCollectionFold(cr.node.id)
        }
        // A Tab stop: Return or Space opens the collection.
        activeFocusOnTab: true
        Keys.onReturnPressed: sidebar.catalog.activeCollectionId = cr.node.id
        Keys.onEnterPressed: sidebar.catalog.activeCollectionId = cr.node.id
        Keys.onSpacePressed: sidebar.catalog.activeCollectionId = cr.node.id
        FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: cr.activeFocus; controlRadius: cr.radius }
        Row {
            id: hoverButtons
            visible: cr.hovered && !sidebar.compact
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            RowButton { id: subButton; iconName: "create_new_folder"; tooltip: "New Sub-collection"; onClicked: subCollectionPopup.openFor(cr.node) }
            RowButton { id: editButton; iconName: "edit"; tooltip: "Collection Settings"; onClicked: sidebar.collectionSettingsRequested(cr.node.id, cr.node.name, cr.node.color) }
            RowButton { id: printButton; iconName: "print"; tooltip: "Print Collection Catalog"; onClicked: sidebar.printCollectionRequested(cr.node.id, cr.node.name) }
            RowButton { id: deleteButton; iconName: "delete"; tooltip: "Delete Collection"; onClicked: deletePopup.openFor(cr.node) }
        }
        DropArea {
            id: crDrop
            anchors.fill: parent
            onEntered: function(drag) {
                var source = sidebar.dragSource(drag)
                if (sidebar.draggedCollection || drag.formats.indexOf("application/x-kernova-collection-id") >= 0)
                    drag.accepted = sidebar.canDropCollection(source, cr.node.id)
                else
                    drag.accepted = drag.hasUrls
            }
            onDropped: function(drop) {
                var source = sidebar.dragSource(drop)
                if (source.length > 0) {
                    drop.accept(Qt.MoveAction)
                    Qt.callLater(sidebar.moveCollection, source, cr.node.id)
                } else if (drop.hasUrls) {
                    drop.accept(Qt.CopyAction)
                    var urls = drop.urls
                    Qt.callLater(sidebar.addDroppedFiles, cr.node.id, cr.node.name, urls)
                }
            }
        }
        KernovaToolTip {
            shown: crArea.containsMouse && !crArea.pressed
            delay: 600
            text: cr.node.name + " (" + Theme.counted(cr.node.count, "font") + ")"
        }
    }

    component FolderRow: Rectangle {
        id: fr
        property var folder: ({})
        readonly property bool shown: sidebar.catalog.filterMode === 8
                                      && sidebar.catalog.activeFolderPath === folder.path
        readonly property string cloudIcon: sidebar.cloudIconOf(folder.cloudProvider)
        height: 28
        radius: Theme.radiusSm
        color: shown ? Theme.colorAccentSubtle : (frArea.containsMouse || removeButton.hovered ? Theme.bgHover : "transparent")
        readonly property real indent: 10 + (folder.depth || 0) * 14
        KernovaIcon {
            visible: folder.hasChildren === true
            x: fr.indent - 2
            anchors.verticalCenter: parent.verticalCenter
            name: folder.isExpanded ? "expand_more" : "chevron_right"
            size: 14
            iconColor: Theme.textMuted
            MouseArea {
                anchors.fill: parent
                anchors.margins: -3
                cursorShape: Qt.PointingHandCursor
                onClicked: sidebar.catalog.toggleFolderExpansion(fr.folder.path)
            }
        }
        KernovaIcon {
            id: folderIcon
            x: fr.indent + 14
            anchors.verticalCenter: parent.verticalCenter
            name: fr.folder.isOnline === false ? "folder_off" : "folder"
            size: 15
            iconColor: fr.shown ? Theme.colorAccent : Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: folderIcon.right
            anchors.leftMargin: 6
            anchors.right: cloudMark.visible ? cloudMark.left : (removeButton.visible ? removeButton.left : folderCount.left)
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: fr.folder.name && String(fr.folder.name).length > 0 ? fr.folder.name : fr.folder.path
            elide: Text.ElideMiddle
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: fr.shown ? Font.DemiBold : Font.Normal
            color: fr.folder.isOnline === false ? Theme.textMuted : (fr.shown ? Theme.colorAccentText : Theme.textPrimary)
        }
        KernovaIcon {
            id: cloudMark
            visible: fr.cloudIcon.length > 0
            anchors.right: removeButton.visible ? removeButton.left : folderCount.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            name: fr.cloudIcon
            size: 13
            iconColor: Theme.colorInfo
            MouseArea {
                id: cloudArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: sidebar.catalog.activeFolderPath = fr.folder.path
            }
            KernovaToolTip {
                shown: cloudArea.containsMouse
                text: fr.folder.cloudProviderName ? fr.folder.cloudProviderName
                              : (fr.folder.cloudProvider ? String(fr.folder.cloudProvider).toUpperCase() : "Cloud")
            }
        }
        Text {
            id: folderCount
            textFormat: Text.PlainText
            visible: !removeButton.visible
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: sidebar.formatCount(fr.folder.count)
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
        MouseArea {
            id: frArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: function(mouse) {
                if (mouse.button === Qt.RightButton)
                    sidebar.openMenu(sidebar.folderMenuItems(fr.folder), fr, mouse.x, mouse.y)
                else
                    sidebar.catalog.activeFolderPath = fr.folder.path
            }
        }
        // A Tab stop: Return or Space opens the folder.
        activeFocusOnTab: true
        Keys.onReturnPressed: sidebar.catalog.activeFolderPath = fr.folder.path
        Keys.onEnterPressed: sidebar.catalog.activeFolderPath = fr.folder.path
        Keys.onSpacePressed: sidebar.catalog.activeFolderPath = fr.folder.path
        FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: fr.activeFocus; controlRadius: fr.radius }
        RowButton {
            id: removeButton
            visible: frArea.containsMouse || hovered
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Remove Folder"
            onClicked: sidebar.catalog.removeWatchedFolder(fr.folder.path)
        }
        KernovaToolTip {
            shown: frArea.containsMouse
            delay: 600
            text: sidebar.folderTooltip(fr.folder)
        }
    }

    component RowButton: Rectangle {
        id: rb
        property string iconName: ""
        property string tooltip: ""
        readonly property bool hovered: rbArea.containsMouse
        signal clicked()
        width: 20; height: 20
        radius: Theme.radiusSm
        color: rbArea.containsMouse ? Theme.bgActive : "transparent"
        KernovaIcon { anchors.centerIn: parent; name: rb.iconName; size: 13; iconColor: Theme.textSecondary }
        MouseArea {
            id: rbArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: rb.clicked()
        }
        KernovaToolTip {
            shown: rbArea.containsMouse
            delay: 400
            text: rb.tooltip
        }
    }

    // ---- Popups ----------------------------------------------------------
    component NamePopup: Popup {
        id: np
        property string title: ""
        property string placeholder: ""
        property alias text: nameField.text
        signal accepted(string name)
        parent: sidebar
        x: 10
        y: Math.min(sidebar.height - height - 10, 120)
        width: Math.max(200, Math.min(260, sidebar.width - 20))
        modal: true
        focus: true
        padding: 12
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: { nameField.text = ""; nameField.forceActiveFocus() }
        function submit() {
            var name = nameField.text.trim()
            if (name.length === 0)
                return
            np.accepted(name)
            np.close()
        }
        background: Rectangle { color: Theme.bgSurface; border.color: Theme.borderColor; radius: Theme.radiusLg }
        contentItem: Column {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: np.title
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            // The themed field: a plain one here had no height, so the
            // typed name could not be seen.
            OrganisationField {
                id: nameField
                objectName: np.objectName + "_field"
                width: parent.width
                placeholderText: np.placeholder
                onAccepted: np.submit()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton { text: "Cancel"; onClicked: np.close() }
                DialogButton { text: "Create"; primary: true; onClicked: np.submit() }
            }
        }
    }

    component DialogButton: Rectangle {
        id: db
        property string text: ""
        property bool primary: false
        property bool danger: false
        signal clicked()
        width: Math.max(64, dbLabel.implicitWidth + 20)
        height: 28
        radius: Theme.btnRadius
        color: danger ? (dbArea.containsMouse ? Theme.colorDangerHover : Theme.colorDanger)
             : primary ? (dbArea.containsMouse ? Theme.btnPrimaryHover : Theme.btnPrimaryBg)
             : (dbArea.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
        Text {
            id: dbLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: db.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: db.danger ? Theme.colorWhite : db.primary ? Theme.btnPrimaryText : Theme.textPrimary
        }
        MouseArea { id: dbArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: db.clicked() }
    }

    component ChoiceRow: Item {
        id: ch
        property string text: ""
        property bool checked: false
        signal clicked()
        width: chRow.width
        height: 22
        Row {
            id: chRow
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                width: 14; height: 14; radius: 7
                anchors.verticalCenter: parent.verticalCenter
                color: "transparent"
                border.color: ch.checked ? Theme.colorAccent : Theme.borderHover
                border.width: 1.5
                Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: Theme.colorAccent; visible: ch.checked }
            }
            Text { textFormat: Text.PlainText; text: ch.text; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: ch.clicked() }
    }

    NamePopup {
        id: newCollectionPopup
        objectName: "newCollectionPopup"
        title: "New Collection"
        placeholder: "Collection name..."
        onAccepted: function(name) { sidebar.createCollectionNamed(name) }
    }

    NamePopup {
        id: subCollectionPopup
        objectName: "subCollectionPopup"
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
                ChoiceRow { text: "Delete sub-collections also"; checked: deletePopup.cascade; onClicked: deletePopup.cascade = true }
                ChoiceRow { text: "Keep sub-collections (promote to root)"; checked: !deletePopup.cascade; onClicked: deletePopup.cascade = false }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton { text: "Cancel"; onClicked: deletePopup.close() }
                DialogButton { text: "Delete"; danger: true; onClicked: deletePopup.confirm() }
            }
        }
    }
}
