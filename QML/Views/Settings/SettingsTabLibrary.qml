pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// The "Library & Sources" tab: the watched folders, the system font rescan
// and the style classification of the library.
Column {
    id: tabLibraryRoot
    property var catalog: App.catalogModel
    property var settings: App.settingsCtrl
    // The settings window, which sets itself here.
    property var modalRoot: null
    // Where toasts go: the main window.
    property var toastSink: modalRoot ? modalRoot.mainWindow : null
    property bool classifyEntireLibrary: false

    readonly property var folders: catalog.watchedFolders ? catalog.watchedFolders : []
    readonly property var rootFolders: folders.filter(function(f) { return !f.depth })
    readonly property bool isClassifying: catalog.isAiClassifying === true
    readonly property int unclassified: catalog.unclassifiedCount
    // The system fonts the user hid from the catalogue, in their stored form.
    readonly property var hiddenFonts: catalog.hiddenSystemFonts ? catalog.hiddenSystemFonts.slice().sort() : []

    width: parent ? parent.width : 900
    spacing: 16

    function toast(message, icon) {
        if (toastSink)
            toastSink.showStatusToast(message, icon)
    }
    function addFolder() { catalog.pickAndAddFolder() }
    function rescanAll() { catalog.rescanLibrary() }
    function removeFolder(path) { catalog.removeWatchedFolder(path) }
    function rescanSystemFonts() {
        catalog.scanSystemFonts()
        toast("Scanning system fonts...", "refresh")
    }
    function showHiddenFont(name) {
        catalog.unhideSystemFont(name)
        toast("System font shown again: " + name, "visibility")
    }
    function showAllHiddenFonts() {
        catalog.clearHiddenSystemFonts()
        toast("All hidden system fonts are shown again", "visibility")
    }
    function startClassification() {
        if (isClassifying)
            return
        catalog.runAiClassification(classifyEntireLibrary)
        toast(classifyEntireLibrary ? "Analyzing entire library..." : "Classifying new fonts...", "auto_awesome")
    }

    // --- Watched folders
    Section {
        title: "Watched Folders"
        Row {
            spacing: 8
            SettingsButton { label: "+ Add Folder"; primary: true; onClicked: tabLibraryRoot.addFolder() }
            SettingsButton { label: "Rescan All"; onClicked: tabLibraryRoot.rescanAll() }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "noFoldersText"
            width: parent.width
            visible: tabLibraryRoot.rootFolders.length === 0
            wrapMode: Text.WordWrap
            text: "No watched folders configured. Click '+ Add Folder' above to sync fonts."
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textMuted
        }
        Repeater {
            model: tabLibraryRoot.rootFolders
            delegate: Rectangle {
                id: folderRow
                required property var modelData
                width: parent.width
                height: 48
                radius: 8
                color: Theme.bgSubtle
                border.color: Theme.borderColor
                KernovaIcon {
                    id: folderIcon
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    name: "folder"
                    size: 18
                    iconColor: Theme.colorAccent
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: folderIcon.right
                    anchors.leftMargin: 10
                    anchors.right: countText.left
                    anchors.rightMargin: 10
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: folderRow.modelData.name
                        elide: Text.ElideRight
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: folderRow.modelData.path
                        elide: Text.ElideMiddle
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        color: Theme.textMuted
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    id: countText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: removeText.left
                    anchors.rightMargin: 14
                    text: Theme.counted(folderRow.modelData.count || 0, "font")
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Text {
                    textFormat: Text.PlainText
                    id: removeText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    text: "\u2715"
                    font.pixelSize: 13
                    color: removeArea.containsMouse ? Theme.colorDanger : Theme.textMuted
                    MouseArea {
                        id: removeArea
                        anchors.fill: parent
                        anchors.margins: -6
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabLibraryRoot.removeFolder(folderRow.modelData.path)
                    }
                }
            }
        }
    }

    // --- Auto-scan
    Section {
        title: "Auto-scan for changes"
        KernovaSwitch {
            checked: tabLibraryRoot.settings.autoSyncFolders === true
            onToggled: function(newState) { tabLibraryRoot.settings.setAutoSyncFolders(newState) }
        }
    }

    // --- System fonts
    Section {
        title: "System Fonts"
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Fonts installed for everyone on this computer and in your own fonts folder."
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        SettingsButton { label: "Rescan Fonts"; onClicked: tabLibraryRoot.rescanSystemFonts() }
        Row {
            width: parent.width
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "hiddenFontsText"
                anchors.verticalCenter: parent.verticalCenter
                text: tabLibraryRoot.hiddenFonts.length === 0 ? "No system fonts are hidden."
                      : tabLibraryRoot.hiddenFonts.length === 1 ? "1 hidden system font"
                      : tabLibraryRoot.hiddenFonts.length + " hidden system fonts"
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textMuted
            }
            SettingsButton {
                objectName: "showAllHiddenButton"
                visible: tabLibraryRoot.hiddenFonts.length > 0
                label: "Show all"
                onClicked: tabLibraryRoot.showAllHiddenFonts()
            }
        }
        Repeater {
            model: tabLibraryRoot.hiddenFonts
            delegate: Rectangle {
                id: hiddenRow
                required property string modelData
                objectName: "hiddenFontRow"
                width: parent.width
                height: 40
                radius: 8
                color: Theme.bgSubtle
                border.color: Theme.borderColor
                KernovaIcon {
                    id: hiddenIcon
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    name: "visibility_off"
                    size: 16
                    iconColor: Theme.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: hiddenIcon.right
                    anchors.leftMargin: 10
                    anchors.right: showButton.left
                    anchors.rightMargin: 10
                    text: hiddenRow.modelData
                    elide: Text.ElideMiddle
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    color: Theme.textPrimary
                }
                SettingsButton {
                    id: showButton
                    objectName: "showHiddenButton"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    label: "Show"
                    onClicked: tabLibraryRoot.showHiddenFont(hiddenRow.modelData)
                }
            }
        }
    }

    // --- Classification
    Section {
        title: "Smart Font Classification"
        Row {
            spacing: 8
            Repeater {
                model: [{ label: "New fonts only (Fast)", entire: false }, { label: "Entire library", entire: true }]
                delegate: Rectangle {
                    id: scopeChip
                    required property var modelData
                    readonly property bool chosen: tabLibraryRoot.classifyEntireLibrary === scopeChip.modelData.entire
                    height: 30
                    width: choiceText.implicitWidth + 24
                    radius: 15
                    color: scopeChip.chosen ? Theme.colorAccentSubtle : Theme.bgSubtle
                    border.color: scopeChip.chosen ? Theme.colorAccent : Theme.borderColor
                    Text {
                        textFormat: Text.PlainText
                        id: choiceText
                        anchors.centerIn: parent
                        text: scopeChip.modelData.label
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: scopeChip.chosen ? Theme.colorAccentText : Theme.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabLibraryRoot.classifyEntireLibrary = scopeChip.modelData.entire
                    }
                }
            }
        }
        SettingsButton {
            objectName: "classifyButton"
            label: tabLibraryRoot.isClassifying ? "Analyzing Fonts..." : "Start Classification"
            primary: true
            enabled: !tabLibraryRoot.isClassifying
            opacity: enabled ? 1 : 0.5
            tip: tabLibraryRoot.isClassifying ? "Classification in progress..." : "Run AI classification on your library"
            onClicked: tabLibraryRoot.startClassification()
        }
        Text {
            textFormat: Text.PlainText
            text: tabLibraryRoot.unclassified === 0 ? "All library fonts categorized"
                                                    : tabLibraryRoot.unclassified + " fonts ready to classify"
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textMuted
        }
    }

    component Section: Column {
        id: section
        property string title: ""
        default property alias body: sectionBody.data
        width: tabLibraryRoot.width
        spacing: 10
        Text {
            textFormat: Text.PlainText
            text: section.title
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Column {
            id: sectionBody
            width: parent.width
            spacing: 8
        }
    }
}
