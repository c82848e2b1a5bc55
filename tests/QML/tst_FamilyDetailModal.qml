import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML/Views"
import "../../QML/Views/FamilyDetailLogic.js" as Logic
import Kernova

Item {
    id: scene
    width: 1400
    height: 900

    // The catalogue as the view sees it: one family per row, its axes,
    // tags and glyph lists; records what the view asks of it.
    Program.FontCatalogModel {
        id: catalogModel
        // The catalogue's signals the views listen to.
        signal dataChanged(var topLeft, var bottomRight, var roles)
        property int filterMode: 0
        property var calls: []
        property var rows: [
            { id: 1, family: "Static Sans", subfamily: "Regular", format: "TTF", glyphCount: 420,
              localPath: "/fonts/StaticSans-Regular.ttf", filePath: "/fonts/StaticSans-Regular.ttf",
              styles: [{ styleName: "Regular", filePath: "/fonts/StaticSans-Regular.ttf", localPath: "/fonts/StaticSans-Regular.ttf", glyphCount: 300 },
                       { styleName: "Bold", filePath: "/fonts/StaticSans-Bold.ttf", localPath: "/fonts/StaticSans-Bold.ttf", glyphCount: 420 }] },
            { id: 2, family: "Flex Optical", subfamily: "Regular", format: "TTF", glyphCount: 500, isVariable: true,
              localPath: "/fonts/Flex.ttf", filePath: "/fonts/Flex.ttf", styles: [] },
            { id: 3, family: "Book Serif", subfamily: "Regular", format: "OTF", glyphCount: 250, category: "Serif",
              localPath: "/fonts/BookSerif.otf", filePath: "/fonts/BookSerif.otf", styles: [] }
        ]
        property var axes: [[], [{ tag: "wght", name: "Weight", min: 200, max: 800, "default": 400 },
                                 { tag: "opsz", name: "Optical size", min: 14, max: 72, "default": 14 }]]
        property var tags: [["frac", "kern", "liga", "onum", "smcp"], ["liga"]]
        property var lists: ({ "Numbers & Fractions (0\u20139)": [{ "char": "1", hex: "0031", name: "Digit One", category: "Numbers & Fractions (0\u20139)" }],
                               "Uppercase Letters": [{ "char": "A", hex: "0041", name: "Latin Capital Letter A", category: "Uppercase Letters" }] })
        function record(text) { calls = calls.concat([text]) }
        function count(prefix) { return calls.filter(function(c) { return c.indexOf(prefix) === 0 }).length }
        function getFontDetails(row) { return rows[row] || {} }
        function isFamilyPending(id) { return false }
        function getVariableAxes(row) { return axes[row] || [] }
        function registerApplicationFont(path) { return "" }
        function isColorFont(row) { return false }
        function getSupportedOpenTypeTags(row) { record("tags " + row); return tags[row] || [] }
        function getActualFontCategories(row, path) {
            record("categories " + row)
            return [{ id: "all", name: "All Glyphs", count: 2 }, { id: "uppercase_letters", name: "Uppercase Letters", count: 1 },
                    { id: "numbers", name: "Numbers & Fractions (0\u20139)", count: 1 }]
        }
        function getActualFontGlyphs(row, category, path) { record("glyphs " + category); return lists[category] || [] }
        function clearGlyphCache() { record("clear") }
        function searchFontGlyphs(row, query, path) { return [] }
        function getComprehensiveFontDetails(row, path) { return {} }
        function getFolderCompanionDocuments(row, path) { return [] }
        function getDetailedOpenTypeFeatures(row, path) { return [] }
        function fileExists(path) { return true }
        function toggleActivation(row, index) { record("toggle " + row + " " + index) }
        function toggleFavorite(row) { record("favorite " + row) }
        // The glyph listing is made at once here; the program makes it off
        // the GUI thread and says so by the same signal.
        function prepareFontGlyphs(row, path) { fontGlyphsReady(row, path) }
        function copyToClipboard(text) { record("copy " + text) }
        function revealInExplorer(path) { record("reveal " + path) }
    }

    // The main window as the view and its cards reach it.
    QtObject {
        id: rootWindow
        property bool isWordWrap: false
        property string customSpecimenBgColor: ""
        property string customSpecimenTextColor: ""
        property var toasts: []
        function showStatusToast(message, icon, colour) { toasts = toasts.concat([message]) }
        function openPrintStudio(mode, row) {}
        function openFontLicense(row, family, path, rawLicense) {}
        function openFontNotes(row, family, path) {}
    }

    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: viewComponent
        FamilyDetailModal { width: 1400; height: 900 }
    }

    TestCase {
        name: "FamilyDetailModal"
        when: windowShown

        function open(row, tab) {
            catalogModel.calls = []
            var v = createTemporaryObject(viewComponent, scene)
            verify(v !== null)
            v.openForFont(row, tab)
            return v
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var hit = find(item.children[i], name)
                if (hit)
                    return hit
            }
            return null
        }

        function test_cssOfAStaticFont() {
            var v = open(0, 2)
            var css = find(v, "typeTester").cssExportText()
            verify(css.indexOf("  font-weight: 100 900;") >= 0, css)
            verify(css.indexOf("font-variation-settings") < 0, css)
            verify(css.indexOf("font-stretch") < 0, css)
            verify(css.indexOf("  font-feature-settings: 'liga' 1, 'calt' 1;") >= 0, css)
            verify(css.indexOf("url('StaticSans-Regular.ttf') format('truetype-variations'),") >= 0, css)
            compare(css.split("\n")[0], "/* " + "=".repeat(74))
        }

        function test_cssOfAVariableFont() {
            var v = open(1, 2)
            v.setAxisValue("wght", 650)
            var css = find(v, "typeTester").cssExportText()
            verify(css.indexOf("  font-weight: 200 800;") >= 0, css)
            verify(css.indexOf("  font-variation-settings: 'wght' 650, 'opsz' ") >= 0, css)
        }

        function test_selectionOffersFractionsFirst() {
            compare(Logic.selectionFeatures("1/2", ["frac", "liga"]), ["frac", "liga"])
            compare(Logic.selectionFeatures("fi", ["frac", "liga"])[0], "liga")
            // At most six, and only supported ones.
            var many = ["frac", "zero", "liga", "dlig", "calt", "case", "smcp", "tnum"]
            compare(Logic.selectionFeatures("1/0 fi ct -> (", many), ["frac", "zero", "liga", "dlig", "calt", "case"])
            compare(Logic.selectionFeatures("1/2", ["kern"]), ["kern"])
        }

        function test_selectionInspectorOfTheEditor() {
            var v = open(0, 2)
            var tester = find(v, "typeTester")
            var editor = find(v, "testerEditor")
            v.editorText = "1/2 fi"
            editor.select(0, 3)
            // The font's tags are frac, kern, liga, onum and smcp.
            compare(tester.offeredFeatures, ["frac", "smcp", "onum", "kern", "liga"])
            editor.select(0, 6)
            compare(tester.offeredFeatures, ["frac", "liga", "smcp", "onum", "kern"])
            editor.deselect()
            compare(find(v, "selectionInspector").visible, false)
        }

        function test_opticalSizeFollowsTheEditorSize() {
            var v = open(1, 2)
            compare(v.axisValues["opsz"], 56)   // the editor's size at opening, within 14-72
            v.setEditorSize(12)
            compare(v.axisValues["opsz"], 14)   // clamped to the axis
            v.setEditorSize(20)
            compare(v.axisValues["opsz"], 20)
            v.setOpticalSizeAuto(false)
            compare(v.axisValues["opsz"], 14)   // back to the default
            v.setEditorSize(30)
            compare(v.axisValues["opsz"], 14)
        }

        function test_justifiedTextGoesRightAligned() {
            var v = open(1, 2)
            v.editorAlignment = 3
            var url = v.variablePreviewSource("Hello", 20, 300, v.editorAlignment, "#000000", 1.4, 0, false, 1)
            verify(url.indexOf("&w=300&align=2") > 0, url)
            url = v.variablePreviewSource("Hello", 20, 0, 3, "#000000", 1.4, 0, false, 1)
            verify(url.indexOf("&align=") < 0, url)  // no wrap, no alignment
        }

        function test_rasterAddresses() {
            var v = open(1, 1)
            v.setAxisValue("wght", 700)
            var url = v.variablePreviewSource("Ab c", 20, 0, 0, "#112233", 1.0, 0, false, 2)
            compare(url.indexOf("image://fontspecimen/1?raw=1&t=Ab%20c&h=57&path=%2Ffonts%2FFlex.ttf&axes="), 0)
            verify(url.indexOf("&feat=") < 0, "default features add nothing")
            v.toggleFeature("smcp")
            url = v.variablePreviewSource("Ab", 20, 0, 0, "", 0, 0, false, 1)
            verify(url.indexOf("&feat=liga%2Ccalt%2Csmcp") > 0, url)
            compare(App.specimenRules.textRasterAddress({ row: 0, text: "" }), "")
            compare(App.specimenRules.glyphDisplayText("\u0301", ""), "\u25cc\u0301")
            compare(App.specimenRules.glyphDisplayText("a", "Marks"), "\u25cca")
            compare(App.specimenRules.glyphDisplayText("\u25cc\u0301", "Marks"), "\u25cc\u0301")
        }

        function test_featureChangeMovesTheCanvasToTheRaster() {
            var v = open(0, 2)
            verify(!v.useRaster)
            v.toggleFeature("smcp")
            verify(v.useRaster)
            v.resetFeatures()
            verify(!v.useRaster)
        }

        function test_collapsingACategoryClearsItsListAndTheCache() {
            var v = open(0, 3)
            var studio = find(v, "glyphStudio")
            // Categories without "All Glyphs"; the first one opens.
            tryVerify(function() { return studio.categories.length === 2 })
            verify(studio.isExpanded("Uppercase Letters"))
            compare(studio.loadedLists["Uppercase Letters"].length, 1)
            compare(studio.selectedGlyph["char"], "A")

            var clears = catalogModel.count("clear")
            studio.setExpanded("Uppercase Letters", false)
            verify(!studio.isExpanded("Uppercase Letters"))
            verify(studio.loadedLists["Uppercase Letters"] === undefined)
            compare(catalogModel.count("clear"), clears + 1)

            // Opening again asks the catalogue afresh.
            var asked = catalogModel.count("glyphs Uppercase Letters")
            studio.setExpanded("Uppercase Letters", true)
            compare(catalogModel.count("glyphs Uppercase Letters"), asked + 1)
        }

        function test_clickingAGlyphCopiesAndSaysSo() {
            var v = open(0, 3)
            var studio = find(v, "glyphStudio")
            tryVerify(function() { return studio.categories.length === 2 })
            var cell = null
            tryVerify(function() { cell = find(v, "glyphCell"); return cell !== null && cell.visible })
            var toasts = createTemporaryObject(spyComponent, v, { target: v, signalName: "toastRequested" })
            var prints = createTemporaryObject(spyComponent, v, { target: v, signalName: "printStudioRequested" })
            mouseClick(cell)
            compare(v.lastToast, "Copied 'A' (U+0041)")
            // The main window shows the message, and opens the print studio
            // on the glyphs of the row shown.
            compare(toasts.count, 1)
            compare(toasts.signalArguments[0][0], "Copied 'A' (U+0041)")
            mouseClick(find(v, "printButton"))
            compare(prints.count, 1)
            compare(prints.signalArguments[0][0], "glyph")
            compare(prints.signalArguments[0][1], 0)
        }

        function test_waterfallAndStyles() {
            var v = open(0, 1)
            var rows = 0
            tryVerify(function() {
                rows = 0
                var walk = function(item) {
                    if (item.objectName === "waterfallRow") rows++
                    for (var i = 0; i < item.children.length; ++i) walk(item.children[i])
                }
                walk(v)
                return rows === 8
            })
            v.currentTab = 0
            var list = find(v, "stylesList")
            tryCompare(list, "count", 2)
            // A row without styles shows one built from the row itself.
            v.openForFont(1, 0)
            tryCompare(list, "count", 1)
        }

        function test_styleActivation() {
            var v = open(0, 0)
            v.toggleStyleActivation(1)
            compare(catalogModel.count("toggle 0 1"), 1)
            verify(v.stylesList[1].isActivated)
            verify(v.isActivated)
            // A protected system font keeps its state.
            v.isSystem = true
            v.isProtected = true
            v.toggleStyleActivation(0)
            compare(catalogModel.count("toggle 0 0"), 0)
            verify(!v.stylesList[0].isActivated)
        }

        function test_colourPickers() {
            var v = open(0, 2)
            var picker = find(v, "textColourPicker")
            var hue = find(picker, "hueBar")
            mouseClick(hue, hue.width * 0.67, hue.height / 2)   // blue
            verify(v.editorTextColor.b > v.editorTextColor.r, String(v.editorTextColor))
            var brightness = find(picker, "brightnessBar")
            mouseClick(brightness, 1, brightness.height / 2)   // towards black
            verify(v.editorTextColor.hslLightness < 0.05, String(v.editorTextColor))
            mouseClick(find(find(v, "canvasColourPicker"), "hueBar"), 1, 5)
            verify(v.canvasColor.r > v.canvasColor.b, String(v.canvasColor))
        }

        function test_leavingTheGlyphTabCleansUp() {
            var v = open(0, 3)
            tryVerify(function() { return find(v, "glyphStudio").categories.length === 2 })
            var clears = catalogModel.count("clear")
            v.currentTab = 0
            compare(catalogModel.count("clear"), clears + 1)
            compare(find(v, "glyphStudio").categories.length, 0)
        }

        function test_openingOnTheTypeTesterForOpenTypeViews() {
            catalogModel.filterMode = 12
            var v = open(0, -1)
            compare(v.currentTab, 2)
            compare(catalogModel.count("tags 0"), 1)
            catalogModel.filterMode = 0
            v.openForFont(0, -1)
            compare(v.currentTab, 0)
        }

        function test_headerGlyphCountFollowsTheSelectedStyle() {
            // The family's count is its largest style's; the header shows
            // the style the view opened on, then each one chosen.
            var v = open(0, 0)
            var header = find(v, "headerGlyphCount")
            compare(v.activeStyleName, "Regular")
            compare(header.text, "300 glyphs")
            v.selectStyle(1)
            compare(header.text, "420 glyphs")
            v.selectStyle(0)
            compare(header.text, "300 glyphs")
        }

        function test_typeTesterNamesOnlyADecidedCategory() {
            var cases = [
                { row: 0, category: "" },        // nothing decided one
                { row: 2, category: "Serif" }
            ]
            for (var i = 0; i < cases.length; ++i) {
                var v = open(cases[i].row, 2)
                var text = find(v, "testerSpecifications").text
                verify(text.indexOf("Format: ") === 0, text)
                if (cases[i].category === "")
                    verify(text.indexOf("Category") < 0, text)
                else
                    verify(text.indexOf("\nCategory: " + cases[i].category) >= 0, text)
            }
        }

        function test_featureWords_data() {
            return [
                { tag: "liga", name: "Standard Ligatures",
                  description: "Substitutes adjacent letters (fi, fl, ffi) with harmonious joined glyphs to prevent colliding ascenders." },
                { tag: "ss07", name: "Stylistic Set 7",
                  description: "Switches a designed group of alternate letters (set 7) on together." },
                { tag: "wxyz", name: "WXYZ", description: "Custom OpenType feature: wxyz" },
            ]
        }

        function test_featureWords(data) {
            compare(App.specimenRules.featureName(data.tag), data.name)
            compare(App.specimenRules.featureDescription(data.tag), data.description)
        }

        function test_weightPresetsAndClamping() {
            var v = open(1, 1)
            v.setAxisValue("wght", 950)
            compare(v.axisValues["wght"], 800)
            compare(App.specimenRules.weightForStyle("SemiBold Italic"), 600)
            compare(App.specimenRules.weightForStyle("Extra Bold"), 800)
            compare(App.specimenRules.weightForStyle("Bold"), 700)
            compare(App.specimenRules.weightForStyle("Heavy"), 900)
            compare(App.specimenRules.weightForStyle("Hairline"), 100)
            compare(App.specimenRules.weightForStyle("Oblique"), 400)
            var names = Logic.axisPresets("wght", 200, 800, App.specimenRules.weightPresets).map(function(p) { return p[0] })
            compare(names, ["ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold"])
            compare(Logic.axisPresets("wght", 650, 950, App.specimenRules.weightPresets), [["Bold", 700], ["ExtraBold", 800],
                                                                                      ["Black", 900]])
            compare(Logic.stepSize(56, 1), 64)
            compare(Logic.stepSize(57, -1), 56)
            compare(Logic.stepSize(240, 1), 240)
            compare(Logic.stepSize(8, -1), 8)
        }
    }
}
