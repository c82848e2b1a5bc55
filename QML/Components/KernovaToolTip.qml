import QtQuick
import QtQuick.Controls
import ".."
import "TipRegistry.js" as TipRegistry
import Kernova

// The tooltip of one control, declared inside it. It sits below the control
// (above it when the window has no room below), so it never covers what it
// describes; it stays hidden while a dialog the control is not part of is
// open; opening it closes any other tooltip; its text is bound, so it
// follows the state it describes. `shown` says when the control wants it
// (usually while hovered).
ToolTip {
    id: tip
    property bool shown: false
    readonly property int gap: 6

    // True while a dialog of the main window is open and the control is not
    // inside it (a dialog's own controls keep their tooltips).
    readonly property bool coveredByDialog: parent !== null && dialogOpenOver(parent.Window.window, parent)

    // The main window says whether a dialog is open (`anyModalOpen`); the
    // hosts of its dialogs, and the dialogs, say whether they are (`isOpen`).
    function dialogOpenOver(window, control) {
        if (!window || window.anyModalOpen !== true)
            return false
        for (var item = control; item; item = item.parent) {
            if (item.isOpen === true)
                return false
        }
        return true
    }

    visible: shown && text.length > 0 && !coveredByDialog
    delay: 400
    font.family: Theme.fontUi
    font.pixelSize: 10

    // Tooltips often carry names from the user's files (collections,
    // folders, fonts): always plain text, so markup in a name is shown as
    // written and never fetches anything.
    contentItem: Text {
        text: tip.text
        font: tip.font
        color: tip.palette.toolTipText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    function place() {
        if (!parent)
            return
        var bottom = parent.mapToItem(null, 0, parent.height).y
        var windowHeight = parent.Window.height
        var below = windowHeight <= 0 || bottom + gap + implicitHeight <= windowHeight - gap
        x = (parent.width - implicitWidth) / 2
        y = below ? parent.height + gap : -implicitHeight - gap
        // Kept inside the view that clips the control (a card at the grid's
        // left edge keeps its tip off the sidebar).
        for (var area = parent.parent; area; area = area.parent) {
            if (area.clip) {
                var left = area.mapToItem(parent, 0, 0).x
                x = Math.max(left + gap, Math.min(x, left + area.width - implicitWidth - gap))
                break
            }
        }
    }

    onAboutToShow: place()
    onImplicitHeightChanged: if (opened) place()
    onParentChanged: if (opened) place()
    onOpened: TipRegistry.opened(tip)
    onClosed: TipRegistry.closed(tip)
    Component.onDestruction: TipRegistry.closed(tip)
}
