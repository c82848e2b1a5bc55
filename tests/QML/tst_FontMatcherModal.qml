import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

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

    FontMatcherModal { id: modal }
    SignalSpy { id: closedSpy; target: modal; signalName: "closed" }

    TestCase {
        name: "FontMatcherModal"
        when: windowShown
        property string samplePath: ""

        function initTestCase() {
            var done = false
            samplePath = "/tmp/kernova_matcher_modal_sample_" + Date.now() + ".png"
            sample.grabToImage(function(result) { done = result.saveToFile(samplePath) })
            tryVerify(function() { return done }, 5000)
            sample.visible = false
        }

        // The sample is written for this run only.
        function cleanupTestCase() {
            verify(Program.TestFiles.removeFile(samplePath))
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

        // A picked letter's tint is stretched over its box, not past it.
        function test_letterTintCoversItsBox() {
            matcherCtrl.pickShapeAt(55, 60, false)
            compare(matcherCtrl.extractedGlyphs.length, 1)
            var mask = findChild(modal, "letterMask")
            verify(mask !== null)
            var box = mask.parent
            verify(box.width >= 8 && box.height >= 8)
            fuzzyCompare(mask.width * mask.transform[0].xScale, box.width, 0.01)
            fuzzyCompare(mask.height * mask.transform[0].yScale, box.height, 0.01)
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

        function test_backClosesTheStudio() {
            closedSpy.clear()
            mouseClick(findChild(modal, "backButton"))
            compare(closedSpy.count, 1)
            verify(!modal.visible)
        }
    }
}
