import QtQuick
import Kernova.Controllers 1.0 as Program
import QtQuick.Window
import QtTest
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1300
    height: 200

    Program.FontCatalogModel {
        id: catalogModel
        property int gridColumns: 6
        property bool groupByFamily: true
        property int sortMode: 0
        property bool hasActiveFilters: false
        property int activePropertyFilterCount: 0
        property bool isRightBarOpen: false
        property var calls: []
        function setCustomPreviewText(text) { calls = calls.concat(["preview " + text]) }
        function shuffle() { calls = calls.concat(["shuffle"]) }
        function toggleRightBar() { isRightBarOpen = !isRightBarOpen }
    }

    // The main window as the bar sees it.
    QtObject {
        id: rootWindow
        property int width: 1920
        property int visibility: Window.Windowed
        property bool sidebarVisible: true
        property int previewAlignment: 0
        property string globalCasing: "none"
        property bool anyModalOpen: false
        property var toasts: []
        function showStatusToast(text, icon, colour) { toasts = toasts.concat([text]) }
    }

    Program.FontSettingsController {
        id: settingsCtrl
        property int defaultPreviewSize: 48
        property bool isCheckingUpdate: false
        property string currentAppVersion: "1.2.3"
        property int checks: 0
        function checkForUpdates(manual) { if (manual) checks++ }
    }

    Component {
        id: barComponent
        TopToolbar { window: rootWindow; width: 1300 }
    }

    TestCase {
        name: "TopToolbar"
        when: windowShown

        function make() {
            catalogModel.gridColumns = 6
            catalogModel.sortMode = 0
            catalogModel.calls = []
            rootWindow.width = 1920
            rootWindow.visibility = Window.Windowed
            var bar = createTemporaryObject(barComponent, scene)
            verify(bar !== null)
            return bar
        }

        function test_column_limit_follows_the_window_width_data() {
            return [
                { tag: "wide", width: 1700, max: 6, cols: 6 },
                { tag: "1380", width: 1380, max: 4, cols: 4 },
                { tag: "1200", width: 1200, max: 3, cols: 3 },
                { tag: "narrow", width: 900, max: 2, cols: 2 },
            ]
        }
        function test_column_limit_follows_the_window_width(data) {
            var bar = make()
            var density = []
            bar.densityChanged.connect(function(c) { density.push(c) })
            rootWindow.width = data.width
            compare(bar.maxColumns, data.max)
            compare(catalogModel.gridColumns, data.cols)
            compare(density, data.cols === 6 ? [] : [data.cols])
        }

        function test_maximised_window_allows_six() {
            var bar = make()
            rootWindow.width = 1000
            compare(catalogModel.gridColumns, 2)
            rootWindow.visibility = Window.Maximized
            compare(bar.maxColumns, 6)
            compare(catalogModel.gridColumns, 2, "a wider limit does not change the user's choice")
        }

        function test_chips_above_the_limit_are_dimmed_and_inert() {
            var bar = make()
            rootWindow.width = 1200
            var popup = findChild(bar, "columnsPopup")
            popup.open()
            tryVerify(function() { return popup.opened }, 2000)
            for (var cols = 1; cols <= 6; ++cols) {
                var chip = findChild(popup.contentItem, "columnChip" + cols)
                verify(chip !== null, "chip " + cols)
                compare(chip.opacity, cols <= 3 ? 1 : 0.35, "chip " + cols)
            }
            mouseClick(findChild(popup.contentItem, "columnChip5"))
            compare(catalogModel.gridColumns, 3, "a dimmed chip does nothing")
            mouseClick(findChild(popup.contentItem, "columnChip2"))
            compare(catalogModel.gridColumns, 2)
            popup.close()
        }

        // Opened by its button as a user does, the popup closes with Escape.
        function test_columns_popup_closes_with_escape() {
            var bar = make()
            rootWindow.width = 1200
            var popup = findChild(bar, "columnsPopup")
            mouseClick(findChild(bar, "viewModeButton"))
            tryVerify(function() { return popup.opened }, 2000)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !popup.visible }, 2000)
        }

        function test_sort_tooltip_names_the_mode_data() {
            return [
                { tag: "name", mode: 0, text: "Name (A-Z)" },
                { tag: "shuffle", mode: 6, text: "Random Shuffle" },
                { tag: "out of range", mode: 9, text: "Name (A-Z)" },
            ]
        }
        function test_sort_tooltip_names_the_mode(data) {
            var bar = make()
            catalogModel.sortMode = data.mode
            compare(bar.sortText, data.text)
        }

        function test_casing_and_alignment_cycle() {
            var bar = make()
            var casings = []
            for (var i = 0; i < 3; ++i) {
                mouseClick(findChild(bar, "casingButton"))
                casings.push(rootWindow.globalCasing)
            }
            compare(casings, ["uppercase", "lowercase", "none"])
            var aligns = []
            for (var j = 0; j < 3; ++j) {
                mouseClick(findChild(bar, "alignmentButton"))
                aligns.push(rootWindow.previewAlignment)
            }
            compare(aligns, [1, 2, 0])
        }

        function test_grouping_toggles_and_tells_the_user() {
            var bar = make()
            rootWindow.toasts = []
            mouseClick(findChild(bar, "groupButton"))
            compare(catalogModel.groupByFamily, false)
            rootWindow.anyModalOpen = true
            bar.toggleGrouping()
            compare(catalogModel.groupByFamily, false, "nothing changes under a modal view")
            rootWindow.anyModalOpen = false
            mouseClick(findChild(bar, "groupButton"))
            compare(catalogModel.groupByFamily, true)
            compare(rootWindow.toasts, ["Displaying All Styles as Individual Cards", "Grouped by Font Family"])
        }

        function test_filter_badge_and_dot_data() {
            return [
                { tag: "count", active: true, count: 1, badge: true, dot: false },
                { tag: "search only", active: true, count: 0, badge: false, dot: true },
                { tag: "none", active: false, count: 0, badge: false, dot: false },
            ]
        }
        function test_filter_badge_and_dot(data) {
            var bar = make()
            catalogModel.hasActiveFilters = data.active
            catalogModel.activePropertyFilterCount = data.count
            compare(findChild(bar, "filterBadge").visible, data.badge)
            compare(findChild(bar, "filterDot").visible, data.dot)
        }

        function test_specimen_size_starts_from_and_is_kept_in_the_settings() {
            settingsCtrl.defaultPreviewSize = 48
            var bar = make()
            compare(bar.currentFontSize, 48)
            compare(findChild(bar, "sizeSlider").value, 48)
            var sizes = []
            bar.fontSizeChanged.connect(function(size) { sizes.push(size) })
            bar.currentFontSize = 60.4
            compare(sizes, [60.4])
            compare(findChild(bar, "sizeSlider").value, 60.4, "the slider follows a size set elsewhere")
            compare(settingsCtrl.defaultPreviewSize, 60, "the rounded size is kept")
            settingsCtrl.defaultPreviewSize = 0
            var fresh = make()
            compare(fresh.currentFontSize, 36, "no stored size gives 36")
            settingsCtrl.defaultPreviewSize = 48
        }

        function test_start_hands_the_default_text_to_the_model() {
            make()
            compare(catalogModel.calls, ["preview Sphinx of black quartz, judge my vow."])
        }
    }
}
