pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// The "Storage & Engine" tab: what the library costs on disk, and the
// maintenance that compacts, snapshots, moves or resets it and clears its
// caches. The work runs in the settings controller's maintenance queue; the
// maintenance strip shows what it is doing meanwhile.
Column {
    id: tabStorageRoot
    objectName: "tabStorageRoot"
    property var modalRoot: null
    property bool confirmingReset: false
    // The width of the warm-up bar: the share done, or 15 % while the total
    // is not known yet.
    readonly property real warmupFraction: App.settingsCtrl.warmupTotal > 0
        ? Math.min(App.settingsCtrl.warmupCurrent, App.settingsCtrl.warmupTotal) / App.settingsCtrl.warmupTotal : 0.15

    width: parent ? parent.width : 900
    spacing: 16

    function optimize() {
        App.settingsCtrl.optimizeLibrary()
    }
    function rebuildPreviews() {
        App.settingsCtrl.rebuildSpecimenCache()
    }
    function rescanSystemFonts() {
        App.catalogModel.scanSystemFonts()
        App.settingsCtrl.triggerToast("Scanning system fonts...")
    }
    function reloadGoogleFonts() {
        App.catalogModel.reloadGoogleFonts()
        App.settingsCtrl.triggerToast("Reloaded Google Fonts catalog.")
    }
    // Starts the offline download of every Google family, or cancels the
    // one running.
    function toggleOfflineDownload() {
        if (App.catalogModel.isBatchDownloadingGoogle) {
            App.catalogModel.cancelBatchGoogleFontsDownload()
            return
        }
        App.catalogModel.startBatchGoogleFontsDownload()
        App.settingsCtrl.triggerToast("Started offline Google Fonts package download...")
    }
    function confirmReset() {
        confirmingReset = false
        App.settingsCtrl.resetDatabase()
    }

    Text {
        textFormat: Text.PlainText
        text: "Storage & Maintenance"
        font.family: Theme.fontUi
        font.pixelSize: 16
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    // --- What the library costs
    SettingsCard {
        Row {
            id: tiles
            width: parent.width
            spacing: 10
            readonly property real tileWidth: (width - 30) / 4
            Tile { caption: "FONTS"; value: Number(App.settingsCtrl.dbTotalFonts).toLocaleString(Qt.locale(), "f", 0); note: "In your library"; accent: false }
            Tile { objectName: "libraryDataTile"; caption: "LIBRARY DATA"; value: App.settingsCtrl.dbFileSize; note: "Whole catalogue database" }
            Tile { caption: "PREVIEW CACHE"; value: App.settingsCtrl.diskSpecimenCacheSize; note: "Sample previews" }
            Tile { caption: "GOOGLE FONTS"; value: App.settingsCtrl.googleFontsCacheSize; note: App.settingsCtrl.googleFontsCacheCount + " downloaded" }
        }
        Note { text: "Health: " + App.settingsCtrl.dbHealthStatus + " · Journal: " + App.settingsCtrl.dbJournalMode + " · Reports: " + App.settingsCtrl.dbTotalReports }
        SettingsButton {
            objectName: "refreshStatsButton"
            label: "Refresh"
            onClicked: App.settingsCtrl.refreshDatabaseStats()
        }
    }

    // --- Maintenance in progress
    Rectangle {
        id: maintenanceCard
        objectName: "maintenanceCard"
        width: parent.width
        height: 40
        radius: 8
        visible: App.settingsCtrl.maintenanceBusy
        color: Theme.bgSubtle
        border.color: Theme.borderColor
        BusyIndicator {
            id: busySpinner
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: 24
            height: 24
            running: maintenanceCard.visible
        }
        Text {
            textFormat: Text.PlainText
            objectName: "maintenanceStatusText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: busySpinner.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            elide: Text.ElideRight
            text: App.settingsCtrl.maintenanceStatusText
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textPrimary
        }
    }

    // --- Where the library lives
    SettingsCard {
        title: "Data Location"
        Rectangle {
            objectName: "locationBadge"
            readonly property string label: App.settingsCtrl.isCustomDatabaseLocation ? "CUSTOM" : "DEFAULT"
            width: badgeText.implicitWidth + 12
            height: 18
            radius: 4
            color: App.settingsCtrl.isCustomDatabaseLocation ? Theme.colorWarningBg : Theme.bgSubtle
            Text {
                id: badgeText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: parent.label
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.weight: Font.Bold
                color: App.settingsCtrl.isCustomDatabaseLocation ? Theme.colorWarning : Theme.textMuted
            }
        }
        Rectangle {
            width: parent.width
            height: 32
            radius: 6
            color: Theme.bgSubtle
            border.color: Theme.borderColor
            Text {
                objectName: "databaseDirectoryText"
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
                text: App.settingsCtrl.databaseDirectory
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textPrimary
            }
        }
        Row {
            spacing: 8
            SettingsButton {
                objectName: "moveLibraryButton"
                label: "Change Location..."
                enabled: !App.settingsCtrl.maintenanceBusy
                onClicked: App.settingsCtrl.pickCustomDatabaseDirectory()
            }
            SettingsButton {
                objectName: "resetLocationButton"
                label: "Reset to Default"
                visible: App.settingsCtrl.isCustomDatabaseLocation
                enabled: !App.settingsCtrl.maintenanceBusy
                onClicked: App.settingsCtrl.resetDatabaseDirectoryToDefault()
            }
        }
        // Below the buttons, so they stay where they were.
        Text {
            objectName: "previousCopyNote"
            visible: App.settingsCtrl.previousStorageFolder.length > 0
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "The previous copy of the library stays in " + App.settingsCtrl.previousStorageFolder
                  + " until you remove it."
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
    }

    // --- Maintenance and previews
    SettingsCard {
        title: "Maintenance & Cache"
        Row {
            spacing: 8
            SettingsButton {
                objectName: "optimizeButton"
                label: "Optimize Library"
                primary: true
                enabled: !App.settingsCtrl.maintenanceBusy
                onClicked: tabStorageRoot.optimize()
            }
            SettingsButton {
                objectName: "rebuildPreviewsButton"
                label: App.settingsCtrl.isWarmingUp ? "Caching Previews..." : "Rebuild Previews"
                enabled: !App.settingsCtrl.isWarmingUp
                onClicked: tabStorageRoot.rebuildPreviews()
            }
            SettingsButton {
                objectName: "clearPreviewsButton"
                label: "Clear Previews"
                onClicked: App.settingsCtrl.clearDiskSpecimenCache()
            }
        }
        Rectangle {
            id: warmupStrip
            objectName: "warmupStrip"
            width: parent.width
            height: 36
            radius: 6
            visible: App.settingsCtrl.isWarmingUp
            color: Theme.bgSubtle
            clip: true
            Rectangle {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: Theme.colorAccent
            }
            Text {
                textFormat: Text.PlainText
                x: 26
                anchors.verticalCenter: parent.verticalCenter
                text: App.settingsCtrl.warmupStatusText.length > 0 ? App.settingsCtrl.warmupStatusText
                                                               : "Caching previews in background..."
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textPrimary
            }
            Rectangle {
                objectName: "warmupBar"
                anchors.bottom: parent.bottom
                height: 3
                width: warmupStrip.width * tabStorageRoot.warmupFraction
                color: Theme.colorAccent
            }
        }
    }

    // --- Google Fonts downloads
    SettingsCard {
        title: "Google Fonts (" + App.settingsCtrl.googleFontsCacheCount + " downloaded fonts · " + App.settingsCtrl.googleFontsCacheSize + ")"
        SettingsSwitchRow {
            objectName: "enableGoogleRow"
            label: "Enable Google Fonts"
            checked: App.settingsCtrl.enableGoogleFonts
            onToggled: function(on) { App.settingsCtrl.enableGoogleFonts = on }
        }
        Item {
            width: parent.width
            height: 36
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "Clear Downloaded Fonts"
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            SettingsButton {
                objectName: "clearCloudCacheButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                label: "Clear Cache"
                onClicked: App.settingsCtrl.clearGoogleFontsCache()
            }
        }
        SettingsSwitchRow {
            objectName: "autoClearRow"
            label: "Clear Google Fonts on exit"
            checked: App.settingsCtrl.autoClearGoogleCacheOnExit
            onToggled: function(on) { App.settingsCtrl.autoClearGoogleCacheOnExit = on }
        }
    }

    // --- Snapshots
    SettingsCard {
        title: "Database Snapshots"
        Note { text: "A snapshot is a full copy of the library database on this computer. The three newest are kept." }
        Row {
            spacing: 8
            SettingsButton {
                objectName: "createSnapshotButton"
                label: "Create Snapshot"
                onClicked: App.settingsCtrl.createSnapshotBackup()
            }
            SettingsButton {
                objectName: "restoreSnapshotButton"
                label: "Restore Snapshot..."
                onClicked: App.settingsCtrl.restoreSnapshotBackup()
            }
        }
    }

    // --- Catalogue tools and the reset, asked first
    SettingsCard {
        title: "Catalog Tools"
        Row {
            spacing: 8
            SettingsButton {
                objectName: "rescanSystemButton"
                label: "Rescan System Fonts"
                onClicked: tabStorageRoot.rescanSystemFonts()
            }
            SettingsButton {
                objectName: "reloadGoogleButton"
                label: "Reload Google Fonts"
                onClicked: tabStorageRoot.reloadGoogleFonts()
            }
        }
        Item {
            width: parent.width
            height: 36
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: offlineButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: "Download All Google Fonts for Offline Use"
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Rectangle {
                id: offlineButton
                objectName: "offlineDownloadButton"
                readonly property bool downloading: App.catalogModel.isBatchDownloadingGoogle
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                height: 32
                radius: Theme.btnRadius
                color: downloading ? Theme.colorDangerBg
                                   : (offlineArea.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
                border.color: downloading ? Theme.colorDanger : Theme.borderColor
                Text {
                    objectName: "offlineDownloadLabel"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: offlineButton.downloading ? "Cancel Download" : "Download All (~1.8 GB)"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: offlineButton.downloading ? Theme.colorDanger : Theme.textPrimary
                }
                MouseArea {
                    id: offlineArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tabStorageRoot.toggleOfflineDownload()
                }
            }
        }
        Column {
            objectName: "offlineProgress"
            width: parent.width
            spacing: 4
            visible: App.catalogModel.isBatchDownloadingGoogle
            Rectangle {
                width: parent.width
                height: 5
                radius: 2.5
                color: Theme.bgSubtle
                Rectangle {
                    objectName: "offlineProgressBar"
                    height: parent.height
                    radius: 2.5
                    width: parent.width * Math.max(0, Math.min(1, App.catalogModel.batchDownloadGoogleProgress))
                    color: Theme.colorAccent
                }
            }
            Note { text: App.catalogModel.batchDownloadGoogleStatusText }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.colorDanger }
        Note {
            text: "Reset Library Data: removes every font record, tag, note, usage count and operation report from the library database. A snapshot is taken first."
            color: Theme.colorDanger
        }
        SettingsButton {
            objectName: "resetLibraryButton"
            label: "Reset Library..."
            visible: !tabStorageRoot.confirmingReset
            enabled: !App.settingsCtrl.maintenanceBusy
            onClicked: tabStorageRoot.confirmingReset = true
        }
        Column {
            objectName: "resetConfirmation"
            width: parent.width
            spacing: 8
            visible: tabStorageRoot.confirmingReset
            Note {
                objectName: "resetQuestion"
                text: "Reset the library? All font records, tags, notes, usage counts and reports will be removed. Your font files stay where they are."
                color: Theme.textPrimary
            }
            Row {
                spacing: 8
                SettingsButton {
                    objectName: "confirmResetButton"
                    label: "Take Snapshot and Reset"
                    primary: true
                    onClicked: tabStorageRoot.confirmReset()
                }
                SettingsButton {
                    objectName: "cancelResetButton"
                    label: "Cancel"
                    onClicked: tabStorageRoot.confirmingReset = false
                }
            }
        }
    }

    component Note: Text {
        textFormat: Text.PlainText
        width: parent ? parent.width : 0
        wrapMode: Text.WordWrap
        font.family: Theme.fontUi
        font.pixelSize: 12
        color: Theme.textMuted
    }
    component Tile: Rectangle {
        id: tile
        property string caption: ""
        property string value: ""
        property string note: ""
        property bool accent: true
        width: tiles.tileWidth
        height: 66
        radius: 6
        color: Theme.bgSubtle
        Column {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text { textFormat: Text.PlainText; text: tile.caption; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold; color: Theme.textMuted }
            Text { objectName: "tileValue"; textFormat: Text.PlainText; text: tile.value; font.family: Theme.fontUi; font.pixelSize: 17; font.weight: Font.Bold; color: tile.accent ? Theme.colorAccent : Theme.textPrimary }
            Text { textFormat: Text.PlainText; text: tile.note; font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted }
        }
    }
}
