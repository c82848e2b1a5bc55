import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 900
    height: 600

    // Records what the grid asks of the catalogue.
    Program.FontCatalogModel {
        id: catalogModel
        // The catalogue's signals the views listen to.
        signal dataChanged(var topLeft, var bottomRight, var roles)
        property int gridColumns: 3
        property int filterMode: 0
        property bool isLoading: false
        property bool isIngesting: false
        property bool groupByFamily: true
        property int selectedCount: 0
        property int selectedShownCount: 0
        property int activeFilterTagCount: 0
        property int sortMode: 0
        property bool isAiClassifying: false
        property int aiClassificationCurrent: 0
        property int aiClassificationTotal: 0
        property int ingestionCurrent: 0
        property int ingestionTotal: 0
        property var calls: []
        function record(text) { calls = calls.concat([text]) }
        function selectSingle(row) { record("single " + row) }
        function toggleSelection(row) { record("toggle " + row) }
        function selectRange(from, to) { record("range " + from + " " + to) }
        function clearSelection() { record("clear") }
        function clearFilterTags() { record("clearTags") }
        function updateVisibleViewport(first, last) { record("viewport " + first + " " + last) }
        function fileExists(path) { return true }
        property var selectedRows: []
        function isSelected(row) { return selectedRows.indexOf(row) >= 0 }
        property int askedFiles: 0
        function selectedFontFiles(limit) {
            askedFiles = limit
            return selectedRows.map(function(r) { return { filePath: "/f/" + r + ".ttf", family: "F" + r, subfamily: "Regular" } })
        }
        function getFontDetails(row) {
            return row === 3 ? { family: "NoFile" } : { filePath: "/f/" + row + ".ttf", family: "F" + row, subfamily: "Regular" }
        }
        property bool morePages: false
        function index(row, column) { return null }
        function canFetchMore(parent) { return morePages }
        function enableFetchMore() { record("enableFetchMore") }
        function fetchMore(parent) { record("fetchMore") }
        // What the grid's cards and loading states read.
        property bool isFetchingMore: false
        property bool isLoadingGoogleCatalog: false
        property int filterClassification: -1
        property string categoryFilter: "All"
        property int totalCount: 0
        property int unclassifiedCount: 0
        property string ingestionStatusText: ""
        property string activeCollectionId: ""
        property bool hasSelectedActive: false
        property bool areAllSelectedFavorite: false
        function findFontByFamily(family) { return -1 }
        function getComprehensiveFontDetails(row, path) { return {} }
        function selectAll() { record("all") }
        function toggleFavorite(row) { record("favorite " + row) }
        function toggleActivation(row) { record("activate " + row) }
        function favoriteSelected() { record("favoriteSelected") }
        function unfavoriteSelected() { record("unfavoriteSelected") }
        function activateSelected() { record("activateSelected") }
        function deactivateSelected() { record("deactivateSelected") }
        function runAiClassification(forceAll) { record("classify " + forceAll) }
    }

    // The main window as the grid and its cards reach it.
    QtObject {
        id: rootWindow
        property bool isWordWrap: false
        property string globalCasing: "none"
        property int previewAlignment: 0
        property bool anyModalOpen: false
        property string customSpecimenBgColor: ""
        property string customSpecimenTextColor: ""
        function isKeyboardInputActive() { return false }
        function showStatusToast(message, icon, colour) {}
        function openPrintStudio(mode, row) {}
        function openFontLicense(row, family, path, rawLicense) {}
        function openFontNotes(row, family, path) {}
        function openQuickCollectionPicker(trigger, pill) {}
        function openQuickTagPicker(trigger, pill) {}
    }

    // The compare studio's controller, as the main window gives it.
    Program.FontCompareController {
        id: compareCtrl
        property var fonts: []
        function clearAll() { fonts = [] }
        function addFont(path, family, style) { fonts = fonts.concat([path + "|" + family + "|" + style]); return true }
        function addFonts(list) {
            for (var i = 0; i < list.length; ++i)
                addFont(list[i].filePath, list[i].family, list[i].subfamily)
            return list.length
        }
    }

    ListModel {
        id: rows
        Component.onCompleted: {
            for (var i = 0; i < 40; ++i)
                append({ family: "Family " + i, subfamily: "Regular", styleCount: 1, filePath: "" })
        }
    }

    // Rows with files, so each card asks for a specimen picture.
    ListModel {
        id: fileRows
        Component.onCompleted: {
            for (var i = 0; i < 600; ++i)
                append({ family: "Family " + i, subfamily: "Regular", styleCount: 1, filePath: "/f/" + i + ".ttf",
                         previewText: i % 2 ? "Odd rows" : "" })
        }
    }

    // Names in the order of each sort mode: digits and signs file under "#",
    // a full-width letter under its ASCII letter.
    readonly property var ascendingNames: ["1942 Report", "@Mono", "Abel", "Arial", "Cabin", "Crimson",
                                           "\uFF26ull Width", "Inter", "Lato", "Zilla"]
    ListModel { id: namedRows }

    ListModel { id: noRows }

    Component {
        id: emptyGridComponent
        FontGridView {
            win: rootWindow
            width: 900
            height: 600
            rowModel: noRows
        }
    }

    Component {
        id: gridComponent
        FontGridView {
            win: rootWindow
            width: 900
            height: 600
            rowModel: rows
        }
    }

    TestCase {
        name: "FontGridView"
        when: windowShown

        function make() {
            catalogModel.calls = []
            catalogModel.gridColumns = 3
            catalogModel.activeFilterTagCount = 0
            var g = createTemporaryObject(gridComponent, scene)
            verify(g !== null)
            tryVerify(function() { return g.gridCount === 40 }, 2000)
            catalogModel.calls = []
            return g
        }

        function cardCentre(g, row) {
            var grid = g.grid
            var item = grid.itemAtIndex(row)
            verify(item !== null, "row " + row + " has a cell")
            return item.mapToItem(g, item.width / 2, item.height * 0.7)
        }

        function test_clicks_select_by_modifier_data() {
            return [
                { tag: "plain", first: 2, modifiers: Qt.NoModifier, expected: ["single 2", "single 4"] },
                { tag: "shift", first: 2, modifiers: Qt.ShiftModifier, expected: ["single 2", "range 2 4"] },
                { tag: "ctrl", first: 2, modifiers: Qt.ControlModifier, expected: ["single 2", "toggle 4"] },
            ]
        }
        function test_clicks_select_by_modifier(data) {
            var g = make()
            var p = cardCentre(g, data.first)
            mouseClick(g, p.x, p.y)
            p = cardCentre(g, 4)
            mouseClick(g, p.x, p.y, Qt.LeftButton, data.modifiers)
            compare(catalogModel.calls.filter(function(c) { return c.indexOf("viewport") !== 0 }), data.expected)
            compare(g.lastSelectedRow, 4)
        }

        // Another view starts without the last view's selection, and the
        // pill takes its own room at the grid's edge.
        function test_another_view_clears_the_selection_and_the_pill_has_room() {
            var g = make()
            var grid = findChild(g, "fontGrid")
            var pill = findChild(g, "floatingBatchPill")
            var widthBefore = grid.width
            catalogModel.calls = []
            catalogModel.selectedCount = 2
            catalogModel.selectedShownCount = 2
            tryCompare(pill, "isShown", true)
            verify(grid.width <= widthBefore - pill.width, grid.width + " of " + widthBefore)
            verify(pill.x >= grid.x + grid.width, "pill at " + pill.x + ", grid ends at " + (grid.x + grid.width))
            catalogModel.filterMode = 1
            verify(catalogModel.calls.indexOf("clear") >= 0, catalogModel.calls)
            catalogModel.selectedCount = 0
            catalogModel.selectedShownCount = 0
            catalogModel.filterMode = 0
        }

        function test_click_between_cards_clears_the_selection() {
            var g = make()
            var cell = g.grid.itemAtIndex(4)
            // The cell's margin around its card.
            var p = cell.mapToItem(g, cell.width - 2, cell.height - 2)
            mouseClick(g, p.x, p.y)
            compare(catalogModel.calls.filter(function(c) { return c.indexOf("viewport") !== 0 }), ["clear"])
        }

        function test_shift_click_without_anchor_passes_minus_one() {
            var g = make()
            var p = cardCentre(g, 5)
            mouseClick(g, p.x, p.y, Qt.LeftButton, Qt.ShiftModifier)
            compare(catalogModel.calls.filter(function(c) { return c.indexOf("viewport") !== 0 }), ["range -1 5"])
        }

        function test_arrow_keys_move_by_item_and_by_row_data() {
            return [
                { tag: "right from none", start: -1, step: "navigateRight", row: 0 },
                { tag: "down from none", start: -1, step: "navigateDown", row: 0 },
                { tag: "up at top stays", start: 0, step: "navigateUp", row: 0 },
                { tag: "left at start stays", start: 0, step: "navigateLeft", row: 0 },
                { tag: "down one row of three", start: 4, step: "navigateDown", row: 7 },
                { tag: "up one row of three", start: 4, step: "navigateUp", row: 1 },
                { tag: "down at the end clamps", start: 38, step: "navigateDown", row: 39 },
                { tag: "right at the end clamps", start: 39, step: "navigateRight", row: 39 },
            ]
        }
        function test_arrow_keys_move_by_item_and_by_row(data) {
            var g = make()
            g.lastSelectedRow = data.start
            g[data.step]()
            compare(g.lastSelectedRow, data.row)
            var sel = catalogModel.calls.filter(function(c) { return c.indexOf("viewport") !== 0 })
            compare(sel, ["clear", "toggle " + data.row])
        }

        function test_column_count_and_cell_size_follow_the_model() {
            var g = make()
            compare(g.grid.cellWidth, Math.floor(g.grid.width / 3))
            compare(g.grid.cellHeight, Math.max(96, Math.round(36 / 0.70 + 73)))
            catalogModel.gridColumns = 0
            compare(g.columns, 1)
            compare(g.grid.cellWidth, g.grid.width)
            compare(g.grid.cellHeight, Math.max(100, Math.round(36 / 0.70 + 81)))
        }

        function test_shift_wheel_sizes_specimens_within_bounds() {
            var g = make()
            var sizes = []
            g.fontSizeAdjusted.connect(function(s) { sizes.push(s) })
            mouseWheel(g, 400, 300, 0, 120, Qt.NoButton, Qt.ShiftModifier)
            compare(g.currentFontSize, 38)
            g.currentFontSize = 180
            mouseWheel(g, 400, 300, 0, 120, Qt.NoButton, Qt.ShiftModifier)
            compare(g.currentFontSize, 180)
            compare(sizes, [38])
        }

        function test_visible_rows_reach_the_model_after_scrolling() {
            var g = make()
            g.grid.contentY = g.grid.cellHeight * 5
            tryVerify(function() {
                return catalogModel.calls.indexOf("viewport 15 " + Math.min(39, 15 + (Math.ceil(g.grid.height / g.grid.cellHeight) + 1) * 3)) >= 0
            }, 2000)
        }

        // The cards the grid holds, shown or kept for reuse.
        function cardsOf(grid) {
            var cards = []
            var cells = grid.contentItem.children
            for (var i = 0; i < cells.length; ++i) {
                for (var j = 0; j < cells[i].children.length; ++j) {
                    var c = cells[i].children[j]
                    if (c.fontIndex !== undefined && c.specimenInputs !== undefined)
                        cards.push(c)
                }
            }
            return cards
        }

        function test_reused_cards_ask_for_one_picture_per_row() {
            var g = createTemporaryObject(gridComponent, scene, { rowModel: fileRows })
            tryVerify(function() { return g.gridCount === 600 }, 2000)
            waitForRendering(g)
            var cards = cardsOf(g.grid)
            verify(cards.length > 0)
            var counts = []
            cards.forEach(function(card, i) {
                var c = { card: card, reuses: 0, requests: 0 }
                counts.push(c)
                card.fontIndexChanged.connect(function() { c.reuses++ })
                var specimen = findChild(card, "specimen")
                specimen.targetSourceChanged.connect(function() {
                    if (specimen.targetSource.length > 0)
                        c.requests++
                })
            })
            // Far jumps put every card aside and take it up for other rows.
            for (var step = 1; step <= 4; ++step) {
                g.grid.contentY = g.grid.contentHeight * step / 5
                waitForRendering(g)
            }
            var reused = counts.filter(function(c) { return c.reuses > 0 && c.card.visible })
            verify(reused.length > 3, "cards were reused: " + reused.length)
            reused.forEach(function(c) {
                var row = c.card.fontIndex
                var source = findChild(c.card, "specimen").targetSource
                compare(c.requests, c.reuses, "one picture per row, row " + row)
                verify(source.indexOf("path=" + encodeURIComponent("/f/" + row + ".ttf") + "&") > 0, source)
                verify(source.indexOf("&row=" + row + "&") > 0, source)
            })
        }

        function makeNamed(sortMode) {
            catalogModel.sortMode = sortMode
            var names = sortMode === 1 ? scene.ascendingNames.slice(2).reverse().concat(["@Mono", "1942 Report"])
                                       : scene.ascendingNames
            namedRows.clear()
            for (var i = 0; i < names.length; ++i)
                namedRows.append({ family: names[i], subfamily: "Regular", styleCount: 1, filePath: "" })
            var g = createTemporaryObject(gridComponent, scene, { rowModel: namedRows })
            tryVerify(function() { return g.gridCount === names.length }, 2000)
            return g
        }

        function test_scrubber_letters_follow_the_sort_order_data() {
            return [
                { tag: "ascending", sortMode: 0, first: "#", second: "A", last: "Z", active: "#" },
                { tag: "descending", sortMode: 1, first: "Z", second: "Y", last: "#", active: "Z" },
            ]
        }
        function test_scrubber_letters_follow_the_sort_order(data) {
            var g = makeNamed(data.sortMode)
            var letters = g.scrubberLetters
            compare(letters.length, 27)
            compare(letters[0], data.first)
            compare(letters[1], data.second)
            compare(letters[26], data.last)
            verify(g.scrubber.visible)
            catalogModel.sortMode = 2
            verify(!g.scrubber.visible, "other sort orders have no scrubber")
            catalogModel.sortMode = data.sortMode
        }

        function test_first_letter_of_a_family_data() {
            return [
                { tag: "latin", name: "  inter", letter: "I" },
                { tag: "full-width capital", name: "\uFF21bc", letter: "A" },
                { tag: "full-width small", name: "\uFF5Aen", letter: "Z" },
                { tag: "digit", name: "3Dumb", letter: "#" },
                { tag: "accented", name: "\u00C9lan", letter: "#" },
                { tag: "empty", name: "", letter: "#" },
            ]
        }
        function test_first_letter_of_a_family(data) {
            var g = makeNamed(0)
            compare(g.letterOf(data.name), data.letter)
        }

        function test_letter_jumps_find_the_first_row_data() {
            return [
                { tag: "ascending #", sortMode: 0, letter: "#", row: 0 },
                { tag: "ascending A", sortMode: 0, letter: "A", row: 2 },
                { tag: "ascending C", sortMode: 0, letter: "C", row: 4 },
                { tag: "ascending gap goes to the next letter", sortMode: 0, letter: "D", row: 6 },
                { tag: "ascending gap after the last letter", sortMode: 0, letter: "Z", row: 9 },
                { tag: "ascending nothing left", sortMode: 0, letter: "M", row: 9 },
                { tag: "descending Z", sortMode: 1, letter: "Z", row: 0 },
                { tag: "descending I", sortMode: 1, letter: "I", row: 2 },
                { tag: "descending gap goes to the next smaller", sortMode: 1, letter: "H", row: 3 },
                { tag: "descending #", sortMode: 1, letter: "#", row: 8 },
            ]
        }
        function test_letter_jumps_find_the_first_row(data) {
            var g = makeNamed(data.sortMode)
            compare(g.findFirstIndexForLetter(data.letter), data.row)
        }

        function test_pressing_the_rail_jumps_and_marks_the_letter() {
            catalogModel.gridColumns = 1
            var g = makeNamed(0)
            g.height = 250
            var rail = g.scrubber
            // "L" is the thirteenth entry of "#", "A".."Z".
            mousePress(rail, rail.width / 2, rail.share * 12.5)
            compare(rail.activeLetter, "L")
            catalogModel.morePages = true
            mouseRelease(rail, rail.width / 2, rail.share * 12.5)
            catalogModel.morePages = false
            verify(catalogModel.calls.indexOf("fetchMore") >= 0, "the release asks for the rest of the rows")
            var maxY = Math.max(0, g.grid.contentHeight - g.grid.height)
            tryCompare(g.grid, "contentY", Math.min(maxY, 8 * g.grid.cellHeight) + g.grid.originY, 2000)
            catalogModel.gridColumns = 3
        }

        function test_wheel_scrolls_three_quarters_of_a_cell_per_notch() {
            var g = make()
            var step = 0.75 * g.grid.cellHeight * 1.2
            mouseWheel(g, 400, 300, 0, -120)
            tryVerify(function() { return Math.abs(g.grid.contentY - g.grid.originY - step) < 1 }, 2000,
                      "moved " + g.grid.contentY)
        }

        // Ctrl+K hands the catalogue's selected files (shown or not; nine, to
        // tell when some are left out) to the compare studio, which adds
        // them to those compared: nothing is cleared.
        function menuEntry(menu, text) {
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (item && item.text === text)
                    return item
                var sub = menu.menuAt(i)
                var found = sub ? menuEntry(sub, text) : null
                if (found)
                    return found
            }
            return null
        }

        // A card's own timer entry reaches the window through the grid, with
        // the card's row, family and file.
        function test_custom_timer_is_asked_of_the_window() {
            var g = createTemporaryObject(gridComponent, scene, { rowModel: fileRows })
            tryVerify(function() { return g.gridCount === 600 }, 2000)
            var card = cardsOf(g.grid).filter(function(c) { return c.fontIndex === 2 })[0]
            verify(card !== undefined, "row 2 has a card")
            var asked = []
            g.timedActivationRequested.connect(function(row, family, path) { asked.push([row, family, path].join("|")) })
            var entry = menuEntry(card.ensureContextMenu(), "Custom Timer / Date Picker...")
            verify(entry !== null)
            entry.triggered()
            compare(asked, ["2|Family 2|/f/2.ttf"])
        }

        function test_compare_adds_the_selection_to_what_is_compared_data() {
            return [
                { tag: "nothing selected", selected: [], expected: ["stale"], asked: 0 },
                { tag: "one is enough", selected: [5], expected: ["stale", "/f/5.ttf|F5|Regular"], asked: 9 },
                { tag: "several", selected: [7, 2], expected: ["stale", "/f/7.ttf|F7|Regular", "/f/2.ttf|F2|Regular"], asked: 9 },
            ]
        }
        function test_compare_adds_the_selection_to_what_is_compared(data) {
            var g = make()
            compareCtrl.fonts = ["stale"]
            catalogModel.askedFiles = 0
            catalogModel.selectedRows = data.selected
            catalogModel.selectedCount = data.selected.length
            g.syncSelectedFontsToCompare()
            compare(compareCtrl.fonts, data.expected)
            compare(catalogModel.askedFiles, data.asked)
            catalogModel.selectedRows = []
            catalogModel.selectedCount = 0
        }

        function test_loading_progress_data() {
            return [
                { tag: "idle", ai: false, ingest: false, expected: -1 },
                { tag: "ingesting", ai: false, ingest: true, ingCur: 30, ingTot: 120, expected: 0.25 },
                { tag: "ingesting without a total", ai: false, ingest: true, ingCur: 3, ingTot: 0, expected: -1 },
                { tag: "classifying wins", ai: true, aiCur: 1, aiTot: 4, ingest: true, ingCur: 30, ingTot: 120, expected: 0.25 },
                { tag: "capped", ai: true, aiCur: 9, aiTot: 4, ingest: false, expected: 1 },
            ]
        }
        function test_loading_progress(data) {
            var g = make()
            catalogModel.isAiClassifying = data.ai
            catalogModel.aiClassificationCurrent = data.aiCur || 0
            catalogModel.aiClassificationTotal = data.aiTot || 0
            catalogModel.isIngesting = data.ingest
            catalogModel.ingestionCurrent = data.ingCur || 0
            catalogModel.ingestionTotal = data.ingTot || 0
            compare(g.loadingProgress, data.expected)
            catalogModel.isAiClassifying = false
            catalogModel.isIngesting = false
        }

        // The empty state's "Run Visual AI Analysis": shown only with a
        // classification filter over a mostly unclassified library; forced
        // when nothing is left unclassified; busy while classifying.
        function test_visual_ai_button_data() {
            return [
                { tag: "filter, 100 of 120 unclassified", cls: 2, cat: "All", total: 120, unclassified: 100, shown: true, force: false },
                { tag: "category filter, 40 of 40", cls: -1, cat: "Serif", total: 40, unclassified: 40, shown: true, force: false },
                { tag: "83 of 120 is below 84", cls: 2, cat: "All", total: 120, unclassified: 83, shown: false },
                { tag: "no classification filter", cls: -1, cat: "All", total: 120, unclassified: 120, shown: false },
                { tag: "empty library", cls: 2, cat: "All", total: 0, unclassified: 0, shown: false },
                { tag: "busy", cls: 2, cat: "All", total: 60, unclassified: 60, shown: true, busy: true },
            ]
        }
        function test_visual_ai_button(data) {
            catalogModel.calls = []
            catalogModel.filterClassification = data.cls
            catalogModel.categoryFilter = data.cat
            catalogModel.totalCount = data.total
            catalogModel.unclassifiedCount = data.unclassified
            catalogModel.isAiClassifying = data.busy === true
            var g = createTemporaryObject(emptyGridComponent, scene)
            verify(g !== null)
            var empty = findChild(g, "emptyState")
            tryVerify(function() { return empty.visible }, 2000)
            var button = findChild(g, "runVisualAiButton")
            compare(button.visible, data.shown)
            compare(findChild(g, "emptySubtitle").text,
                    data.cls < 0 && data.cat === "All" ? "Try adjusting your search query or filters"
                    : data.shown ? "This category filter requires Visual AI to analyze font letterforms."
                                 : "No fonts match this category in your current library.")
            if (data.shown) {
                compare(findChild(g, "runVisualAiLabel").text, data.busy ? "Analyzing Fonts..." : "Run Visual AI Analysis")
                mouseClick(button)
                compare(catalogModel.calls.filter(function(c) { return c.indexOf("classify") === 0 }),
                        data.busy ? [] : ["classify " + data.force])
            }
            catalogModel.filterClassification = -1
            catalogModel.categoryFilter = "All"
            catalogModel.totalCount = 0
            catalogModel.unclassifiedCount = 0
            catalogModel.isAiClassifying = false
        }

        function test_escape_clears_tags_before_selection() {
            var g = make()
            catalogModel.activeFilterTagCount = 2
            g.handleEscapeShortcut()
            catalogModel.activeFilterTagCount = 0
            g.handleEscapeShortcut()
            compare(catalogModel.calls.filter(function(c) { return c.indexOf("viewport") !== 0 }), ["clearTags", "clear"])
        }
    }
}
