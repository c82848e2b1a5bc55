import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: fr
    // The sidebar the row belongs to: its width, compact state and actions.
    required property var sidebarView
    property var folder: ({})
    readonly property bool shown: fr.sidebarView.catalog.filterMode === 8
                                  && fr.sidebarView.catalog.activeFolderPath === fr.folder.path
    readonly property string cloudIcon: fr.sidebarView.cloudIconOf(fr.folder.cloudProvider)
    height: 28
    radius: Theme.radiusSm
    color: shown ? Theme.colorAccentSubtle : (frArea.containsMouse || removeButton.hovered ? Theme.bgHover : "transparent")
    readonly property real indent: 10 + (fr.folder.depth || 0) * 14
    KernovaIcon {
        visible: fr.folder.hasChildren === true
        x: fr.indent - 2
        anchors.verticalCenter: parent.verticalCenter
        name: fr.folder.isExpanded ? "expand_more" : "chevron_right"
        size: 14
        iconColor: Theme.textMuted
        MouseArea {
            anchors.fill: parent
            anchors.margins: -3
            cursorShape: Qt.PointingHandCursor
            onClicked: fr.sidebarView.catalog.toggleFolderExpansion(fr.folder.path)
        }
    }
    KernovaIcon {
        id: folderIcon
        x: fr.indent + 14
        anchors.verticalCenter: parent.verticalCenter
        name: fr.folder.isOnline === false ? "folder_off" : "folder"
        size: 15
        iconColor: fr.shown ? Theme.colorAccent : Theme.textSecondary
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: folderIcon.right
        anchors.leftMargin: 6
        anchors.right: cloudMark.visible ? cloudMark.left : (removeButton.visible ? removeButton.left : folderCount.left)
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: fr.folder.name && String(fr.folder.name).length > 0 ? fr.folder.name : fr.folder.path
        elide: Text.ElideMiddle
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: fr.shown ? Font.DemiBold : Font.Normal
        color: fr.folder.isOnline === false ? Theme.textMuted : (fr.shown ? Theme.colorAccentText : Theme.textPrimary)
    }
    KernovaIcon {
        id: cloudMark
        visible: fr.cloudIcon.length > 0
        anchors.right: removeButton.visible ? removeButton.left : folderCount.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        name: fr.cloudIcon
        size: 13
        iconColor: Theme.colorInfo
        MouseArea {
            id: cloudArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: fr.sidebarView.catalog.activeFolderPath = fr.folder.path
        }
        KernovaToolTip {
            shown: cloudArea.containsMouse
            text: fr.folder.cloudProviderName ? fr.folder.cloudProviderName
                          : (fr.folder.cloudProvider ? String(fr.folder.cloudProvider).toUpperCase() : "Cloud")
        }
    }
    Text {
        id: folderCount
        textFormat: Text.PlainText
        visible: !removeButton.visible
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: fr.sidebarView.formatCount(fr.folder.count)
        font.family: Theme.fontUi
        font.pixelSize: 11
        color: Theme.textMuted
    }
    MouseArea {
        id: frArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton)
                fr.sidebarView.openMenu(fr.sidebarView.folderMenuItems(fr.folder), fr, mouse.x, mouse.y)
            else
                fr.sidebarView.catalog.activeFolderPath = fr.folder.path
        }
    }
    // A Tab stop: Return or Space opens the folder.
    activeFocusOnTab: true
    Keys.onReturnPressed: fr.sidebarView.catalog.activeFolderPath = fr.folder.path
    Keys.onEnterPressed: fr.sidebarView.catalog.activeFolderPath = fr.folder.path
    Keys.onSpacePressed: fr.sidebarView.catalog.activeFolderPath = fr.folder.path
    FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: fr.activeFocus; controlRadius: fr.radius }
    SidebarRowButton {
        id: removeButton
        visible: frArea.containsMouse || hovered
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        iconName: "close"
        tooltip: "Remove Folder"
        onClicked: fr.sidebarView.catalog.removeWatchedFolder(fr.folder.path)
    }
    KernovaToolTip {
        shown: frArea.containsMouse
        delay: 600
        text: fr.sidebarView.folderTooltip(fr.folder)
    }
}
