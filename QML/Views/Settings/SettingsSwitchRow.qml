import QtQuick
import "../.."
import "../../Components"
import Kernova

// A row of a settings card: a bold label on the left and a switch on the
// right. The row does not change `checked` itself: the owner binds it to the
// setting and writes the setting from `toggled`.
Item {
    id: row
    property string label: ""
    property bool checked: false
    signal toggled(bool newState)

    width: parent ? parent.width : 400
    height: 36

    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: rowSwitch.left
        anchors.rightMargin: 12
        elide: Text.ElideRight
        text: row.label
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: Font.Bold
        color: Theme.textPrimary
    }
    KernovaSwitch {
        id: rowSwitch
        objectName: "switch"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        checked: row.checked
        onToggled: function(newState) {
            row.toggled(newState)
            // The switch flips itself; the setting decides what it shows.
            rowSwitch.checked = Qt.binding(function() { return row.checked })
        }
    }
}
