import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova

Item {
    id: scene
    width: 600
    height: 300

    QtObject {
        id: catalog
        property var calls: []
        function setManualClassification(path, id) { calls = calls.concat([[path, id]]) }
    }

    ClassificationPillBar { id: bar; catalog: catalog }

    SignalSpy { id: changed; target: bar; signalName: "classificationChanged" }
    SignalSpy { id: toasts; target: bar; signalName: "toastRequested" }

    TestCase {
        name: "ClassificationPillBar"
        when: windowShown

        function init() {
            catalog.calls = []
            changed.clear()
            toasts.clear()
            bar.close()
        }

        function test_currentCategoryIsHighlighted_data() {
            return [
                { tag: "hyphen and blank alike", category: "Sans Serif", index: 1 },
                { tag: "any case", category: "slab serif", index: 2 },
                { tag: "dingbat names", category: "Dingbats", index: 8 },
            ]
        }
        function test_currentCategoryIsHighlighted(data) {
            bar.toggleFor("card", "/f/a.ttf", [], data.category, 10, 10)
            for (var i = 0; i < 9; ++i)
                compare(bar.isCurrent(i), i === data.index, "label " + i)
        }

        function test_choosingReclassifiesEveryStyle() {
            bar.toggleFor("card", "/f/a.ttf", ["/f/a.ttf", "/f/a-bold.ttf"], "Serif", 10, 10)
            tryCompare(bar, "opened", true)
            mouseClick(findChild(bar.contentItem, "classPill5"))
            compare(catalog.calls, [["/f/a.ttf", 5], ["/f/a-bold.ttf", 5]])
            compare(toasts.signalArguments[0][0], "Reclassified to MONOSPACE")
            compare(changed.signalArguments[0][0], 5)
            compare(changed.signalArguments[0][1], "MONOSPACE")
            tryCompare(bar, "opened", false)
        }

        function test_noFileOnlyCloses() {
            bar.toggleFor("card", "", [], "", 10, 10)
            bar.choose(3)
            compare(catalog.calls.length, 0)
            compare(toasts.count, 0)
        }

        function test_secondClickOnTheSameBadgeCloses() {
            bar.toggleFor("card", "/f/a.ttf", [], "", 10, 10)
            tryCompare(bar, "opened", true)
            bar.toggleFor("card", "/f/a.ttf", [], "", 10, 10)
            tryCompare(bar, "opened", false)
        }
    }
}
