pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// Asks where dropped font files or a font package go: into a new watched
// folder, or into one of the watched folders.
ModalScaffold {
    id: modal
    property var catalog: App.catalogModel

    property string importType: "fonts"  // "fonts" or "zip"
    property var fontPaths: []
    property string zipPath: ""
    property string sourceSummary: ""
    property int selectedOption: 0  // 0: a new watched folder, 1: an existing one
    property string newFolderName: ""
    property string newFolderLocation: ""
    property string selectedExistingFolder: ""
    readonly property var availableFolders: catalog.watchedFolders ? catalog.watchedFolders : []
    readonly property bool isZip: importType === "zip"
    readonly property bool canConfirm: selectedOption === 0
        ? newFolderName.trim().length > 0 && newFolderLocation.trim().length > 0
        : selectedExistingFolder.length > 0


    onAvailableFoldersChanged: {
        if (selectedExistingFolder.length === 0 && availableFolders.length > 0)
            selectedExistingFolder = availableFolders[0].path
    }

    function fileNameOf(path) {
        var p = String(path)
        var cut = Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\"))
        return cut >= 0 ? p.substring(cut + 1) : p
    }
    function withoutExtension(name) {
        var dot = name.lastIndexOf(".")
        return dot > 0 ? name.substring(0, dot) : name
    }
    function defaultLocation() {
        return catalog.defaultImportLocation()
    }
    function setDefaultsAndOpen() {
        var folders = availableFolders
        if (folders.length > 0) {
            selectedExistingFolder = folders[0].path
            var first = String(folders[0].path)
            var cut = Math.max(first.lastIndexOf("/"), first.lastIndexOf("\\"))
            // A package is unpacked where the user keeps fonts, not beside
            // whatever folder happens to be watched first.
            newFolderLocation = isZip ? defaultLocation() : (cut > 0 ? first.substring(0, cut) : first)
        } else {
            selectedExistingFolder = ""
            newFolderLocation = defaultLocation()
        }
        isOpen = true
        forceActiveFocus()
    }

    function openForFonts(paths) {
        if (!paths || paths.length === 0)
            return
        importType = "fonts"
        fontPaths = paths
        zipPath = ""
        sourceSummary = paths.length + (paths.length === 1 ? " font file" : " font files")
        newFolderName = withoutExtension(fileNameOf(paths[0])) + " Library"
        setDefaultsAndOpen()
    }
    function openForZip(path) {
        if (!path || String(path).length === 0)
            return
        importType = "zip"
        zipPath = path
        fontPaths = []
        sourceSummary = fileNameOf(path)
        newFolderName = withoutExtension(sourceSummary)
        setDefaultsAndOpen()
    }

    function isFolderSelected(path) {
        var a = String(path)
        var b = selectedExistingFolder
        return a === b || a.replace(/\\/g, "/").toLowerCase() === b.replace(/\\/g, "/").toLowerCase()
    }
    function selectOption(option) {
        selectedOption = option
        if (option === 1 && selectedExistingFolder.length === 0 && availableFolders.length > 0)
            selectedExistingFolder = availableFolders[0].path
    }
    function browseLocation() {
        var chosen = catalog.pickFolder("Select Folder Location")
        if (chosen && String(chosen).length > 0)
            newFolderLocation = chosen
    }

    function confirmAction() {
        var target = ""
        var watch = false
        if (selectedOption === 0) {
            var name = newFolderName.trim()
            if (name.length === 0)
                name = "Imported Fonts"
            var location = newFolderLocation.trim()
            if (location.length === 0)
                location = defaultLocation()
            location = location.replace(/\\/g, "/")
            while (location.length > 1 && location.charAt(location.length - 1) === "/")
                location = location.substring(0, location.length - 1)
            target = location + "/" + name
            watch = true
        } else {
            if (selectedExistingFolder.length === 0)
                return
            target = selectedExistingFolder.replace(/\\/g, "/")
        }
        if (isZip)
            catalog.extractZipToFolder(zipPath, target, watch)
        else
            catalog.importFontsToFolder(fontPaths, target, watch)
        close()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: modal.close() }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(540, modal.width - 40)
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
            spacing: 16

            Row {
                width: parent.width
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 10
                    color: Theme.colorAccentSubtle
                    KernovaIcon {
                        anchors.centerIn: parent
                        name: modal.isZip ? "description" : "folder"
                        size: 22
                        iconColor: Theme.colorAccent
                    }
                }
                Column {
                    width: parent.width - 52 - 30
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        text: modal.isZip ? "Extract Font Package" : "Import Font Files"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: modal.sourceSummary
                        elide: Text.ElideMiddle
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textMuted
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
                        onClicked: modal.close()
                    }
                }
            }

            OptionCard {
                option: 0
                title: modal.isZip ? "Extract to New Watched Folder" : "Create New Watched Folder"
                description: "Create a dedicated folder and automatically sync it to Folders TROVE."
                Column {
                    width: parent.width
                    spacing: 8
                    visible: modal.selectedOption === 0
                    Row {
                        width: parent.width
                        spacing: 8
                        Text {
                            width: 70
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Name:"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        OrganisationField {
                            id: nameField
                            objectName: "newFolderNameField"
                            width: parent.width - 78
                            text: modal.newFolderName
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            onTextEdited: modal.newFolderName = text
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        Text {
                            width: 70
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Location:"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width - 78 - browse.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: modal.newFolderLocation
                            elide: Text.ElideMiddle
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                        DialogButton {
                            id: browse
                            label: "Browse..."
                            onClicked: modal.browseLocation()
                        }
                    }
                }
            }

            OptionCard {
                option: 1
                title: modal.isZip ? "Extract into Existing Watched Folder" : "Add to Existing Watched Folder"
                description: "Copy files directly into one of your synced watched folders."
                Text {
                    width: parent.width
                    visible: modal.selectedOption === 1 && modal.availableFolders.length === 0
                    wrapMode: Text.WordWrap
                    text: "No existing watched folders available. Please choose 'Create New Watched Folder' above."
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
                ListView {
                    id: folderList
                    width: parent.width
                    height: Math.min(160, contentHeight)
                    visible: modal.selectedOption === 1 && modal.availableFolders.length > 0
                    clip: true
                    model: modal.availableFolders
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: Rectangle {
                        id: folderRow
                        required property var modelData
                        readonly property bool selected: modal.isFolderSelected(folderRow.modelData.path)
                        width: folderList.width
                        height: 32
                        radius: 6
                        color: selected ? Theme.colorAccentSubtle : (rowArea.containsMouse ? Theme.bgHover : "transparent")
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            spacing: 8
                            KernovaIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "folder"
                                size: 16
                                iconColor: folderRow.selected ? Theme.colorAccent : Theme.textMuted
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 24 - countText.width - 16
                                text: folderRow.modelData.name ? folderRow.modelData.name : folderRow.modelData.path
                                elide: Text.ElideRight
                                font.family: Theme.fontUi
                                font.pixelSize: 12
                                color: Theme.textPrimary
                            }
                            Text {
                                id: countText
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: Theme.counted(folderRow.modelData.count || 0, "font")
                                font.family: Theme.fontUi
                                font.pixelSize: 11
                                color: Theme.textMuted
                            }
                        }
                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                modal.selectedExistingFolder = folderRow.modelData.path
                                modal.selectedOption = 1
                            }
                        }
                    }
                }
            }

            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    label: "Cancel"
                    onClicked: modal.close()
                }
                DialogButton {
                    objectName: "confirmButton"
                    label: modal.isZip ? "Extract & Watch" : "Import & Watch"
                    primary: true
                    enabled: modal.canConfirm
                    opacity: enabled ? 1 : 0.5
                    onClicked: modal.confirmAction()
                }
            }
        }
    }

    component OptionCard: Rectangle {
        id: optionCard
        property int option: 0
        property string title: ""
        property string description: ""
        default property alias body: extra.data
        readonly property bool selected: modal.selectedOption === option
        width: parent.width
        height: optionColumn.implicitHeight + 24
        radius: 10
        color: selected ? Theme.colorAccentSubtle : Theme.bgSubtle
        border.color: selected ? Theme.colorAccent : Theme.borderColor
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: modal.selectOption(optionCard.option)
        }
        Column {
            id: optionColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 8
            Row {
                spacing: 8
                Rectangle {
                    width: 14; height: 14; radius: 7
                    anchors.verticalCenter: parent.verticalCenter
                    color: "transparent"
                    border.width: 2
                    border.color: optionCard.selected ? Theme.colorAccent : Theme.borderHover
                    Rectangle {
                        anchors.centerIn: parent
                        width: 6; height: 6; radius: 3
                        visible: optionCard.selected
                        color: Theme.colorAccent
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: optionCard.title
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: optionCard.description
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Column {
                id: extra
                width: parent.width
                spacing: 8
            }
        }
    }
}
