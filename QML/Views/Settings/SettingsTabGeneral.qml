pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// The "General" tab: start-up and tray behaviour, the default timer of
// quick activations, how missing document fonts are announced, and the way
// to the keyboard shortcuts.
Column {
    id: tabGeneralRoot
    objectName: "tabGeneralRoot"
    property var modalRoot: null
    readonly property var durations: [
        { value: "1h", label: "1 Hour" },
        { value: "4h", label: "4 Hours" },
        { value: "today", label: "Until Tomorrow" },
        { value: "session", label: "Current Session" }
    ]
    readonly property var notificationModes: [
        { value: "toast", label: "Desktop Notification (Recommended)" },
        { value: "popup", label: "Direct Window Pop-up" },
        { value: "none", label: "Silent Auto-Activation" }
    ]

    width: parent ? parent.width : 900
    spacing: 16

    function customizeShortcuts() {
        if (modalRoot) {
            modalRoot.close()
            modalRoot.shortcutsCustomizeRequested()
        }
    }

    Text {
        textFormat: Text.PlainText
        text: "General Preferences"
        font.family: Theme.fontUi
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    SettingsCard {
        SettingsSwitchRow {
            objectName: "launchAtLoginRow"
            label: "Launch at Login in System Tray"
            checked: App.settingsCtrl.windowsStartupHelper
            onToggled: function(on) { App.settingsCtrl.setWindowsStartupHelper(on) }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
        SettingsSwitchRow {
            objectName: "closeToTrayRow"
            label: "Close to System Tray"
            checked: App.settingsCtrl.closeToTray
            onToggled: function(on) { App.settingsCtrl.setCloseToTray(on) }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
        SettingsSwitchRow {
            objectName: "greetingRow"
            label: "Show Sidebar Greeting & Profile"
            checked: App.settingsCtrl.showSidebarGreeting
            onToggled: function(on) { App.settingsCtrl.showSidebarGreeting = on }
        }
    }

    SettingsCard {
        title: "Default Quick-Activation Timer"
        Row {
            spacing: 8
            Repeater {
                model: tabGeneralRoot.durations
                delegate: Rectangle {
                    id: durationChip
                    required property var modelData
                    required property int index
                    readonly property bool selected: App.settingsCtrl.defaultDuration === durationChip.modelData.value
                    objectName: "durationButton" + index
                    width: 120
                    height: 32
                    radius: 6
                    color: selected ? Theme.colorAccent : (durationArea.containsMouse ? Theme.btnSecondaryHover
                                                                                      : Theme.btnSecondaryBg)
                    border.color: selected ? "transparent" : Theme.borderColor
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: durationChip.modelData.label
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: parent.selected ? Theme.textOnAccent : Theme.textPrimary
                    }
                    MouseArea {
                        id: durationArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: App.settingsCtrl.setDefaultDuration(durationChip.modelData.value)
                    }
                }
            }
        }
    }

    SettingsCard {
        title: "Missing Fonts Notification Policy"
        Repeater {
            model: tabGeneralRoot.notificationModes
            delegate: Item {
                id: modeRow
                required property var modelData
                required property int index
                readonly property bool selected: App.settingsCtrl.missingFontNotificationMode === modeRow.modelData.value
                objectName: "notificationRow" + index
                width: parent ? parent.width : 400
                height: 36
                Rectangle {
                    id: radio
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 8
                    color: "transparent"
                    border.color: modeRow.selected ? Theme.colorAccent : Theme.borderColor
                    border.width: 2
                    Rectangle {
                        anchors.centerIn: parent
                        width: 8
                        height: 8
                        radius: 4
                        visible: modeRow.selected
                        color: Theme.colorAccent
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: radio.right
                    anchors.leftMargin: 10
                    text: modeRow.modelData.label
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textPrimary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: App.settingsCtrl.setMissingFontNotificationMode(modeRow.modelData.value)
                }
            }
        }
    }

    SettingsCard {
        title: "Keyboard Shortcuts & Hotkeys"
        SettingsButton {
            objectName: "customizeShortcutsButton"
            label: "Customize Shortcuts..."
            onClicked: tabGeneralRoot.customizeShortcuts()
        }
    }
}
