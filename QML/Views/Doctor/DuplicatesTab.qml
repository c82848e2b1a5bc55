pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kernova

// The duplicates tab: the clusters of copies of one font, with the
// deduplication controls and its progress.
Item {
    id: duplicatesTab
    // Set by the view: no scan has run yet, and how many redundant files the
    // clusters hold.
    property bool neverScanned: false
    property int redundantCount: 0
    signal deduplicateAllRequested()
    signal keepPreferredRequested(var cluster)

    DoctorEmptyState {
        objectName: "duplicatesEmpty"
        visible: App.doctorCtrl.duplicates.length === 0
        icon: duplicatesTab.neverScanned ? "radar" : "verified"
        title: duplicatesTab.neverScanned ? "Scan Library" : "No Duplicate Clones Detected"
        message: duplicatesTab.neverScanned ? "Run deep scan to detect redundant font clones across libraries."
                                                 : "All fonts in your library are unique. Redundant copies are safely archived."
        actionText: duplicatesTab.neverScanned ? "Scan Now" : "Open Duplicates Vault"
        onActionClicked: duplicatesTab.neverScanned ? App.doctorCtrl.startDeepScan() : App.doctorCtrl.openDuplicatesFolder()
    }

    Column {
        id: dupHead
        visible: App.doctorCtrl.duplicates.length > 0
        anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
        spacing: 10
        Item {
            width: parent.width; height: 34
            Text {
                objectName: "duplicatesHeader"
                anchors { left: parent.left; right: dupButtons.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                text: Theme.counted(App.doctorCtrl.duplicates.length, "Duplicate Cluster")
                      + (duplicatesTab.redundantCount > 0 ? " (" + Theme.counted(duplicatesTab.redundantCount, "redundant file") + ")" : "")
                font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary
            }
            Row {
                id: dupButtons
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: 8
                DoctorButton { objectName: "duplicatesVaultButton"; text: "Duplicates Vault"; icon: "folder_open"
                               onClicked: App.doctorCtrl.openDuplicatesFolder() }
                DoctorButton {
                    objectName: "deduplicateAllButton"
                    kind: "primary"; icon: "auto_delete"
                    active: !App.doctorCtrl.isDeduplicating
                    text: App.doctorCtrl.isDeduplicating ? "Deduplicating..." : "Deduplicate All"
                    onClicked: duplicatesTab.deduplicateAllRequested()
                }
            }
        }
        Rectangle {
            objectName: "dedupProgressBox"
            visible: App.doctorCtrl.isDeduplicating
            width: parent.width; height: 66
            radius: Theme.radiusLg
            color: Theme.bgSurface
            border.color: Theme.borderColor
            Item {
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                height: 28
                Text {
                    anchors { left: parent.left; right: dedupControls.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    text: App.doctorCtrl.deduplicateStatusText
                    font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
                }
                Row {
                    id: dedupControls
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    Text {
                        objectName: "dedupPercent"
                        anchors.verticalCenter: parent.verticalCenter
                        text: App.doctorCtrl.deduplicateProgress + "%"
                        font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold
                        color: App.doctorCtrl.isDeduplicationPaused ? Theme.colorWarning : Theme.colorAccentText
                    }
                    DoctorButton {
                        objectName: "pauseButton"; small: true
                        icon: App.doctorCtrl.isDeduplicationPaused ? "play_arrow" : "pause"
                        text: App.doctorCtrl.isDeduplicationPaused ? "Resume" : "Pause"
                        onClicked: App.doctorCtrl.togglePauseDeduplication()
                    }
                    DoctorButton {
                        objectName: "dedupCancelButton"; small: true; kind: "danger"; text: "Cancel"
                        onClicked: App.doctorCtrl.cancelDeduplication()
                    }
                }
            }
            DoctorBar {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
                value: App.doctorCtrl.deduplicateProgress
                fill: App.doctorCtrl.isDeduplicationPaused ? Theme.colorWarning : Theme.colorAccent
            }
        }
    }

    ListView {
        id: clusterList
        objectName: "clusterList"
        visible: App.doctorCtrl.duplicates.length > 0
        anchors { left: parent.left; right: parent.right; top: dupHead.bottom; bottom: parent.bottom; topMargin: 10 }
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: App.doctorCtrl.duplicates
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: ClusterCard {
            width: clusterList.width - 10
            onKeepPreferredRequested: duplicatesTab.keepPreferredRequested(cluster)
        }
    }
}
