import QtQuick
import Kernova

// A theme preset the user can choose: a small picture of the window in its
// colours, its name, and "ACTIVE" while it is the theme's mode.
Rectangle {
    id: card
    property string title
    property string mode
    property color canvasColor
    property color borderTint
    property color surfaceColor
    property color textColor
    property color mutedColor
    property color accentColor
    readonly property bool active: Theme.themeMode === mode
    signal chosen()
    height: 140
    radius: 10
    color: active ? Theme.colorAccentSubtle : Theme.bgSurface
    border.width: active ? 2 : 1
    border.color: active ? Theme.colorAccent : (cardArea.containsMouse ? Theme.borderHover : Theme.borderColor)
    Behavior on color { ColorAnimation { duration: 150 } }
    Behavior on border.color { ColorAnimation { duration: 150 } }
    Rectangle {
        id: mock
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        height: 84
        radius: 6
        color: card.canvasColor
        border.color: card.borderTint
        Rectangle {
            anchors.fill: parent
            anchors.margins: 10
            radius: 4
            color: card.surfaceColor
            border.color: card.borderTint
            Column {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 6
                Rectangle { width: 70; height: 6; radius: 3; color: card.textColor }
                Rectangle { width: 48; height: 5; radius: 2.5; color: card.mutedColor }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                width: 14; height: 14; radius: 3
                color: card.accentColor
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.top: mock.bottom
        anchors.topMargin: 10
        text: card.title
        font.family: Theme.fontUi
        font.pixelSize: 12
        font.bold: true
        color: Theme.textPrimary
    }
    ThemeBadge {
        visible: card.active
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: mock.bottom
        anchors.topMargin: 11
        label: "ACTIVE"
        accent: true
    }
    MouseArea {
        id: cardArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.chosen()
    }
}
