import QtQuick
import QtTest

// The main window without the program's controllers: it loads, and its
// commands do nothing harmful when a controller or a member is missing.
Item {
    id: scene
    property var window: null

    TestCase {
        name: "AppWindowBare"
        when: windowShown

        function initTestCase() {
            var component = Qt.createComponent(Qt.resolvedUrl("../../QML/AppWindow.qml"))
            compare(component.status, Component.Ready, component.errorString())
            scene.window = component.createObject(scene)
            verify(scene.window !== null)
        }
        function cleanupTestCase() { scene.window.destroy() }

        function test_windowDefaults() {
            var w = scene.window
            compare(w.title, "Kernova")
            compare(w.width, 1380)
            compare(w.height, 880)
            compare(w.minimumWidth, 1080)
            compare(w.minimumHeight, 680)
            compare(w.anyModalOpen, false)
            compare(w.hasModel, false)
        }

        function test_commandsWithoutControllers() {
            var w = scene.window
            compare(w.handleEscape(), "grid")
            w.toggleCompare()
            tryVerify(function() { return w.anyModalOpen })
            compare(w.handleEscape(), "compareStudioModal")
            tryVerify(function() { return !w.anyModalOpen })
            w.runCompareSwitch({ mode: "grid" })
            w.runMatcherSwitch({ step: 4, image: "/nowhere.png" })
            w.runDetailSwitch({ row: -1, tab: 2, family: "X", weight: 500, width: 0 })
            tryVerify(function() { return w.anyModalOpen })
            w.closeExclusiveStudioModals("")
            tryVerify(function() { return !w.anyModalOpen })
            w.hideToTray()
            compare(w.visible, false)
            w.restoreFromTray()
            compare(w.visible, true)
        }
    }
}
