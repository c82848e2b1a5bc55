import QtQuick
import QtQuick.Controls
import ".."

// Tags the selected fonts from beside the selection pill: a typed list of
// tags ("#retro, #bold") is applied at once, and the chips toggle single tags.
Popup {
    id: picker
    objectName: "quickTagPicker"

    property var catalog: catalogModel
    property var win: rootWindow
    property string lastToast: ""
    property alias typedText: field.text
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

    // Beside the pill: left of it when there is room, else right; centred on
    // the trigger and kept 12 units inside the window.
    function placeBeside(trigger, pill) {
        var host = parent
        if (!host || !pill)
            return
        var p = pill.mapToItem(host, 0, 0)
        var spaceLeft = p.x
        x = spaceLeft >= width + 12 ? p.x - width - 12 : p.x + pill.width + 12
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
                Text { text: "QUICK TAGS"; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 0.6; color: Theme.textPrimary }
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
        Row {
            width: parent.width
            spacing: 6
            OrganisationField {
                id: field
                objectName: "quickTagField"
                width: parent.width - 38
                placeholderText: "Type tags: #retro, #bold..."
                onAccepted: picker.applyTyped(text)
            }
            OrganisationButton {
                implicitWidth: 32
                iconName: "add"
                primary: true
                onClicked: picker.applyTyped(field.text)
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
                text: "Create & apply: " + field.text.trim()
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 12
                color: Theme.textPrimary
            }
            MouseArea { id: createArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.applyTyped(field.text) }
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
                            text: (parent.applied ? "✓ " : "#") + modelData.name
                            elide: Text.ElideRight
                            font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold
                            color: parent.applied ? Theme.colorAccentText : Theme.textPrimary
                        }
                        MouseArea { id: chipArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.toggleTag(modelData) }
                        ToolTip.visible: chipArea.containsMouse
                        ToolTip.delay: 500
                        ToolTip.text: applied ? "Click to remove tag" : "Click to apply tag"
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
}
