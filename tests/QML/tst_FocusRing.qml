import QtQuick
import QtTest
import "../../QML"
import "../../QML/Components"
import Kernova

// Tab walks the controls, and the one with the focus shows the theme's focus
// ring, in both themes; a click that focuses a field shows none; Space
// presses a focused button.
Item {
    id: scene
    width: 700
    height: 200

    Row {
        x: 10
        y: 20
        spacing: 14
        DetailButton { id: detailButton; text: "Detail" }
        DetailField { id: detailField; width: 90 }
        OrganisationField { id: orgField; width: 90 }
        KernovaComboBox { id: combo; width: 110; model: ["One", "Two"] }
        OrganisationButton { id: orgButton; text: "Save" }
        KernovaSwitch { id: toggle }
        KernovaSearchInput { id: search; width: 120 }
    }
    SignalSpy { id: detailClicks; target: detailButton; signalName: "clicked" }
    SignalSpy { id: orgClicks; target: orgButton; signalName: "clicked" }

    TestCase {
        name: "FocusRing"
        when: windowShown

        // The controls in Tab order.
        function stops() {
            return [{ control: detailButton }, { control: detailField }, { control: orgField },
                    { control: combo }, { control: orgButton }, { control: toggle }, { control: search }]
        }

        function ringOf(control) {
            var ring = findChild(control, "focusRing")
            verify(ring !== null, "no focus ring in " + control)
            return ring
        }

        function shownRings() {
            var shown = []
            var all = stops()
            for (var i = 0; i < all.length; ++i) {
                if (ringOf(all[i].control).visible)
                    shown.push(i)
            }
            return shown
        }

        function init() {
            scene.forceActiveFocus()
            detailClicks.clear()
            orgClicks.clear()
            toggle.checked = false
        }

        function test_tabShowsWhereTheFocusIs_data() {
            return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
        }
        function test_tabShowsWhereTheFocusIs(data) {
            var before = Theme.themeMode
            Theme.setPreset(data.mode)
            compare(shownRings(), [], "no ring before the keyboard moves the focus")
            var all = stops()
            for (var i = 0; i < all.length; ++i) {
                keyClick(Qt.Key_Tab)
                compare(shownRings(), [i], "after " + (i + 1) + " Tab presses")
                var ring = ringOf(all[i].control)
                verify(Qt.colorEqual(ring.border.color, Theme.borderFocus), "" + ring.border.color)
                verify(ring.width > all[i].control.width, "the ring goes round the control")
            }
            keyClick(Qt.Key_Backtab)
            compare(shownRings(), [all.length - 2], "Shift+Tab goes back")
            Theme.setPreset(before)
        }

        function test_aClickShowsNoRing() {
            mouseClick(orgField)
            verify(orgField.activeFocus)
            compare(shownRings(), [])
            mouseClick(detailButton)
            compare(detailClicks.count, 1)
            compare(shownRings(), [], "a click does not put the focus on a button")
        }

        function test_spacePressesTheFocusedControl() {
            keyClick(Qt.Key_Tab)
            verify(detailButton.activeFocus)
            keyClick(Qt.Key_Space)
            compare(detailClicks.count, 1)
            orgButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(orgClicks.count, 1)
            toggle.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(toggle.checked, true)
        }
    }
}
