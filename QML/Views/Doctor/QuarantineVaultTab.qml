pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../../Components"
import Kernova

// The quarantine vault tab: the isolated font files, to restore or delete.
Item {
    Rectangle {
        id: vaultNotice
        anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
        height: 48
        radius: Theme.radiusLg
        color: Theme.colorInfoBg
        border.color: Theme.colorInfoBorder
        KernovaIcon {
            id: vaultIcon
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            name: "shield"; size: 18; iconColor: Theme.colorInfoText
        }
        Text {
            anchors { left: vaultIcon.right; leftMargin: 10; right: vaultOpen.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            text: "Quarantine Active: Damaged font files in this vault are safely isolated from system activation and app sync."
            font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.colorInfoText
        }
        DoctorButton {
            id: vaultOpen
            objectName: "openVaultButton"
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            small: true; icon: "folder_open"; text: "Open Vault Folder"
            onClicked: App.doctorCtrl.openQuarantineFolder()
        }
    }
    DoctorEmptyState {
        objectName: "vaultEmpty"
        anchors.topMargin: vaultNotice.height
        visible: App.doctorCtrl.quarantineVault.length === 0
        icon: "verified_user"
        title: "Quarantine Vault is Clean & Empty"
        message: "No corrupted or damaged font files found in quarantine."
    }
    ListView {
        id: vaultList
        objectName: "vaultList"
        visible: App.doctorCtrl.quarantineVault.length > 0
        anchors { left: parent.left; right: parent.right; top: vaultNotice.bottom; bottom: parent.bottom; topMargin: 10 }
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: App.doctorCtrl.quarantineVault
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: DoctorListRow {
            id: vaultRow
            required property var modelData
            width: vaultList.width - 10
            badge: "ISO"
            tint: Theme.colorDanger
            title: modelData.fileName
            subtitle: modelData.fileSize + " • Isolated on " + modelData.dateQuarantined
            detail: modelData.reason
            DoctorButton { objectName: "restoreButton"; small: true; icon: "restore"; text: "Restore"
                           onClicked: App.doctorCtrl.restoreQuarantinedFont(vaultRow.modelData.index) }
            DoctorButton { objectName: "deleteButton"; small: true; kind: "danger"; icon: "delete"; text: "Delete"
                           onClicked: App.doctorCtrl.deleteQuarantinedFont(vaultRow.modelData.index) }
        }
    }
}
