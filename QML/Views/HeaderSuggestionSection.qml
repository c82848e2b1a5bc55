pragma ComponentBehavior: Bound

import QtQuick
import "../Components"
import Kernova

// A titled list of the search field's suggestions (families, designers…),
// each with its icon and font count; a click picks the entry.
Column {
    id: section
    property string title: ""
    property string iconName: ""
    property var entries: []
    signal picked(var entry)
    visible: entries && entries.length > 0
    spacing: 0
    Text {
        textFormat: Text.PlainText
        leftPadding: 6
        topPadding: 4
        bottomPadding: 4
        text: section.title
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.8
        color: Theme.textMuted
    }
    Repeater {
        model: section.entries
        delegate: Rectangle {
            id: entry
            required property var modelData
            width: section.width
            height: 28
            radius: Theme.radiusSm
            color: entryArea.containsMouse ? Theme.bgHover : "transparent"
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KernovaIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: section.iconName
                    size: 15
                    iconColor: entry.modelData.color ? entry.modelData.color : Theme.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(entry.modelData.name)
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textPrimary
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.counted(entry.modelData.count, "font")
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
            MouseArea {
                id: entryArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: section.picked(entry.modelData)
            }
        }
    }
}
