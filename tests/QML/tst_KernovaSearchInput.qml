import QtQuick
import QtTest
import "../../QML/Components"
import Kernova

Item {
    id: scene
    width: 400
    height: 100

    KernovaSearchInput { id: search; x: 10; y: 10 }
    SignalSpy { id: spy; target: search; signalName: "textModified" }

    function field() {
        for (var i = 0; i < search.children.length; ++i) {
            if (search.children[i].cursorPosition !== undefined)
                return search.children[i]
        }
        return null
    }

    TestCase {
        name: "KernovaSearchInput"
        when: windowShown

        function init() {
            search.text = ""
            spy.clear()
            scene.field().forceActiveFocus()
        }

        function test_typingIsReportedOnceAfterThePause() {
            compare(search.debounceInterval, 280)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_C)
            compare(spy.count, 0)
            verify(search.reportPending)
            spy.wait(30000)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "abc")
            verify(!search.reportPending, "nothing more to report")
        }

        function test_returnReportsAtOnce() {
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "x")
            verify(!search.reportPending, "the pending report went with Return")
        }

        function test_clearReportsEmptyText() {
            keyClick(Qt.Key_Q)
            search.clear()
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "")
            compare(search.text, "")
            verify(!search.reportPending, "the pending report went with the clear")
        }
    }
}
