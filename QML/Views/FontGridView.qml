pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The catalogue as a grid of font cards: selection by click, Shift-click
// and Ctrl-click, arrow keys, Shift + wheel to size the specimens, an
// alphabet scrubber for fast jumps, the visible rows reported to the model,
// pages fetched ahead of the end, and the loading and empty states.
FocusScope {
    id: view
    focus: true

    property real currentFontSize: 36
    property int lastSelectedRow: -1
    property int hoveredRow: -1
    property bool showEmptyState: false

    // The main window: the specimen options, the open modals and the pickers.
    required property var win
    // The rows the grid shows; the catalogue unless a caller gives others.
    property var rowModel: App.catalogModel
    readonly property int filterMode: App.catalogModel.filterMode
    readonly property bool isFavoritesTab: filterMode === 2
    readonly property bool isGoogleFontsTab: filterMode === 3
    readonly property bool modelBusy: App.catalogModel.isLoading || App.catalogModel.isIngesting
    readonly property int columns: Math.max(1, App.catalogModel.gridColumns)
    readonly property bool wordWrap: win.isWordWrap === true
    readonly property int gridCount: grid.count
    readonly property alias grid: grid
    readonly property alias scrubber: scrubber
    readonly property alias batchPill: batchPill
    readonly property int sortMode: App.catalogModel.sortMode
    readonly property bool isGoogleCatalogLoading: isGoogleFontsTab && App.catalogModel.isLoadingGoogleCatalog === true
    readonly property bool isClassificationFilterActive: {
        if (isFavoritesTab || isGoogleFontsTab)
            return false
        var cls = App.catalogModel.filterClassification
        var cat = String(App.catalogModel.categoryFilter)
        return cls >= 0 || (cat.length > 0 && cat !== "All")
    }
    readonly property bool needsVisualAiAnalysis: {
        var total = App.catalogModel.totalCount || 0
        var unclassified = App.catalogModel.unclassifiedCount || 0
        return total > 0 && unclassified >= Math.min(total, Math.max(50, Math.floor(total * 0.7)))
    }
    readonly property string globalCasing: win.globalCasing ? String(win.globalCasing) : "none"
    readonly property int previewAlignment: win.previewAlignment
    // Share of the running classification or ingestion that is done (at
    // most 1), or -1 when neither reports a total.
    readonly property real loadingProgress: {
        if (App.catalogModel.isAiClassifying === true && App.catalogModel.aiClassificationTotal > 0)
            return Math.min(1, App.catalogModel.aiClassificationCurrent / App.catalogModel.aiClassificationTotal)
        if (App.catalogModel.isIngesting === true && App.catalogModel.ingestionTotal > 0)
            return Math.min(1, App.catalogModel.ingestionCurrent / App.catalogModel.ingestionTotal)
        return -1
    }
    readonly property real scrollSpeed: App.settingsCtrl.scrollSpeed
    readonly property bool smoothScrolling: App.settingsCtrl.smoothScrolling

    signal viewFamilyDetailsRequested(int row)
    signal compareStudioRequested()
    signal systemUninstallRequested(int row, string family)
    signal timedActivationRequested(int row, string family, string path)
    signal fontSizeAdjusted(real size)

    // Cell height for specimen size `s` (each formula rounded first).
    function cellHeightFor(s, cols, wrap) {
        if (wrap)
            return cols > 1 ? Math.max(122, Math.round(s * 1.72 + 76)) : Math.max(130, Math.round(s * 1.80 + 82))
        return cols > 1 ? Math.max(96, Math.round(s / 0.70 + 73)) : Math.max(100, Math.round(s / 0.70 + 81))
    }

    function clickRow(row, modifiers) {
        if (modifiers & Qt.ShiftModifier)
            App.catalogModel.selectRange(lastSelectedRow, row)
        else if (modifiers & Qt.ControlModifier)
            App.catalogModel.toggleSelection(row)
        else
            App.catalogModel.selectSingle(row)
        lastSelectedRow = row
    }

    function selectOnly(row) {
        lastSelectedRow = row
        grid.positionViewAtIndex(row, GridView.Contain)
        App.catalogModel.clearSelection()
        App.catalogModel.toggleSelection(row)
    }

    function navColumns() {
        var w = grid.cellWidth > 0 ? grid.cellWidth : 300
        return Math.max(1, Math.floor(grid.width / w))
    }

    function navigateUp() {
        if (grid.count === 0)
            return
        var from = lastSelectedRow < 0 ? 0 : lastSelectedRow
        selectOnly(Math.max(0, from - navColumns()))
    }
    function navigateDown() {
        if (grid.count === 0)
            return
        var from = lastSelectedRow < 0 ? -navColumns() : lastSelectedRow
        selectOnly(Math.min(grid.count - 1, from + navColumns()))
    }
    function navigateLeft() {
        if (grid.count === 0)
            return
        var from = lastSelectedRow < 0 ? 0 : lastSelectedRow
        selectOnly(Math.max(0, from - 1))
    }
    function navigateRight() {
        if (grid.count === 0)
            return
        var from = lastSelectedRow < 0 ? -1 : lastSelectedRow
        selectOnly(Math.min(grid.count - 1, from + 1))
    }

    function toggleFavoriteShortcut() {
        if (hoveredRow >= 0)
            App.catalogModel.toggleFavorite(hoveredRow)
        else if (App.catalogModel.selectedCount > 0 && App.catalogModel.areAllSelectedFavorite)
            App.catalogModel.unfavoriteSelected()
        else if (App.catalogModel.selectedCount > 0)
            App.catalogModel.favoriteSelected()
        else if (lastSelectedRow >= 0 && lastSelectedRow < grid.count)
            App.catalogModel.toggleFavorite(lastSelectedRow)
    }
    function toggleActivationShortcut() {
        if (hoveredRow >= 0)
            App.catalogModel.toggleActivation(hoveredRow)
        else if (App.catalogModel.selectedCount > 0 && App.catalogModel.hasSelectedActive)
            App.catalogModel.deactivateSelected()
        else if (App.catalogModel.selectedCount > 0)
            App.catalogModel.activateSelected()
        else if (lastSelectedRow >= 0 && lastSelectedRow < grid.count)
            App.catalogModel.toggleActivation(lastSelectedRow)
    }
    function handleEscapeShortcut() {
        if (App.catalogModel.activeFilterTagCount > 0) {
            App.catalogModel.clearFilterTags()
            return
        }
        App.catalogModel.clearSelection()
    }
    // "Add to Compare Studio": the selected fonts, shown or hidden by a
    // search, join those compared (up to eight); nothing is removed.
    function syncSelectedFontsToCompare() {
        if (App.catalogModel.selectedCount < 1)
            return
        // Nine at most: eight, and one more to tell that some were left out.
        App.compareCtrl.addFonts(App.catalogModel.selectedFontFiles(9))
    }

    // ---- Alphabet scrubber --------------------------------------------------
    readonly property var scrubberLetters: {
        var letters = []
        for (var c = 65; c <= 90; ++c)
            letters.push(String.fromCharCode(c)) // qmllint disable
        return sortMode === 1 ? letters.reverse().concat(["#"]) : ["#"].concat(letters)
    }

    // The letter a family files under: its first character, full-width
    // Latin letters folded to ASCII, upper-cased; anything else is "#".
    function letterOf(name) {
        var t = String(name || "").trim()
        if (t.length === 0)
            return "#"
        var c = t.charCodeAt(0)
        if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
            c -= 0xFEE0
        var letter = String.fromCharCode(c).toUpperCase()
        return letter >= "A" && letter <= "Z" && letter.length === 1 ? letter : "#"
    }

    function familyAt(row) {
        // A caller's rows come as a list model; the catalogue answers by row.
        var m = rowModel
        var family = m && m !== App.catalogModel ? m.get(row).family : ""
        if (family === undefined || family === null || String(family).length === 0) {
            var d = App.catalogModel.getFontDetails(row)
            family = d ? d.family : ""
        }
        return family === undefined || family === null ? "" : String(family)
    }
    function getFontFirstChar(row) { return letterOf(familyAt(row)) }

    // The first row filed under `letter` (rows are sorted by name), found
    // by bisection.
    function findFirstIndexForLetter(letter) {
        var n = grid.count
        if (n === 0)
            return 0
        function firstWhere(pred) {
            var lo = 0, hi = n
            while (lo < hi) {
                var mid = (lo + hi) >> 1
                if (pred(getFontFirstChar(mid)))
                    hi = mid
                else
                    lo = mid + 1
            }
            return lo
        }
        if (sortMode === 1) {
            if (letter === "#") {
                var h = firstWhere(function(l) { return l === "#" })
                return h < n ? h : n - 1
            }
            var i = firstWhere(function(l) { return l === "#" || l <= letter })
            return i < n && getFontFirstChar(i) !== "#" ? i : 0
        }
        if (letter === "#")
            return 0
        var j = firstWhere(function(l) { return l !== "#" && l >= letter })
        return j < n ? j : n - 1
    }

    function fetchMoreNow() {
        var root = App.catalogModel.index(-1, -1)
        App.catalogModel.enableFetchMore()
        if (App.catalogModel.canFetchMore(root))
            App.catalogModel.fetchMore(root)
    }

    function jumpToLetter(letter, dragging) {
        scrubber.activeLetter = letter
        if (grid.count === 0)
            return
        var index = findFirstIndexForLetter(letter)
        var maxY = Math.max(0, grid.contentHeight - grid.height)
        var target = Math.min(maxY, Math.max(0, Math.floor(index / columns) * grid.cellHeight)) + grid.originY
        scrollAnim.stop()
        if (dragging) {
            grid.contentY = target
        } else {
            scrollAnim.duration = Math.min(220, Math.max(60, Math.abs(target - grid.contentY) * 0.10))
            scrollAnim.to = target
            scrollAnim.start()
        }
        if (dragging)
            return
        var nearEnd = index >= grid.count - 6 * columns
        var beyond = sortMode === 1 ? (letter !== "#" && getFontFirstChar(index) > letter)
                                    : getFontFirstChar(index) < letter && letter !== "#"
        if (nearEnd || beyond)
            fetchMoreNow()
    }

    // Wheel scrolling without Shift: a step of three quarters of a cell per
    // notch times the user's speed, animated when smooth scrolling is on.
    function wheelScroll(delta) {
        var step = (delta / 120) * (grid.cellHeight * 0.75) * scrollSpeed
        step = Math.max(-grid.height, Math.min(grid.height, step))
        var from = scrollAnim.running ? scrollAnim.to : grid.contentY
        var maxY = Math.max(0, grid.contentHeight - grid.height) + grid.originY
        var target = Math.max(grid.originY, Math.min(maxY, from - step))
        if (smoothScrolling) {
            scrollAnim.stop()
            scrollAnim.duration = Math.min(240, Math.max(90, Math.abs(target - grid.contentY) * 0.18))
            scrollAnim.to = target
            scrollAnim.start()
        } else {
            grid.contentY = target
        }
    }

    // Card requests, answered by the main window's dialogs.
    function cardActivation(row, card) {
        if (card.isSystem)
            systemUninstallRequested(row, card.familyName)
        else
            App.catalogModel.toggleActivation(row)
    }

    // The rows in view, as the model's hydration and warm-up want them.
    function reportViewport() {
        if (grid.count === 0)
            return
        var top = grid.indexAt(grid.contentX + grid.cellWidth / 2, grid.contentY + 16)
        if (top < 0)
            top = Math.min(grid.count - 1, Math.floor(grid.contentY / grid.cellHeight) * columns)
        top = Math.max(0, top)
        var last = Math.min(grid.count - 1, top + (Math.ceil(grid.height / grid.cellHeight) + 1) * columns)
        App.catalogModel.updateVisibleViewport(top, last, Math.round(currentFontSize * 1.4))
        if (scrubber.visible && !scrubber.dragging)
            scrubber.activeLetter = getFontFirstChar(top)
    }

    function stepFontSize(notches) {
        var size = Math.max(14, Math.min(180, currentFontSize + 2 * notches))
        sizePill.flash()
        if (size === currentFontSize)
            return
        currentFontSize = size
        fontSizeAdjusted(size)
    }

    Timer {
        id: viewportTimer
        interval: 50
        onTriggered: view.reportViewport()
    }

    // Near the end of the loaded rows the next page is asked for ahead.
    readonly property bool nearEnd: grid.count > 0
                                    && grid.contentY - grid.originY + grid.height >= grid.contentHeight - 6 * grid.cellHeight
    Timer {
        id: prefetchTimer
        interval: 180
        repeat: true
        // Only a paged item model has pages to fetch.
        running: view.rowModel === App.catalogModel
                 && view.nearEnd && App.catalogModel.isLoading !== true && App.catalogModel.isFetchingMore !== true
        onTriggered: {
            var root = App.catalogModel.index(-1, -1)
            if (!App.catalogModel.canFetchMore(root)) {
                stop()
                return
            }
            App.catalogModel.enableFetchMore()
            if (App.catalogModel.canFetchMore(root))
                App.catalogModel.fetchMore(root)
            else
                stop()
        }
    }

    NumberAnimation {
        id: scrollAnim
        target: grid
        property: "contentY"
        easing.type: Easing.OutQuad
    }

    readonly property bool modalOpen: win.anyModalOpen === true
    Shortcut {
        sequence: ShortcutManager.getSequence("selectAll", "Ctrl+A")
        enabled: !view.modalOpen && !view.win.isKeyboardInputActive()
        onActivated: App.catalogModel.selectAll()
    }

    MouseArea {
        // A click on an empty part of the view clears the selection.
        anchors.fill: parent
        onClicked: App.catalogModel.clearSelection()
    }

    GridView {
        id: grid
        objectName: "fontGrid"
        anchors.fill: parent
        anchors.leftMargin: scrubber.visible ? 36 : 18
        // Room for the batch pill where it stands by default, so it never
        // covers the cards' edge (their licence tags).
        anchors.rightMargin: batchPill.isShown && !batchPill.isUserDragged ? batchPill.width + 30 : 22
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        clip: true
        reuseItems: true
        pixelAligned: true
        flickDeceleration: 3500
        boundsBehavior: Flickable.StopAtBounds
        // One screen of cards ready above and below: a third of a second at
        // the fastest flick. More only adds cards to build after every jump
        // and to update on every change that reaches all cards.
        cacheBuffer: Math.max(0, Math.round(height))
        model: view.rowModel
        cellWidth: Math.floor(width / view.columns)
        cellHeight: view.cellHeightFor(view.currentFontSize, view.columns, view.wordWrap)

        onContentYChanged: viewportTimer.restart()
        onHeightChanged: viewportTimer.restart()
        onCountChanged: viewportTimer.restart()

        WheelHandler {
            objectName: "wheelScroller"
            target: null
            acceptedModifiers: Qt.NoModifier
            onWheel: function(event) {
                var delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y
                if (delta !== 0)
                    view.wheelScroll(delta)
            }
        }

        ScrollBar.vertical: ScrollBar {
            width: 8
            rightPadding: 3
            topPadding: 4
            bottomPadding: 4
            policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            contentItem: Rectangle {
                implicitWidth: 5
                radius: 4
                color: parent.pressed ? Theme.textSecondary : parent.hovered ? Theme.textMuted : Theme.borderSubtle // qmllint disable
                Behavior on color { ColorAnimation { duration: 150 } }
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property var model
            width: grid.cellWidth
            height: grid.cellHeight

            // A click between the cards clears the selection.
            MouseArea {
                anchors.fill: parent
                onClicked: App.catalogModel.clearSelection()
            }

            FontCard {
                id: card
                readonly property var m: cell.model
                function role(name, fallback) {
                    var v = m[name]
                    return v === undefined || v === null ? fallback : v
                }
                win: view.win
                anchors.fill: parent
                anchors.margins: view.columns > 1 ? 6 : 4
                fontIndex: cell.index
                familyName: role("family", "")
                subfamilyName: role("subfamily", "")
                styleCount: role("styleCount", 1)
                formatBadge: role("format", "")
                isActivated: role("isActivated", false) === true || view.filterMode === 9
                isPending: role("isActivationPending", false) === true
                isFavorite: role("isFavorite", false) === true
                isSelected: role("isSelected", false) === true
                isVariable: role("isVariable", false) === true
                isColor: role("isColor", false) === true
                isGoogle: role("isGoogle", false) === true
                sourceOrigin: {
                    var o = role("sourceOrigin", "")
                    return String(o).length > 0 ? o : (role("isGoogle", false) === true ? "GOOGLE" : "LOCAL")
                }
                isDownloaded: role("isDownloaded", true) !== false
                isSystem: role("isSystem", false) === true
                isProtected: role("isProtected", false) === true
                casing: view.globalCasing !== "none" && view.globalCasing.length > 0 ? view.globalCasing
                                                                                     : role("casing", "") || "mixed"
                classificationName: role("classificationName", "")
                primaryScript: role("primaryScript", "") || "latin"
                previewText: role("previewText", "")
                fontFilePath: role("filePath", "")
                fontFileUrl: role("fileUrl", "")
                useCount: role("useCount", 0)
                lastUsedText: role("lastUsedText", "")
                timedExpiresAt: role("timedExpiresAt", 0)
                isTimed: role("isTimed", false) === true || (timedExpiresAt > 0 && isActivated)
                rawLicense: role("license", "")
                licenseCategory: role("licenseCategory", "")
                isGridMode: view.columns > 1
                previewFontSize: view.currentFontSize
                previewAlignment: view.previewAlignment
                isMoving: grid.moving || grid.flicking || scrollAnim.running
                onCardClicked: function(modifiers) { view.clickRow(cell.index, modifiers) }
                onViewDetailsRequested: function(row) { view.viewFamilyDetailsRequested(row) }
                onActivationToggled: view.cardActivation(cell.index, card)
                onUninstallRequested: function(row) { view.systemUninstallRequested(row, card.familyName) }
                onFavoriteToggled: App.catalogModel.toggleFavorite(cell.index)
                onTimedActivationRequested: function(row, family, path) { view.timedActivationRequested(row, family, path) }
                onAddToCompareRequested: function(path, family) { App.compareCtrl.addFont(path, family, "") }
                onHoverEntered: view.hoveredRow = cell.index
                onHoverExited: if (view.hoveredRow === cell.index) view.hoveredRow = -1
            }
        }
    }

    // Alphabet rail at the left edge; press or drag to jump to a letter.
    AlphabetScrubber {
        id: scrubber
        objectName: "scrubber"
        z: 20
        x: 6
        y: 12
        height: parent.height - 24
        visible: (view.sortMode === 0 || view.sortMode === 1) && grid.count > 0 && !view.showEmptyState
        activeLetter: view.sortMode === 1 ? "Z" : "#"
        letters: view.scrubberLetters
        onLetterPicked: function(letter, dragging) { view.jumpToLetter(letter, dragging) }
        onReleased: {
            if (App.catalogModel.canFetchMore(App.catalogModel.index(-1, -1)))
                view.fetchMoreNow()
        }
    }

    FloatingVerticalBatchPill {
        id: batchPill
        objectName: "floatingBatchPill"
        win: view.win
        z: 999
        onLaunchCompareRequested: view.compareStudioRequested()
    }

    WheelHandler {
        // Shift + wheel sizes the specimens instead of scrolling.
        target: null
        acceptedModifiers: Qt.ShiftModifier
        onWheel: function(event) {
            var delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            if (delta !== 0)
                view.stepFontSize(delta > 0 ? 1 : -1)
        }
    }

    Rectangle {
        id: sizePill
        objectName: "sizePill"
        z: 999
        anchors.centerIn: parent
        width: 84
        height: 36
        radius: 18
        color: Theme.bgInverse
        opacity: shown ? 0.92 : 0
        visible: opacity > 0
        property bool shown: false
        Behavior on opacity { NumberAnimation { duration: 150 } }
        function flash() {
            shown = true
            sizePillTimer.restart()
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Math.round(view.currentFontSize) + " px"
            font.family: Theme.fontMono
            font.pixelSize: 14
            font.bold: true
            color: Theme.isDark ? Theme.coreSurface : Theme.colorWhite
        }
        Timer {
            id: sizePillTimer
            interval: 700
            onTriggered: sizePill.shown = false
        }
    }

    // Thin loading bar at the top edge.
    Rectangle {
        id: loadingBar
        z: 1000
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 3
        color: Theme.borderSubtle
        visible: view.modelBusy
        clip: true
        Rectangle {
            id: loadingIndicator
            height: parent.height
            radius: 1.5
            color: Theme.colorAccent
            property real phase: 0
            x: (-0.3 + 1.3 * phase) * loadingBar.width
            width: (0.25 + 0.20 * Math.sin(phase * Math.PI)) * loadingBar.width
            NumberAnimation on phase { // qmllint disable
                running: loadingBar.visible
                from: 0
                to: 1
                duration: 900
                loops: Animation.Infinite
                easing.type: Easing.InOutQuad
            }
        }
    }

    // Loading overlay while the grid is still empty.
    Rectangle {
        id: loadingOverlay
        objectName: "loadingOverlay"
        z: 997
        anchors.fill: parent
        color: Theme.bgBase
        opacity: grid.count === 0 && view.modelBusy ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Column {
            anchors.centerIn: parent
            spacing: 10
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                radius: 18
                color: "transparent"
                border.width: 3
                border.color: Theme.bgSubtle
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.accentOrange
                    x: parent.width / 2 - 4 + 14 * Math.cos(angle)
                    y: parent.height / 2 - 4 + 14 * Math.sin(angle)
                    property real angle: 0
                    NumberAnimation on angle { // qmllint disable
                        running: loadingOverlay.visible
                        from: 0
                        to: 2 * Math.PI
                        duration: 850
                        loops: Animation.Infinite
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: App.catalogModel.isIngesting ? qsTr("Indexing Font Library...")
                      : App.catalogModel.isAiClassifying ? qsTr("Visual AI: Classifying Fonts...")
                      : qsTr("Loading Font Catalog...")
                font.family: Theme.fontUi
                font.pixelSize: 15
                font.bold: true
                color: Theme.textPrimary
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(380, implicitWidth)
                readonly property string status: App.catalogModel.isIngesting === true
                                                 ? String(App.catalogModel.ingestionStatusText || "") : ""
                text: status.length > 0 ? status : qsTr("Preparing typography records and live specimens")
                elide: Text.ElideMiddle
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textMuted
            }
            Rectangle {
                objectName: "loadingProgress"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.loadingProgress >= 0
                width: 240
                height: 4
                radius: 2
                color: Theme.bgSubtle
                Rectangle {
                    width: parent.width * Math.max(0, view.loadingProgress)
                    height: parent.height
                    radius: 2
                    color: Theme.accentOrange
                    Behavior on width { NumberAnimation { duration: 100 } }
                }
            }
        }
    }

    // Empty state, decided after a short pause so a load that is about to
    // fill the grid does not flash it.
    Timer {
        id: emptyTimer
        interval: 350
        onTriggered: view.showEmptyState = (grid.count === 0 && !view.modelBusy) || view.isGoogleCatalogLoading
    }
    onModelBusyChanged: {
        if (modelBusy)
            showEmptyState = false
        else
            emptyTimer.restart()
    }
    onIsGoogleCatalogLoadingChanged: {
        if (isGoogleCatalogLoading)
            showEmptyState = true
        else
            emptyTimer.restart()
    }
    onFilterModeChanged: {
        // A selection belongs to the view it was made in: the batch pill
        // never acts on cards another view showed.
        if (App.catalogModel.selectedCount > 0)
            App.catalogModel.clearSelection()
        if (isGoogleCatalogLoading)
            showEmptyState = true
        else if (modelBusy)
            showEmptyState = false
        else
            emptyTimer.restart()
    }
    Connections {
        target: grid
        function onCountChanged() {
            if (grid.count > 0 && !view.isGoogleCatalogLoading)
                view.showEmptyState = false
            else
                emptyTimer.restart()
        }
    }
    Component.onCompleted: emptyTimer.restart()

    Column {
        id: emptyState
        objectName: "emptyState"
        anchors.centerIn: parent
        spacing: 8
        opacity: view.showEmptyState && (grid.count === 0 || view.isGoogleCatalogLoading) ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Text {
            textFormat: Text.PlainText
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.isGoogleCatalogLoading ? qsTr("Loading Google Fonts, please wait...")
                  : view.isFavoritesTab ? qsTr("No Favorite Fonts in the Trove Yet")
                  : view.isClassificationFilterActive ? qsTr("No Fonts Found in This Category")
                  : view.isGoogleFontsTab ? qsTr("No matching Google Fonts found")
                  : qsTr("No matching fonts found")
            font.family: Theme.fontUi
            font.pixelSize: 15
            font.bold: true
            color: Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "emptySubtitle"
            text: view.isGoogleCatalogLoading ? qsTr("Preparing 1,900+ font families and styles")
                  : view.isFavoritesTab ? qsTr("Star the fonts you love for quick and easy access")
                  : view.isClassificationFilterActive
                    ? (view.needsVisualAiAnalysis ? qsTr("This category filter requires Visual AI to analyze font letterforms.")
                                                  : qsTr("No fonts match this category in your current library."))
                  : qsTr("Try adjusting your search query or filters")
            font.family: Theme.fontUi
            font.pixelSize: view.isFavoritesTab || view.isGoogleCatalogLoading ? 13 : 12
            color: Theme.textMuted
        }
        // With a classification filter over a library that is mostly not
        // classified yet, the empty state offers to classify it.
        Rectangle {
            id: visualAiButton
            objectName: "runVisualAiButton"
            readonly property bool busy: App.catalogModel.isAiClassifying === true
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.isClassificationFilterActive && view.needsVisualAiAnalysis && !view.isGoogleCatalogLoading
            height: 34
            width: visualAiLabel.implicitWidth + 36
            radius: Theme.radiusMd
            color: busy ? Theme.bgSubtle
                 : visualAiMouse.pressed ? Theme.colorAccentActive
                 : visualAiMouse.containsMouse ? Theme.colorAccentHover : Theme.colorAccent
            border.width: busy ? 1 : 0
            border.color: Theme.borderColor
            Text {
                id: visualAiLabel
                objectName: "runVisualAiLabel"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: visualAiButton.busy ? qsTr("Analyzing Fonts...") : qsTr("Run Visual AI Analysis")
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
                color: visualAiButton.busy ? Theme.textMuted : Theme.colorWhite
            }
            MouseArea {
                id: visualAiMouse
                anchors.fill: parent
                enabled: !visualAiButton.busy
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: App.catalogModel.runAiClassification(App.catalogModel.unclassifiedCount <= 0)
            }
        }
    }
}
