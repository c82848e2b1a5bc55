import QtQuick
import "../.."
import Kernova

// The "Font Activation" tab: what happens to activated fonts when the
// program starts and closes, and whether fonts missing from an open document
// are activated on their own.
Column {
    id: tabPolicyRoot
    objectName: "tabPolicyRoot"
    property var modalRoot: null

    width: parent ? parent.width : 900
    spacing: 16

    Text {
        textFormat: Text.PlainText
        text: "Font Activation Policies"
        font.family: Theme.fontUi
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    SettingsCard {
        SettingsSwitchRow {
            objectName: "persistentRestoreRow"
            label: "Restore Active Fonts on Startup"
            checked: App.settingsCtrl.persistentRestore
            onToggled: function(on) { App.settingsCtrl.setPersistentRestore(on) }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
        SettingsSwitchRow {
            objectName: "keepInstalledRow"
            label: "Keep Installed Fonts when Closed"
            checked: !App.settingsCtrl.deactivateOnExit
            onToggled: function(on) { App.settingsCtrl.setDeactivateOnExit(!on) }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
        SettingsSwitchRow {
            objectName: "autoActivateDocRow"
            label: "Auto-Activate Missing Document Fonts"
            checked: App.settingsCtrl.autoActivateDocFonts
            onToggled: function(on) { App.settingsCtrl.autoActivateDocFonts = on }
        }
    }
}
