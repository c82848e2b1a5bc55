import QtQuick
import Kernova

Rectangle {
    id: db
    property string text: ""
    property bool primary: false
    property bool danger: false
    signal clicked()
    width: Math.max(64, dbLabel.implicitWidth + 20)
    height: 28
    radius: Theme.btnRadius
    color: danger ? (dbArea.containsMouse ? Theme.colorDangerHover : Theme.colorDanger)
         : primary ? (dbArea.containsMouse ? Theme.btnPrimaryHover : Theme.btnPrimaryBg)
         : (dbArea.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
    Text {
        id: dbLabel
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: db.text
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: db.danger ? Theme.colorWhite : db.primary ? Theme.btnPrimaryText : Theme.textPrimary
    }
    MouseArea { id: dbArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: db.clicked() }
}
