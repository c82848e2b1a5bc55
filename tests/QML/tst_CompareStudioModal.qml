import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

// Compare Studio over the program's compare controller with real font files.
Item {
    id: scene
    width: 1600
    height: 900

    Program.FontCompareController { id: compareCtrl }

    Program.FontCatalogModel {
        id: catalogModel
        property int totalCount: 0
        function getFontDetails(row) { return ({}) }
    }


    CompareStudioModal { id: studio }
    // The messages the studio asks the main window to show.
    property var toasts: []
    Connections {
        target: studio
        function onToastRequested(message, icon, colour) { scene.toasts = scene.toasts.concat([message]) }
    }

    TestCase {
        name: "CompareStudioModal"
        when: windowShown
        readonly property string fonts: Qt.resolvedUrl("../fixtures/fonts/").toString().replace("file://", "")

        function init() {
            compareCtrl.clearAll()
            compareCtrl.layoutMode = "columns"
        }

        function test_overlayOpensAsColumns() {
            compareCtrl.layoutMode = "overlay"
            studio.open()
            compare(compareCtrl.layoutMode, "columns")
            verify(studio.visible)
        }

        // "Add More" closes the studio and tells the user where to pick more.
        function test_addMoreClosesAndSaysWhere() {
            studio.open()
            scene.toasts = []
            mouseClick(findChild(studio, "addMore"))
            compare(scene.toasts, ["Select more fonts from the catalog or cards"])
        }

        function test_oneEntryShowsTheHint() {
            verify(compareCtrl.addFont(fonts + "DejaVuSans.ttf", "", ""))
            studio.open()
            compare(findChild(studio, "emptyTitle").text, "Select at Least 2 Fonts to Compare")
            verify(findChild(studio, "copyReport").visible)
            verify(findChild(studio, "clearAll").visible)
            compare(findChild(studio, "countBadge").text, "1 / 8 Fonts")
        }

        function test_typingInOneCardUpdatesAll() {
            verify(compareCtrl.addFont(fonts + "DejaVuSans.ttf", "", ""))
            verify(compareCtrl.addFont(fonts + "Cantarell-Regular.otf", "", ""))
            studio.open()
            var first = findChild(studio, "specimen_0")
            var second = findChild(studio, "specimen_1")
            verify(first !== null && second !== null)
            first.forceActiveFocus()
            first.cursorPosition = first.text.length
            keyClick(Qt.Key_X)
            compare(compareCtrl.sharedPreviewText, "Sphinx of black quartz, judge my vow.x")
            compare(second.text, "Sphinx of black quartz, judge my vow.x")
            compare(findChild(studio, "sharedField").text, "Sphinx of black quartz, judge my vow.x")
            compareCtrl.sharedPreviewText = "Sphinx of black quartz, judge my vow."
        }

        // The pixels of `item` on a two-pixel grid, from a picture of the
        // whole scene, as one string; and whether any differs from its first.
        function sampled(shot, item) {
            var origin = item.mapToItem(scene, 0, 0)
            var out = []
            for (var y = 0; y < item.height; y += 2)
                for (var x = 0; x < item.width; x += 2)
                    out.push(String(shot.pixel(Math.floor(origin.x + x), Math.floor(origin.y + y))))
            return out
        }
        function hasInk(pixels) {
            for (var i = 1; i < pixels.length; ++i)
                if (pixels[i] !== pixels[0])
                    return true
            return false
        }

        function test_eachStyleIsDrawnInItsOwnFaceAtEverySize() {
            var folder = "/usr/share/fonts/opentype/urw-base35/"
            var files = ["C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf"]
            for (var i = 0; i < files.length; ++i)
                verify(compareCtrl.addFont(folder + files[i], "", ""), files[i])
            studio.open()
            var sizes = [42, 120]
            for (var k = 0; k < sizes.length; ++k) {
                compareCtrl.fontSize = sizes[k]
                var specimens = []
                for (var n = 0; n < files.length; ++n) {
                    specimens.push(findChild(studio, "specimen_" + n))
                    verify(specimens[n] !== null)
                    tryVerify(function() { return specimens[n].font.pixelSize === sizes[k] })
                }
                waitForRendering(studio)
                var shot = grabImage(scene)
                var drawn = []
                for (var m = 0; m < files.length; ++m) {
                    drawn.push(sampled(shot, specimens[m]).join(","))
                    verify(hasInk(sampled(shot, specimens[m])), files[m] + " draws its text at " + sizes[k] + " px")
                }
                for (var a = 0; a < drawn.length; ++a)
                    for (var b = a + 1; b < drawn.length; ++b)
                        verify(drawn[a] !== drawn[b], files[a] + " and " + files[b] + " look alike at " + sizes[k] + " px")
            }
            compareCtrl.fontSize = 42
        }

        function test_sixCardsTakeAQuarterEach() {
            var names = ["DejaVuSans.ttf", "Cantarell-Regular.otf", "DejaVuSansMono-Bold.ttf"]
            for (var i = 0; i < names.length; ++i)
                verify(compareCtrl.addFont(fonts + names[i], "", ""))
            var generated = Qt.resolvedUrl("../fixtures/generated/").toString().replace("file://", "")
            var more = ["variable.ttf", "colr-cpal.ttf", "sbix.ttf"]
            for (var j = 0; j < more.length; ++j)
                verify(compareCtrl.addFont(generated + more[j], "", ""), generated + more[j])
            compare(compareCtrl.fontCount, 6)
            studio.open()
            var card = findChild(studio, "card_0")
            verify(card !== null)
            var viewport = findChild(studio, "viewport")
            // Four cards between equal 20-px margins with 10-px gaps.
            compare(card.width, Math.max(340, Math.floor((viewport.width - 40 - 30) / 4)))
            var view = findChild(studio, "columnsView")
            tryVerify(function() { return view.contentWidth > viewport.width }, 2000, "the row scrolls sideways")
            if (card.width > 340) {
                var fourth = findChild(studio, "card_3")
                var right = fourth.mapToItem(viewport, fourth.width, 0).x
                verify(right <= viewport.width - 20 + 0.5, "the fourth card ends at the right margin: " + right)
                verify(right >= viewport.width - 20 - 4, "the fourth card ends at the right margin: " + right)
            }
            // More cards follow: the bar says so.
            var bar = findChild(studio, "columnsScrollBar")
            verify(bar !== null)
            verify(bar.visible)
            compare(bar.policy, 2)  // ScrollBar.AlwaysOn
        }
    }
}
