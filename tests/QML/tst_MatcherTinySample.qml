import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

// The matcher's crop step over samples of one and four pixels, brush tool,
// zoomed all the way in: nothing drawn over the canvas grows past it (the
// software renderer paints an item whole, and a brush circle 17,100 pixels
// wide took over a gigabyte), and the hidden brush circle has no size.
Item {
    id: scene
    width: 1400
    height: 900

    Program.FontMatcherController { id: matcherCtrl }

    Rectangle { id: onePixel; width: 1; height: 1; color: "black" }
    Rectangle { id: fourPixels; width: 2; height: 2; color: "black" }

    FontMatcherModal { id: modal }

    TestCase {
        name: "MatcherTinySample"
        when: windowShown
        property var samples: ({})

        function saved(item, name) {
            var path = "/tmp/kernova_matcher_tiny_" + name + "_" + Date.now() + ".png"
            var done = false
            item.grabToImage(function(result) { done = result.saveToFile(path) })
            tryVerify(function() { return done }, 5000)
            return path
        }

        function initTestCase() {
            samples = { "1x1": saved(onePixel, "1x1"), "2x2": saved(fourPixels, "2x2") }
            onePixel.visible = false
            fourPixels.visible = false
        }

        // The samples are written for this run only.
        function cleanupTestCase() {
            for (var name in samples)
                verify(Program.TestFiles.removeFile(samples[name]))
        }

        // The largest width or height of `item` and everything below it.
        function largestBelow(item) {
            var most = { size: 0, name: "" }
            function walk(it) {
                if (!it.visible)
                    return
                var size = Math.max(it.width, it.height)
                if (size > most.size)
                    most = { size: size, name: String(it) }
                for (var i = 0; i < it.children.length; ++i)
                    walk(it.children[i])
            }
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
            return most
        }

        function findBrushCircle(canvas) {
            for (var i = 0; i < canvas.children.length; ++i) {
                var c = canvas.children[i]
                if (c.radius !== undefined && c.border !== undefined && c.color !== undefined
                        && String(c.color) === "#00000000" && c.children.length === 1)
                    return c
            }
            return null
        }

        function test_tinySampleAtMaximumZoom_data() {
            return [ { tag: "1x1" }, { tag: "2x2" } ]
        }
        function test_tinySampleAtMaximumZoom(data) {
            matcherCtrl.resetMatcher()
            matcherCtrl.loadDroppedImage(samples[data.tag])
            verify(matcherCtrl.hasImage)
            compare(matcherCtrl.sourceImageWidth, data.tag === "1x1" ? 1 : 2)
            modal.open()
            tryVerify(function() { return findChild(modal, "canvasView") !== null })
            var canvas = findChild(modal, "canvasView")
            matcherCtrl.currentTool = "brush"
            matcherCtrl.brushSize = 100
            matcherCtrl.zoomLevel = 100
            verify(canvas.displayScale <= canvas.maxDisplayScale)

            var circle = findBrushCircle(canvas)
            verify(circle !== null)
            compare(circle.visible, false)
            compare(circle.width, 0)
            mouseMove(canvas, canvas.width / 2, canvas.height / 2)
            tryVerify(function() { return circle.visible })
            verify(circle.width > 0)
            var most = largestBelow(canvas)
            verify(most.size <= canvas.largestItem, most.name + " is " + most.size + " pixels across, the canvas "
                   + canvas.largestItem)
            mouseMove(scene, 5, 5)
            tryVerify(function() { return !circle.visible })
            compare(circle.width, 0)
            modal.close()
        }
    }
}
