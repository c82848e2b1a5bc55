pragma ComponentBehavior: Bound
import QtQuick
import Kernova

// One duplicate cluster: the preferred copy and its redundant copies.
Rectangle {
    id: clusterCard
    required property var modelData
    readonly property var cluster: modelData
    readonly property var redundant: cluster.redundantList ? cluster.redundantList : []
    // Keep the preferred copy and archive the others.
    signal keepPreferredRequested()
    objectName: "cluster_" + cluster.groupIndex
    height: clusterColumn.implicitHeight + 24
    radius: Theme.radiusLg
    color: Theme.bgSurface
    border.color: Theme.borderColor
    Column {
        id: clusterColumn
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8
        Item {
            width: parent.width; height: 32
            Column {
                anchors { left: parent.left; right: keepButton.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                Text { width: parent.width; elide: Text.ElideRight
                       text: clusterCard.cluster.family + " " + clusterCard.cluster.style
                       font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.textPrimary }
                Text { width: parent.width; elide: Text.ElideRight
                       text: clusterCard.cluster.totalCopies + " copies"
                       font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
            }
            DoctorButton {
                id: keepButton
                objectName: "keepPreferredButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                small: true; icon: "inventory_2"
                text: "Keep Preferred & Archive Redundant"
                onClicked: clusterCard.keepPreferredRequested()
            }
        }
        CopyRow {
            width: parent.width
            preferred: true
            label: "PREFERRED"
            meta: clusterCard.cluster.preferredFormat + " • " + clusterCard.cluster.preferredSize
            path: clusterCard.cluster.preferredPath
            version: clusterCard.cluster.preferredVersion
            rawVersion: clusterCard.cluster.preferredRawVersion
        }
        Repeater {
            model: clusterCard.redundant
            delegate: CopyRow {
                required property var modelData
                required property int index
                width: clusterColumn.width
                label: "REDUNDANT"
                meta: modelData.format + " • " + modelData.sizeFormatted
                path: modelData.path
                version: modelData.version
                rawVersion: modelData.rawVersion
                onMakePreferred: App.doctorCtrl.setPreferredDuplicate(clusterCard.cluster.groupIndex, index)
            }
        }
    }
}
