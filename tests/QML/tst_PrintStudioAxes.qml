import QtQuick
import QtTest
import "../../QML/Views"
import Kernova

// The print studio's axis sliders, busy state and completion messages, over
// a stand-in that offers the print controller's members the view uses.
Item {
    id: scene
    width: 1400
    height: 900

    PrintControllerStandIn {
        id: printCtrl
        variableAxes: [
            { tag: "wght", name: "Weight", min: 100, "default": 400, max: 1000 },
            { tag: "wdth", name: "Width", min: 25, "default": 100, max: 151 },
            { tag: "XTRA", name: "Parametric Thin Stroke", min: 323, "default": 468, max: 603 }
        ]
    }


    PrintStudioModal { id: studio }
    // The messages the studio asks the main window to show.
    property var toasts: []
    Connections {
        target: studio
        function onToastRequested(message, icon, colour) { scene.toasts = scene.toasts.concat([[message, icon]]) }
    }

    TestCase {
        name: "PrintStudioAxes"
        when: windowShown

        function init() {
            printCtrl.isBusy = false
            scene.toasts = []
            studio.openForFont(3, -1, "wght=700")
            printCtrl.calls = []
        }

        function axisRow(tag) { return findChild(studio, "axis_" + tag) }

        function test_axisTextPlacesTheSliders() {
            compare(findChild(axisRow("wght"), "axisSlider").value, 700)
            compare(findChild(axisRow("wdth"), "axisSlider").value, 100)
            compare(findChild(axisRow("wght"), "axisValue").text, "700")
            findChild(axisRow("wdth"), "axisSlider").valueModified(87.456)
            compare(printCtrl.axisQuery, "wght=700,wdth=87.46,XTRA=468")
            compare(findChild(axisRow("wdth"), "axisValue").text, "87.5")
            studio.resetAllAxes()
            compare(printCtrl.axisQuery, "wght=400,wdth=100,XTRA=468")
        }

        function test_parametricIsDroppedFromNames() {
            compare(findChild(axisRow("XTRA"), "axisName").text, "Thin Stroke")
            compare(findChild(axisRow("wght"), "axisName").text, "Weight")
        }

        function test_busyButtonsAreInert() {
            printCtrl.isBusy = true
            printCtrl.statusMessage = "Exporting page 1 of 3..."
            mouseClick(findChild(studio, "printButton"))
            mouseClick(findChild(studio, "copyButton"))
            mouseClick(findChild(studio, "exportButton"))
            compare(printCtrl.calls.length, 0)
            compare(findChild(studio, "busyText").text, "Exporting page 1 of 3...")
            compare(findChild(studio, "printButton").opacity, 0.5)
            printCtrl.isBusy = false
            mouseClick(findChild(studio, "printButton"))
            compare(printCtrl.calls, ["print"])
        }

        function test_completionMessages() {
            printCtrl.printCompleted(false, "Could not initialize printer device")
            printCtrl.pdfExportCompleted(true, "/tmp/x.pdf")
            printCtrl.sheetCopied(false)
            compare(scene.toasts, [["Print failed: Could not initialize printer device", "error"],
                                        ["Exported PDF successfully", "check"], ["Copy failed", "error"]])
        }
    }
}
