import QtQuick
import ".."
import Kernova

// A one-line text field of the detail view's bars.
Rectangle {
    id: field
    property alias text: input.text
    signal textEdited()
    implicitHeight: 30
    implicitWidth: 200
    radius: Theme.radiusMd
    color: Theme.bgInput
    border.width: 1
    border.color: input.activeFocus ? Theme.borderFocus : Theme.borderColor
    FocusRing { shown: input.activeFocus; controlRadius: field.radius }
    TextInput {
        id: input
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: Theme.textPrimary
        selectByMouse: true
        activeFocusOnTab: true
        font { family: Theme.fontUi; pixelSize: 13 }
        onTextEdited: field.textEdited()
    }
}
