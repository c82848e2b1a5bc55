pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// Tags the selected fonts from beside the selection pill: a typed list of
// tags ("#retro, #bold") is applied at once, and the chips toggle single tags.
QuickPickerPopup {
    id: picker
    objectName: "quickTagPicker"
    title: "QUICK TAGS"
    fieldObjectName: "quickTagField"
    placeholderText: "Type tags: #retro, #bold..."
    createLabel: "Create & apply: "
    onTypedEntered: function(text) { picker.applyTyped(text) }

    readonly property string filterText: field.text.replace(/^#+/, "").trim().toLowerCase()
    readonly property var tags: catalog.userTags
    readonly property var appliedIds: {
        var ids = {}
        var applied = catalog.selectedFontTags
        for (var i = 0; i < applied.length; ++i)
            ids[applied[i].id] = true
        return ids
    }
    readonly property var shownTags: tags.filter(function(t) {
        return filterText.length === 0 || String(t.name).toLowerCase().indexOf(filterText) >= 0
    })

    function tagNamed(name) {
        var lower = name.toLowerCase()
        for (var i = 0; i < tags.length; ++i)
            if (String(tags[i].name).toLowerCase() === lower)
                return tags[i]
        return null
    }

    // Applies every non-empty part of a comma-separated list: existing tags
    // (any letter case) are assigned, new ones created and assigned.
    function applyTyped(text) {
        var parts = String(text).split(",")
        var count = 0
        for (var i = 0; i < parts.length; ++i) {
            var name = parts[i].trim().replace(/^#+/, "").trim()
            if (name.length === 0)
                continue
            var existing = tagNamed(name)
            if (existing)
                catalog.assignTagToSelected(existing.id)
            else
                catalog.createAndAssignTagToSelected(name, Theme.accentHex)
            ++count
        }
        if (count === 0)
            return 0
        field.text = ""
        toast("Applied " + count + " tag(s) to selected fonts", "tag")
        return count
    }

    function toggleTag(tag) {
        if (appliedIds[tag.id])
            catalog.removeTagFromSelected(tag.id)
        else
            catalog.assignTagToSelected(tag.id)
    }

    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Tip: Separate tags with commas (e.g. #retro, #bold)"
        font.family: Theme.fontUi; font.pixelSize: 10
        color: Theme.textMuted
    }
    Text { text: "SELECT OR TOGGLE TAGS"; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold; font.letterSpacing: 0.6; color: Theme.textMuted }
    Flickable {
        width: parent.width
        height: Math.min(160, chipFlow.height)
        contentHeight: chipFlow.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: chipFlow
            width: parent.width
            spacing: 6
            Repeater {
                model: picker.shownTags
                delegate: Rectangle {
                    id: tagChip
                    required property var modelData
                    readonly property bool applied: picker.appliedIds[modelData.id] === true
                    objectName: "quickTagChip_" + modelData.id
                    width: Math.min(chipFlow.width, chipText.implicitWidth + 18)
                    height: 24
                    radius: Theme.radiusPill
                    color: applied ? Theme.colorAccentSubtle : (chipArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                    border.color: applied ? Theme.colorAccent : Theme.borderColor
                    Text {
                        id: chipText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 14)
                        text: (parent.applied ? "✓ " : "#") + tagChip.modelData.name
                        elide: Text.ElideRight
                        font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold
                        color: parent.applied ? Theme.colorAccentText : Theme.textPrimary
                    }
                    MouseArea { id: chipArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.toggleTag(tagChip.modelData) }
                    KernovaToolTip {
                        shown: chipArea.containsMouse
                        delay: 500
                        text: tagChip.applied ? "Click to remove tag" : "Click to apply tag"
                    }
                }
            }
        }
    }
    Text {
        visible: picker.tags.length === 0 && field.text.length === 0
        width: parent.width
        wrapMode: Text.WordWrap
        text: "No tags created yet. Type above to add one."
        font.family: Theme.fontUi; font.pixelSize: 11
        color: Theme.textMuted
    }
    OrganisationButton {
        width: parent.width
        text: "Open Inspector Panel (Ctrl+T)"
        iconName: "info"
        onClicked: {
            picker.close()
            picker.catalog.isRightBarOpen = true
        }
    }
}
