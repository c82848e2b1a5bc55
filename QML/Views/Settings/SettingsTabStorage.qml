import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"

// The "Storage & Engine" tab: what the library costs on disk, and the
// maintenance that compacts, snapshots, moves or resets it and clears its
// caches. The work runs in the settings controller's maintenance queue; the
// maintenance card shows what it is doing meanwhile.
Column {
    id: tabStorageRoot
    objectName: "tabStorageRoot"
    property bool confirmingReset: false

    width: parent ? parent.width : 900
    spacing: 16

    Component.onCompleted: settingsCtrl.reloadFolders()

    function optimize() {
        settingsCtrl.checkpointWal()
        settingsCtrl.vacuumDatabase()
    }
    function confirmReset() {
        confirmingReset = false
        settingsCtrl.resetDatabase()
    }

    // --- What the library costs
    Section {
        title: "Library Database"
        Grid {
            width: parent.width
            columns: 2
            columnSpacing: 24
            rowSpacing: 6
            StatLabel { text: "Location" }
            StatValue { objectName: "databaseDirectoryText"; text: settingsCtrl.databaseDirectory }
            StatLabel { text: "Database size" }
            StatValue { objectName: "dbFileSizeText"; text: settingsCtrl.dbFileSize }
            StatLabel { text: "Fonts in catalogue" }
            StatValue { text: String(settingsCtrl.dbTotalFonts) }
            StatLabel { text: "Operation reports" }
            StatValue { text: String(settingsCtrl.dbTotalReports) }
            StatLabel { text: "Journal mode" }
            StatValue { text: settingsCtrl.dbJournalMode }
            StatLabel { text: "Health" }
            StatValue { text: settingsCtrl.dbHealthStatus }
            StatLabel { text: "Preview cache" }
            StatValue { text: settingsCtrl.diskSpecimenCacheSize + " (" + settingsCtrl.diskSpecimenCount + " previews)" }
            StatLabel { text: "Google Fonts cache" }
            StatValue { text: settingsCtrl.googleFontsCacheSize + " (" + settingsCtrl.googleFontsCacheCount + " files)" }
        }
        Row {
            spacing: 8
            SettingsButton {
                objectName: "refreshStatsButton"
                label: "Refresh"
                onClicked: settingsCtrl.refreshDatabaseStats()
            }
            SettingsButton {
                objectName: "optimizeButton"
                label: "Optimize Library"
                primary: true
                enabled: !settingsCtrl.maintenanceBusy
                onClicked: tabStorageRoot.optimize()
            }
        }
    }

    // --- Maintenance in progress
    Rectangle {
        id: maintenanceCard
        objectName: "maintenanceCard"
        width: parent.width
        height: 40
        radius: 8
        visible: settingsCtrl.maintenanceBusy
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
            text: settingsCtrl.maintenanceStatusText
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: Theme.textPrimary
        }
    }

    // --- Caches
    Section {
        title: "Caches"
        Row {
            spacing: 8
            SettingsButton {
                objectName: "clearPreviewsButton"
                label: "Clear Previews"
                onClicked: settingsCtrl.clearDiskSpecimenCache()
            }
            SettingsButton {
                objectName: "clearCloudCacheButton"
                label: "Clear Google Fonts Cache"
                onClicked: settingsCtrl.clearGoogleFontsCache()
            }
        }
    }

    // --- Snapshots
    Section {
        title: "Database Snapshots"
        Note { text: "A snapshot is a full copy of the library database on this computer. The three newest are kept." }
        Row {
            spacing: 8
            SettingsButton {
                objectName: "createSnapshotButton"
                label: "Create Snapshot"
                onClicked: settingsCtrl.createSnapshotBackup()
            }
            SettingsButton {
                objectName: "restoreSnapshotButton"
                label: "Restore Snapshot..."
                onClicked: settingsCtrl.restoreSnapshotBackup()
            }
        }
    }

    // --- Where the library lives
    Section {
        title: "Storage Location"
        Note {
            text: settingsCtrl.isCustomDatabaseLocation
                  ? "The library is stored in a custom folder."
                  : "The library is stored in the default data folder."
        }
        Row {
            spacing: 8
            SettingsButton {
                objectName: "moveLibraryButton"
                label: "Move Library..."
                enabled: !settingsCtrl.maintenanceBusy
                onClicked: settingsCtrl.pickCustomDatabaseDirectory()
            }
            SettingsButton {
                objectName: "resetLocationButton"
                label: "Reset to Default"
                visible: settingsCtrl.isCustomDatabaseLocation
                enabled: !settingsCtrl.maintenanceBusy
                onClicked: settingsCtrl.resetDatabaseDirectoryToDefault()
            }
        }
    }

    // --- Reset, asked first
    Section {
        title: "Reset Library"
        Note {
            text: "Resetting removes every font record, tag, note, usage count and operation report from the library database. A snapshot is taken first."
        }
        SettingsButton {
            objectName: "resetLibraryButton"
            label: "Reset Library..."
            visible: !tabStorageRoot.confirmingReset
            enabled: !settingsCtrl.maintenanceBusy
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

    component Section: Column {
        property string title: ""
        default property alias body: sectionBody.data
        width: tabStorageRoot.width
        spacing: 10
        Text {
            textFormat: Text.PlainText
            text: parent.title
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
    component Note: Text {
        textFormat: Text.PlainText
        width: parent ? parent.width : 0
        wrapMode: Text.WordWrap
        font.family: Theme.fontUi
        font.pixelSize: 12
        color: Theme.textMuted
    }
    component StatLabel: Text {
        textFormat: Text.PlainText
        width: 160
        font.family: Theme.fontUi
        font.pixelSize: 12
        color: Theme.textMuted
    }
    component StatValue: Text {
        textFormat: Text.PlainText
        width: tabStorageRoot.width - 184
        elide: Text.ElideMiddle
        font.family: Theme.fontUi
        font.pixelSize: 12
        color: Theme.textPrimary
    }
}
