pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A list choice in the palette of the theme, light or dark. Entries are
// shown as plain text: an "&" in a name is an ampersand, never a mnemonic.
ComboBox {
    id: box
    implicitHeight: 32
    font.family: Theme.fontUi
    font.pixelSize: 12

    background: Rectangle {
        color: Theme.bgInput
        radius: Theme.radiusMd
        border.color: box.visualFocus || box.popup.visible ? Theme.borderFocus
                    : box.hovered ? Theme.borderHover : Theme.borderColor
        border.width: box.visualFocus ? 2 : 1
    }

    FocusRing { shown: box.visualFocus }

    // A list whose box goes out of sight (its tab or drawer closed) closes
    // with it rather than staying on screen alone.
    onVisibleChanged: if (!visible) popup.close()

    contentItem: Text {
        objectName: "comboText"
        leftPadding: 10
        rightPadding: box.indicator.width + 6
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: box.enabled ? Theme.textPrimary : Theme.textDisabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Text {
        x: box.width - width - 10
        y: (box.height - height) / 2
        text: "\u25BE"
        font.pixelSize: 12
        color: Theme.textMuted
    }

    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : box.width
        height: 28
        highlighted: box.highlightedIndex === index
        contentItem: Text {
            objectName: "comboEntryText"
            text: typeof entry.modelData === "object" && entry.modelData !== null && box.textRole.length > 0
                  ? String(entry.modelData[box.textRole]) : String(entry.modelData)
            textFormat: Text.PlainText
            font: box.font
            color: entry.highlighted ? Theme.selectionText : Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            leftPadding: 4
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.selectionBg
                 : box.currentIndex === entry.index ? Theme.bgActive : "transparent"
            radius: Theme.radiusSm
        }
    }

    popup: Popup {
        y: box.height + 2
        width: box.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            // The type of delegateModel is not exposed to the linter.
            model: box.popup.visible ? box.delegateModel : null // qmllint disable
            currentIndex: box.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        }
        background: Rectangle {
            color: Theme.bgSurface
            border.color: Theme.borderColor
            radius: Theme.radiusMd
        }
    }
}
