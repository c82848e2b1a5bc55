import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A one-line text field of the organisation views.
TextField {
    id: field
    implicitHeight: 32
    font.family: Theme.fontUi
    font.pixelSize: 12
    color: Theme.textPrimary
    placeholderTextColor: Theme.textMuted
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    leftPadding: 10
    rightPadding: 10
    FocusRing { shown: field.activeFocus && (field.focusReason === Qt.TabFocusReason || field.focusReason === Qt.BacktabFocusReason || field.focusReason === Qt.ShortcutFocusReason) }
    background: Rectangle {
        color: Theme.bgInput
        radius: Theme.radiusMd
        border.color: field.activeFocus ? Theme.borderFocus : Theme.borderColor
    }
}
