import QtQuick
import QtQuick.Window
import QtTest
import "../../QML"
import "../../QML/Components"
import Kernova

// Tooltips of controls: below their control (above it at the window's
// bottom edge), hidden while a dialog the control is not part of is open,
// one at a time.
Item {
    id: scene
    width: 100
    height: 100

    Window {
        id: win
        // What the main window says about its dialogs.
        property bool anyModalOpen: false
        width: 400
        height: 300
        visible: true

        Rectangle {
            id: topControl
            x: 20; y: 10; width: 80; height: 24
            MouseArea { id: topArea; anchors.fill: parent; hoverEnabled: true }
            KernovaToolTip {
                id: topTip
                delay: 0
                shown: topArea.containsMouse
                text: "At the top"
            }
        }
        Rectangle {
            id: bottomControl
            x: 200; y: 270; width: 80; height: 24
            MouseArea { id: bottomArea; anchors.fill: parent; hoverEnabled: true }
            KernovaToolTip { id: bottomTip; delay: 0; shown: bottomArea.containsMouse; text: "At the bottom" }
        }
        // A clipping view beside a sidebar, with a small control at its
        // left edge and a long tip.
        Item {
            id: gridView
            x: 120; y: 150; width: 260; height: 100
            clip: true
            Rectangle {
                id: edgeControl
                x: 0; y: 10; width: 20; height: 20
                MouseArea { id: edgeArea; anchors.fill: parent; hoverEnabled: true }
                KernovaToolTip { id: edgeTip; delay: 0; shown: edgeArea.containsMouse; text: "Activate Font (Right-click for timer)" }
            }
        }
        // A dialog's host: its own controls keep their tooltips.
        Item {
            id: dialogHost
            property bool isOpen: false
            x: 200; y: 40; width: 150; height: 100
            Rectangle {
                id: dialogControl
                width: 80; height: 24
                MouseArea { id: dialogArea; anchors.fill: parent; hoverEnabled: true }
                KernovaToolTip { id: dialogTip; delay: 0; shown: dialogArea.containsMouse; text: "In the dialog" }
            }
        }
    }

    TestCase {
        name: "KernovaToolTip"
        when: windowShown

        function init() {
            win.anyModalOpen = false
            dialogHost.isOpen = false
            topTip.shown = Qt.binding(function() { return topArea.containsMouse })
            bottomTip.shown = Qt.binding(function() { return bottomArea.containsMouse })
            mouseMove(win.contentItem, 150, 200)
            tryCompare(topTip, "visible", false)
            tryCompare(bottomTip, "visible", false)
            tryCompare(dialogTip, "visible", false)
        }

        function sceneRect(item) {
            var p = item.mapToItem(null, 0, 0)
            return { top: p.y, bottom: p.y + item.height, left: p.x, right: p.x + item.width }
        }

        function test_placedBesideItsControl_data() {
            return [
                { tag: "room below", control: topControl, area: topArea, tip: topTip, below: true },
                { tag: "at the bottom edge", control: bottomControl, area: bottomArea, tip: bottomTip, below: false }
            ]
        }
        function test_placedBesideItsControl(data) {
            mouseMove(data.area, 10, 10)
            tryCompare(data.tip, "opened", true)
            var control = sceneRect(data.control)
            var tip = sceneRect(data.tip.contentItem)
            verify(tip.bottom <= win.height && tip.top >= 0, "inside the window: " + tip.top + ".." + tip.bottom)
            if (data.below)
                verify(tip.top >= control.bottom, "tip " + tip.top + " starts below " + control.bottom)
            else
                verify(tip.bottom <= control.top, "tip " + tip.bottom + " ends above " + control.top)
        }

        // A control at a view's left edge keeps its tip inside the view, off
        // whatever lies left of it (the sidebar).
        function test_keptInsideTheClippingView() {
            mouseMove(edgeArea, 10, 10)
            tryCompare(edgeTip, "opened", true)
            var tip = sceneRect(edgeTip.contentItem)
            verify(tip.left >= gridView.x, "tip starts at " + tip.left + ", the view at " + gridView.x)
            mouseMove(win.contentItem, 150, 5)
            tryCompare(edgeTip, "visible", false)
        }

        function test_hiddenWhileADialogIsOpen() {
            mouseMove(topArea, 10, 10)
            tryCompare(topTip, "opened", true)
            win.anyModalOpen = true
            tryCompare(topTip, "visible", false)
            // Hovered again while the dialog is open: still hidden.
            mouseMove(win.contentItem, 150, 200)
            mouseMove(topArea, 12, 12)
            compare(topTip.shown, true)
            compare(topTip.visible, false)
            win.anyModalOpen = false
            tryCompare(topTip, "opened", true)
        }

        function test_aDialogKeepsItsOwnTips() {
            win.anyModalOpen = true
            dialogHost.isOpen = true
            mouseMove(dialogArea, 10, 10)
            tryCompare(dialogTip, "opened", true)
            dialogHost.isOpen = false  // another dialog over it now
            tryCompare(dialogTip, "visible", false)
        }

        function test_oneAtATime() {
            topTip.shown = true
            tryCompare(topTip, "opened", true)
            bottomTip.shown = true
            tryCompare(bottomTip, "opened", true)
            tryCompare(topTip, "visible", false)
        }
    }
}
