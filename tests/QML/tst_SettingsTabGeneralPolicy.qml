import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova.Controllers 1.0 as Program
import Kernova

// The General and Font Activation tabs against the program's settings
// controller: the switches follow and write their settings, the timer and
// notification choices select only known values.
Item {
    id: scene
    width: 1100
    height: 1000

    Program.FontSettingsController { id: settingsCtrl }

    QtObject {
        id: fakeModal
        property int closes: 0
        property int shortcutRequests: 0
        function close() { closes += 1 }
        function shortcutsCustomizeRequested() { shortcutRequests += 1 }
    }

    Column {
        width: 900
        SettingsTabGeneral { id: general; modalRoot: fakeModal }
        SettingsTabPolicy { id: policy }
    }

    TestCase {
        name: "SettingsTabGeneralPolicy"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children !== undefined ? item.children : []
            for (var i = 0; i < kids.length; ++i) {
                var found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }
        function switchOf(root, rowName) { return findByName(findByName(root, rowName), "switch") }

        function test_durationButtonSelectsOnlyKnownValues_data() {
            return [
                { tag: "1h", value: "1h", selected: 0 },
                { tag: "today", value: "today", selected: 2 },
                { tag: "session", value: "session", selected: 3 },
                { tag: "unknown", value: "forever", selected: -1 }
            ]
        }
        function test_durationButtonSelectsOnlyKnownValues(data) {
            settingsCtrl.defaultDuration = data.value
            for (var i = 0; i < 4; ++i)
                compare(findByName(general, "durationButton" + i).selected, i === data.selected, "button " + i)
        }

        function test_clickingADurationWritesIt() {
            settingsCtrl.defaultDuration = "today"
            mouseClick(findByName(general, "durationButton1"))
            compare(settingsCtrl.defaultDuration, "4h")
        }

        function test_notificationRowsFollowTheMode() {
            mouseClick(findByName(general, "notificationRow2"))
            compare(settingsCtrl.missingFontNotificationMode, "none")
            verify(findByName(general, "notificationRow2").selected)
            verify(!findByName(general, "notificationRow0").selected)
            mouseClick(findByName(general, "notificationRow0"))
            compare(settingsCtrl.missingFontNotificationMode, "toast")
        }

        function test_closeToTraySwitchWritesAndFollows() {
            settingsCtrl.closeToTray = true
            var s = switchOf(general, "closeToTrayRow")
            verify(s.checked)
            mouseClick(s)
            compare(settingsCtrl.closeToTray, false)
            settingsCtrl.closeToTray = true
            verify(s.checked, "the switch follows the setting after a click")
        }

        function test_keepInstalledIsTheInverseOfDeactivateOnExit() {
            settingsCtrl.deactivateOnExit = false
            var s = switchOf(policy, "keepInstalledRow")
            verify(s.checked)
            mouseClick(s)
            compare(settingsCtrl.deactivateOnExit, true)
            verify(!s.checked)
            settingsCtrl.deactivateOnExit = false
            verify(s.checked)
        }

        function test_customizeShortcutsClosesTheWindowAndAsksForTheShortcutsView() {
            mouseClick(findByName(general, "customizeShortcutsButton"))
            compare(fakeModal.closes, 1)
            compare(fakeModal.shortcutRequests, 1)
        }
    }
}
