import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1100
    height: 420

    // The catalogue as the drawer sees it: records the calls.
    QtObject {
        id: catalog
        property var calls: []
        property int activePropertyFilterCount: 0
        property bool hasActiveFilters: false
        property int filterClassification: -1
        property int filterWeight: -1
        property int filterWidth: -1
        property int filterXHeight: -1
        property int filterContrast: -1
        property int filterCase: -1
        property int filterMonospace: -1
        function record(c) { calls = calls.concat([c]) }
        function toggleClassificationFilter(id) { record(["class", id]); filterClassification = filterClassification === id ? -1 : id }
        function togglePropertyFilter(name, value) { record(["prop", name, value]) }
        function clearAllPropertyFilters() { record(["clearProps"]) }
        function getFilteredDesignerSuggestions(text, limit) { record(["designers", text, limit]); return [{ name: "Matthew Carter", count: 9 }] }
        function getFilteredFoundrySuggestions(text, limit) { record(["foundries", text, limit]); return [] }
    }

    AdvancedFilterDrawer {
        id: drawer
        catalog: catalog
        anchors.fill: parent
    }

    SignalSpy { id: applied; target: drawer; signalName: "filtersChanged" }
    SignalSpy { id: resets; target: drawer; signalName: "resetRequested" }
    SignalSpy { id: browse; target: drawer; signalName: "browseIndexRequested" }

    TestCase {
        name: "AdvancedFilterDrawer"
        when: windowShown

        function init() {
            catalog.calls = []
            catalog.filterClassification = -1
            catalog.activePropertyFilterCount = 0
            catalog.hasActiveFilters = false
            drawer.clearFields()
            drawer.isVariable = drawer.isColor = drawer.isOtf = drawer.isTtf = false
            drawer.currentTab = 0
            applied.clear()
            resets.clear()
            browse.clear()
        }

        function test_headerShowsTheCountAndClearAll() {
            compare(findChild(drawer, "drawerActiveCount").visible, false)
            compare(findChild(drawer, "drawerClearAll").visible, false)
            catalog.activePropertyFilterCount = 3
            catalog.hasActiveFilters = true
            compare(drawer.activeText, "3 Active")
            compare(findChild(drawer, "drawerClearAll").visible, true)
            drawer.isOtf = true
            waitForRendering(drawer)  // the header lays the button out first
            mouseClick(findChild(drawer, "drawerClearAll"))
            compare(catalog.calls[0][0], "clearProps")
            compare(drawer.isOtf, false)
            compare(resets.count, 1)
        }

        function test_classificationButtonsToggleAndShowTheFilter() {
            var serifSans = findChild(drawer, "classification1")
            mouseClick(serifSans)
            compare(catalog.calls[0], ["class", 1])
            compare(serifSans.selected, true)
            mouseClick(serifSans)
            compare(serifSans.selected, false)
        }

        function test_propertyButtonsPassTheirGroupAndValue() {
            mouseClick(findChild(drawer, "property_contrast_2"))
            compare(catalog.calls[0], ["prop", "contrast", 2])
            mouseClick(findChild(drawer, "property_monospace_1"))
            compare(catalog.calls[1], ["prop", "monospace", 1])
        }

        function test_formatChipsApplyAtOnce() {
            mouseClick(findChild(drawer, "chip_OTF"))
            compare(drawer.isOtf, true)
            compare(applied.count, 1)
            mouseClick(findChild(drawer, "chip_OTF"))
            compare(drawer.isOtf, false)
            compare(applied.count, 2)
        }

        function test_designerSuggestionsAndApply() {
            drawer.currentTab = 1
            var field = findChild(drawer, "designerField")
            field.forceActiveFocus()
            keyClick(Qt.Key_C)
            compare(catalog.calls[0], ["designers", "c", 8])
            compare(drawer.designerMatches.length, 1)
            drawer.setDesigner("  Matthew Carter ")
            compare(drawer.designer, "Matthew Carter")
            compare(drawer.designerMatches.length, 0)
            compare(applied.count, 1)
        }

        function test_aNameHandedInAppliesAtOnce() {
            drawer.foundry = "DejaVu fonts team"
            compare(findChild(drawer, "foundryField").text, "DejaVu fonts team")
            compare(applied.count, 1)
            drawer.apply()  // the same name again: one more apply, no second from the field
            compare(applied.count, 2)
        }

        function test_scriptAndLicenceNames() {
            drawer.chooseScript(0)
            compare(drawer.script, "")
            drawer.chooseScript(20)
            compare(drawer.script, "Cyrillic")
            compare(drawer.scriptNames.length, 33)
            drawer.chooseLicense(0)
            compare(drawer.license, "")
            drawer.chooseLicense(3)
            compare(drawer.license, "Open Source (OFL)")
        }

        // The writing-system list and the fields take the theme's palette in
        // both themes; "&" in a name is shown as written; the hovered entry's
        // text stands out from its highlight.
        function test_listsAndFieldsFollowTheTheme_data() {
            return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
        }
        function test_listsAndFieldsFollowTheTheme(data) {
            var before = Theme.themeMode
            Theme.setPreset(data.mode)
            var box = findChild(drawer, "scriptBox")
            compare(findChild(box, "comboText").text, "All Scripts & Languages")
            verify(Qt.colorEqual(box.background.color, Theme.bgInput), "" + box.background.color)
            box.popup.open()
            tryCompare(box.popup, "opened", true)
            compare(box.highlightedIndex, 0)
            var entry = findChild(box.popup.contentItem, "comboEntryText")
            verify(entry !== null)
            compare(entry.text, "All Scripts & Languages")
            verify(!Qt.colorEqual(entry.color, entry.parent.background.color), "highlighted text is visible")
            // Its tab changed, the list goes with the box.
            var tab = drawer.currentTab
            drawer.currentTab = 1
            drawer.currentTab = 0
            tryCompare(box.popup, "visible", false)
            drawer.currentTab = tab
            var field = findChild(drawer, "designerField")
            verify(Qt.colorEqual(field.color, Theme.textPrimary))
            verify(Qt.colorEqual(field.background.color, Theme.bgInput))
            Theme.setPreset(before)
        }

        function test_glyphCountTakesDigitsAndAppliesAfterAPause() {
            drawer.currentTab = 1
            drawer.editGlyphs("4a0b0")
            compare(findChild(drawer, "glyphField").text, "400")
            compare(drawer.minGlyphs, 400)
            compare(applied.count, 0)
            tryCompare(applied, "count", 1, 2000)
        }

        function test_browseLinksAskForTheIndex() {
            drawer.currentTab = 1
            mouseClick(findChild(drawer, "browseDesigners"))
            mouseClick(findChild(drawer, "browseFoundries"))
            compare(browse.count, 2)
            compare(browse.signalArguments[0][0], 1)
            compare(browse.signalArguments[1][0], 0)
        }
    }
}
