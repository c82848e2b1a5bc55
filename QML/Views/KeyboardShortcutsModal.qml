pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The shortcut cheat sheet, with a customise mode that records new keys.
ModalScaffold {
    id: sheet

    property bool customizeMode: false
    // Recorder state
    property string recordingAction: ""
    property string recordedSequence: ""
    readonly property bool isRecording: recordingAction.length > 0
    readonly property string recordedConflict: isRecording && recordedSequence.length > 0
        ? ShortcutManager.findConflict(recordingAction, recordedSequence) : ""


    function open() {
        isOpen = true
        forceActiveFocus()
    }
    function close() {
        if (!isOpen) {
            closed()
            return
        }
        cancelRecording()
        customizeMode = false
        isOpen = false
    }
    // A message for the window's toast, which the main window shows.
    signal toastRequested(string message, string icon)
    function toast(msg, icon) {
        toastRequested(msg, icon)
    }

    function startRecording(actionId) {
        recordingAction = actionId
        recordedSequence = ""
        recorder.forceActiveFocus()
    }
    function cancelRecording() {
        recordingAction = ""
        recordedSequence = ""
        sheet.forceActiveFocus()
    }
    // Turns a key press into the recorded text; returns whether it was taken.
    function recordKey(event) {
        if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
            cancelRecording()
            return true
        }
        var text = ShortcutManager.keyEventToString(event)
        if (text)
            recordedSequence = text
        return true
    }
    function saveRecording() {
        if (recordedSequence.length === 0)
            return
        var label = ShortcutManager.labelFor(recordingAction)
        var seq = recordedSequence
        ShortcutManager.setSequence(recordingAction, seq)
        cancelRecording()
        toast(label + " set to " + seq, "keyboard")
    }
    function resetRecordingAction() {
        ShortcutManager.resetAction(recordingAction)
        cancelRecording()
    }


    readonly property var sections: [
        { title: "GLOBAL & NAVIGATION", rows: [
            { id: "sidebar" }, { id: "settings" }, { id: "cheatsheet" },
            { label: "Close Modal / Deselect / Clear", keys: ["Esc"] },
            { label: "Zoom In / Out Font Cards", keys: ["Shift", "Scroll"] },
            { label: "Navigate Cards & Rows", keys: ["\u2191", "\u2193", "\u2190", "\u2192"] } ] },
        { title: "FONT DISCOVERY & SPECIMEN GRID", rows: [
            { id: "search" }, { id: "grouping" }, { id: "selectAll" },
            { id: "activation" }, { id: "favorite" }, { id: "previewText" } ] },
        { title: "TOOLS & LABS (ACCESSIBLE FROM ANY PAGE)", rows: [
            { id: "matcher" }, { id: "doctor" }, { id: "compare" },
            { id: "foundry" }, { id: "familyDetails" }, { id: "print" } ] },
        { title: "INTERACTIVE & STUDIO ACTIONS", rows: [
            { label: "Paste Image into Matcher", keys: ["Ctrl", "V"] },
            { label: "Undo Canvas Action", keys: ["Ctrl", "Z"] },
            { label: "Rotate Matcher Image", keys: ["Alt", "Scroll"] },
            { label: "Redo Canvas Action", keys: ["Ctrl", "Y"] } ] }
    ]

    // Backdrop: cancels a recording, else closes.
    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.isRecording ? sheet.cancelRecording() : sheet.close()
        }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(760, sheet.width - 40)
        height: Math.min(650, sheet.height - 40)
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        // Header
        Item {
            id: cardHeader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 72
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.right: headerButtons.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    text: "Keyboard Shortcuts"
                    font.family: Theme.fontUi
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    text: sheet.customizeMode ? "Click on any shortcut key badge below to rebind it."
                                              : "Essential key combinations to navigate and accelerate your typography workflow."
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
            }
            Row {
                id: headerButtons
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SheetButton {
                    visible: sheet.customizeMode
                    label: "Reset Defaults"
                    onClicked: {
                        ShortcutManager.resetDefaults()
                        sheet.toast("Reset all keyboard shortcuts to factory defaults", "restart_alt")
                    }
                }
                SheetButton {
                    label: sheet.customizeMode ? "Done" : "Customize"
                    primary: sheet.customizeMode
                    onClicked: {
                        sheet.cancelRecording()
                        sheet.customizeMode = !sheet.customizeMode
                    }
                }
                Rectangle {
                    width: 30; height: 30; radius: 15
                    color: closeArea.containsMouse ? Theme.bgHover : "transparent"
                    KernovaIcon { anchors.centerIn: parent; name: "close"; size: 18 }
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sheet.close()
                    }
                }
            }
        }
        Rectangle { anchors.top: cardHeader.bottom; width: parent.width; height: 1; color: Theme.borderColor }

        Flickable {
            id: body
            anchors.top: cardHeader.bottom
            anchors.topMargin: 1
            anchors.bottom: footer.top
            anchors.left: parent.left
            anchors.right: parent.right
            contentHeight: sectionColumn.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sectionColumn
                x: 24
                y: 16
                width: body.width - 48
                spacing: 18
                Repeater {
                    model: sheet.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        width: sectionColumn.width
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            text: section.modelData.title
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                            color: Theme.colorAccentText
                        }
                        Grid {
                            columns: 2
                            columnSpacing: 16
                            rowSpacing: 6
                            Repeater {
                                model: section.modelData.rows
                                delegate: ShortcutRow {
                                    required property var modelData
                                    width: (section.width - 16) / 2
                                    actionId: modelData.id ? modelData.id : ""
                                    fixedLabel: modelData.label ? modelData.label : ""
                                    fixedKeys: modelData.keys ? modelData.keys : []
                                }
                            }
                        }
                    }
                }
            }
        }

        // Footer
        Item {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 56
            Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.customizeMode ? "Custom shortcuts are saved automatically and active immediately."
                                          : "Shortcuts are unified across all tools, modals, and library views."
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
            SheetButton {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                label: "Done"
                primary: true
                onClicked: sheet.close()
            }
        }

        // Recorder panel
        Rectangle {
            anchors.fill: parent
            visible: sheet.isRecording
            color: Qt.rgba(0, 0, 0, 0.35)
            radius: card.radius
            MouseArea { anchors.fill: parent; onClicked: sheet.cancelRecording() }

            Rectangle {
                id: recorder
                anchors.centerIn: parent
                width: 420
                height: recorderColumn.implicitHeight + 40
                radius: Theme.radiusXl
                color: Theme.bgSurface
                border.color: Theme.borderColor
                focus: sheet.isRecording
                // While recording, every key comes here first: the window's
                // own shortcuts (Escape, Ctrl+K, ...) must not fire instead.
                Keys.onShortcutOverride: function(event) { event.accepted = sheet.isRecording }
                Keys.onPressed: function(event) { event.accepted = sheet.recordKey(event) }
                MouseArea { anchors.fill: parent }

                Column {
                    id: recorderColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 20
                    spacing: 12
                    Text {
                        text: "Rebind Shortcut"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ShortcutManager.labelFor(sheet.recordingAction)
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textSecondary
                    }
                    Rectangle {
                        width: parent.width
                        height: 56
                        radius: Theme.radiusLg
                        color: Theme.bgInput
                        border.color: Theme.borderFocus
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            visible: sheet.recordedSequence.length > 0
                            Repeater {
                                model: ShortcutManager.formatSequenceToList(sheet.recordedSequence)
                                delegate: KeyBadge { required property string modelData; label: modelData; accent: true }
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: sheet.recordedSequence.length === 0
                            text: "Press any key combination on your keyboard..."
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textMuted
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: sheet.recordedConflict.length > 0
                              ? "Currently assigned to '" + sheet.recordedConflict + "'. Rebinding will overwrite."
                              : "Press key combination to record, Esc to cancel."
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        color: sheet.recordedConflict.length > 0 ? Theme.colorWarningText : Theme.textMuted
                    }
                    Row {
                        spacing: 8
                        SheetButton {
                            label: "Save Shortcut"
                            primary: true
                            enabled: sheet.recordedSequence.length > 0
                            opacity: enabled ? 1 : 0.5
                            onClicked: sheet.saveRecording()
                        }
                        SheetButton { label: "Reset to Default"; onClicked: sheet.resetRecordingAction() }
                        SheetButton { label: "Cancel"; onClicked: sheet.cancelRecording() }
                    }
                }
            }
        }
    }

    component KeyBadge: Rectangle {
        property string label: ""
        property bool accent: false
        height: 22
        width: Math.max(22, badgeText.implicitWidth + 12)
        radius: Theme.radiusSm
        color: accent ? Theme.colorAccentSubtle : Theme.bgSubtle
        border.color: accent ? Theme.colorAccentBorder : Theme.borderColor
        Text {
            id: badgeText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: parent.label
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: parent.accent ? Theme.colorAccentText : Theme.textPrimary
        }
    }

    component ShortcutRow: Rectangle {
        id: row
        property string actionId: ""
        property string fixedLabel: ""
        property var fixedKeys: []
        readonly property bool rebindable: actionId.length > 0
        readonly property bool customized: rebindable && ShortcutManager.revision >= 0 && ShortcutManager.isCustomized(actionId)
        readonly property var keys: rebindable ? (ShortcutManager.revision >= 0 ? ShortcutManager.getKeyList(actionId, []) : []) : fixedKeys
        height: 32
        radius: Theme.radiusMd
        color: rowArea.containsMouse && sheet.customizeMode && rebindable ? Theme.bgHover : "transparent"
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: badgeRow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: row.rebindable ? ShortcutManager.labelFor(row.actionId) : row.fixedLabel
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textPrimary
        }
        Row {
            id: badgeRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: row.keys
                delegate: KeyBadge { required property string modelData; label: modelData; accent: row.customized }
            }
            // Its keys went to another action.
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.rebindable && row.keys.length === 0
                text: "Unbound"
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.italic: true
                color: Theme.textMuted
            }
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: row.rebindable
            cursorShape: sheet.customizeMode ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (sheet.customizeMode) sheet.startRecording(row.actionId)
        }
    }

    component SheetButton: Rectangle {
        id: button
        property string label: ""
        property bool primary: false
        signal clicked()
        height: 30
        width: buttonText.implicitWidth + 24
        radius: Theme.btnRadius
        color: primary ? (area.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                       : (area.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
        Text {
            id: buttonText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.label
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: button.primary ? Theme.textOnAccent : Theme.textPrimary
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }
}
