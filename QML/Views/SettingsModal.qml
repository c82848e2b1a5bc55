import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "Settings"

// The settings window: a rail of the eight tabs and the selected tab's page.
// Only the library tab is here so far; the other tabs say so.
Item {
    id: settingsModalRoot
    property bool isOpen: false
    property int currentTab: 0
    readonly property var tabLabels: ["General", "Library & Sources", "Font Activation", "Host Connectors",
                                      "Appearance", "Sync & Backup", "Storage & Engine", "About & Legal"]
    signal closed()

    anchors.fill: parent
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }
    Timer { id: closeTimer; interval: 160; onTriggered: if (!settingsModalRoot.isOpen) settingsModalRoot.closed() }
    onIsOpenChanged: if (!isOpen) closeTimer.restart()

    function open(tab) {
        currentTab = tab === undefined || tab < 0 || tab >= tabLabels.length ? 0 : tab
        isOpen = true
        forceActiveFocus()
    }
    function close() { isOpen = false }

    Keys.onEscapePressed: close()

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: settingsModalRoot.close() }
    }

    Rectangle {
        id: window
        anchors.centerIn: parent
        width: Math.min(960, settingsModalRoot.width - 40)
        height: Math.min(680, settingsModalRoot.height - 40)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        Rectangle {
            id: rail
            width: 210
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            color: Theme.bgSubtle
            radius: 12
            Column {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                Text {
                    text: "Settings"
                    leftPadding: 8
                    bottomPadding: 8
                    font.family: Theme.fontUi
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Repeater {
                    model: settingsModalRoot.tabLabels
                    delegate: Rectangle {
                        required property int index
                        required property string modelData
                        width: parent.width
                        height: 34
                        radius: 8
                        color: settingsModalRoot.currentTab === index ? Theme.colorAccentSubtle
                                                                      : (tabArea.containsMouse ? Theme.bgHover : "transparent")
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                            text: modelData
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.weight: settingsModalRoot.currentTab === index ? Font.DemiBold : Font.Normal
                            color: settingsModalRoot.currentTab === index ? Theme.colorAccentText : Theme.textSecondary
                        }
                        MouseArea {
                            id: tabArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: settingsModalRoot.currentTab = index
                        }
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            text: "\u2715"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            font.pixelSize: 14
            color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
            MouseArea {
                id: closeArea
                anchors.fill: parent
                anchors.margins: -6
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: settingsModalRoot.close()
            }
        }

        Flickable {
            id: page
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: rail.right
            anchors.right: parent.right
            anchors.margins: 24
            anchors.topMargin: 44
            clip: true
            contentWidth: width
            contentHeight: pageLoader.item ? pageLoader.item.implicitHeight : 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Loader {
                id: pageLoader
                width: page.width
                sourceComponent: settingsModalRoot.currentTab === 1 ? libraryTab : unavailableTab
            }
        }
    }

    Component {
        id: libraryTab
        SettingsTabLibrary {}
    }
    Component {
        id: unavailableTab
        Text {
            textFormat: Text.PlainText
            objectName: "unavailableTab"
            text: settingsModalRoot.tabLabels[settingsModalRoot.currentTab] + " settings are not available yet."
            font.family: Theme.fontUi
            font.pixelSize: 13
            color: Theme.textMuted
        }
    }
}
