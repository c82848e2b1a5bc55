pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The tag manager: creates, recolours, renames and deletes user tags, and
// starts automatic tagging of the library.
OrganisationDialog {
    id: modal
    title: "Tag Manager"
    cardWidth: 520

    readonly property var palette: Theme.labelPalette

    property var catalog: App.catalogModel
    property string searchText: ""
    property string editingTagId: ""
    property string paletteTagId: ""
    property string pendingDeleteId: ""
    property string pendingDeleteName: ""
    property bool autoTagOpen: false
    property bool autoTagComplete: false
    property string autoTagStatus: ""
    property alias includeGoogle: googleCheck.checked
    property alias newTagField: newTagInput
    property alias searchField: searchInput

    readonly property var allTags: catalog.userTags ? catalog.userTags : []
    readonly property var shownTags: allTags.filter(function(t) {
        return searchText.length === 0 || String(t.name).toLowerCase().indexOf(searchText) >= 0
    })
    readonly property bool autoTagRunning: !!(catalog.isAutoTagging)

    function resetState() {
        searchInput.text = ""
        newTagInput.text = ""
        editingTagId = ""
        paletteTagId = ""
        pendingDeleteId = ""
        pendingDeleteName = ""
    }
    function open() {
        resetState()
        autoTagOpen = false
        isOpen = true
        forceActiveFocus()
    }
    function openAutoTag() {
        open()
        showAutoTag()
    }
    function showAutoTag() {
        autoTagComplete = false
        autoTagStatus = autoTagRunning ? "Analyzing all fonts in library..." : ""
        googleCheck.checked = true
        autoTagOpen = true
    }
    function startAutoTag() {
        if (autoTagRunning)
            return false
        autoTagStatus = "Analyzing all fonts in library..."
        catalog.autoTagLibrary(googleCheck.checked)
        return true
    }

    function addTag() {
        var name = newTagInput.text.trim()
        if (name.length === 0)
            return false
        catalog.createTag(name, Theme.accentHex)
        newTagInput.text = ""
        return true
    }
    function recolour(id, colour) {
        catalog.updateTag(id, "", colour)
        paletteTagId = ""
    }
    function startRename(id) { editingTagId = id; paletteTagId = "" }
    function commitRename(id, name) {
        var trimmed = String(name).trim()
        if (trimmed.length === 0)
            return false
        catalog.updateTag(id, trimmed, "")
        editingTagId = ""
        return true
    }
    function askDelete(id, name) { pendingDeleteId = id; pendingDeleteName = name }
    function confirmDelete() {
        if (pendingDeleteId.length > 0)
            catalog.deleteTag(pendingDeleteId)
        pendingDeleteId = ""
        pendingDeleteName = ""
    }

    QtObject { id: googleCheck; property bool checked: true }

    Connections {
        target: modal.catalog
        function onAutoTagFinished(tagsCount, fontsCount) {
            modal.autoTagComplete = true
            modal.autoTagStatus = "Complete: " + tagsCount + " tags created, " + fontsCount + " fonts tagged."
        }
    }

    Column {
        width: parent.width
        spacing: 10

        Row {
            width: parent.width
            spacing: 8
            OrganisationField {
                id: newTagInput
                objectName: "newTagField"
                width: parent.width - addButton.width - autoButton.width - 16
                placeholderText: "Create new tag..."
                onAccepted: modal.addTag()
            }
            OrganisationButton { id: addButton; text: "Add Tag"; primary: true; onClicked: modal.addTag() }
            OrganisationButton { id: autoButton; objectName: "autoTagButton"; text: "Auto-Tag Library"; iconName: "auto_awesome"; onClicked: modal.showAutoTag() }
        }
        OrganisationField {
            id: searchInput
            width: parent.width
            placeholderText: "Search existing tags..."
            onTextChanged: modal.searchText = text.trim().toLowerCase()
        }
        ListView {
            id: tagList
            objectName: "tagList"
            width: parent.width
            height: Math.min(300, Math.max(40, contentHeight))
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: modal.shownTags
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Rectangle {
                id: line
                required property var modelData
                readonly property bool editing: modal.editingTagId === modelData.id
                readonly property int families: modelData.fontCount || 0
                objectName: "tagLine_" + modelData.id
                width: tagList.width
                height: modal.paletteTagId === modelData.id ? 70 : 36
                radius: Theme.radiusMd
                color: lineArea.containsMouse ? Theme.bgHover : "transparent"
                MouseArea { id: lineArea; anchors.fill: parent; hoverEnabled: true }
                Rectangle {
                    id: swatch
                    x: 8; y: 9
                    width: 18; height: 18
                    radius: 9
                    color: line.modelData.color
                    border.color: Theme.borderColor
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: modal.paletteTagId = modal.paletteTagId === line.modelData.id ? "" : line.modelData.id
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: !line.editing
                    anchors.left: swatch.right
                    anchors.leftMargin: 10
                    anchors.right: countLabel.left
                    anchors.rightMargin: 8
                    y: 9
                    text: "#" + line.modelData.name
                    elide: Text.ElideRight
                    font.family: Theme.fontUi; font.pixelSize: 13; font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                OrganisationField {
                    id: renameField
                    visible: line.editing
                    anchors.left: swatch.right
                    anchors.leftMargin: 10
                    anchors.right: countLabel.left
                    anchors.rightMargin: 8
                    y: 3
                    height: 30
                    onVisibleChanged: if (visible) { text = line.modelData.name; forceActiveFocus(); selectAll() }
                    onAccepted: modal.commitRename(line.modelData.id, text)
                    Keys.onEscapePressed: modal.editingTagId = ""
                }
                Text {
                    id: countLabel
                    textFormat: Text.PlainText
                    anchors.right: renameButton.left
                    anchors.rightMargin: 8
                    y: 10
                    text: line.families + (line.families === 1 ? " family" : " families")
                    font.family: Theme.fontUi; font.pixelSize: 11
                    color: Theme.textMuted
                }
                IconButton {
                    id: renameButton
                    anchors.right: deleteButton.left
                    anchors.rightMargin: 2
                    y: 6
                    iconName: line.editing ? "check" : "edit"
                    onClicked: line.editing ? modal.commitRename(line.modelData.id, renameField.text) : modal.startRename(line.modelData.id)
                }
                IconButton {
                    id: deleteButton
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    y: 6
                    iconName: "delete"
                    onClicked: modal.askDelete(line.modelData.id, line.modelData.name)
                }
                Grid {
                    visible: modal.paletteTagId === line.modelData.id
                    x: 36; y: 38
                    columns: 8
                    spacing: 6
                    Repeater {
                        model: modal.palette
                        delegate: Rectangle {
                            required property string modelData
                            width: 22; height: 22; radius: 11
                            color: modelData
                            border.width: String(line.modelData.color).toLowerCase() === modelData ? 2 : 0
                            border.color: Theme.textPrimary
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: modal.recolour(line.modelData.id, modelData) }
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: modal.shownTags.length === 0
                anchors.centerIn: parent
                text: modal.allTags.length === 0 ? "No tags yet." : "No tags match."
                font.family: Theme.fontUi; font.pixelSize: 12
                color: Theme.textMuted
            }
        }
        Item {
            width: parent.width
            height: 30
            Text {
                anchors.left: parent.left
                anchors.right: doneButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Deleting a tag does not delete font files on your disk."
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 11
                color: Theme.textMuted
            }
            OrganisationButton { id: doneButton; anchors.right: parent.right; text: "Done"; primary: true; onClicked: modal.close() }
        }
    }

    // Delete confirmation.
    Rectangle {
        visible: modal.pendingDeleteId.length > 0
        parent: modal.card
        anchors.fill: parent
        color: Theme.bgOverlay
        radius: Theme.radiusXl
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 60
            height: confirmColumn.height + 32
            radius: Theme.radiusLg
            color: Theme.bgSurface
            border.color: Theme.borderColor
            Column {
                id: confirmColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 10
                Text { text: "Delete Tag"; font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Are you sure you want to delete #" + modal.pendingDeleteName + "? This tag will be removed from all assigned fonts."
                    font.family: Theme.fontUi; font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    OrganisationButton { text: "Cancel"; onClicked: { modal.pendingDeleteId = ""; modal.pendingDeleteName = "" } }
                    OrganisationButton { text: "Delete Tag"; danger: true; onClicked: modal.confirmDelete() }
                }
            }
        }
    }

    // Automatic tagging.
    Rectangle {
        visible: modal.autoTagOpen
        parent: modal.card
        anchors.fill: parent
        color: Theme.bgOverlay
        radius: Theme.radiusXl
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 60
            height: autoColumn.height + 32
            radius: Theme.radiusLg
            color: Theme.bgSurface
            border.color: Theme.borderColor
            Column {
                id: autoColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 10
                Text { text: "Auto-Tag Font Library"; font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Analyze and automatically assign typographic tags (Serif, Sans Serif, Script, Monospace, Variable, Condensed, etc.) based on font characteristics."
                    font.family: Theme.fontUi; font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Item {
                    objectName: "includeGoogleCheck"
                    width: googleRow.width
                    height: 20
                    Row {
                        id: googleRow
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            width: 16; height: 16
                            radius: Theme.radiusXs
                            anchors.verticalCenter: parent.verticalCenter
                            color: googleCheck.checked ? Theme.colorAccent : "transparent"
                            border.color: googleCheck.checked ? Theme.colorAccent : Theme.borderHover
                            KernovaIcon { anchors.centerIn: parent; visible: googleCheck.checked; name: "check"; size: 12; iconColor: Theme.textOnAccent }
                        }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: "Include Google Fonts catalog"; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: googleCheck.checked = !googleCheck.checked }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "autoTagStatus"
                    visible: modal.autoTagStatus.length > 0
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: modal.autoTagStatus
                    font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold
                    color: modal.autoTagComplete ? Theme.colorSuccessText : Theme.colorAccentText
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    OrganisationButton { text: modal.autoTagComplete ? "Done" : "Cancel"; onClicked: modal.autoTagOpen = false }
                    OrganisationButton {
                        objectName: "startAutoTagButton"
                        visible: !modal.autoTagComplete
                        text: modal.autoTagRunning ? "Scanning..." : "Start Auto-Tag"
                        primary: true
                        enabledState: !modal.autoTagRunning
                        onClicked: modal.startAutoTag()
                    }
                }
            }
        }
    }

    component IconButton: Rectangle {
        id: ib
        property string iconName: ""
        signal clicked()
        width: 24; height: 24
        radius: Theme.radiusSm
        color: ibArea.containsMouse ? Theme.bgActive : "transparent"
        KernovaIcon { anchors.centerIn: parent; name: ib.iconName; size: 15; iconColor: Theme.textSecondary }
        MouseArea { id: ibArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: ib.clicked() }
    }
}
