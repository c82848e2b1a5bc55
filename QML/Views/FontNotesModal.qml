import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The note of one font family: a free text kept with the family's licence
// record.
OrganisationDialog {
    id: modal
    title: "Font Notes & Memo"
    cardWidth: 480

    // The program's store of licence records and notes.
    property var store: FontLicenseStore
    // Where toasts go: the main window, the window the view is shown in
    // (tests give their own).
    property var win: modal.Window.window
    property int targetRow: -1
    property string familyName: ""
    property string filePath: ""
    property bool hadNote: false
    property alias notesText: notesArea.text
    property string lastToast: ""
    signal notesSaved(string family)

    function toast(message, icon) {
        lastToast = message
        win.showStatusToast(message, icon)
    }

    function openForFont(row, family, path) {
        targetRow = row
        familyName = family || ""
        filePath = path || ""
        var existing = store.getNotes(familyName, filePath)
        hadNote = existing.length > 0
        notesArea.text = existing
        open()
        notesArea.forceActiveFocus()
    }

    function save() {
        if (!store.saveNotes(familyName, filePath, notesArea.text))
            return false
        notesSaved(familyName)
        if (notesArea.text.trim().length === 0)
            toast("Cleared notes for " + familyName, "description")
        else
            toast("Saved notes for " + familyName, "description")
        close()
        return true
    }

    function clearNote() {
        if (!store.clearNotes(familyName, filePath))
            return false
        toast("Cleared notes for " + familyName, "delete")
        close()
        return true
    }

    Column {
        width: parent.width
        spacing: 12
        Rectangle {
            width: Math.min(parent.width, badgeText.implicitWidth + 20)
            height: 24
            radius: Theme.radiusPill
            color: Theme.colorAccentSubtle
            border.color: Theme.colorAccentBorder
            Text {
                id: badgeText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                text: modal.familyName.length > 0 ? modal.familyName : "Selected Font"
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.colorAccentText
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Add custom notes, usage guidelines, seat limits, or project reminders."
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        ScrollView {
            width: parent.width
            height: 160
            TextArea {
                id: notesArea
                objectName: "notesArea"
                wrapMode: TextEdit.Wrap
                placeholderText: "Type any notes, client guidelines, seat limits, allowed domains, or purchase notes here..."
                placeholderTextColor: Theme.textMuted
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textPrimary
                selectByMouse: true
                background: Rectangle {
                    color: Theme.bgInput
                    radius: Theme.radiusMd
                    border.color: notesArea.activeFocus ? Theme.borderFocus : Theme.borderColor
                }
            }
        }
        Item {
            width: parent.width
            height: 30
            OrganisationButton {
                objectName: "clearNoteButton"
                visible: modal.hadNote
                anchors.left: parent.left
                text: "Clear Note"
                iconName: "delete"
                onClicked: modal.clearNote()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                OrganisationButton { text: "Cancel"; onClicked: modal.close() }
                OrganisationButton { objectName: "saveNotesButton"; text: "Save Notes"; primary: true; onClicked: modal.save() }
            }
        }
    }
}
