import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1000
    height: 760

    KeyboardShortcutsModal { id: sheet }
    // The messages the sheet asks the main window to show.
    SignalSpy { id: toastSpy; target: sheet; signalName: "toastRequested" }

    // Shortcuts of the window around the sheet.
    property int windowShortcutHits: 0
    Shortcut { sequence: "Ctrl+K"; onActivated: scene.windowShortcutHits++ }
    Shortcut { sequence: "Escape"; onActivated: scene.windowShortcutHits++ }
    SignalSpy { id: closedSpy; target: sheet; signalName: "closed" }

    TestCase {
        name: "KeyboardShortcutsModal"
        when: windowShown

        function init() {
            ShortcutManager.resetDefaults()
            closedSpy.clear()
            sheet.open()
            sheet.customizeMode = true
        }
        function cleanup() {
            sheet.close()
        }

        function test_recordAndSave() {
            sheet.startRecording("doctor")
            keyPress(Qt.Key_Shift)
            keyRelease(Qt.Key_Shift)
            compare(sheet.recordedSequence, "", "a modifier alone records nothing")
            keyClick(Qt.Key_E, Qt.ControlModifier | Qt.ShiftModifier)
            compare(sheet.recordedSequence, "Ctrl+Shift+E")
            compare(sheet.recordedConflict, "")
            toastSpy.clear()
            sheet.saveRecording()
            compare(ShortcutManager.getSequence("doctor"), "Ctrl+Shift+E")
            compare(sheet.isRecording, false)
            compare(toastSpy.count, 1)
            compare(toastSpy.signalArguments[0][1], "keyboard")
            verify(String(toastSpy.signalArguments[0][0]).indexOf("set to Ctrl+Shift+E") > 0, toastSpy.signalArguments[0][0])
        }

        function test_conflictIsShown() {
            scene.windowShortcutHits = 0
            sheet.startRecording("search")
            keyClick(Qt.Key_K, Qt.ControlModifier)
            compare(sheet.recordedSequence, "Ctrl+K")
            compare(scene.windowShortcutHits, 0, "the window's shortcut did not fire")
            compare(sheet.recordedConflict, "Multi-Font Compare Studio")
        }

        // Saving over keys in use takes them: the other row shows it has none.
        function test_savingOverAConflictUnbindsTheOtherRow() {
            compare(findVisibleText(sheet, "Unbound"), null)
            sheet.startRecording("search")
            keyClick(Qt.Key_K, Qt.ControlModifier)
            sheet.saveRecording()
            compare(ShortcutManager.getSequence("search"), "Ctrl+K")
            compare(ShortcutManager.getSequence("compare", "Ctrl+K"), "")
            tryVerify(function() { return findVisibleText(sheet, "Unbound") !== null }, 3000)
        }

        function findVisibleText(item, text) {
            if (item.text === text && item.visible)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findVisibleText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_escapeCancelsRecordingOnly() {
            scene.windowShortcutHits = 0
            sheet.startRecording("print")
            keyClick(Qt.Key_Escape)
            compare(scene.windowShortcutHits, 0)
            compare(sheet.isRecording, false)
            compare(sheet.isOpen, true)
            compare(ShortcutManager.isCustomized("print"), false)
        }

        function test_closeEmitsClosed() {
            sheet.close()
            compare(sheet.customizeMode, false)
            closedSpy.wait(30000)
            compare(closedSpy.count, 1)
        }
    }
}
