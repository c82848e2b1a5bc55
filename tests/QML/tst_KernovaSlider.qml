import QtQuick
import QtTest
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 400
    height: 200

    KernovaSlider {
        id: slider
        x: 20
        y: 20
        width: 200
        from: 0
        to: 1
        stepSize: 0.05
        // The owner writes reported values back, as a real owner does.
        onValueModified: function(v) { value = v }
    }

    KernovaSlider {
        id: rangeSlider
        x: 20
        y: 50
        width: 220
        from: 0
        to: 100
        stepSize: 1
        showRangeMarkers: true
        rangeStart: 20
        rangeEnd: 60
        onRangeModified: function(s, e) { rangeStart = s; rangeEnd = e }
    }
    SignalSpy { id: rangeSpy; target: rangeSlider; signalName: "rangeModified" }

    // An owner that does not take the reported value.
    KernovaSlider { id: plainSlider; x: 260; y: 20; width: 120; from: 0; to: 10; stepSize: 1 }
    SignalSpy { id: plainSpy; target: plainSlider; signalName: "valueModified" }

    KernovaFontSizeSlider {
        id: sizeSlider
        x: 20
        y: 100
    }

    SignalSpy { id: sliderSpy; target: slider; signalName: "valueModified" }
    SignalSpy { id: sizeSpy; target: sizeSlider; signalName: "valueModified" }

    function findByName(item, pred) {
        if (pred(item))
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findByName(item.children[i], pred)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "KernovaSlider"
        when: windowShown

        function init() {
            slider.from = 0
            slider.to = 1
            slider.stepSize = 0.05
            slider.value = 0
            sliderSpy.clear()
            sizeSlider.from = 14
            sizeSlider.to = 180
            sizeSlider.value = 48
            sizeSpy.clear()
        }

        function test_quantize_data() {
            return [
                { tag: "fine step keeps three decimals", step: 0.05, raw: 0.35000000000000003, expected: 0.35 },
                { tag: "fine step rounds to the step", step: 0.05, raw: 0.3624, expected: 0.35 },
                { tag: "tenths", step: 0.1, raw: 0.7 * 3, expected: 2.1 },
                { tag: "whole steps give whole numbers", step: 1, raw: 47.6, expected: 48 },
                { tag: "coarse steps", step: 5, raw: 52.4, expected: 50 },
                { tag: "no step leaves the value", step: 0, raw: 0.123456, expected: 0.123456 },
                { tag: "negative step leaves the value", step: -1, raw: 3.3, expected: 3.3 }
            ]
        }
        function test_quantize(data) {
            slider.stepSize = data.step
            compare(slider.quantize(data.raw), data.expected)
        }

        function test_keyboardStepsEmit() {
            slider.to = 100
            slider.stepSize = 5
            slider.value = 50
            var track = scene.findByName(slider, function(it) { return it.handle !== undefined && it.visualPosition !== undefined })
            track.forceActiveFocus()
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Left)
            compare(sliderSpy.count, 3)
            compare([sliderSpy.signalArguments[0][0], sliderSpy.signalArguments[1][0], sliderSpy.signalArguments[2][0]], [55, 60, 55])
        }

        function test_releaseReportsAndResyncs() {
            var y = plainSlider.height / 2
            mousePress(plainSlider, 2, y)
            mouseMove(plainSlider, 40, y)
            mouseMove(plainSlider, 70, y)
            mouseRelease(plainSlider, 70, y)
            verify(plainSpy.count >= 2)
            var n = plainSpy.count
            compare(plainSpy.signalArguments[n - 1][0], plainSpy.signalArguments[n - 2][0], "final value reported on release")
            var track = scene.findByName(plainSlider, function(it) { return it.handle !== undefined && it.visualPosition !== undefined })
            compare(track.value, 0, "the handle follows the owner's value again")
        }

        function test_setValueClampsAndEmits() {
            slider.setValue(3)
            compare(sliderSpy.count, 1)
            compare(sliderSpy.signalArguments[0][0], 1)
            slider.setValue(-2)
            compare(sliderSpy.signalArguments[1][0], 0)
        }

        // Dragging reports quantised values, never the same value twice in a
        // row, and the final value on release only when it changed.
        function test_dragEmitsQuantisedValuesWithoutRepeats() {
            slider.to = 100
            slider.stepSize = 10
            var y = slider.height / 2
            mousePress(slider, 2, y)
            for (var x = 2; x <= 120; x += 3)
                mouseMove(slider, x, y)
            mouseRelease(slider, 120, y)
            verify(sliderSpy.count > 2, "emitted while dragging: " + sliderSpy.count)
            for (var i = 0; i < sliderSpy.count; ++i) {
                var v = sliderSpy.signalArguments[i][0]
                compare(v % 10, 0, "value " + v + " is a multiple of the step")
                if (i > 0 && i < sliderSpy.count - 1)
                    verify(v !== sliderSpy.signalArguments[i - 1][0], "repeat at " + i)
            }
            var last = sliderSpy.signalArguments[sliderSpy.count - 1][0]
            compare(slider.value, last)
            verify(last >= 50 && last <= 70, "ends near 60%: " + last)
        }

        // A marker moves by the dragged distance, stays on its side of the
        // other marker, and reports whole values for whole steps.
        function test_rangeMarkers() {
            compare(rangeSlider.implicitHeight, 28)
            var markers = []
            scene.findByName(rangeSlider, function(it) {
                if (it.text === "\u25B2")
                    markers.push(it)
                return false
            })
            compare(markers.length, 2)
            var start = markers[0].isStart ? markers[0] : markers[1]
            mousePress(start, start.width / 2, start.height / 2)
            mouseMove(start, start.width / 2 + 300, start.height / 2)
            mouseRelease(start, start.width / 2 + 300, start.height / 2)
            verify(rangeSpy.count > 0)
            compare(rangeSlider.rangeStart, 60, "the start stops at the end")
            compare(rangeSlider.rangeEnd, 60)

            rangeSlider.rangeStart = 20
            rangeSpy.clear()
            var end = markers[0].isStart ? markers[1] : markers[0]
            mousePress(end, end.width / 2, end.height / 2)
            mouseMove(end, end.width / 2 - 22, end.height / 2)
            mouseRelease(end, end.width / 2 - 22, end.height / 2)
            var last = rangeSpy.signalArguments[rangeSpy.count - 1]
            compare(last[0], 20)
            verify(last[1] >= 48 && last[1] <= 52 && last[1] === Math.round(last[1]), "end moved by ~10: " + last[1])
        }

        function test_fontSizeSetValue_data() {
            return [
                { tag: "above the range", input: 200, expected: 180 },
                { tag: "below the range", input: 3, expected: 14 },
                { tag: "rounds to whole pixels", input: 72.6, expected: 73 },
                { tag: "same value still emits", input: 48, expected: 48 }
            ]
        }
        function test_fontSizeSetValue(data) {
            sizeSlider.setValue(data.input)
            compare(sizeSlider.value, data.expected)
            compare(sizeSpy.count, 1)
            compare(sizeSpy.signalArguments[0][0], data.expected)
        }

        function test_fontSizeFieldCommits() {
            var field = findByName(sizeSlider, function(it) { return it.validator !== undefined && it.cursorPosition !== undefined })
            verify(field !== null)
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_6)
            keyClick(Qt.Key_Return)
            compare(sizeSlider.value, 96)
            compare(sizeSpy.signalArguments[sizeSpy.count - 1][0], 96)
            verify(!field.activeFocus, "Return drops the focus")

            // Text that is not a number gives way to the current value.
            field.text = ""
            sizeSlider.commitField()
            compare(field.text, "96")
            compare(sizeSlider.value, 96)
            // The field follows the value again afterwards.
            sizeSlider.setValue(30)
            compare(field.text, "30")
        }

        function test_fontSizeDragRoundsToWholePixels() {
            var track = findByName(sizeSlider, function(it) { return it.handle !== undefined && it.visualPosition !== undefined })
            verify(track !== null)
            mousePress(track, track.width * 0.5, track.height / 2)
            mouseMove(track, track.width * 0.7, track.height / 2)
            mouseRelease(track, track.width * 0.7, track.height / 2)
            verify(sizeSpy.count > 0)
            for (var i = 0; i < sizeSpy.count; ++i)
                compare(sizeSpy.signalArguments[i][0], Math.round(sizeSpy.signalArguments[i][0]))
            compare(sizeSlider.value, sizeSpy.signalArguments[sizeSpy.count - 1][0])
        }
    }
}
