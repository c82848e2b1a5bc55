import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 800
    height: 600

    Program.FontCatalogModel {
        id: catalogModel
        property int selectedCount: 0
        property int selectedShownCount: 0
        property bool hasSelectedActive: false
        property bool areAllSelectedFavorite: false
        property int filterMode: 0
        property var calls: []
        function record(text) { calls = calls.concat([text]) }
        function activateSelected() { record("activate") }
        function deactivateSelected() { record("deactivate") }
        function favoriteSelected() { record("favorite") }
        function unfavoriteSelected() { record("unfavorite") }
        function clearSelection() { record("clear"); selectedShownCount = 0 }
    }

    // The window's pickers, as the pill reaches them.
    QtObject {
        id: rootWindow
        property var opened: []
        function openQuickTagPicker(trigger, pill) { opened = opened.concat([["tags", trigger, pill]]) }
        function openQuickCollectionPicker(trigger, pill) { opened = opened.concat([["collection", trigger, pill]]) }
    }

    Item {
        id: host
        width: 800
        height: 600
    }

    Component {
        id: pillComponent
        FloatingVerticalBatchPill { win: rootWindow }
    }

    TestCase {
        name: "FloatingVerticalBatchPill"
        when: windowShown

        function make(count) {
            catalogModel.calls = []
            catalogModel.selectedShownCount = count
            catalogModel.hasSelectedActive = false
            catalogModel.areAllSelectedFavorite = false
            catalogModel.filterMode = 0
            host.width = 800
            host.height = 600
            var pill = createTemporaryObject(pillComponent, host)
            verify(pill !== null)
            return pill
        }

        function test_shown_only_with_a_selection() {
            var pill = make(0)
            verify(!pill.isShown)
            tryCompare(pill, "visible", false, 2000)
            catalogModel.selectedShownCount = 2
            verify(pill.isShown)
            tryCompare(pill, "opacity", 1, 2000)
            compare(pill.x, 800 - 40 - 18)
        }

        function test_compare_needs_two_fonts_data() {
            return [
                { tag: "one", count: 1, dimmed: true, launches: 0 },
                { tag: "two", count: 2, dimmed: false, launches: 1 },
            ]
        }
        function test_compare_needs_two_fonts(data) {
            var pill = make(data.count)
            var launches = 0
            pill.launchCompareRequested.connect(function() { launches++ })
            var button = findChild(pill, "compareButton")
            compare(button.opacity, data.dimmed ? 0.35 : 1)
            mouseClick(button)
            compare(launches, data.launches)
        }

        function test_toggle_tooltip_counts_fonts_data() {
            return [
                { tag: "one inactive", count: 1, active: false, text: "Click to activate 1 font (or drag to move)" },
                { tag: "several active", count: 3, active: true, text: "Click to deactivate 3 fonts (or drag to move)" },
            ]
        }
        function test_toggle_tooltip_counts_fonts(data) {
            var pill = make(data.count)
            catalogModel.hasSelectedActive = data.active
            compare(pill.toggleTip, data.text)
        }

        function test_favourite_button_data() {
            return [
                { tag: "some not favourite", all: false, mode: 0, call: "favorite" },
                { tag: "all favourite", all: true, mode: 0, call: "unfavorite" },
                { tag: "favourites view always removes", all: false, mode: 2, call: "unfavorite" },
            ]
        }
        function test_favourite_button(data) {
            var pill = make(2)
            catalogModel.areAllSelectedFavorite = data.all
            catalogModel.filterMode = data.mode
            mouseClick(findChild(pill, "favoriteButton"))
            compare(catalogModel.calls, [data.call])
        }

        function test_toggle_click_shows_the_new_state_at_once() {
            var pill = make(2)
            var toggle = findChild(pill, "batchToggle")
            mouseClick(toggle)
            compare(catalogModel.calls, ["activate"])
            verify(pill.isBatchActive, "shown active before the model reports")
            catalogModel.selectionStateChanged()
            verify(!pill.isBatchActive, "then the model's state again")
        }

        function test_a_moving_press_on_the_toggle_drags() {
            var pill = make(2)
            tryCompare(pill, "opacity", 1, 2000)
            var toggle = findChild(pill, "batchToggle")
            var startX = pill.x
            mousePress(toggle, 14, 14)
            mouseMove(toggle, 4, 14)
            mouseMove(toggle, -40, 20)
            mouseRelease(toggle, -40, 20)
            compare(catalogModel.calls, [], "a drag does not toggle")
            verify(pill.isUserDragged)
            verify(pill.x < startX - 20, "moved to " + pill.x)
        }

        function test_moved_pill_stays_inside_when_the_parent_shrinks() {
            var pill = make(2)
            pill.isUserDragged = true
            pill.x = 800 - 40 - 10
            pill.y = 600 - pill.height - 10
            host.width = 500
            host.height = 300
            compare(pill.x, 500 - 40 - 10)
            compare(pill.y, Math.max(10, 300 - pill.height - 10))
        }

        function test_picker_buttons_open_the_window_pickers_data() {
            return [
                { tag: "collection", button: "collectionButton", picker: "collection", flag: "collectionPickerOpen",
                  other: "tagPickerOpen" },
                { tag: "tags", button: "tagButton", picker: "tags", flag: "tagPickerOpen",
                  other: "collectionPickerOpen" },
            ]
        }
        function test_picker_buttons_open_the_window_pickers(data) {
            var pill = make(2)
            rootWindow.opened = []
            pill[data.other] = true
            var button = findChild(pill, data.button)
            verify(button !== null)
            mouseClick(button)
            compare(rootWindow.opened.length, 1)
            compare(rootWindow.opened[0][0], data.picker)
            verify(rootWindow.opened[0][1] === button, "placed by the button that opened it")
            verify(rootWindow.opened[0][2] === pill, "beside the pill")
            verify(pill[data.flag])
            verify(!pill[data.other], "opening one picker closes the other")
            verify(Qt.colorEqual(button.fill, Theme.colorAccentSubtle), "lit while open")
            mouseClick(button)
            compare(rootWindow.opened.length, 1, "a second click closes instead of opening again")
            verify(!pill[data.flag])
        }

        function test_clear_hides_the_pill() {
            var pill = make(3)
            pill.collectionPickerOpen = true
            mouseClick(findChild(pill, "clearButton"))
            compare(catalogModel.calls, ["clear"])
            verify(!pill.isShown)
            verify(!pill.collectionPickerOpen, "pickers close with the pill")
        }
    }
}
