pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The settings window ("Preferences"): a rail of the eight tabs and the
// selected tab's view. The selected tab is the settings controller's
// currentTab; the window keeps none of its own.
ModalScaffold {
    id: settingsModalRoot
    objectName: "settingsModalRoot"
    readonly property int currentTab: App.settingsCtrl.currentTab
    property string thirdPartyNoticesText: ""
    readonly property var tabLabels: ["General", "Library & Sources", "Font Activation", "Host Connectors",
                                      "Appearance", "Sync & Backup", "Storage & Engine", "About & Legal"]
    // The view of each tab, by its index.
    readonly property var tabSources: [
        Qt.resolvedUrl("Settings/SettingsTabGeneral.qml"), Qt.resolvedUrl("Settings/SettingsTabLibrary.qml"),
        Qt.resolvedUrl("Settings/SettingsTabPolicy.qml"), Qt.resolvedUrl("Settings/SettingsTabConnectors.qml"),
        Qt.resolvedUrl("Settings/SettingsTabAppearance.qml"), Qt.resolvedUrl("Settings/SettingsTabSyncBackup.qml"),
        Qt.resolvedUrl("Settings/SettingsTabStorage.qml"), Qt.resolvedUrl("Settings/SettingsTabAbout.qml")
    ]
    // The controller names a version even when the application gives none.
    readonly property string appVersion: App.settingsCtrl.currentAppVersion
    readonly property Item loadedTab: tabLoader.item as Item
    // Where the tabs' toasts and the specimen colour overrides live: the
    // main window, the window the view is shown in (tests give their own).
    property var mainWindow: settingsModalRoot.Window.window
    signal updateDetailsRequested()
    // The General tab's "Customize Shortcuts...": the main window opens its
    // shortcuts view for editing.
    signal shortcutsCustomizeRequested()


    function open(tabIndex) {
        if (typeof tabIndex === "number")
            App.settingsCtrl.currentTab = tabIndex >= 0 && tabIndex <= 7 ? tabIndex : 0
        try {
            App.settingsCtrl.reloadFolders()
            App.settingsCtrl.refreshConnectorProcessesAsync()
        } catch (e) {
            console.log("[Settings] refresh on open failed:", e)
        }
        isOpen = true
        forceActiveFocus()
    }

    function selectTab(index) {
        App.settingsCtrl.currentTab = index
        if (index === 3)
            App.settingsCtrl.refreshConnectorProcessesAsync()
    }

    function normalisedFolder(path) {
        return String(path).toLowerCase().replace(/\\/g, "/").replace(/\/+$/, "")
    }
    function getFolderFontCount(folderPath, currentCount) {
        var folders = App.catalogModel.watchedFolders || []
        var wanted = normalisedFolder(folderPath)
        for (var i = 0; i < folders.length; ++i) {
            var f = folders[i]
            if (normalisedFolder(f.path) === wanted && f.count > 0)
                return f.count
        }
        return currentCount === undefined ? 0 : currentCount
    }
    function openLicensesFolder() {
        var program = String(Qt.application.arguments[0] || "").replace(/\\/g, "/")
        var slash = program.lastIndexOf("/")
        var folder = (slash >= 0 ? program.substring(0, slash) : ".") + "/licenses"
        Qt.openUrlExternally("file:///" + folder.replace(/^\/+/, "").replace(/#/g, "%23"))
    }


    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: settingsModalRoot.close() }
    }

    Rectangle {
        id: dialog
        objectName: "settingsDialog"
        anchors.centerIn: parent
        width: Math.min(980, settingsModalRoot.width - 40)
        height: Math.min(660, settingsModalRoot.height - 40)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        border.width: 1
        clip: true
        MouseArea { anchors.fill: parent }

        // --- header
        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 54
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Preferences"
                    font.family: Theme.fontUi
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.textPrimary
                }
                Rectangle {
                    objectName: "versionPill"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 20
                    width: versionText.implicitWidth + 16
                    radius: 10
                    color: Theme.bgSubtle
                    border.color: Theme.borderColor
                    Text {
                        textFormat: Text.PlainText
                        id: versionText
                        anchors.centerIn: parent
                        text: "v" + settingsModalRoot.appVersion
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.bold: true
                        color: Theme.textSecondary
                    }
                }
                Rectangle {
                    objectName: "updatePill"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: App.settingsCtrl.updateAvailable
                    width: 116
                    height: 20
                    radius: 10
                    color: Theme.colorAccentSubtle
                    border.color: Theme.colorAccentBorder
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "UPDATE AVAILABLE"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.bold: true
                        color: Theme.colorAccentText
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            settingsModalRoot.close()
                            settingsModalRoot.updateDetailsRequested()
                        }
                    }
                }
            }
            Rectangle {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 6
                color: closeArea.containsMouse ? Theme.bgHover : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "\u2715"
                    font.pixelSize: 13
                    color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: settingsModalRoot.close()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                color: Theme.borderColor
            }
        }

        // --- navigation rail
        Rectangle {
            id: rail
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.bottomMargin: 1
            anchors.leftMargin: 1
            width: 220
            color: Theme.bgBase
            Column {
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 4
                Repeater {
                    model: settingsModalRoot.tabLabels
                    delegate: Rectangle {
                        id: railItem
                        required property int index
                        required property string modelData
                        readonly property bool selected: settingsModalRoot.currentTab === index
                        objectName: "railItem" + index
                        width: parent.width
                        height: 36
                        radius: 6
                        color: selected || tabArea.containsMouse ? (selected ? Theme.colorAccentSubtle : Theme.bgSubtle)
                                                                  : "transparent"
                        Rectangle {
                            visible: railItem.selected
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3
                            height: 18
                            radius: 1.5
                            color: Theme.colorAccent
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            x: 14
                            width: parent.width - 20
                            elide: Text.ElideRight
                            text: railItem.modelData
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.bold: railItem.selected
                            color: railItem.selected ? Theme.colorAccentText
                                                     : (tabArea.containsMouse ? Theme.textPrimary : Theme.textSecondary)
                        }
                        MouseArea {
                            id: tabArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: settingsModalRoot.selectTab(railItem.index)
                        }
                    }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 1
                color: Theme.borderColor
            }
        }

        // --- content
        ScrollView {
            id: content
            objectName: "settingsContent"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: rail.right
            anchors.right: parent.right
            anchors.bottomMargin: 1
            anchors.rightMargin: 1
            clip: true
            contentWidth: availableWidth
            contentHeight: (settingsModalRoot.loadedTab ? settingsModalRoot.loadedTab.height : 0) + 48
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOff }
            ScrollBar.vertical: ScrollBar {
                parent: content
                x: content.width - width
                y: 0
                height: content.height
                policy: ScrollBar.AsNeeded
            }

            Loader {
                id: tabLoader
                x: 24
                y: 24
                width: content.availableWidth - 48
                source: settingsModalRoot.tabSources[settingsModalRoot.currentTab] || ""
                onLoaded: {
                    if (item && item.hasOwnProperty("modalRoot"))
                        item.modalRoot = settingsModalRoot
                }
            }
        }
    }
}
