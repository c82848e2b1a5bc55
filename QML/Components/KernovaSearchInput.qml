import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A search field that reports its text 280 ms after the last edit, at once
// on Return, and empty when cleared.
Rectangle {
    id: search
    property string placeholderText: "Search fonts by name, style..."
    property alias text: field.text
    property alias debounceInterval: debounce.interval
    // An edit waits for the pause before it is reported.
    readonly property bool reportPending: debounce.running
    signal textModified(string newText)

    implicitWidth: 220
    implicitHeight: 32
    radius: Theme.radiusMd
    color: Theme.bgInput
    border.color: field.activeFocus ? Theme.borderFocus : Theme.borderColor

    function clear() {
        debounce.stop()
        field.text = ""
        search.textModified("")
    }

    Timer {
        id: debounce
        interval: 280
        repeat: false
        onTriggered: search.textModified(field.text)
    }

    FocusRing { shown: field.activeFocus && (field.focusReason === Qt.TabFocusReason || field.focusReason === Qt.BacktabFocusReason || field.focusReason === Qt.ShortcutFocusReason); controlRadius: search.radius }

    KernovaIcon {
        id: searchIcon
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 16
        iconColor: field.activeFocus ? Theme.colorAccent : Theme.textMuted
    }

    TextField {
        id: field
        anchors.left: searchIcon.right
        anchors.right: clearIcon.left
        anchors.leftMargin: 4
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: search.placeholderText
        placeholderTextColor: Theme.textMuted
        color: Theme.textPrimary
        selectionColor: Theme.selectionBg
        font.family: Theme.fontUi
        font.pixelSize: 12
        background: null
        leftPadding: 2
        rightPadding: 2
        onTextEdited: debounce.restart()
        Keys.onReturnPressed: { debounce.stop(); search.textModified(field.text) }
        Keys.onEnterPressed: { debounce.stop(); search.textModified(field.text) }
    }

    KernovaIcon {
        id: clearIcon
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "close"
        size: 14
        visible: field.text.length > 0
        iconColor: clearArea.containsMouse ? Theme.textPrimary : Theme.textMuted
        MouseArea {
            id: clearArea
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: search.clear()
        }
    }
}
