import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program

// The matcher studio over the program's controller: the step bar, the crop
// step's keys, and letters picked on the canvas.
Item {
    id: scene
    width: 1400
    height: 900

    Program.FontMatcherController { id: matcherCtrl }

    // A sample: three black letters on white, saved for the controller.
    Rectangle {
        id: sample
        width: 300; height: 120
        color: "white"
        visible: true
        Repeater {
            model: 3
            Rectangle { x: 40 + index * 80; y: 25; width: 30; height: 70; color: "black" }
        }
    }

    // Samples of one and of two by two black pixels.
    Rectangle { id: onePixel; width: 1; height: 1; color: "black"; visible: true }
    Rectangle { id: fourPixels; width: 2; height: 2; color: "black"; visible: true }

    FontMatcherModal { id: modal }
    SignalSpy { id: closedSpy; target: modal; signalName: "closed" }

    TestCase {
        name: "FontMatcherModal"
        when: windowShown
        property string samplePath: ""

        property var tinyPaths: ({})

        function initTestCase() {
            var done = false
            samplePath = "/tmp/kernova_matcher_modal_sample_" + Date.now() + ".png"
            sample.grabToImage(function(result) { done = result.saveToFile(samplePath) })
            tryVerify(function() { return done }, 5000)
            sample.visible = false
            var saved = 0
            var paths = {}
            var items = { "1x1": onePixel, "2x2": fourPixels }
            for (var name in items) {
                paths[name] = "/tmp/kernova_matcher_modal_" + name + "_" + Date.now() + ".png"
                ;(function(path) {
                    items[name].grabToImage(function(result) { if (result.saveToFile(path)) ++saved })
                })(paths[name])
            }
            tryVerify(function() { return saved === 2 }, 5000)
            onePixel.visible = false
            fourPixels.visible = false
            tinyPaths = paths
        }

        function init() {
            matcherCtrl.resetMatcher()
            matcherCtrl.loadDroppedImage(samplePath)
            verify(matcherCtrl.hasImage)
            matcherCtrl.currentTool = "select"
            modal.open()
            tryVerify(function() { return findChild(modal, "canvasView") !== null })
        }

        function test_searchScopeNeedsLetters() {
            var entry = findChild(modal, "stepEntry3")
            mouseClick(entry)
            compare(matcherCtrl.currentStep, 1)
            matcherCtrl.pickShapeAt(55, 60, false)
            compare(matcherCtrl.extractedGlyphs.length, 1)
            mouseClick(entry)
            compare(matcherCtrl.currentStep, 3)
            mouseClick(findChild(modal, "stepEntry1"))
            compare(matcherCtrl.currentStep, 1)
        }

        function test_brushKeysStopAt1And100_data() {
            return [
                { tag: "up to 100", start: 99, key: Qt.Key_BracketRight, times: 2, expected: 100 },
                { tag: "down to 1", start: 2, key: Qt.Key_BracketLeft, times: 2, expected: 1 }
            ]
        }
        function test_brushKeysStopAt1And100(data) {
            var stepView = findChild(modal, "canvasView").parent.parent
            stepView.forceActiveFocus()
            keyClick(Qt.Key_B)
            compare(matcherCtrl.currentTool, "brush")
            matcherCtrl.brushSize = data.start
            for (var i = 0; i < data.times; ++i)
                keyClick(data.key)
            compare(matcherCtrl.brushSize, data.expected)
        }

        function test_clicksPickLettersAndUndoRemovesTheLast() {
            var canvas = findChild(modal, "canvasView")
            // View position of an image point.
            function viewX(x) { return canvas.shownX + x * canvas.displayScale }
            function viewY(y) { return canvas.shownY + y * canvas.displayScale }
            for (var i = 0; i < 3; ++i)
                mouseClick(canvas, viewX(55 + i * 80), viewY(60))
            compare(matcherCtrl.extractedGlyphs.length, 3)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(matcherCtrl.extractedGlyphs.length, 2)
        }

        function test_cropCornerDragsTheCrop() {
            var canvas = findChild(modal, "canvasView")
            var handle = findChild(modal, "cropHandle_rb")
            verify(handle !== null && handle.visible)
            var before = { x: matcherCtrl.cropX, w: matcherCtrl.cropWidth, h: matcherCtrl.cropHeight }
            // Drag the bottom-right corner 20 image pixels left and 10 up.
            var s = canvas.displayScale
            mousePress(handle, 5, 5)
            mouseMove(handle, 5 - 20 * s, 5 - 10 * s)
            mouseRelease(handle, 5 - 20 * s, 5 - 10 * s)
            compare(matcherCtrl.cropX, before.x)
            verify(Math.abs(matcherCtrl.cropWidth - (before.w - 20)) <= 1)
            verify(Math.abs(matcherCtrl.cropHeight - (before.h - 10)) <= 1)
            // The corner cannot leave the image.
            var tl = findChild(modal, "cropHandle_lt")
            mousePress(tl, 5, 5)
            mouseMove(tl, 5 - 5000, 5 - 5000)
            mouseRelease(tl, 5 - 5000, 5 - 5000)
            compare(matcherCtrl.cropX, 0)
            compare(matcherCtrl.cropY, 0)
        }

        // A sample of a pixel or four, zoomed as far as it goes with the
        // largest brush: the brush circle, the picture and the letter's mask
        // stay within the canvas (beyond it they cost memory and time for
        // pixels nobody sees).
        function test_zoomedItemsStayWithinTheCanvas_data() {
            return [ { tag: "1x1 sample", name: "1x1" }, { tag: "2x2 sample", name: "2x2" },
                     { tag: "a letter of the three-letter sample", name: "" } ]
        }
        function test_zoomedItemsStayWithinTheCanvas(data) {
            matcherCtrl.resetMatcher()
            matcherCtrl.loadDroppedImage(data.name === "" ? samplePath : tinyPaths[data.name])
            verify(matcherCtrl.hasImage)
            var canvas = findChild(modal, "canvasView")
            if (data.name === "") {
                matcherCtrl.pickShapeAt(55, 60, false)
                compare(matcherCtrl.extractedGlyphs.length, 1)
            }
            for (var i = 0; i < 80; ++i)
                canvas.wheelZoom(120, canvas.width / 2, canvas.height / 2)
            matcherCtrl.zoomLevel = 100
            matcherCtrl.currentTool = "brush"
            matcherCtrl.brushSize = 100
            mouseMove(canvas, canvas.width / 2, canvas.height / 2)
            var cursor = findChild(modal, "brushCursor")
            tryVerify(function() { return cursor.visible })
            var most = Math.max(canvas.width, canvas.height)
            verify(cursor.width > 0 && cursor.width <= most, "brush circle " + cursor.width)
            if (data.name === "") {
                var mask = findChild(modal, "letterMask0")
                verify(mask !== null)
                verify(mask.width <= canvas.width && mask.height <= canvas.height, "mask " + mask.width)
            } else {
                verify(canvas.shownWidth <= most && canvas.shownHeight <= most, "picture " + canvas.shownWidth)
            }
            // Away from the canvas the circle has no size at all.
            mouseMove(scene, 1, 1)
            tryVerify(function() { return !cursor.visible })
            compare(cursor.width, 0)
        }

        function test_backClosesTheStudio() {
            closedSpy.clear()
            mouseClick(findChild(modal, "backButton"))
            compare(closedSpy.count, 1)
            verify(!modal.visible)
        }
    }
}
