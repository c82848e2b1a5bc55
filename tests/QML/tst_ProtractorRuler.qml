import QtQuick
import QtTest
import "../../QML/Components"
import Kernova

// The matcher's ruler: the tilt it reads from a drawn line, whichever way
// the line is drawn, and the angle "Straighten" hands on.
Item {
    id: scene
    width: 800
    height: 500

    ProtractorRuler {
        id: ruler
        anchors.fill: parent
        active: true
    }
    SignalSpy { id: straighten; target: ruler; signalName: "straightenRequested" }
    SignalSpy { id: live; target: ruler; signalName: "liveAngleChanged" }

    TestCase {
        name: "ProtractorRuler"
        when: windowShown

        // The handles sit away from where the lines start.
        function init() { ruler.resetRuler() }

        function badgeText() { return findChild(ruler, "angleBadge").text }

        // Draws a line from (x0, y0) to (x1, y1) with the mouse.
        function drawLine(x0, y0, x1, y1) {
            mousePress(ruler, x0, y0)
            for (var i = 1; i <= 10; ++i)
                mouseMove(ruler, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10)
            mouseRelease(ruler, x1, y1)
        }

        // tan 3° = 21 / 400 and tan 2° = 14 / 400, to a tenth of a degree.
        function test_tiltOfADrawnLine_data() {
            return [
                // A baseline leaning 3° clockwise, drawn right to left or left to right.
                { tag: "baseline right to left", line: [600, 300, 200, 279], vertical: false, text: "Baseline: +3.0°" },
                { tag: "baseline left to right", line: [150, 300, 550, 321], vertical: false, text: "Baseline: +3.0°" },
                // A stem leaning 2° clockwise (its top to the right), drawn upwards or downwards.
                { tag: "stem upwards", line: [400, 450, 414, 50], vertical: true, text: "Stem: +2.0°" },
                { tag: "stem downwards", line: [414, 50, 400, 450], vertical: true, text: "Stem: +2.0°" },
                { tag: "counter-clockwise baseline", line: [150, 300, 550, 279], vertical: false, text: "Baseline: -3.0°" }
            ]
        }
        function test_tiltOfADrawnLine(data) {
            live.clear()
            drawLine(data.line[0], data.line[1], data.line[2], data.line[3])
            verify(live.count > 0)
            compare(ruler.isVerticalMode, data.vertical)
            compare(badgeText(), data.text)
        }

        function test_straightenHandsOnTheTilt() {
            drawLine(400, 450, 414, 50)
            straighten.clear()
            mouseClick(findChild(ruler, "straightenButton"))
            compare(straighten.count, 1)
            fuzzyCompare(straighten.signalArguments[0][0], 2.0, 0.05)
        }

        function test_levelAndReset() {
            drawLine(150, 300, 450, 330)
            ruler.levelRuler()
            compare(ruler.ptBY, ruler.ptAY)
            compare(badgeText(), "Baseline: +0.0°")
            ruler.setAngle(10)
            fuzzyCompare(ruler.angleDegrees, 10, 0.001)
            ruler.resetRuler()
            compare(ruler.ptAX, Math.max(40, 0.2 * ruler.width))
            compare(ruler.ptBX, Math.min(ruler.width - 40, 0.8 * ruler.width))
            compare(ruler.angleDegrees, 0)
        }
    }
}
