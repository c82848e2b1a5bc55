import QtQuick
import QtTest
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program

// Compare Studio over the program's compare controller with real font files.
Item {
    id: scene
    width: 1600
    height: 900

    Program.FontCompareController { id: compareCtrl }

    QtObject {
        id: catalogModel
        property int totalCount: 0
        function getFontDetails(row) { return ({}) }
    }

    QtObject {
        id: rootWindow
        property int visibility: 2
        property var toasts: []
        function showStatusToast(message, icon, colour) { toasts = toasts.concat([message]) }
        function startSystemMove() {}
        function showMaximized() {}
        function showNormal() {}
        function showMinimized() {}
    }

    CompareStudioModal { id: studio }

    TestCase {
        name: "CompareStudioModal"
        when: windowShown
        readonly property string fonts: Qt.resolvedUrl("../fixtures/fonts/").toString().replace("file://", "")

        function init() {
            compareCtrl.clearAll()
            compareCtrl.layoutMode = "columns"
        }

        function test_overlayOpensAsColumns() {
            compareCtrl.layoutMode = "overlay"
            studio.open()
            compare(compareCtrl.layoutMode, "columns")
            verify(studio.visible)
        }

        function test_oneEntryShowsTheHint() {
            verify(compareCtrl.addFont(fonts + "DejaVuSans.ttf", "", ""))
            studio.open()
            compare(findChild(studio, "emptyTitle").text, "Select at Least 2 Fonts to Compare")
            verify(findChild(studio, "copyReport").visible)
            verify(findChild(studio, "clearAll").visible)
            compare(findChild(studio, "countBadge").text, "1 / 8 Fonts")
        }

        function test_typingInOneCardUpdatesAll() {
            verify(compareCtrl.addFont(fonts + "DejaVuSans.ttf", "", ""))
            verify(compareCtrl.addFont(fonts + "Cantarell-Regular.otf", "", ""))
            studio.open()
            var first = findChild(studio, "specimen_0")
            var second = findChild(studio, "specimen_1")
            verify(first !== null && second !== null)
            first.forceActiveFocus()
            first.cursorPosition = first.text.length
            keyClick(Qt.Key_X)
            compare(compareCtrl.sharedPreviewText, "Sphinx of black quartz, judge my vow.x")
            compare(second.text, "Sphinx of black quartz, judge my vow.x")
            compare(findChild(studio, "sharedField").text, "Sphinx of black quartz, judge my vow.x")
            compareCtrl.sharedPreviewText = "Sphinx of black quartz, judge my vow."
        }

        function test_sixCardsTakeAQuarterEach() {
            var names = ["DejaVuSans.ttf", "Cantarell-Regular.otf", "DejaVuSansMono-Bold.ttf"]
            for (var i = 0; i < names.length; ++i)
                verify(compareCtrl.addFont(fonts + names[i], "", ""))
            var generated = Qt.resolvedUrl("../fixtures/generated/").toString().replace("file://", "")
            var more = ["variable.ttf", "colr-cpal.ttf", "sbix.ttf"]
            for (var j = 0; j < more.length; ++j)
                verify(compareCtrl.addFont(generated + more[j], "", ""), generated + more[j])
            compare(compareCtrl.fontCount, 6)
            studio.open()
            var card = findChild(studio, "card_0")
            verify(card !== null)
            var viewport = findChild(studio, "viewport")
            // Four cards between equal 20-px margins with 10-px gaps.
            compare(card.width, Math.max(340, Math.floor((viewport.width - 40 - 30) / 4)))
            var view = findChild(studio, "columnsView")
            tryVerify(function() { return view.contentWidth > viewport.width }, 2000, "the row scrolls sideways")
            if (card.width > 340) {
                var fourth = findChild(studio, "card_3")
                var right = fourth.mapToItem(viewport, fourth.width, 0).x
                verify(right <= viewport.width - 20 + 0.5, "the fourth card ends at the right margin: " + right)
                verify(right >= viewport.width - 20 - 4, "the fourth card ends at the right margin: " + right)
            }
            // More cards follow: the bar says so.
            var bar = findChild(studio, "columnsScrollBar")
            verify(bar !== null)
            verify(bar.visible)
            compare(bar.policy, 2)  // ScrollBar.AlwaysOn
        }
    }
}
