import QtQuick
import QtQuick.Controls
import ".."

// Adds the selected fonts to a collection from beside the selection pill; a
// typed path ("Brand/Sub") finds or creates the collections along it.
Popup {
    id: picker
    objectName: "quickCollectionPicker"

    property var catalog: catalogModel
    property var win: rootWindow
    property string lastToast: ""
    property alias typedText: field.text
    readonly property var collections: catalog.collections
    readonly property string filterText: field.text.trim().toLowerCase()
    readonly property var shownCollections: collections.filter(function(c) {
        return filterText.length === 0 || String(c.name).toLowerCase().indexOf(filterText) >= 0
    })
    readonly property bool showingCollection: catalog.filterMode === 7
                                              && String(catalog.activeCollectionId || "").length > 0

    parent: Overlay.overlay
    width: 300
    padding: 12
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    // Kept 12 units inside the window whatever the placement asks.
    margins: 12
    property Item anchorTrigger: null
    property Item anchorPill: null
    // The content's height is known only once it is laid out.
    onImplicitHeightChanged: if (visible) placeBeside(anchorTrigger, anchorPill)
    onOpened: placeBeside(anchorTrigger, anchorPill)
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function toast(message, icon) {
        lastToast = message
        win.showStatusToast(message, icon)
    }

    function placeBeside(trigger, pill) {
        var host = parent
        if (!host || !pill)
            return
        var p = pill.mapToItem(host, 0, 0)
        x = p.x >= width + 12 ? p.x - width - 12 : p.x + pill.width + 12
        var t = (trigger || pill).mapToItem(host, 0, 0)
        var centre = t.y + (trigger || pill).height / 2
        var h = implicitHeight
        y = Math.max(12, Math.min(host.height - h - 12, centre - h / 2))
    }

    function openAt(trigger, pill) {
        field.text = ""
        anchorTrigger = trigger
        anchorPill = pill
        placeBeside(trigger, pill)
        open()
        focusTimer.restart()
    }

    Timer { id: focusTimer; interval: 60; onTriggered: field.forceActiveFocus() }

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
        toast("Added " + count + " fonts to " + label, "folder")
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

    background: Rectangle {
        color: Theme.bgSurface
        border.color: Theme.borderColor
        radius: Theme.radiusLg
    }

    contentItem: Column {
        spacing: 10
        Item {
            width: parent.width
            height: 22
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text { text: "COLLECTIONS"; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 0.6; color: Theme.textPrimary }
                Text {
                    textFormat: Text.PlainText
                    text: picker.catalog.selectedCount + " sel"
                    font.family: Theme.fontUi; font.pixelSize: 11
                    color: Theme.colorAccentText
                }
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                font.family: Theme.fontUi; font.pixelSize: 13
                color: Theme.textSecondary
                MouseArea { anchors.fill: parent; anchors.margins: -4; cursorShape: Qt.PointingHandCursor; onClicked: picker.close() }
            }
        }
        Rectangle {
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
        Row {
            width: parent.width
            spacing: 6
            OrganisationField {
                id: field
                objectName: "quickCollectionField"
                width: parent.width - 38
                placeholderText: "Search or path (e.g. Brand/Sub)..."
                onAccepted: picker.applyPath(text)
            }
            OrganisationButton {
                implicitWidth: 32
                iconName: "add"
                primary: true
                onClicked: picker.applyPath(field.text)
            }
        }
        Rectangle {
            visible: field.text.trim().length > 0
            width: parent.width
            height: visible ? 26 : 0
            radius: Theme.radiusMd
            color: createArea.containsMouse ? Theme.bgHover : Theme.bgSubtle
            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.leftMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: "Create & add: " + field.text.trim()
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 12
                color: Theme.textPrimary
            }
            MouseArea { id: createArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.applyPath(field.text) }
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
                required property var modelData
                objectName: "pickCollection_" + modelData.id
                width: list.width
                height: 26
                radius: Theme.radiusSm
                color: lineArea.containsMouse ? Theme.bgHover : "transparent"
                Rectangle {
                    id: dot
                    x: 6 + (modelData.depth || 0) * 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8; height: 8; radius: 4
                    color: modelData.color || Theme.colorAccent
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: dot.right
                    anchors.leftMargin: 6
                    anchors.right: lineCount.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: ((modelData.depth || 0) > 0 ? "↳ " : "") + modelData.name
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
                    text: String(modelData.count || 0)
                    font.family: Theme.fontUi; font.pixelSize: 11
                    color: Theme.textMuted
                }
                MouseArea { id: lineArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.addSelectionTo(modelData.id, modelData.name) }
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
}
