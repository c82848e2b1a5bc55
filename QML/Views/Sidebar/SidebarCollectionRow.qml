import QtQuick
import "../../Components"
import Kernova

Rectangle {
    id: cr
    // The sidebar the row belongs to: its width, compact state and actions.
    required property var sidebarView
    // The row's New Sub-collection and Delete buttons.
    signal subCollectionRequested()
    signal deleteRequested()
    property var node: ({})
    readonly property bool hovered: crArea.containsMouse || subButton.hovered || editButton.hovered
                                    || printButton.hovered || deleteButton.hovered
    objectName: "collectionRow_" + cr.node.id
    height: 28
    color: cr.node.isActive ? Theme.colorAccentSubtle
         : crDrop.containsDrag ? Theme.bgActive
         : hovered ? Theme.bgHover : "transparent"
    border.color: crDrop.containsDrag ? Theme.colorAccent : "transparent"
    radius: Theme.radiusSm

    readonly property real indent: cr.sidebarView.compact ? 0 : 10 + cr.node.depth * 14
    KernovaIcon {
        visible: !cr.sidebarView.compact && cr.node.hasChildren
        x: cr.indent - 2
        anchors.verticalCenter: parent.verticalCenter
        name: cr.node.isExpanded ? "expand_more" : "chevron_right"
        size: 14
        iconColor: Theme.textMuted
        MouseArea {
            anchors.fill: parent
            anchors.margins: -3
            cursorShape: Qt.PointingHandCursor
            onClicked: cr.sidebarView.toggleCollectionFold(cr.node.id)
        }
    }
    Rectangle {
        id: swatch
        x: cr.sidebarView.compact ? (cr.width - width) / 2 : cr.indent + 14
        anchors.verticalCenter: parent.verticalCenter
        width: 18; height: 18
        radius: Theme.radiusSm
        color: cr.node.color
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: String(cr.node.name || "?").charAt(0).toUpperCase()
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.weight: Font.Bold
            color: cr.sidebarView.textColorOn(cr.node.color)
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: !cr.sidebarView.compact
        anchors.left: swatch.right
        anchors.leftMargin: 7
        anchors.right: cr.hovered ? hoverButtons.left : countText.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: cr.node.name
        elide: Text.ElideRight
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: cr.node.isActive ? Font.DemiBold : Font.Normal
        color: cr.node.isActive ? Theme.colorAccentText : Theme.textPrimary
    }
    Text {
        id: countText
        textFormat: Text.PlainText
        visible: !cr.sidebarView.compact && !cr.hovered
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: cr.sidebarView.formatCount(cr.node.count)
        font.family: Theme.fontUi
        font.pixelSize: 11
        color: Theme.textMuted
    }
    MouseArea {
        id: crArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        property point pressAt: Qt.point(0, 0)
        property bool dragStarted: false
        onPressed: function(mouse) { pressAt = Qt.point(mouse.x, mouse.y); dragStarted = false }
        onPositionChanged: function(mouse) {
            if (!pressed || dragStarted || !(mouse.buttons & Qt.LeftButton))
                return
            if (Math.abs(mouse.x - pressAt.x) + Math.abs(mouse.y - pressAt.y) <= 8)
                return
            dragStarted = true
            cr.sidebarView.draggedCollection = cr.node
            cr.sidebarView.isDraggingCollection = true
            // The system drag runs until the drop; the state is cleared after.
            cr.sidebarView.catalog.startDragCollection(cr.node.id)
            cr.sidebarView.draggedCollection = null
            cr.sidebarView.isDraggingCollection = false
        }
        onClicked: function(mouse) {
            if (dragStarted)
                return
            if (mouse.button === Qt.RightButton)
                cr.sidebarView.openMenu(cr.sidebarView.collectionMenuItems(cr.node), cr, mouse.x, mouse.y)
            else
                cr.sidebarView.catalog.activeCollectionId = cr.node.id
        }
        onDoubleClicked: if (cr.node.hasChildren) cr.sidebarView.toggleCollectionFold(cr.node.id)
    }
    // A Tab stop: Return or Space opens the collection.
    activeFocusOnTab: true
    Keys.onReturnPressed: cr.sidebarView.catalog.activeCollectionId = cr.node.id
    Keys.onEnterPressed: cr.sidebarView.catalog.activeCollectionId = cr.node.id
    Keys.onSpacePressed: cr.sidebarView.catalog.activeCollectionId = cr.node.id
    FocusRing { objectName: "rowFocusRing"; anchors.margins: 0; shown: cr.activeFocus; controlRadius: cr.radius }
    Row {
        id: hoverButtons
        visible: cr.hovered && !cr.sidebarView.compact
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        SidebarRowButton { id: subButton; iconName: "create_new_folder"; tooltip: "New Sub-collection"; onClicked: cr.subCollectionRequested() }
        SidebarRowButton { id: editButton; iconName: "edit"; tooltip: "Collection Settings"; onClicked: cr.sidebarView.collectionSettingsRequested(cr.node.id, cr.node.name, cr.node.color) }
        SidebarRowButton { id: printButton; iconName: "print"; tooltip: "Print Collection Catalog"; onClicked: cr.sidebarView.printCollectionRequested(cr.node.id, cr.node.name) }
        SidebarRowButton { id: deleteButton; iconName: "delete"; tooltip: "Delete Collection"; onClicked: cr.deleteRequested() }
    }
    DropArea {
        id: crDrop
        anchors.fill: parent
        onEntered: function(drag) {
            var source = cr.sidebarView.dragSource(drag)
            if (cr.sidebarView.draggedCollection || drag.formats.indexOf("application/x-kernova-collection-id") >= 0)
                drag.accepted = cr.sidebarView.canDropCollection(source, cr.node.id)
            else
                drag.accepted = drag.hasUrls
        }
        onDropped: function(drop) {
            var source = cr.sidebarView.dragSource(drop)
            if (source.length > 0) {
                drop.accept(Qt.MoveAction)
                Qt.callLater(cr.sidebarView.moveCollection, source, cr.node.id)
            } else if (drop.hasUrls) {
                drop.accept(Qt.CopyAction)
                var urls = drop.urls
                Qt.callLater(cr.sidebarView.addDroppedFiles, cr.node.id, cr.node.name, urls)
            }
        }
    }
    KernovaToolTip {
        shown: crArea.containsMouse && !crArea.pressed
        delay: 600
        text: cr.node.name + " (" + Theme.counted(cr.node.count, "font") + ")"
    }
}
