import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 900
    height: 500

    Program.FontCatalogModel {
        id: catalogModel
        property bool isIngesting: false
        property bool isAiClassifying: false
        property bool isDownloadingFont: false
        property string ingestionStatusText: ""
        property string aiClassificationStatusText: ""
        property int aiClassificationCurrent: 0
        property int aiClassificationTotal: 0
    }

    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool showToast: false
        property string toastMessage: ""
        property bool illustratorConnected: false
        property string connectedHostName: ""
        property bool missingModalVisible: false
    }
    Program.FontDoctorController { id: doctorCtrl; }
    Program.FontMatcherController { id: matcherCtrl; }
    Program.FontCompareController { id: compareCtrl; }
    Program.FontSettingsController {
        id: settingsCtrl
        property bool showToast: false
        property string toastMessage: ""
        property string toastKind: "success"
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
        id: testCase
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
            catalogModel.fontDownloadedToast("Roboto downloaded", true)
            compare(toast.activeText, "Roboto downloaded")
            compare(toast.activeIcon, "download_done")
            catalogModel.folderSyncToast("Folder synced", "", "")
            compare(toast.queue.length, 1)
            compare(toast.queue[0].icon, "check")
        }

        // The catalogue names the kind of its message; the palette gives the
        // colour (a hash colour the catalogue still sends is read as a kind).
        function test_controllerToastKinds_data() {
            return [
                { tag: "failure", icon: "close", kind: "failure", colour: Theme.colorDanger },
                { tag: "warning", icon: "warning", kind: "warning", colour: Theme.colorWarning },
                { tag: "info", icon: "info", kind: "info", colour: Theme.colorInfo },
                { tag: "success", icon: "folder", kind: "success", colour: Theme.colorAccent },
                { tag: "icon only", icon: "warning", kind: "", colour: Theme.colorWarning },
                { tag: "the catalogue's failure red", icon: "close", kind: "#EF4444", colour: Theme.colorDanger },
                { tag: "the catalogue's folder orange", icon: "folder", kind: "#F15A24", colour: Theme.colorAccent }
            ]
        }
        function test_controllerToastKinds(data) {
            toast.queue = []
            catalogModel.folderSyncToast("Kind " + data.tag, data.icon, data.kind)
            var entry = toast.activeText === "Kind " + data.tag ? { color: toast.activeIconColor }
                                                               : toast.queue[toast.queue.length - 1]
            verify(Qt.colorEqual(entry.color, data.colour), data.tag + ": " + entry.color)
        }

        // A "not available" notice or a failure never carries the success mark.
        function test_controllerMessageStyles_data() {
            return [
                { tag: "not available", text: "Checking for updates is not available in this build.", success: false,
                  icon: "info", kind: "info", settingsIcon: "info" },
                { tag: "failure", text: "Failed to save the theme.", success: false, icon: "error", kind: "warning",
                  settingsIcon: "warning" },
                { tag: "success", text: "Theme saved", success: true, icon: "check", kind: "success", settingsIcon: "check" },
                // The settings' kind, not the words: a refused address reads as the failure it is.
                { tag: "refused address", text: "Check failed: The update service address must use https", success: false,
                  icon: "error", kind: "warning", settingsIcon: "warning" }
            ]
        }
        function test_controllerMessageStyles(data) {
            settingsCtrl.toastMessage = data.text
            settingsCtrl.toastKind = data.kind
            settingsCtrl.showToast = false
            settingsCtrl.showToast = true
            compare(toast.activeText, data.text)
            compare(toast.activeIcon, data.settingsIcon, "settings toast")
            verify(Qt.colorEqual(toast.activeIconColor, Theme.toastColor(data.kind)), "settings toast colour")
            toast.clickActive()
            matcherCtrl.actionFeedback(data.text, data.success)
            compare(toast.activeText, data.text)
            compare(toast.activeIcon, data.icon, "controller outcome")
            toast.clickActive()
            settingsCtrl.showToast = false
        }

        // A download that failed never carries the success mark.
        function test_downloadOutcomeIcons_data() {
            return [
                { tag: "success", success: true, icon: "download_done" },
                { tag: "failure", success: false, icon: "warning" }
            ]
        }
        function test_downloadOutcomeIcons(data) {
            catalogModel.fontDownloadedToast("Download " + data.tag, data.success)
            compare(toast.activeText, "Download " + data.tag)
            compare(toast.activeIcon, data.icon)
            toast.clickActive()
        }

        // Background messages and work wait while a dialog is open; the
        // user's own outcome still shows; a waiting message follows the close.
        function test_backgroundMessagesWaitForAnOpenDialog() {
            toast.anyModalOpen = true
            catalogModel.fontDownloadedToast("Failed to download Far Away", false)
            compare(toast.activeText, "")
            compare(toast.shown, false)
            catalogModel.isIngesting = true
            compare(toast.shown, false)
            catalogModel.isIngesting = false
            compareCtrl.actionFeedback("Comparison saved", true)
            compare(toast.activeText, "Comparison saved")
            compare(toast.shown, true)
            toast.clickActive()
            compare(toast.activeText, "")
            toast.anyModalOpen = false
            compare(toast.activeText, "Failed to download Far Away")
            compare(toast.shown, true)
            // One caught on screen by a dialog opening goes back to wait.
            toast.anyModalOpen = true
            compare(toast.activeText, "")
            compare(toast.shown, false)
            toast.anyModalOpen = false
            compare(toast.activeText, "Failed to download Far Away")
            toast.clickActive()
        }

        // The catalogue's answer to the user's own click (a refusal) shows
        // over the open dialog; the same kind of message from background
        // work waits for it.
        function test_anAnswerToTheUserShowsOverADialog() {
            toast.anyModalOpen = true
            catalogModel.folderSyncToast("Folder synced", "", "")
            compare(toast.activeText, "")
            toast.answersUser = true
            catalogModel.folderSyncToast("'Noto Mono' is a system font", "warning", "warning")
            toast.answersUser = false
            compare(toast.activeText, "'Noto Mono' is a system font")
            compare(toast.shown, true)
            toast.clickActive()
            compare(toast.activeText, "", "the background message still waits")
            toast.anyModalOpen = false
            compare(toast.activeText, "Folder synced")
            toast.clickActive()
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

        // Every change of the capsule's text, in order ("" while it is empty).
        property var trace: []
        Connections {
            target: toast
            function onActiveTextChanged() { testCase.trace = testCase.trace.concat([toast.activeText]) }
        }

        // Each toast stays its full time before the next follows after a gap
        // with the capsule empty. Timers may fire a little early (Qt's coarse
        // timers allow 5 %), so the lower bound allows 10 %; the waits end on
        // the events themselves.
        function test_realTimings() {
            testCase.trace = []
            toast.show("First")
            toast.show("Second")
            compare(toast.activeText, "First")
            tryVerify(function() { return scene.shown.length === 2 }, 20000)
            var gap = scene.shown[1].at - scene.shown[0].at
            verify(gap >= 0.9 * (3400 + 160), "second toast after " + gap + " ms")
            tryCompare(toast, "isToastActive", false, 20000)
            compare(testCase.trace, ["First", "", "Second", ""])
        }

        function test_fiveInSuccessionShowInOrder() {
            toast.displayDuration = 120
            toast.gapDuration = 30
            testCase.trace = []
            var texts = ["one", "two", "three", "four", "five"]
            for (var i = 0; i < texts.length; ++i)
                toast.show(texts[i])
            tryVerify(function() { return !toast.isToastActive && toast.queue.length === 0 }, 20000)
            compare(scene.shown.map(function(s) { return s.text }), texts)
            compare(testCase.trace, ["one", "", "two", "", "three", "", "four", "", "five", ""])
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
