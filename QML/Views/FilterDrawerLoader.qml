import QtQuick
import Kernova

// The advanced filter drawer above the grid: made the first time it opens,
// it slides open and shut with `open`. A designer or foundry asked for before
// the drawer exists is held and handed over once it does; its filters reach
// the catalogue as they change.
Loader {
    id: slot
    property bool open: false
    // The drawer once made, else null.
    readonly property AdvancedFilterDrawer drawer: slot.item as AdvancedFilterDrawer
    property string pendingDesigner: ""
    property string pendingFoundry: ""
    property int pendingTab: -1

    signal browseIndexRequested(int tab)

    active: false
    source: Qt.resolvedUrl("AdvancedFilterDrawer.qml")
    clip: true
    // Closed, out of sight: its open lists close with it.
    visible: height > 0
    height: slot.open && slot.drawer
            ? (slot.drawer.implicitHeight > 0 ? slot.drawer.implicitHeight : 160) : 0
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    onLoaded: slot.handOver()

    // Holds a designer or a foundry (`type` "foundry") for the drawer's
    // maker tab.
    function holdForDrawer(type, name) {
        pendingTab = 1
        if (type === "foundry")
            pendingFoundry = name
        else
            pendingDesigner = name
    }
    function handOver() {
        var d = drawer
        if (!d)
            return
        if (pendingTab >= 0)
            d.currentTab = pendingTab
        if (pendingDesigner.length > 0)
            d.designer = pendingDesigner
        if (pendingFoundry.length > 0)
            d.foundry = pendingFoundry
        pendingTab = -1
        pendingDesigner = ""
        pendingFoundry = ""
    }
    function applyFilters() {
        var d = drawer
        App.catalogModel.applyAdvancedFilters(d.designer, d.foundry, d.script, d.minGlyphs, d.license, d.isVariable,
                                              d.isColor, d.isOtf, d.isTtf)
    }

    Connections {
        target: slot.item
        function onFiltersChanged() { slot.applyFilters() }
        function onResetRequested() { App.catalogModel.resetAdvancedFilters() }
        function onBrowseIndexRequested(tab) { slot.browseIndexRequested(tab) }
    }
}
