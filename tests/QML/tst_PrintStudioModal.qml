import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

// The print studio over the program's print controller (no catalogue: the
// scope, preset, orientation and zoom controls).
Item {
    id: scene
    width: 1400
    height: 900

    Program.SpecimenPrintController { id: printCtrl }


    PrintStudioModal { id: studio }
    // The messages the studio asks the main window to show.
    property var toasts: []
    Connections {
        target: studio
        function onToastRequested(message, icon, colour) { scene.toasts = scene.toasts.concat([[message, icon]]) }
    }
    SignalSpy { id: closedSpy; target: studio; signalName: "closed" }

    TestCase {
        name: "PrintStudioModal"
        when: windowShown

        function init() {
            studio.openForSelectedFonts()
            printCtrl.setPrintScope(0)
            printCtrl.setLayoutPreset(0)
            printCtrl.setOrientation(0)
            scene.toasts = []
        }

        // Sections shown or hidden by a click move the ones below them at the
        // next polish; the next click waits for it.
        function click(item) {
            var column = findChild(studio, "inspectorColumn")
            tryVerify(function() { return !isPolishScheduled(column) }, 2000)
            mouseClick(item)
        }

        function test_denseMatrixThenStyleScope() {
            click(findChild(studio, "scope_Glyphs"))
            compare(printCtrl.printScope, 2)
            var second = findChild(studio, "presetSecond")
            compare(second.label, "Dense Matrix")
            click(second)
            compare(printCtrl.layoutPreset, 2)
            verify(second.selected)
            click(findChild(studio, "scope_Style"))
            compare(printCtrl.printScope, 0)
            compare(findChild(studio, "presetFirst").label, "Poster View")
            verify(!findChild(studio, "presetFirst").selected)
            verify(!findChild(studio, "presetSecond").selected)
            compare(findChild(studio, "scopeBadge").label, "SINGLE STYLE")
        }

        function test_zoomStaysInItsRange() {
            var sheet = findChild(studio, "sheet")
            click(findChild(studio, "zoomIn"))
            verify(!studio.fitToWidthMode)
            fuzzyCompare(sheet.width, 580 * 1.15, 0.01)
            for (var i = 0; i < 20; ++i)
                click(findChild(studio, "zoomIn"))
            compare(studio.zoomLevel, 2.5)
            for (var j = 0; j < 30; ++j)
                click(findChild(studio, "zoomOut"))
            compare(studio.zoomLevel, 0.4)
            click(findChild(studio, "fitButton"))
            verify(studio.fitToWidthMode)
            compare(studio.zoomLevel, 1.0)
        }

        function test_orientationAndPages() {
            click(findChild(studio, "landscape"))
            compare(printCtrl.orientation, 1)
            var sheet = findChild(studio, "sheet")
            verify(sheet.width > sheet.height)
            compare(findChild(studio, "pageText").text, "Page 1 of 1")
            verify(!findChild(studio, "nextPage").active)
            compare(findChild(studio, "pageImage").source.toString().indexOf("image://printpreview/page_1?r="), 0)
            // No catalogue, so no target: the studio's own subtitle.
            compare(findChild(studio, "subtitle").text, "Professional Vector Specimen Studio")
        }

        function test_closeHidesTheView() {
            closedSpy.clear()
            click(findChild(studio, "closeButton"))
            verify(!studio.visible)
            compare(closedSpy.count, 1)
        }
    }
}
