import QtQuick
import QtQuick.Controls
import "../../Components"
import Kernova

Popup {
    id: np
    // The sidebar the row belongs to: its width, compact state and actions.
    required property var sidebarView
    property string title: ""
    property string placeholder: ""
    property alias text: nameField.text
    signal accepted(string name)
    parent: sidebarView
    x: 10
    y: Math.min(sidebarView.height - height - 10, 120)
    width: Math.max(200, Math.min(260, sidebarView.width - 20))
    modal: true
    focus: true
    padding: 12
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: { nameField.text = ""; nameField.forceActiveFocus() }
    function submit() {
        var name = nameField.text.trim()
        if (name.length === 0)
            return
        np.accepted(name)
        np.close()
    }
    background: Rectangle { color: Theme.bgSurface; border.color: Theme.borderColor; radius: Theme.radiusLg }
    contentItem: Column {
        spacing: 10
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: np.title
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        // The themed field: a plain one here had no height, so the
        // typed name could not be seen.
        OrganisationField {
            id: nameField
            objectName: np.objectName + "_field"
            width: parent.width
            placeholderText: np.placeholder
            onAccepted: np.submit()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            SidebarDialogButton { text: "Cancel"; onClicked: np.close() }
            SidebarDialogButton { text: "Create"; primary: true; onClicked: np.submit() }
        }
    }
}
