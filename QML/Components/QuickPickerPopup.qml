import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// The frame the quick tag and collection pickers share: a popup beside the
// selection pill with a title, the selection's count, a close mark, a typed
// entry with its add button and "create" line, and the picker's own content
// below (`aboveField` goes between the title and the entry). What a typed
// entry does is the picker's: it hears `typedEntered`.
Popup {
    id: picker

    property var catalog: App.catalogModel
    // The main window, which shows the pickers' toasts; its parent gives it.
    required property var win
    property string lastToast: ""
    property alias typedText: field.text
    property alias field: field
    property string title: ""
    property string fieldObjectName: ""
    property string placeholderText: ""
    // The start of the "create" line, before the typed text.
    property string createLabel: ""
    default property alias body: bodySlot.data
    property alias aboveField: aboveSlot.data
    signal typedEntered(string text)

    parent: Overlay.overlay
    width: 300
    padding: 12
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    // Kept 12 units inside the window whatever the placement asks.
    margins: 12
    property Item anchorTrigger: null
    property Item anchorPill: null
    // The content's height is known only once it is laid out.
    onImplicitHeightChanged: if (visible) placeBeside(anchorTrigger, anchorPill)
    onOpened: placeBeside(anchorTrigger, anchorPill)
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function toast(message, icon) {
        lastToast = message
        win.showStatusToast(message, icon)
    }

    // Beside the pill: left of it when there is room, else right; centred on
    // the trigger and kept 12 units inside the window.
    function placeBeside(trigger, pill) {
        var host = parent
        if (!host || !pill)
            return
        var p = pill.mapToItem(host, 0, 0)
        x = p.x >= width + 12 ? p.x - width - 12 : p.x + pill.width + 12
        var t = (trigger || pill).mapToItem(host, 0, 0)
        var centre = t.y + (trigger || pill).height / 2
        var h = implicitHeight
        y = Math.max(12, Math.min(host.height - h - 12, centre - h / 2))
    }

    function openAt(trigger, pill) {
        field.text = ""
        anchorTrigger = trigger
        anchorPill = pill
        placeBeside(trigger, pill)
        open()
        focusTimer.restart()
    }

    Timer { id: focusTimer; interval: 60; onTriggered: field.forceActiveFocus() }

    background: Rectangle {
        color: Theme.bgSurface
        border.color: Theme.borderColor
        radius: Theme.radiusLg
    }

    contentItem: Column {
        spacing: 10
        Item {
            width: parent.width
            height: 22
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: picker.title
                    font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 0.6
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    text: picker.catalog.selectedCount + " sel"
                    font.family: Theme.fontUi; font.pixelSize: 11
                    color: Theme.colorAccentText
                }
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                font.family: Theme.fontUi; font.pixelSize: 13
                color: Theme.textSecondary
                MouseArea { anchors.fill: parent; anchors.margins: -4; cursorShape: Qt.PointingHandCursor; onClicked: picker.close() }
            }
        }
        Column {
            id: aboveSlot
            width: parent.width
            visible: height > 0
        }
        Row {
            width: parent.width
            spacing: 6
            OrganisationField {
                id: field
                objectName: picker.fieldObjectName
                width: parent.width - 38
                placeholderText: picker.placeholderText
                onAccepted: picker.typedEntered(text)
            }
            OrganisationButton {
                implicitWidth: 32
                iconName: "add"
                primary: true
                onClicked: picker.typedEntered(field.text)
            }
        }
        Rectangle {
            visible: field.text.trim().length > 0
            width: parent.width
            height: visible ? 26 : 0
            radius: Theme.radiusMd
            color: createArea.containsMouse ? Theme.bgHover : Theme.bgSubtle
            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.leftMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: picker.createLabel + field.text.trim()
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 12
                color: Theme.textPrimary
            }
            MouseArea { id: createArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.typedEntered(field.text) }
        }
        Column {
            id: bodySlot
            width: parent.width
            spacing: 10
        }
    }
}
