import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1200
    height: 800

    QtObject {
        id: catalog
        property var calls: []
        property var foundries: [{ name: "Bitstream", count: 5 }, { name: "Adobe", count: 9 }, { name: "Zed Type", count: 1 }]
        property var designers: []
        property bool favourite: false
        property var activePaths: ["/f/Adobe2.ttf"]
        property bool refuse: false
        signal suggestionsChanged()
        signal activationPendingChanged(int familyId, bool isPending)
        function record(c) { calls = calls.concat([c]) }
        function getFoundryDirectory() { return foundries }
        function getDesignerDirectory() { return designers }
        property int manyFamilies: 0
        function getFontsByFoundry(name, limit) {
            record(["foundry", name, limit])
            if (manyFamilies > 0) {
                var many = []
                for (var i = 0; i < Math.min(limit, manyFamilies); ++i)
                    many.push({ family: name + " " + i, styleCount: 1, glyphCount: 10, filePath: "/f/" + name + i + ".ttf",
                                isActivated: false, isFavorite: false, catalogIndex: -1 })
                return many
            }
            return [{ family: name + " Sans", styleCount: 2, glyphCount: 300, filePath: "/f/" + name + "1.ttf",
                      isActivated: false, isFavorite: false, catalogIndex: -1 },
                    { family: name + " Serif", styleCount: 1, glyphCount: 200, filePath: "/f/" + name + "2.ttf",
                      isActivated: true, isFavorite: false, catalogIndex: 4 }]
        }
        function getFontsByDesigner(name, limit) { record(["designer", name, limit]); return [] }
        // The engine's answer comes later, as in the program.
        function toggleActivationByPath(path, family) { record(["activate", path, family]) }
        function finishActivation(path) {
            if (!refuse)
                activePaths = activePaths.indexOf(path) >= 0 ? activePaths.filter(function(p) { return p !== path })
                                                               : activePaths.concat([path])
            activationPendingChanged(1, false)
        }
        function isPathActivated(path) { return activePaths.indexOf(path) >= 0 }
        function toggleFavoriteByPath(path) { favourite = !favourite; record(["favourite", path]) }
        function isPathFavorite(path) { return favourite }
        function findFontByFamily(family) { record(["find", family]); return family === "Adobe Sans" ? 7 : -1 }
    }

    DesignerFoundryStudioModal {
        id: studio
        catalog: catalog
        showSpecimens: false
        anchors.fill: parent
    }

    SignalSpy { id: filterSpy; target: studio; signalName: "filterInCatalogRequested" }
    SignalSpy { id: detailSpy; target: studio; signalName: "viewFamilyDetailsRequested" }
    SignalSpy { id: closedSpy; target: studio; signalName: "closed" }

    TestCase {
        name: "DesignerFoundryStudio"
        when: windowShown

        function init() {
            catalog.calls = []
            catalog.activePaths = ["/f/Adobe2.ttf"]
            catalog.designers = []
            studio.sortOrder = "count"
            studio.searchText = ""
            studio.open(0)
            filterSpy.clear()
            detailSpy.clear()
            closedSpy.clear()
        }

        function test_opensOnTheBiggestFoundry() {
            compare(studio.selectedName, "Adobe")
            compare(studio.listTitle, "Foundries (3)")
            compare(catalog.calls[catalog.calls.length - 1], ["foundry", "Adobe", 100])
            compare(studio.families.length, 2)
            compare(studio.selectedFamily, 0)
        }

        // The count beside the list says what it shows: all the families, or
        // the first hundred of the maker's fonts in all.
        function test_familyCountTellsTheTotal_data() {
            return [
                { tag: "two families", many: 0, fonts: 9, text: "2 font families" },
                { tag: "one family", many: 1, fonts: 1, text: "1 font family" },
                { tag: "cut at the limit", many: 400, fonts: 1585, text: "First 100 font families of 1,585 fonts" },
            ]
        }
        function test_familyCountTellsTheTotal(data) {
            catalog.manyFamilies = data.many
            catalog.foundries = [{ name: "Adobe", count: data.fonts }]
            studio.open(0)
            compare(findChild(studio, "familyCount").text, data.text)
            catalog.manyFamilies = 0
            catalog.foundries = [{ name: "Bitstream", count: 5 }, { name: "Adobe", count: 9 }, { name: "Zed Type", count: 1 }]
        }

        // Each family's specimen is made while specimens are shown, at the
        // size of its place in the card, and goes when they are hidden or
        // when its card goes (with no script error on the way).
        function test_specimensFollowTheSwitch() {
            compare(findChild(studio, "familySpecimen"), null)
            studio.showSpecimens = true
            var specimen = findChild(studio, "familySpecimen")
            verify(specimen !== null)
            verify(specimen.familyName === "Adobe Sans" || specimen.familyName === "Adobe Serif")
            compare(specimen.height, studio.specimenSize + 8)
            verify(specimen.width > 0)
            compare(specimen.width, specimen.parent.width)
            studio.showSpecimens = false
            tryVerify(function() { return findChild(studio, "familySpecimen") === null }, 5000)
            studio.showSpecimens = true
            verify(findChild(studio, "familySpecimen") !== null)
            studio.open(1)
            compare(studio.families.length, 0)
            tryVerify(function() { return findChild(studio, "familySpecimen") === null }, 5000)
            studio.showSpecimens = false
        }

        function test_emptyDesignerTabShowsNoSelection() {
            studio.open(1)
            compare(studio.selectedName, "")
            compare(findChild(studio, "emptySelection").visible, true)
        }

        function test_sortingKeepsTheSelection() {
            studio.selectEntry("Bitstream")
            studio.sortOrder = "name"
            compare(studio.shownEntries[0].name, "Adobe")
            studio.sortOrder = "count"
            compare(studio.selectedName, "Bitstream")
        }

        function test_searchNarrowsTheList() {
            studio.searchText = "  ZED "
            compare(studio.listTitle, "Foundries (1)")
            studio.searchText = "nothing"
            compare(studio.shownEntries.length, 0)
        }

        function test_specimenSizeStopsAtItsBounds() {
            studio.setSpecimenSize(100)
            compare(studio.specimenSize, 72)
            studio.setSpecimenSize(4)
            compare(studio.specimenSize, 16)
            studio.setSpecimenSize(32)
        }

        // A refused activation (a protected system font) leaves the button as it was.
        function test_refusedActivationStaysInactive() {
            catalog.refuse = true
            studio.toggleActivation(0)
            catalog.finishActivation("/f/Adobe1.ttf")
            compare(studio.families[0].isActivated, false)
            compare(studio.families[1].isActivated, true)
            catalog.refuse = false
        }

        function test_cardActions() {
            studio.toggleActivation(0)
            compare(catalog.calls[catalog.calls.length - 1], ["activate", "/f/Adobe1.ttf", "Adobe Sans"])
            compare(studio.families[0].isActivated, false)  // not before the engine answered
            catalog.finishActivation("/f/Adobe1.ttf")
            compare(studio.families[0].isActivated, true)
            studio.toggleFavorite(1)
            compare(studio.families[1].isFavorite, true)
            // Details: the catalogue row when known, else found by name.
            studio.clickFamily(1)
            studio.clickFamily(1)
            compare(detailSpy.count, 1)
            compare(detailSpy.signalArguments[0][0], 4)
            studio.requestDetails(0)
            compare(detailSpy.signalArguments[1][0], 7)
            studio.families = [{ family: "Nowhere", catalogIndex: -1 }]
            studio.requestDetails(0)
            compare(detailSpy.count, 2)
        }

        function test_keysMoveTheSelection() {
            studio.navigateDown()
            compare(studio.selectedFamily, 1)
            studio.navigateDown()
            compare(studio.selectedFamily, 1)
            studio.navigateUp()
            compare(studio.selectedFamily, 0)
        }

        function test_filterInCatalogAndClose() {
            mouseClick(findChild(studio, "filterInCatalog"))
            compare(filterSpy.count, 1)
            compare(filterSpy.signalArguments[0][0], "foundry")
            compare(filterSpy.signalArguments[0][1], "Adobe")
            mouseClick(findChild(studio, "closeStudio"))
            compare(closedSpy.count, 1)
        }

        function test_directoryChangesAreReadAgain() {
            catalog.designers = [{ name: "Matthew Carter", count: 3 }]
            catalog.suggestionsChanged()
            compare(studio.designerList.length, 1)
            studio.switchTab(1)
            compare(studio.selectedName, "Matthew Carter")
        }
    }
}
