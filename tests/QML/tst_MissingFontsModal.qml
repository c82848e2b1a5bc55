import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 1000
    height: 760

    // The connector controller as the view sees it.
    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool missingModalVisible: true
        property string missingHostName: "Adobe Illustrator 2025"
        property string connectedHostName: ""
        property var lastResolvedFonts: []
        property var lastUnresolvedFonts: []
        readonly property int lastResolvedCount: lastResolvedFonts.length
        readonly property int lastUnresolvedCount: lastUnresolvedFonts.length
        property bool autoActivateMissing: false
        property bool lastAutoActivated: false
        // As the controller does: the switch the user sets is what the next
        // report gets.
        onAutoActivateMissingChanged: lastAutoActivated = autoActivateMissing
        property var calls: []
        function record(text) { calls = calls.concat([text]) }
        function dismissMissingModal() { record("dismiss"); missingModalVisible = false }
        function openMissingFontsLog() { record("log") }
        function requestInspectMissingFonts() { record("rescan") }
        function showNotificationToast(msg) { record("toast " + msg) }
        function searchFontOnline(name) { record("search " + name) }
        function show(resolved, unresolved) {
            lastResolvedFonts = resolved
            lastUnresolvedFonts = unresolved
            missingModalVisible = true
            lastResolvedChanged()
        }
    }
    Program.FontCatalogModel {
        id: catalogModel
        property var copied: []
        function copyToClipboard(text) { copied = copied.concat([text]) }
    }

    MissingFontsModal { id: view }

    TestCase {
        name: "MissingFontsModal"
        when: windowShown

        function init() {
            hostConnectorCtrl.calls = []
            catalogModel.copied = []
        }

        // Shows a result and waits until the view has faded in.
        function present(resolved, unresolved) {
            hostConnectorCtrl.show(resolved, unresolved)
            tryCompare(view, "opacity", 1, 2000)
        }
        function click(name) {
            var item = findChild(view, name)
            verify(item !== null, name)
            mouseClick(item, item.width / 2, item.height / 2)
        }
        function rowTexts(name) {
            var list = findChild(view, "missingList")
            var texts = []
            for (var i = 0; i < list.count; ++i) {
                list.currentIndex = i
                var item = findChild(list.currentItem, name)
                texts.push(item.text)
            }
            return texts
        }

        function test_opens_on_the_tab_that_has_entries_data() {
            return [
                { tag: "only unresolved", resolved: [],
                  unresolved: [{ familyName: "Foo", postscriptName: "Foo-Bold", styleName: "Bold",
                                 status: "Not in Local Library", candidateCount: 0 }],
                  tab: 1, banner: "1 font not found in local library", statuses: ["Not in Local Library"] },
                { tag: "resolved entries", resolved: [
                      { familyName: "A", postscriptName: "A-R", styleName: "Regular", filePath: "/l/A.otf", status: "Active" },
                      { familyName: "B", postscriptName: "B-R", styleName: "Regular", filePath: "/l/B.otf",
                        status: "Already Active" }],
                  unresolved: [{ familyName: "C", postscriptName: "C", styleName: "", status: "Not in Local Library",
                                 candidateCount: 0 }],
                  tab: 0, banner: "2 font(s) activated · 1 need manual review", statuses: ["Active", "Already Active"] },
                { tag: "all resolved", resolved: [{ familyName: "A", filePath: "/l/A.otf" }], unresolved: [],
                  tab: 0, banner: "1 font automatically matched and activated", statuses: ["Auto-Activated"] },
            ]
        }
        function test_opens_on_the_tab_that_has_entries(data) {
            view.currentTab = 1 - data.tab
            present(data.resolved, data.unresolved)
            compare(view.currentTab, data.tab)
            compare(findChild(view, "missingBanner").text, data.banner)
            compare(rowTexts("entryStatus"), data.statuses)
        }

        function test_an_entry_without_a_family_uses_its_postscript_name() {
            present([], [{ familyName: "", postscriptName: "Mystery-Bold", styleName: "" }])
            compare(rowTexts("entryFamily"), ["Unknown Family"])
            var list = findChild(view, "missingList")
            list.currentIndex = 0
            var copy = findChild(list.currentItem, "copyNameButton")
            mouseClick(copy, copy.width / 2, copy.height / 2)
            compare(catalogModel.copied, ["Mystery-Bold"])
            var find = findChild(list.currentItem, "findOnlineButton")
            mouseClick(find, find.width / 2, find.height / 2)
            compare(hostConnectorCtrl.calls, ["toast Copied 'Mystery-Bold' to clipboard", "search Mystery-Bold"])
        }

        function test_empty_tabs_say_so() {
            present([], [{ familyName: "Foo" }])
            click("resolvedTab")
            compare(view.currentTab, 0)
            var empty = findChild(view, "missingEmptyText")
            verify(empty.visible)
            compare(empty.text, "No auto-activated fonts in this session")
        }

        function test_the_switch_writes_the_controller() {
            present([], [{ familyName: "Foo" }])
            hostConnectorCtrl.autoActivateMissing = false
            click("autoActivateSwitch")
            compare(hostConnectorCtrl.autoActivateMissing, true)
            click("autoActivateSwitch")
            compare(hostConnectorCtrl.autoActivateMissing, false)
        }

        // A report the application's own switch auto-activated shows the
        // switch on, though the run's switch is off.
        function test_the_switch_shows_what_applied_to_the_report() {
            hostConnectorCtrl.autoActivateMissing = false
            hostConnectorCtrl.lastAutoActivated = true
            present([{ familyName: "Foo", status: "Active" }], [])
            compare(findChild(view, "autoActivateSwitch").checked, true)
            hostConnectorCtrl.lastAutoActivated = false
            compare(findChild(view, "autoActivateSwitch").checked, false)
        }

        function test_footer_buttons_reach_the_controller() {
            present([], [{ familyName: "Foo" }])
            click("viewLogButton")
            click("rescanButton")
            compare(hostConnectorCtrl.calls, ["log", "rescan"])
        }

        function test_every_way_of_closing_dismisses_data() {
            return [ { tag: "scrim", name: "missingScrim", x: 10, y: 10 }, { tag: "close button", name: "missingCloseButton" },
                     { tag: "Done", name: "doneButton" } ]
        }
        function test_every_way_of_closing_dismisses(data) {
            present([], [{ familyName: "Foo" }])
            var item = findChild(view, data.name)
            mouseClick(item, data.x !== undefined ? data.x : item.width / 2, data.y !== undefined ? data.y : item.height / 2)
            compare(hostConnectorCtrl.calls, ["dismiss"])
            compare(hostConnectorCtrl.missingModalVisible, false)
            tryCompare(view, "visible", false, 2000, "faded out")
        }
    }
}
