pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// Renames, recolours or deletes one collection.
OrganisationDialog {
    id: modal
    title: confirmingDelete ? "Delete Collection" : "Collection Settings"
    cardWidth: 420

    readonly property var palette: Theme.labelPalette

    property var catalog: App.catalogModel
    property string collectionId: ""
    property string collectionName: ""
    property string selectedColor: ""
    property bool confirmingDelete: false
    property bool cascadeDelete: true
    property alias nameField: nameInput

    function openForCollection(id, name, colour) {
        collectionId = id || ""
        collectionName = name || ""
        selectedColor = colour && String(colour).length > 0 ? String(colour) : Theme.accentHex
        confirmingDelete = false
        cascadeDelete = true
        nameInput.text = collectionName
        open()
        nameInput.forceActiveFocus()
    }

    function save() {
        var name = nameInput.text.trim()
        if (name.length === 0)
            return false
        catalog.updateCollection(collectionId, name, selectedColor)
        close()
        return true
    }

    function confirmDelete() {
        catalog.deleteCollection(collectionId, cascadeDelete)
        close()
    }

    Column {
        visible: !modal.confirmingDelete
        width: parent.width
        height: visible ? implicitHeight : 0
        spacing: 10
        Caption { text: "COLLECTION NAME" }
        OrganisationField {
            id: nameInput
            width: parent.width
            onAccepted: modal.save()
        }
        Caption { text: "COLLECTION COLOR" }
        Row {
            spacing: 8
            Repeater {
                model: modal.palette
                delegate: Rectangle {
                    id: swatch
                    required property string modelData
                    readonly property bool chosen: String(modal.selectedColor).toLowerCase() === swatch.modelData.toLowerCase()
                    objectName: "swatch_" + swatch.modelData
                    width: 28; height: 28; radius: 14
                    color: swatch.modelData
                    border.width: chosen ? 3 : 0
                    border.color: Theme.textPrimary
                    KernovaIcon { anchors.centerIn: parent; visible: parent.chosen; name: "check"; size: 14; iconColor: Theme.colorWhite }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: modal.selectedColor = swatch.modelData }
                }
            }
        }
        Item {
            width: parent.width
            height: 34
            OrganisationButton { anchors.left: parent.left; anchors.bottom: parent.bottom; text: "Delete"; iconName: "delete"; onClicked: modal.confirmingDelete = true }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8
                OrganisationButton { text: "Cancel"; onClicked: modal.close() }
                OrganisationButton { objectName: "saveCollectionButton"; text: "Save Changes"; primary: true; onClicked: modal.save() }
            }
        }
    }

    Column {
        visible: modal.confirmingDelete
        width: parent.width
        height: visible ? implicitHeight : 0
        spacing: 10
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Are you sure you want to delete \"" + modal.collectionName + "\"?"
            font.family: Theme.fontUi; font.pixelSize: 13; font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Font files on your computer will not be deleted or modified."
            font.family: Theme.fontUi; font.pixelSize: 12
            color: Theme.textSecondary
        }
        Choice { text: "Delete sub-collections as well"; checked: modal.cascadeDelete; onClicked: modal.cascadeDelete = true }
        Choice { text: "Keep sub-collections (promote to root)"; checked: !modal.cascadeDelete; onClicked: modal.cascadeDelete = false }
        Item {
            width: parent.width
            height: 34
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8
                OrganisationButton { text: "Back"; onClicked: modal.confirmingDelete = false }
                OrganisationButton { objectName: "confirmDeleteButton"; text: "Confirm Delete"; danger: true; onClicked: modal.confirmDelete() }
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

    component Choice: Item {
        id: ch
        property string text: ""
        property bool checked: false
        signal clicked()
        width: chRow.width
        height: 22
        Row {
            id: chRow
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                width: 14; height: 14; radius: 7
                anchors.verticalCenter: parent.verticalCenter
                color: "transparent"
                border.color: ch.checked ? Theme.colorAccent : Theme.borderHover
                border.width: 1.5
                Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: Theme.colorAccent; visible: ch.checked }
            }
            Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: ch.text; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: ch.clicked() }
    }
}
