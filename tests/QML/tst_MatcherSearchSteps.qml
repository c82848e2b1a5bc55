import QtQuick
import QtTest
import "../../QML/Views/Matcher"
import Kernova.Controllers 1.0 as Program
import Kernova

// The matcher's scope and results steps over the program's controller: the
// source cards and their toasts, the indexing card, the start of a search,
// the progress display, the empty result list and the licence badge.
Item {
    id: scene
    width: 1400
    height: 900

    Program.FontMatcherController { id: matcherCtrl }

    // The catalogue's download signals the result cards' previews listen to.
    Program.FontCatalogModel {
        id: catalogModel
    }

    // Stands in for the wizard window: records the toasts.
    QtObject {
        id: toastSink
        property var toasts: []
        function showToast(msg, success) { toasts = toasts.concat([{ msg: msg, success: success }]) }
        function last() { return toasts.length > 0 ? toasts[toasts.length - 1] : { msg: "", success: true } }
    }

    Rectangle {
        id: sample
        width: 300; height: 120
        color: "white"
        Repeater {
            model: 3
            Rectangle { x: 40 + index * 80; y: 25; width: 30; height: 70; color: "black" }
        }
    }

    MatcherStep3Scope { id: scope; root: toastSink; anchors.fill: parent; visible: false }
    MatcherStep4Results { id: results; root: toastSink; anchors.fill: parent; visible: false }

    TestCase {
        name: "MatcherSearchSteps"
        when: windowShown
        property string samplePath: ""

        function initTestCase() {
            var done = false
            samplePath = "/tmp/kernova_matcher_steps_sample_" + Date.now() + ".png"
            sample.grabToImage(function(result) { done = result.saveToFile(samplePath) })
            tryVerify(function() { return done }, 5000)
            sample.visible = false
        }

        // The sample is written for this run only.
        function cleanupTestCase() {
            verify(Program.TestFiles.removeFile(samplePath))
        }

        function init() {
            matcherCtrl.resetMatcher()
            matcherCtrl.searchOffline = true
            matcherCtrl.searchGoogleFonts = false
            scope.searchOffline = true
            scope.searchGoogleFonts = false
            toastSink.toasts = []
        }
        function cleanup() {
            scope.visible = false
            results.visible = false
            tryCompare(matcherCtrl, "isIndexing", false, 10000)
        }

        // One letter with a character, ready for a search.
        function loadOneLetter() {
            matcherCtrl.loadDroppedImage(samplePath)
            verify(matcherCtrl.hasImage)
            matcherCtrl.pickShapeAt(55, 60, false)
            compare(matcherCtrl.extractedGlyphs.length, 1)
            matcherCtrl.updateGlyphCharacter(0, "I")
        }

        // The run has no web service: the Google card is dimmed and says
        // why, a click repeats the reason and leaves it off, and Offline,
        // then the only source, stays on.
        function test_sourceCards() {
            scope.visible = true
            var offline = findChild(scope, "offlineSource")
            var google = findChild(scope, "googleSource")
            verify(!matcherCtrl.googleSourceAvailable)
            verify(google.opacity < 1)
            compare(google.detail, matcherCtrl.googleSourceUnavailableReason)
            verify(google.detail.indexOf("Not available") === 0)
            mouseClick(google)
            verify(!matcherCtrl.searchGoogleFonts)
            verify(!scope.searchGoogleFonts)
            compare(toastSink.last().msg, matcherCtrl.googleSourceUnavailableReason)
            compare(toastSink.last().success, false)
            mouseClick(offline)
            verify(matcherCtrl.searchOffline)
            compare(toastSink.last().msg, "At least one source must remain selected")
            compare(toastSink.last().success, false)
            // Set by hand, the view follows the controller's refusal.
            scope.searchGoogleFonts = true
            verify(!scope.searchGoogleFonts)
            verify(!matcherCtrl.searchGoogleFonts)
        }

        function test_startWithoutSourcesSaysSo() {
            scope.visible = true
            scope.searchOffline = false
            scope.searchGoogleFonts = false
            mouseClick(findChild(scope, "startSearch"))
            compare(toastSink.last().msg, "Please select at least one font source (Offline or Google Fonts)")
            verify(!matcherCtrl.isMatching)
        }

        function test_summaryLine() {
            scope.visible = true
            loadOneLetter()
            matcherCtrl.predictedWord = ""
            compare(findChild(scope, "summaryLine").text, "[Offline] • Matching: 1 segmented glyph")
            matcherCtrl.predictedWord = "Ink"
            compare(findChild(scope, "summaryLine").text, "[Offline] • Matching: Ink")
        }

        function test_indexingCard() {
            scope.visible = true
            var title = findChild(scope, "indexTitle")
            var button = findChild(scope, "indexButton")
            compare(matcherCtrl.totalIndexedFonts, 0)
            compare(title.text, "Local Catalog Not Indexed Yet")
            compare(findChild(scope, "indexDetail").text,
                    "Pre-index your catalog to search up to 50,000 fonts per second without disk lag.")
            matcherCtrl.startIndexing()
            compare(title.text, "Warp Speed Pre-Indexing: 0%")
            compare(findChild(scope, "indexDetail").text, "Initializing font library for indexing...")
            compare(button.children[0].text, "Cancel")
            matcherCtrl.cancelIndexing()
            compare(title.text, "Local Catalog Not Indexed Yet")
            compare(button.children[0].text, "Index Fonts Now")
        }

        function test_searchShowsProgressThenTheEmptyList() {
            loadOneLetter()
            results.visible = true
            matcherCtrl.startMatching()
            verify(matcherCtrl.isMatching)
            compare(matcherCtrl.currentStep, 4)
            verify(findChild(results, "progressView").visible)
            mouseClick(findChild(results, "cancelSearch"))
            verify(!matcherCtrl.isMatching)
            compare(matcherCtrl.matchStatusText, "Matching canceled")
            verify(findChild(results, "resultsView").visible)
            compare(findChild(results, "matchCount").text, "0 Matches")
            compare(findChild(results, "inspectorScore").text, "0% Match")
            compare(findChild(results, "inspectorFamily").text, "Select Font")
            compare(findChild(results, "resultList").count, 0)
        }

        function test_candidateTextAndSizeDefaults() {
            compare(matcherCtrl.predictedWord, "")
            compare(results.matchCustomText, "ABC")
            compare(matcherCtrl.sampleGlyphHeight <= 12 ? 52 : matcherCtrl.sampleGlyphHeight, results.matchFontSize)
        }

        function test_tabSwitchesTheLayer() {
            results.visible = true
            results.forceActiveFocus()
            compare(results.activeLayer, "font")
            keyClick(Qt.Key_Tab)
            compare(results.activeLayer, "image")
            compare(toastSink.last().msg, "Active Layer: Sample Image")
            keyClick(Qt.Key_Tab)
            compare(toastSink.last().msg, "Active Layer: Candidate Font")
        }

        function test_wheelZoomStaysInBounds() {
            results.activeLayer = "font"
            for (var i = 0; i < 80; ++i)
                results.zoomBy(1.08, 0, 0, true)
            compare(results.matchFontSize, 800)
            compare(results.imgLayerScale, 20)
            for (var j = 0; j < 200; ++j)
                results.zoomBy(1 / 1.08, 0, 0, true)
            compare(results.matchFontSize, 12)
            compare(results.imgLayerScale, 0.05)
        }

        function test_licenseBadge_data() {
            // No catalogue holds these files: nothing is read from their names.
            return [
                { tag: "Summit is not MIT", path: "/f/Summit.ttf", family: "Summit", title: "Unknown" },
                { tag: "OFL in the path", path: "/f/ofl/A.ttf", family: "A", title: "Unknown" },
                { tag: "a system path", path: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", family: "DejaVu Sans",
                  title: "System" },
                { tag: "a Google result", path: "/cache/Lobster-Regular.ttf", family: "Lobster", google: true,
                  title: "Open Source" },
                { tag: "no path", path: "", family: "X", title: "Unknown" }
            ]
        }
        function test_licenseBadge(data) {
            var badge = matcherCtrl.licenseInfo(data.path, data.family, data.google === true)
            compare(badge.title, data.title)
        }
    }
}
