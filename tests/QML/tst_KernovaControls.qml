import QtQuick
import QtTest
import "../../QML"
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 500
    height: 400

    property var log: []
    // The main window's Escape shortcut.
    property int escapeHits: 0
    Shortcut { sequence: "Escape"; onActivated: scene.escapeHits++ }

    Item {
        id: anchor
        x: 20
        y: 20
        KernovaDropdown {
            id: dropdown
            items: [
                { text: "Enabled", action: function() { scene.log = scene.log.concat(["enabled:" + dropdown.opened]) } },
                { isSeparator: true },
                { text: "Disabled", disabled: true, action: function() { scene.log = scene.log.concat(["disabled"]) } },
                { text: function() { return "Computed" }, checked: true, action: function() {} }
            ]
        }
    }

    KernovaSwitch { id: toggle; x: 300; y: 20 }
    SignalSpy { id: toggledSpy; target: toggle; signalName: "toggled" }

    // A pill that is a plain label, and one that answers the pointer.
    KernovaPill { id: labelPill; x: 20; y: 300; width: 80; height: 22; text: "LABEL"; interactive: false }
    KernovaPill { id: choicePill; x: 120; y: 300; width: 80; height: 22; text: "Choose"; cursorShape: Qt.PointingHandCursor }
    SignalSpy { id: labelClicks; target: labelPill; signalName: "clicked" }
    SignalSpy { id: choiceClicks; target: choicePill; signalName: "clicked" }

    // The items under `item` that take the pointer.
    function pointerAreas(item) {
        var found = []
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.containsMouse !== undefined)
                found.push(child)
            found = found.concat(pointerAreas(child))
        }
        return found
    }

    function findText(item, text) {
        if (item.text === text && item.font !== undefined)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "KernovaControls"
        when: windowShown

        function init() {
            scene.log = []
            toggledSpy.clear()
            toggle.checked = false
            toggle.isBusy = false
            toggle.enabled = true
        }

        function test_dropdownRows() {
            dropdown.open()
            tryCompare(dropdown, "opened", true)
            var disabled = scene.findText(dropdown.contentItem, "Disabled")
            verify(disabled !== null)
            compare(String(disabled.color), String(Theme.textDisabled), "disabled colour")
            compare(disabled.parent.height, 27)
            verify(scene.findText(dropdown.contentItem, "Computed") !== null, "text may be a function")
            verify(scene.findText(dropdown.contentItem, "\u2713") !== null, "checked row without shortcut shows a tick")

            mouseClick(disabled.parent)
            compare(scene.log, [])
            compare(dropdown.opened, true)

            mouseClick(scene.findText(dropdown.contentItem, "Enabled").parent)
            compare(scene.log, ["enabled:false"], "closes first, then runs the action")

            dropdown.open()
            tryCompare(dropdown, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(dropdown, "opened", false)
            compare(scene.escapeHits, 0, "the popup took Escape before the window")
        }

        function test_switch() {
            compare(toggle.width, 32)
            compare(toggle.height, 18)
            mouseClick(toggle)
            compare(toggle.checked, true)
            compare(toggledSpy.count, 1)
            compare(toggledSpy.signalArguments[0][0], true)

            toggle.isBusy = true
            mouseClick(toggle)
            compare(toggle.checked, true, "busy ignores clicks")
            toggle.isBusy = false

            toggle.enabled = false
            mouseClick(toggle)
            compare(toggle.checked, true, "disabled ignores clicks")
            compare(toggledSpy.count, 1)
        }

        // A plain label makes no pointer area at all (the grid's cards carry
        // them by the hundred); a pill that answers shows the pointer over it
        // and reports clicks.
        function test_pillAnswersThePointerOnlyWhenInteractive_data() {
            return [
                { tag: "label", pill: labelPill, spy: labelClicks, areas: 0, hovered: false, clicks: 0 },
                { tag: "choice", pill: choicePill, spy: choiceClicks, areas: 1, hovered: true, clicks: 1 },
            ]
        }
        function test_pillAnswersThePointerOnlyWhenInteractive(data) {
            data.spy.clear()
            var areas = scene.pointerAreas(data.pill)
            compare(areas.length, data.areas, "pointer areas")
            if (areas.length > 0)
                compare(areas[0].cursorShape, Qt.PointingHandCursor)
            mouseMove(data.pill, 10, 10)
            tryCompare(data.pill, "hovered", data.hovered)
            mouseClick(data.pill)
            compare(data.spy.count, data.clicks)
            mouseMove(scene, 490, 390)
            tryCompare(data.pill, "hovered", false)
        }
    }
}
