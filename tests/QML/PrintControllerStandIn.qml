import QtQuick

import Kernova.Controllers 1.0 as Program
import Kernova
// Stands in for the print controller (App.printCtrl) with the members the print
// studio and the main window use; every one of them exists on the program's
// controller (tst_AppWindow's test_standInsMatchTheProgram holds it to that).
// The open calls and the output calls are recorded in `calls`, each as its
// name and arguments.
Program.SpecimenPrintController {
    property int printScope: 0
    property int layoutPreset: 0
    property int orientation: 0
    property string previewText: "Sphinx of black quartz, judge my vow."
    property bool showMetrics: true
    property bool showCharacterSnippet: true
    property bool showWatermark: true
    property string glyphCategory: "All Glyphs"
    property var glyphCategories: ["All Glyphs"]
    property int pageCount: 1
    property int currentPage: 1
    property int previewRevision: 1
    property bool isBusy: false
    property string statusMessage: ""
    property string targetFamily: "Roboto Flex"
    property string targetStyle: "Regular"
    property string targetFormat: "TTF"
    property string suggestedPdfFileName: "Roboto_Flex_Regular_Specimen.pdf"
    property string axisQuery: ""
    property var variableAxes: []
    readonly property bool isVariableFont: variableAxes.length > 0
    property var calls: []

    function openForFont(row, styleIndex, query) {
        axisQuery = query
        calls = calls.concat(["openForFont(" + row + ", " + styleIndex + ", " + JSON.stringify(query) + ")"])
    }
    function openForFamily(row) { calls = calls.concat(["openForFamily(" + row + ")"]) }
    function openForFamilyByName(name) { calls = calls.concat(["openForFamilyByName(" + JSON.stringify(name) + ")"]) }
    function openForGlyphs(row, category) {
        calls = calls.concat(["openForGlyphs(" + row + ", " + JSON.stringify(category) + ")"])
    }
    function openForCollection(id, name) {
        calls = calls.concat(["openForCollection(" + id + ", " + JSON.stringify(name) + ")"])
    }
    function openForSelectedFonts() { calls = calls.concat(["openForSelectedFonts()"]) }
    function setPrintScope(s) { printScope = s }
    function setLayoutPreset(p) { layoutPreset = p }
    function setOrientation(o) { orientation = o }
    function setPreviewText(t) { previewText = t }
    function setShowMetrics(v) { showMetrics = v }
    function setShowCharacterSnippet(v) { showCharacterSnippet = v }
    function setShowWatermark(v) { showWatermark = v }
    function setGlyphCategory(c) { glyphCategory = c }
    function setAxisQuery(q) { axisQuery = q }
    function prevPage() {}
    function nextPage() {}
    function copySheetToClipboard(page) { calls = calls.concat(["copy"]) }
    function pickSavePdfPath(name) { calls = calls.concat(["pick"]); return "" }
    function exportToPdf(path) { calls = calls.concat(["export"]) }
    function printToSystemPrinter() { calls = calls.concat(["print"]) }
}
