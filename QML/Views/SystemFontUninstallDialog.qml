import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// Confirms uninstalling an installed font family, offering a backup copy
// first when the library holds no other copy of it.
ModalScaffold {
    id: dialog
    property var catalog: App.catalogModel

    property int fontRow: -1
    property string fontName: ""
    property bool hasLibraryCopy: false
    property string libraryPath: ""
    property string backupDestination: ""
    signal uninstalled(int row, string family, bool doBackup, string backupDir)


    function openForFont(row, family, hasCopy, libPath) {
        fontRow = row
        fontName = family
        hasLibraryCopy = hasCopy
        libraryPath = libPath ? libPath : ""
        backupDestination = ""
        if (!hasCopy) {
            var folders = catalog.watchedFolders ? catalog.watchedFolders : []
            backupDestination = folders.length > 0 ? String(folders[0].path) : ""
        }
        isOpen = true
        forceActiveFocus()
    }
    function closeDialog() {
        isOpen = false
        fontRow = -1
        fontName = ""
        hasLibraryCopy = false
        libraryPath = ""
        backupDestination = ""
    }
    function close() { closeDialog() }
    // Closes first, then tells the main window what to do.
    function finish(doBackup, folder) {
        var row = fontRow
        var family = fontName
        closeDialog()
        uninstalled(row, family, doBackup, folder)
    }
    function browseBackup() {
        var chosen = catalog.pickFolder("Select Backup Destination Folder")
        if (chosen && String(chosen).length > 0)
            backupDestination = chosen
    }


    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: dialog.closeDialog() }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(520, dialog.width - 40)
        height: content.implicitHeight + 48
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 14

            Row {
                width: parent.width
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: dialog.hasLibraryCopy ? Theme.colorAccentSubtle : Theme.colorWarningBg
                    KernovaIcon {
                        anchors.centerIn: parent
                        name: dialog.hasLibraryCopy ? "delete" : "warning"
                        size: 22
                        iconColor: dialog.hasLibraryCopy ? Theme.colorAccent : Theme.colorWarning
                    }
                }
                Column {
                    width: parent.width - 52 - 30
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        text: dialog.hasLibraryCopy ? "Uninstall System Font" : "Backup Font Before Uninstalling?"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: dialog.hasLibraryCopy
                              ? "Remove \u201C" + dialog.fontName + "\u201D from your installed fonts"
                              : "\u201C" + dialog.fontName + "\u201D was not found in your library"
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: dialog.hasLibraryCopy ? Theme.textMuted : Theme.colorWarningText
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "\u2715"
                    font.pixelSize: 14
                    color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        anchors.margins: -6
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.closeDialog()
                    }
                }
            }

            // With a library copy.
            Column {
                width: parent.width
                spacing: 12
                visible: dialog.hasLibraryCopy
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "This font is installed in your own fonts folder. Your original master copy is safely stored in your library:"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Rectangle {
                    width: parent.width
                    height: 36
                    radius: 8
                    color: Theme.bgSubtle
                    border.color: Theme.borderColor
                    Row {
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 8
                        KernovaIcon { anchors.verticalCenter: parent.verticalCenter; name: "folder"; size: 16; iconColor: Theme.colorAccent }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24
                            text: dialog.libraryPath
                            elide: Text.ElideMiddle
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Uninstalling moves the installed copy to the Trash and refreshes the system's font cache. Your original file in your library will remain untouched and safe."
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    DialogButton { label: "Cancel"; onClicked: dialog.closeDialog() }
                    DialogButton {
                        objectName: "uninstallButton"
                        label: "Uninstall from System"
                        primary: true
                        onClicked: dialog.finish(false, "")
                    }
                }
            }

            // Without one.
            Column {
                width: parent.width
                spacing: 12
                visible: !dialog.hasLibraryCopy
                Rectangle {
                    width: parent.width
                    height: warningColumn.implicitHeight + 20
                    radius: 8
                    color: Theme.colorWarningBg
                    border.color: Theme.colorWarningBorder
                    Column {
                        id: warningColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 10
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            text: "\u26A0\uFE0F  Deletion Warning"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.colorWarningText
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: "This font only exists in your installed fonts folder (~/.local/share/fonts). If you uninstall it without saving a backup, the font file goes to the Trash and is lost once the Trash is emptied."
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.colorWarningText
                        }
                    }
                }
                Text {
                    text: "Save Backup Copy To:"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Row {
                    width: parent.width
                    spacing: 8
                    OrganisationField {
                        id: destinationField
                        objectName: "backupDestinationField"
                        width: parent.width - browseButton.width - 8
                        text: dialog.backupDestination
                        placeholderText: "Select or enter a folder to save backup..."
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        onTextEdited: dialog.backupDestination = text
                    }
                    DialogButton {
                        id: browseButton
                        label: "Browse..."
                        onClicked: dialog.browseBackup()
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    DialogButton { label: "Cancel"; onClicked: dialog.closeDialog() }
                    DialogButton {
                        objectName: "deleteWithoutBackupButton"
                        label: "Delete Without Backup"
                        danger: true
                        onClicked: dialog.finish(false, "")
                    }
                    DialogButton {
                        objectName: "backupButton"
                        label: "Backup & Uninstall"
                        primary: true
                        enabled: dialog.backupDestination.trim().length > 0
                        opacity: enabled ? 1 : 0.5
                        onClicked: dialog.finish(true, dialog.backupDestination.trim())
                    }
                }
            }
        }
    }
}
