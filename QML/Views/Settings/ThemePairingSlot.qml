pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// One side of the title bar's light/dark switch: the theme it turns to,
// with a list to change it.
Rectangle {
    id: slot
    // The appearance tab, whose lists and choices the slot shows.
    property var tab: null
    property bool dark: false
    readonly property string pairedName: dark ? slot.tab.pairedDarkName : slot.tab.pairedLightName
    width: (parent.width - 14) / 2
    height: 88
    radius: 10
    color: Theme.bgSubtle
    border.color: Theme.borderColor
    Column {
        anchors.left: parent.left
        anchors.right: changeButton.left
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: slot.dark ? "NIGHTTIME (DARK)" : "DAYTIME (LIGHT)"
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
            color: Theme.textMuted
        }
        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16; radius: 4
                color: slot.tab.pairingSwatch(slot.dark)
                border.color: Theme.borderColor
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pairedName"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                elide: Text.ElideRight
                text: slot.pairedName
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
                color: Theme.textPrimary
            }
        }
    }
    SettingsButton {
        id: changeButton
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        label: "Change \u25BE"
        onClicked: pairingPopup.open()
    }
    Popup {
        id: pairingPopup
        objectName: "pairingPopup"
        x: slot.width - width - 14
        y: changeButton.y + changeButton.height + 4
        width: 220
        padding: 6
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 8; color: Theme.bgSurface; border.color: Theme.borderColor }
        contentItem: Column {
            spacing: 2
            Repeater {
                model: slot.dark ? slot.tab.darkThemes : slot.tab.lightThemes
                delegate: Rectangle {
                    id: choice
                    required property var modelData
                    objectName: "pairingChoice_" + modelData.name
                    width: 208
                    height: 30
                    radius: 4
                    color: choiceArea.containsMouse ? Theme.bgHover : "transparent"
                    Rectangle {
                        id: choiceSwatch
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14; height: 14; radius: 3
                        color: slot.tab.isColorText(choice.modelData.canvas) ? choice.modelData.canvas : Theme.swatchPlaceholder
                        border.color: Theme.borderColor
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: choiceSwatch.right
                        anchors.leftMargin: 8
                        anchors.right: tick.left
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: choice.modelData.name
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: tick
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: choice.modelData.name === slot.pairedName ? "\u2713" : ""
                        font.pixelSize: 12
                        color: Theme.colorAccent
                    }
                    MouseArea {
                        id: choiceArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            pairingPopup.close()
                            slot.tab.choosePairing(slot.dark, choice.modelData)
                        }
                    }
                }
            }
        }
    }
}
