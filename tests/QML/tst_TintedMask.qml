import QtQuick
import QtTest
import "../../QML/Components"
import Kernova

// A mask picture painted in one colour: the opaque half of a two-pixel mask,
// stretched over the canvas, shows the colour; the transparent half shows
// nothing. A new colour or a new picture repaints.
Item {
    id: scene
    width: 200
    height: 100

    // Two pixels: the left one opaque black, the right one transparent.
    readonly property string halfMask: "data:image/png;base64,"
        + "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAD0lEQVR4nGNgYGD4D8QMAAUEAQCwBUiSAAAAAElFTkSuQmCC"

    Rectangle { anchors.fill: parent; color: "white" }

    TintedMask {
        id: mask
        width: 200
        height: 100
        color: "#ff0000"
    }

    TestCase {
        name: "TintedMask"
        when: windowShown

        function colourAt(x, y) {
            const shot = grabImage(scene)
            return shot.pixel(x, y)
        }

        function test_paintsTheOpaquePartInItsColour() {
            mask.source = scene.halfMask
            tryVerify(function() { return Qt.colorEqual(colourAt(40, 50), "#ff0000") }, 3000,
                      "the opaque half shows the colour")
            verify(Qt.colorEqual(colourAt(160, 50), "#ffffff"), "the transparent half shows nothing")

            mask.color = "#0000ff"
            tryVerify(function() { return Qt.colorEqual(colourAt(40, 50), "#0000ff") }, 3000,
                      "a new colour repaints")

            mask.source = ""
            tryVerify(function() { return Qt.colorEqual(colourAt(40, 50), "#ffffff") }, 3000,
                      "no picture, nothing painted")
        }
    }
}
