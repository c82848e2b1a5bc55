import QtQuick
import QtQuick.Controls
import ".."

// The catalogue as a grid of font cards: selection by click, Shift-click
// and Ctrl-click, arrow keys, Shift + wheel to size the specimens, the
// visible rows reported to the model, and the loading and empty states.
FocusScope {
    id: view
    focus: true

    property real currentFontSize: 36
    property int lastSelectedRow: -1
    property int hoveredRow: -1
    property bool showEmptyState: false

    readonly property bool hasModel: typeof catalogModel !== "undefined" && catalogModel !== null
    // The rows the grid shows; the catalogue unless a caller gives others.
    property var rowModel: hasModel ? catalogModel : null
    readonly property int filterMode: hasModel && catalogModel.filterMode !== undefined ? catalogModel.filterMode : 0
    readonly property bool isFavoritesTab: filterMode === 2
    readonly property bool isGoogleFontsTab: filterMode === 3
    readonly property bool modelBusy: hasModel && (catalogModel.isLoading === true || catalogModel.isIngesting === true)
    readonly property int columns: Math.max(1, hasModel && catalogModel.gridColumns !== undefined
                                               ? catalogModel.gridColumns : 1)
    readonly property bool wordWrap: typeof rootWindow !== "undefined" && rootWindow !== null
                                     && rootWindow.isWordWrap === true
    readonly property int gridCount: grid.count
    readonly property alias grid: grid

    signal viewFamilyDetailsRequested(int row)
    signal compareStudioRequested()
    signal systemUninstallRequested(int row, string family)
    signal fontSizeAdjusted(real size)

    // Cell height for specimen size `s` (each formula rounded first).
    function cellHeightFor(s, cols, wrap) {
        if (wrap)
            return cols > 1 ? Math.max(122, Math.round(s * 1.72 + 76)) : Math.max(130, Math.round(s * 1.80 + 82))
        return cols > 1 ? Math.max(96, Math.round(s / 0.70 + 73)) : Math.max(100, Math.round(s / 0.70 + 81))
    }

    function call(name) {
        if (!hasModel || typeof catalogModel[name] !== "function")
            return
        var args = Array.prototype.slice.call(arguments, 1)
        catalogModel[name].apply(catalogModel, args)
    }

    function clickRow(row, modifiers) {
        if (modifiers & Qt.ShiftModifier)
            call("selectRange", lastSelectedRow, row)
        else if (modifiers & Qt.ControlModifier)
            call("toggleSelection", row)
        else
            call("selectSingle", row)
        lastSelectedRow = row
    }

    function selectOnly(row) {
        lastSelectedRow = row
        grid.positionViewAtIndex(row, GridView.Contain)
        call("clearSelection")
        call("toggleSelection", row)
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
            call("toggleFavorite", hoveredRow)
        else if (hasModel && catalogModel.selectedCount > 0)
            call(catalogModel.areAllSelectedFavorite ? "unfavoriteSelected" : "favoriteSelected")
        else if (lastSelectedRow >= 0 && lastSelectedRow < grid.count)
            call("toggleFavorite", lastSelectedRow)
    }
    function toggleActivationShortcut() {
        if (hoveredRow >= 0)
            call("toggleActivation", hoveredRow)
        else if (hasModel && catalogModel.selectedCount > 0)
            call(catalogModel.hasSelectedActive ? "deactivateSelected" : "activateSelected")
        else if (lastSelectedRow >= 0 && lastSelectedRow < grid.count)
            call("toggleActivation", lastSelectedRow)
    }
    function handleEscapeShortcut() {
        if (hasModel && catalogModel.activeFilterTagCount > 0) {
            call("clearFilterTags")
            return
        }
        call("clearSelection")
    }
    function syncSelectedFontsToCompare() {}

    // The rows in view, as the model's hydration and warm-up want them.
    function reportViewport() {
        if (grid.count === 0)
            return
        var top = grid.indexAt(grid.contentX + grid.cellWidth / 2, grid.contentY + 16)
        if (top < 0)
            top = Math.min(grid.count - 1, Math.floor(grid.contentY / grid.cellHeight) * columns)
        top = Math.max(0, top)
        var last = Math.min(grid.count - 1, top + (Math.ceil(grid.height / grid.cellHeight) + 1) * columns)
        call("updateVisibleViewport", top, last, Math.round(currentFontSize * 1.4))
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

    MouseArea {
        // A click on an empty part of the view clears the selection.
        anchors.fill: parent
        onClicked: view.call("clearSelection")
    }

    GridView {
        id: grid
        objectName: "fontGrid"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 22
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        clip: true
        reuseItems: true
        pixelAligned: true
        flickDeceleration: 3500
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: Math.max(2000, Math.round(height * 2.5))
        model: view.rowModel
        cellWidth: Math.floor(width / view.columns)
        cellHeight: view.cellHeightFor(view.currentFontSize, view.columns, view.wordWrap)

        onContentYChanged: viewportTimer.restart()
        onHeightChanged: viewportTimer.restart()
        onCountChanged: viewportTimer.restart()

        ScrollBar.vertical: ScrollBar {
            width: 8
            rightPadding: 3
            topPadding: 4
            bottomPadding: 4
            policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            contentItem: Rectangle {
                implicitWidth: 5
                radius: 4
                color: parent.pressed ? Theme.textSecondary : parent.hovered ? Theme.textMuted : Theme.borderSubtle
                Behavior on color { ColorAnimation { duration: 150 } }
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property var model
            width: grid.cellWidth
            height: grid.cellHeight

            FontCard {
                anchors.fill: parent
                anchors.margins: view.columns > 1 ? 6 : 4
                fontIndex: cell.index
                familyName: cell.model.family !== undefined && cell.model.family !== null ? cell.model.family : ""
                subfamilyName: cell.model.subfamily || ""
                styleCount: cell.model.styleCount !== undefined ? cell.model.styleCount : 1
                formatBadge: cell.model.format || ""
                isActivated: cell.model.isActivated === true
                isPending: cell.model.isActivationPending === true
                isFavorite: cell.model.isFavorite === true
                isSelected: cell.model.isSelected === true
                isVariable: cell.model.isVariable === true
                isColor: cell.model.isColor === true
                isGoogle: cell.model.isGoogle === true
                isDownloaded: cell.model.isDownloaded !== false
                isSystem: cell.model.isSystem === true
                isProtected: cell.model.isProtected === true
                casing: cell.model.casing || "mixed"
                classificationName: cell.model.classificationName || ""
                primaryScript: cell.model.primaryScript || "latin"
                previewText: cell.model.previewText || ""
                fontFilePath: cell.model.filePath || ""
                isGridMode: view.columns > 1
                previewFontSize: view.currentFontSize
                isMoving: grid.moving
                groupedByFamily: !view.hasModel || catalogModel.groupByFamily !== false
                onCardClicked: function(modifiers) { view.clickRow(cell.index, modifiers) }
                onViewDetailsRequested: function(row) { view.viewFamilyDetailsRequested(row) }
                onHoverEntered: view.hoveredRow = cell.index
                onHoverExited: if (view.hoveredRow === cell.index) view.hoveredRow = -1
            }
        }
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
            anchors.centerIn: parent
            text: Math.round(view.currentFontSize) + " px"
            font.family: Theme.fontMono
            font.pixelSize: 14
            font.bold: true
            color: Theme.isDark ? Theme.coreSurface : "#ffffff"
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
            NumberAnimation on phase {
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
                    NumberAnimation on angle {
                        running: loadingOverlay.visible
                        from: 0
                        to: 2 * Math.PI
                        duration: 850
                        loops: Animation.Infinite
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.hasModel && catalogModel.isIngesting ? qsTr("Indexing Font Library...")
                      : view.hasModel && catalogModel.isAiClassifying ? qsTr("Visual AI: Classifying Fonts...")
                      : qsTr("Loading Font Catalog...")
                font.family: Theme.fontUi
                font.pixelSize: 15
                font.bold: true
                color: Theme.textPrimary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(380, implicitWidth)
                text: view.hasModel && catalogModel.isIngesting && ("" + catalogModel.ingestionStatusText).length > 0
                      ? catalogModel.ingestionStatusText : qsTr("Preparing typography records and live specimens")
                elide: Text.ElideMiddle
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textMuted
            }
        }
    }

    // Empty state, decided after a short pause so a load that is about to
    // fill the grid does not flash it.
    Timer {
        id: emptyTimer
        interval: 350
        onTriggered: view.showEmptyState = grid.count === 0 && !view.modelBusy
    }
    onModelBusyChanged: {
        if (modelBusy)
            showEmptyState = false
        else
            emptyTimer.restart()
    }
    onFilterModeChanged: emptyTimer.restart()
    Connections {
        target: grid
        function onCountChanged() {
            if (grid.count > 0)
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
        opacity: view.showEmptyState && grid.count === 0 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.isFavoritesTab ? qsTr("No Favorite Fonts in the Trove Yet")
                  : view.isGoogleFontsTab ? qsTr("No matching Google Fonts found")
                  : qsTr("No matching fonts found")
            font.family: Theme.fontUi
            font.pixelSize: 15
            font.bold: true
            color: Theme.textSecondary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.isFavoritesTab ? qsTr("Star the fonts you love for quick and easy access")
                                      : qsTr("Try adjusting your search query or filters")
            font.family: Theme.fontUi
            font.pixelSize: view.isFavoritesTab ? 13 : 12
            color: Theme.textMuted
        }
    }
}
