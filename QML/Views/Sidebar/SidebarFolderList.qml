pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import "../../Components"
import Kernova

// The watched folders under their section header: a row per folder, or a
// numbered square per root folder when the sidebar is compact. Folders
// dropped on it are watched.
Item {
    id: folderList
    // The sidebar it belongs to: its folders, compact state and actions.
    required property var sidebarView
    visible: height > 0
    clip: true

    ListView {
        id: folderView
        objectName: "folderView"
        anchors.fill: parent
        visible: !folderList.sidebarView.compact
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: folderList.sidebarView.folderList
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: SidebarFolderRow {
            required property var modelData
            folder: modelData
            width: folderView.width
            sidebarView: folderList.sidebarView
        }
    }
    Text {
        objectName: "noFoldersText"
        visible: folderList.sidebarView.folderList.length === 0 && !folderList.sidebarView.compact
        anchors.left: parent.left
        anchors.leftMargin: 18
        y: 6
        text: "No font folders synced yet"
        font.family: Theme.fontUi
        font.pixelSize: 11
        color: Theme.textMuted
    }
    // Compact form: one numbered square per root folder.
    Column {
        visible: folderList.sidebarView.compact
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Repeater {
            model: folderList.sidebarView.compact ? folderList.sidebarView.rootFolders : []
            delegate: Rectangle {
                id: rootSquare
                required property var modelData
                required property int index
                width: 30; height: 30
                radius: Theme.radiusMd
                readonly property bool shown: folderList.sidebarView.catalog.filterMode === 8
                                              && folderList.sidebarView.catalog.activeFolderPath === modelData.path
                color: shown ? Theme.colorAccentSubtle : (sqArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                border.color: shown ? Theme.colorAccent : Theme.borderColor
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: String(rootSquare.index + 1)
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Rectangle {
                    visible: String(rootSquare.modelData.cloudProvider || "").length > 0
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 2
                    width: 6; height: 6; radius: 3
                    color: Theme.colorInfo
                }
                MouseArea {
                    id: sqArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: folderList.sidebarView.catalog.activeFolderPath = modelData.path
                }
                KernovaToolTip {
                    shown: sqArea.containsMouse
                    delay: 400
                    text: rootSquare.modelData.isOnline === false
                          ? (rootSquare.modelData.name || rootSquare.modelData.path) + " (Disconnected / Drive Offline)"
                          : (rootSquare.modelData.name || rootSquare.modelData.path) + " (" + folderList.sidebarView.formatCount(rootSquare.modelData.count) + ")"
                }
            }
        }
    }

    // Folders dropped here are watched.
    DropArea {
        id: folderDrop
        objectName: "folderDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accepted = drag.hasUrls }
        onDropped: function(drop) {
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            var urls = drop.urls
            Qt.callLater(folderList.sidebarView.handleFolderDrop, urls)
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        visible: folderDrop.containsDrag
        radius: Theme.radiusMd
        color: Theme.colorAccentSubtle
        border.color: Theme.colorAccent
        Text {
            anchors.centerIn: parent
            width: parent.width - 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Drop to Add Folder or Import Fonts"
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.colorAccentText
        }
    }
}
