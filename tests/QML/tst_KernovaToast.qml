import QtQuick
import QtTest
import "../../QML/Components"

Item {
    id: scene
    width: 900
    height: 500

    QtObject {
        id: catalogModel
        property bool isIngesting: false
        property bool isAiClassifying: false
        property bool isDownloadingFont: false
        property string ingestionStatusText: ""
        property string aiClassificationStatusText: ""
        property int aiClassificationCurrent: 0
        property int aiClassificationTotal: 0
        signal fontDownloadedToast(string message, var extra)
        signal folderSyncToast(string message, string iconName, string colour)
    }

    KernovaToast { id: toast }

    // Every text the capsule shows, in order, with the time it appeared.
    property var shown: []
    Connections {
        target: toast
        function onActiveTextChanged() {
            if (toast.activeText.length > 0)
                scene.shown = scene.shown.concat([{ text: toast.activeText, at: Date.now() }])
        }
    }

    TestCase {
        name: "KernovaToast"
        when: windowShown

        function init() {
            toast.displayDuration = 3400
            toast.gapDuration = 160
            toast.queue = []
            toast.clickActive()
            toast.queue = []
            toast.activeText = ""
            scene.shown = []
        }

        function test_backgroundWork() {
            compare(toast.shown, false)
            catalogModel.isIngesting = true
            compare(toast.shown, true)
            compare(toast.backgroundText, "Syncing fonts...")
            catalogModel.ingestionStatusText = "Scanning 3 of 10"
            compare(toast.backgroundText, "Scanning 3 of 10")
            compare(toast.classificationProgress, -1)
            catalogModel.isAiClassifying = true
            catalogModel.aiClassificationCurrent = 5
            catalogModel.aiClassificationTotal = 20
            compare(toast.backgroundText, "Visual AI: Classifying fonts...")
            compare(toast.classificationProgress, 0.25)
            // A message takes the capsule over the background status.
            toast.show("Done")
            compare(toast.isToastActive, true)
            catalogModel.isIngesting = false
            catalogModel.isAiClassifying = false
            catalogModel.ingestionStatusText = ""
        }

        function test_controllerToasts() {
            catalogModel.fontDownloadedToast("Roboto downloaded", null)
            compare(toast.activeText, "Roboto downloaded")
            compare(toast.activeIcon, "download_done")
            catalogModel.folderSyncToast("Folder synced", "", "")
            compare(toast.queue.length, 1)
            compare(toast.queue[0].icon, "check")
        }

        function test_defaults() {
            compare(toast.displayDuration, 3400)
            compare(toast.gapDuration, 160)
            compare(toast.height, 36)
            compare(toast.radius, 18)
            verify(toast.width >= 160)
        }

        function test_blankAndTrimmed() {
            toast.show("   ")
            toast.show("")
            toast.show(undefined)
            compare(toast.isToastActive, false)
            toast.show("  Saved  ")
            compare(toast.activeText, "Saved")
            compare(toast.activeIcon, "check")
        }

        function test_duplicatesAreDropped() {
            toast.show("Font activated")
            toast.show("Font activated")
            toast.show("Other")
            toast.show("Other")
            compare(toast.activeText, "Font activated")
            compare(toast.queue.length, 1)
        }

        // Real timings: the second toast follows 3400 ms + 160 ms after the first.
        function test_realTimings() {
            var start = Date.now()
            toast.show("First")
            toast.show("Second")
            compare(toast.activeText, "First")
            tryVerify(function() { return scene.shown.length === 2 }, 5000)
            var gap = scene.shown[1].at - scene.shown[0].at
            verify(gap >= 3400 + 160 - 20 && gap < 3400 + 160 + 600, "second toast after " + gap + " ms")
            tryCompare(toast, "isToastActive", false, 5000)
            verify(Date.now() - start >= 2 * 3400, "each toast stays its full time")
        }

        function test_fiveInSuccessionShowInOrder() {
            toast.displayDuration = 120
            toast.gapDuration = 30
            var texts = ["one", "two", "three", "four", "five"]
            for (var i = 0; i < texts.length; ++i)
                toast.show(texts[i])
            tryVerify(function() { return scene.shown.length === 5 }, 3000)
            tryVerify(function() { return !toast.isToastActive && toast.queue.length === 0 }, 3000)
            compare(scene.shown.map(function(s) { return s.text }), texts)
            for (var k = 1; k < scene.shown.length; ++k) {
                var gap = scene.shown[k].at - scene.shown[k - 1].at
                verify(gap >= 120 + 30 - 10, "gap " + gap)
            }
        }

        function test_clickRunsActionAndSkips() {
            var ran = 0
            toast.showWarning("Fonts missing", function() { ran++ })
            toast.showError("Broken")
            compare(toast.activeIcon, "warning")
            tryCompare(toast, "opacity", 1)
            mouseClick(toast)
            compare(ran, 1)
            compare(toast.activeText, "Broken")
            compare(toast.activeIcon, "error")
            mouseClick(toast)
            compare(toast.isToastActive, false)
        }
    }
}
