pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A light, non-modal list of commands. Each entry of `items` is an object:
// text (string or function), shortcut (string or function), action, and the
// flags isSeparator, disabled, checked, isBold, isCentered, isMono, plus
// pixelSize (12), color and tooltip.
Popup {
    id: dropdown
    property var items: []
    property real menuWidth: 220

    modal: false
    focus: true
    padding: 5
    width: menuWidth
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function resolve(value) {
        return typeof value === "function" ? value() : value
    }

    function activate(entry) {
        if (!entry || entry.isSeparator || entry.disabled)
            return false
        close()
        if (typeof entry.action === "function")
            entry.action()
        return true
    }

    background: Rectangle {
        color: Theme.bgSurface
        border.color: Theme.borderColor
        radius: Theme.radiusLg
    }

    contentItem: Column {
        spacing: 0
        Repeater {
            model: dropdown.items
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool separator: modelData.isSeparator === true
                readonly property bool rowEnabled: !separator && modelData.disabled !== true
                readonly property string label: separator ? "" : String(dropdown.resolve(modelData.text) || "")
                readonly property string keys: separator ? "" : String(dropdown.resolve(modelData.shortcut) || "")
                readonly property bool lit: rowEnabled && area.containsMouse

                width: dropdown.menuWidth - dropdown.leftPadding - dropdown.rightPadding
                height: separator ? 7 : 27

                Rectangle {
                    visible: row.separator
                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    width: parent.width - 8
                    height: 1
                    color: Theme.borderColor
                }

                Rectangle {
                    visible: !row.separator
                    anchors.fill: parent
                    radius: Theme.radiusSm
                    color: row.lit ? Theme.colorAccent : "transparent"
                }

                Text {
                    textFormat: Text.PlainText
                    visible: !row.separator
                    anchors.left: parent.left
                    anchors.right: keyText.left
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: row.modelData.isCentered ? Text.AlignHCenter : Text.AlignLeft
                    text: row.label
                    elide: Text.ElideRight
                    font.family: row.modelData.isMono ? Theme.fontMono : Theme.fontUi
                    font.pixelSize: row.modelData.pixelSize ? row.modelData.pixelSize : 12
                    font.weight: (row.lit || row.modelData.isBold) ? Font.DemiBold : Font.Normal
                    color: !row.rowEnabled ? Theme.textDisabled
                         : row.lit ? Theme.textOnAccent
                         : row.modelData.color ? row.modelData.color : Theme.textPrimary
                }

                Text {
                    id: keyText
                    textFormat: Text.PlainText
                    visible: !row.separator
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.keys.length > 0 ? row.keys : (row.modelData.checked ? "\u2713" : "")
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    color: row.lit ? Theme.textOnAccent
                         : (row.keys.length === 0 && row.modelData.checked) ? Theme.colorAccent : Theme.textMuted
                }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: !row.separator
                    hoverEnabled: true
                    cursorShape: row.rowEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: dropdown.activate(row.modelData)
                }

                KernovaToolTip {
                    shown: !row.separator && !!row.modelData.tooltip && area.containsMouse
                    delay: 250
                    text: row.modelData.tooltip ? String(row.modelData.tooltip) : ""
                }
            }
        }
    }
}
