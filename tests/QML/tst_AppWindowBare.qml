import QtQuick
import QtTest
import Kernova.Controllers 1.0 as Program
import Kernova

// The main window with the program's own controller classes, as the program
// gives them: every command the window runs on its own reaches members the
// controllers really have (a missing one is an error that fails the run).
Item {
    id: scene
    property var window: null

    Program.FontCatalogModel { id: catalogModel }
    Program.FontSettingsController { id: settingsCtrl }
    Program.HostConnectorController { id: hostConnectorCtrl }
    Program.FontMatcherController { id: matcherCtrl }
    Program.FontCompareController { id: compareCtrl }
    Program.FontDoctorController { id: doctorCtrl }
    Program.SpecimenPrintController { id: printCtrl }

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
            compare(w.title, "Kernova v" + settingsCtrl.currentAppVersion)
            compare(w.minimumWidth, 1080)
            compare(w.minimumHeight, 680)
            compare(w.anyModalOpen, false)
        }

        function test_commandsWithTheProgramControllers() {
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
            // The program's catalogue holds no protected font in row 0, so
            // the uninstall dialog opens; it is closed again.
            w.requestSystemUninstall(0, "Some Family")
            var uninstallHost = findChild(w.contentItem, "systemFontUninstallDialog")
            tryVerify(function() { return uninstallHost.isOpen && uninstallHost.view !== null })
            uninstallHost.close()
            tryVerify(function() { return !w.anyModalOpen })
            w.openFilterDrawer()
            tryVerify(function() { return w.filterDrawer !== null })
            w.applyDrawerFilters()
            w.closeFilterDrawer()
            w.hideToTray()
            compare(w.visible, false)
            w.restoreFromTray()
            compare(w.visible, true)
        }
    }
}
