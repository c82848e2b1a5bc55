pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// Adds the selected fonts to a collection from beside the selection pill; a
// typed path ("Brand/Sub") finds or creates the collections along it.
QuickPickerPopup {
    id: picker
    objectName: "quickCollectionPicker"
    title: "COLLECTIONS"
    fieldObjectName: "quickCollectionField"
    placeholderText: "Search or path (e.g. Brand/Sub)..."
    createLabel: "Create & add: "
    onTypedEntered: function(text) { picker.applyPath(text) }

    readonly property var collections: catalog.collections
    readonly property string filterText: field.text.trim().toLowerCase()
    readonly property var shownCollections: collections.filter(function(c) {
        return filterText.length === 0 || String(c.name).toLowerCase().indexOf(filterText) >= 0
    })
    readonly property bool showingCollection: catalog.filterMode === 7
                                              && String(catalog.activeCollectionId || "").length > 0

    function findChild(parentId, name) {
        var lower = name.toLowerCase()
        var list = catalog.collections
        for (var i = 0; i < list.length; ++i) {
            var c = list[i]
            if (String(c.name).toLowerCase() === lower && String(c.parentId || "") === parentId)
                return c
        }
        return null
    }

    function addSelectionTo(id, label) {
        var count = catalog.selectedCount
        catalog.addSelectedToCollection(id)
        toast("Added " + Theme.counted(count, "font") + " to " + label, "folder")
        close()
    }

    // Walks the typed path from the top level, creating what is missing,
    // and adds the selection to its last collection.
    function applyPath(text) {
        var segments = String(text).split("/").map(function(s) { return s.trim() })
                                               .filter(function(s) { return s.length > 0 })
        if (segments.length === 0)
            return false
        var parentId = ""
        var found = null
        for (var i = 0; i < segments.length; ++i) {
            // Children of a folded collection are not listed: unfold it to look.
            if (parentId.length > 0 && !catalog.isCollectionExpanded(parentId))
                catalog.toggleCollectionExpansion(parentId)
            found = findChild(parentId, segments[i])
            if (!found) {
                if (parentId.length === 0)
                    catalog.createCollection(segments[i], Theme.accentHex)
                else
                    catalog.createSubCollection(parentId, segments[i], Theme.accentHex)
                found = findChild(parentId, segments[i])
            }
            if (!found)
                return false
            parentId = String(found.id)
        }
        addSelectionTo(found.id, segments.join(" > "))
        return true
    }

    function removeFromShown() {
        if (!showingCollection)
            return false
        catalog.removeSelectedFromCollection(catalog.activeCollectionId)
        toast("Removed selected fonts from collection", "close")
        close()
        return true
    }

    aboveField: Rectangle {
        objectName: "removeFromCollectionLine"
        visible: picker.showingCollection
        width: parent.width
        height: visible ? 28 : 0
        radius: Theme.radiusMd
        color: removeArea.containsMouse ? Theme.colorDangerBg : Theme.bgSubtle
        Text {
            anchors.fill: parent
            anchors.leftMargin: 8
            verticalAlignment: Text.AlignVCenter
            text: "Remove from this Collection"
            font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold
            color: Theme.colorDangerText
        }
        MouseArea { id: removeArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.removeFromShown() }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Tip: Type \"/\" for sub-collections (e.g. Brand/Sub)"
        font.family: Theme.fontUi; font.pixelSize: 10
        color: Theme.textMuted
    }
    Text { text: "SELECT COLLECTION"; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold; font.letterSpacing: 0.6; color: Theme.textMuted }
    ListView {
        id: list
        width: parent.width
        height: Math.min(200, contentHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: picker.shownCollections
        delegate: Rectangle {
            id: line
            required property var modelData
            objectName: "pickCollection_" + modelData.id
            width: list.width
            height: 26
            radius: Theme.radiusSm
            color: lineArea.containsMouse ? Theme.bgHover : "transparent"
            Rectangle {
                id: dot
                x: 6 + (line.modelData.depth || 0) * 12
                anchors.verticalCenter: parent.verticalCenter
                width: 8; height: 8; radius: 4
                color: line.modelData.color || Theme.colorAccent
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: dot.right
                anchors.leftMargin: 6
                anchors.right: lineCount.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: ((line.modelData.depth || 0) > 0 ? "↳ " : "") + line.modelData.name
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 12
                color: Theme.textPrimary
            }
            Text {
                id: lineCount
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: String(line.modelData.count || 0)
                font.family: Theme.fontUi; font.pixelSize: 11
                color: Theme.textMuted
            }
            MouseArea { id: lineArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.addSelectionTo(line.modelData.id, line.modelData.name) }
        }
    }
    Text {
        visible: picker.collections.length === 0 && field.text.length === 0
        width: parent.width
        wrapMode: Text.WordWrap
        text: "No collections yet. Type above to create one."
        font.family: Theme.fontUi; font.pixelSize: 11
        color: Theme.textMuted
    }
}
