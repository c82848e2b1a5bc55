pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The right-hand inspector: what is selected, the tags it carries, and the
// user's tags as filter chips.
Rectangle {
    id: inspector

    property var catalog: App.catalogModel
    property string searchText: ""
    // Asks the main window for the tag manager, with its automatic-tagging
    // popup when `autoTag` is true.
    signal tagManagerRequested(bool autoTag)
    function openTagManager(autoTag) { tagManagerRequested(autoTag) }

    readonly property int selectedCount: catalog.selectedCount
    readonly property var summary: catalog.selectedFontSummary ? catalog.selectedFontSummary : ({})
    readonly property var appliedTags: catalog.selectedFontTags ? catalog.selectedFontTags : []
    readonly property var tags: catalog.userTags ? catalog.userTags : []
    readonly property var activeTagIds: catalog.activeFilterTags ? catalog.activeFilterTags : []
    readonly property var shownTags: tags.filter(function(t) {
        return searchText.length === 0 || String(t.name).toLowerCase().indexOf(searchText) >= 0
    })

    color: Theme.bgSurface

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.borderColor
    }

    function addTagToSelection(text) {
        var name = String(text).trim()
        if (name.length === 0)
            return false
        catalog.createAndAssignTagToSelected(name)
        return true
    }
    function chipClicked(tag) {
        if (tag.isPartial && catalog)
            catalog.assignTagToSelected(tag.id)
    }
    function createTagNamed(name) {
        var trimmed = String(name).trim()
        if (trimmed.length === 0)
            return false
        catalog.createTag(trimmed)
        return true
    }
    function isTagActive(id) {
        for (var i = 0; i < activeTagIds.length; ++i)
            if (activeTagIds[i] === id)
                return true
        return false
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 44
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "TAGS & INSPECTOR"
            font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 0.8
            color: Theme.textPrimary
        }
        Rectangle {
            objectName: "closeInspectorButton"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 26; height: 26
            radius: Theme.radiusMd
            color: closeArea.containsMouse ? Theme.bgHover : "transparent"
            KernovaIcon { anchors.centerIn: parent; name: "close"; size: 16 }
            MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: inspector.catalog.isRightBarOpen = false }
            KernovaToolTip {
                shown: closeArea.containsMouse
                delay: 400
                text: "Close Inspector (Ctrl+T)"
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.borderColor }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            x: 14; y: 12
            width: inspector.width - 28
            spacing: 10

            // SELECTION INSPECTOR
            Column {
                objectName: "selectionInspector"
                visible: inspector.selectedCount > 0
                width: parent.width
                spacing: 6
                Caption { text: "SELECTION INSPECTOR" }
                Rectangle {
                    width: parent.width
                    height: selectionColumn.height + 20
                    radius: Theme.radiusLg
                    color: Theme.bgSubtle
                    border.color: Theme.borderColor
                    Column {
                        id: selectionColumn
                        x: 10; y: 10
                        width: parent.width - 20
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            text: Theme.counted(inspector.selectedCount, "font")
                            font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.colorAccentText; font.weight: Font.DemiBold
                        }
                        Row {
                            width: parent.width
                            spacing: 6
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - (formatBadge.visible ? formatBadge.width + 6 : 0)
                                text: inspector.summary.family ? inspector.summary.family : "Multiple Families"
                                elide: Text.ElideRight
                                font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.textPrimary
                            }
                            Badge { id: formatBadge; visible: inspector.summary.format !== undefined; text: inspector.summary.format ? inspector.summary.format : "OTF" }
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: (inspector.summary.foundry ? inspector.summary.foundry : "Unknown Foundry") + " • "
                                  + Theme.counted(inspector.summary.styleCount ? inspector.summary.styleCount : 1, "style")
                                  + (inspector.summary.glyphCount > 0 ? " • " + Theme.counted(inspector.summary.glyphCount, "glyph") : "")
                            font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary
                        }
                        Row {
                            spacing: 4
                            Badge { visible: inspector.summary.isVariable === true; text: "VARIABLE" }
                            Badge { visible: inspector.summary.isColor === true; text: "COLOR" }
                        }
                    }
                }

                Caption { text: "APPLIED TAGS" }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: inspector.appliedTags
                        delegate: Rectangle {
                            id: appliedChip
                            required property var modelData
                            objectName: "appliedChip_" + modelData.id
                            width: Math.min(parent.width, appliedRow.width + 16)
                            height: 24
                            radius: Theme.radiusPill
                            color: modelData.isPartial ? "transparent" : Theme.colorAccentSubtle
                            border.color: Theme.colorAccentBorder
                            Row {
                                id: appliedRow
                                anchors.centerIn: parent
                                spacing: 4
                                Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: "#" + appliedChip.modelData.name; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold; color: Theme.colorAccentText }
                                Text { visible: appliedChip.modelData.isPartial === true; anchors.verticalCenter: parent.verticalCenter; text: "PARTIAL"; font.family: Theme.fontUi; font.pixelSize: 8; font.weight: Font.Bold; color: Theme.textMuted }
                                KernovaIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "close"; size: 12
                                    MouseArea { anchors.fill: parent; anchors.margins: -3; cursorShape: Qt.PointingHandCursor; onClicked: inspector.catalog.removeTagFromSelected(appliedChip.modelData.id) }
                                }
                            }
                            MouseArea {
                                anchors.left: parent.left
                                width: parent.width - 20
                                height: parent.height
                                enabled: appliedChip.modelData.isPartial === true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: inspector.chipClicked(appliedChip.modelData)
                            }
                        }
                    }
                }
                Text {
                    visible: inspector.appliedTags.length === 0
                    text: "No tags applied yet"
                    font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                }
                OrganisationField {
                    id: addToSelection
                    objectName: "addTagToSelectionField"
                    width: parent.width
                    placeholderText: "Add tag to selection..."
                    onAccepted: if (inspector.addTagToSelection(text)) text = ""
                }
                Item { width: 1; height: 4 }
            }

            // USER TAGS
            Item {
                width: parent.width
                height: 26
                Caption { anchors.verticalCenter: parent.verticalCenter; text: "USER TAGS" }
                Row {
                    anchors.right: parent.right
                    spacing: 4
                    SmallButton {
                        objectName: "scanTagsButton"
                        text: inspector.catalog.isAutoTagging ? "..." : "Scan"
                        onClicked: inspector.openTagManager(true)
                    }
                    SmallButton { objectName: "manageTagsButton"; text: "Manage"; onClicked: inspector.openTagManager(false) }
                    SmallButton { objectName: "newTagButton"; text: "New"; onClicked: newTagPopup.open() }
                }
            }
            OrganisationField {
                id: tagSearch
                width: parent.width
                placeholderText: "Search tags..."
                onTextChanged: inspector.searchText = text.trim().toLowerCase()
                rightPadding: 28
                KernovaIcon {
                    visible: tagSearch.text.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; size: 14
                    MouseArea { anchors.fill: parent; anchors.margins: -4; cursorShape: Qt.PointingHandCursor; onClicked: tagSearch.text = "" }
                }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: inspector.shownTags
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool active: inspector.isTagActive(modelData.id)
                        objectName: "userTagChip_" + modelData.id
                        width: Math.min(parent.width, chipRow.width + 18)
                        height: 26
                        radius: Theme.radiusPill
                        color: active ? Theme.colorAccent : (chipArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                        border.color: active ? Theme.colorAccent : Theme.borderColor
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 7; height: 7; radius: 4; color: chip.modelData.color }
                            Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: "#" + chip.modelData.name; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold; color: chip.active ? Theme.textOnAccent : Theme.textPrimary }
                            Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: String(chip.modelData.fontCount || 0); font.family: Theme.fontUi; font.pixelSize: 10; color: chip.active ? Theme.textOnAccent : Theme.textMuted }
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            cursorShape: Qt.PointingHandCursor
                            onClicked: function(mouse) {
                                if (mouse.button === Qt.RightButton) {
                                    tagMenu.items = [
                                        { text: "Manage Tags...", action: function() { inspector.openTagManager(false) } },
                                        { text: "Delete Tag", action: function() { inspector.catalog.deleteTag(chip.modelData.id) } }
                                    ]
                                    var p = chip.mapToItem(inspector, mouse.x, mouse.y)
                                    tagMenu.x = Math.min(p.x, inspector.width - tagMenu.width - 4)
                                    tagMenu.y = p.y
                                    tagMenu.open()
                                } else {
                                    inspector.catalog.toggleFilterTag(chip.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
            Column {
                visible: inspector.tags.length === 0
                width: parent.width
                spacing: 8
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "No custom tags yet. Create tags or auto-generate smart tags across your entire library."
                    font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                }
                OrganisationButton { text: "Auto-Tag Library"; iconName: "auto_awesome"; onClicked: inspector.openTagManager(true) }
            }
        }
    }

    KernovaDropdown { id: tagMenu; menuWidth: 170 }

    Popup {
        id: newTagPopup
        objectName: "newTagPopup"
        x: 12
        y: 90
        width: inspector.width - 24
        modal: true
        focus: true
        padding: 12
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: { newTagField.text = ""; newTagField.forceActiveFocus() }
        function save() {
            if (inspector.createTagNamed(newTagField.text))
                close()
        }
        background: Rectangle { color: Theme.bgSurface; border.color: Theme.borderColor; radius: Theme.radiusLg }
        contentItem: Column {
            spacing: 8
            OrganisationField { id: newTagField; width: parent.width; placeholderText: "New tag name..."; onAccepted: newTagPopup.save() }
            Row {
                anchors.right: parent.right
                spacing: 6
                OrganisationButton { text: "Cancel"; onClicked: newTagPopup.close() }
                OrganisationButton { text: "Save"; primary: true; onClicked: newTagPopup.save() }
            }
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: Theme.textMuted
    }
    component Badge: Rectangle {
        property alias text: badgeLabel.text
        width: badgeLabel.implicitWidth + 10
        height: 16
        radius: Theme.radiusXs
        color: Theme.bgActive
        Text { textFormat: Text.PlainText; id: badgeLabel; anchors.centerIn: parent; font.family: Theme.fontUi; font.pixelSize: 9; font.weight: Font.Bold; color: Theme.textSecondary }
    }
    component SmallButton: KernovaSmallButton {
        padding: 14
        height: 22
        radius: Theme.radiusSm
        fontSize: 10
        fontWeight: Font.DemiBold
        hoverColor: Theme.bgActive
    }
}
