import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova

// The Library tab's hidden system fonts: each listed with "Show", and
// "Show all", calling the catalogue's own operations.
Item {
    id: scene
    width: 1000
    height: 1200

    Program.FontCatalogModel {
        id: catalogModel
        property var watchedFolders: []
        property bool isAiClassifying: false
        property int unclassifiedCount: 0
        property var hiddenSystemFonts: ["verdana", "arial"]
        property var calls: []
        function unhideSystemFont(name) {
            calls = calls.concat(["show " + name])
            hiddenSystemFonts = hiddenSystemFonts.filter(function(n) { return n !== name })
        }
        function clearHiddenSystemFonts() {
            calls = calls.concat(["show all"])
            hiddenSystemFonts = []
        }
    }
    Program.FontSettingsController {
        id: settingsCtrl
        property bool autoSyncFolders: false
    }
    Item {
        id: rootWindow
        property var toasts: []
        function showStatusToast(message, icon) { toasts = toasts.concat([message]) }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: tab.height
        SettingsTabLibrary { id: tab; width: 900; toastSink: rootWindow }
    }

    TestCase {
        name: "SettingsTabLibraryHiddenFonts"
        when: windowShown

        function all(item, name, out) {
            if (item.objectName === name && item.visible)
                out.push(item)
            var kids = item.children !== undefined ? item.children : []
            for (var i = 0; i < kids.length; ++i)
                all(kids[i], name, out)
            return out
        }
        function init() {
            catalogModel.hiddenSystemFonts = ["verdana", "arial"]
            catalogModel.calls = []
            rootWindow.toasts = []
        }

        function test_hiddenFontsAreListedAndShownAgain() {
            var rows = all(tab, "hiddenFontRow", [])
            compare(rows.length, 2)
            compare(rows[0].modelData, "arial", "in name order")
            compare(all(tab, "hiddenFontsText", [])[0].text, "2 hidden system fonts")
            mouseClick(all(rows[0], "showHiddenButton", [])[0])
            compare(catalogModel.calls, ["show arial"])
            tryCompare(catalogModel, "hiddenSystemFonts", ["verdana"])
            compare(all(tab, "hiddenFontRow", []).length, 1)
            compare(rootWindow.toasts, ["System font shown again: arial"])
        }

        function test_showAll() {
            mouseClick(all(tab, "showAllHiddenButton", [])[0])
            compare(catalogModel.calls, ["show all"])
            compare(all(tab, "hiddenFontRow", []).length, 0)
            compare(all(tab, "showAllHiddenButton", []).length, 0, "nothing left to show")
            compare(all(tab, "hiddenFontsText", [])[0].text, "No system fonts are hidden.")
        }
    }
}
