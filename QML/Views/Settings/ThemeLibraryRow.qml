pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// A theme of the library: its colours, name and badges, and the buttons
// that apply or delete it.
Rectangle {
    id: row
    // The appearance tab, whose rules and actions the row uses.
    property var tab: null
    required property var modelData
    required property int index
    readonly property bool active: row.tab.isActiveEntry(modelData)
    readonly property bool paired: row.tab.isPairedEntry(modelData)
    readonly property bool selected: row.tab.selectedThemeName === modelData.name
    readonly property bool entryDark: row.tab.isDarkEntry(modelData)
    objectName: "themeRow_" + modelData.name
    width: parent.width
    height: 50
    radius: 8
    color: selected ? Theme.colorAccentSubtle : Theme.bgSurface
    border.width: selected ? 1.5 : 1
    border.color: selected ? Theme.colorAccent : Theme.borderColor
    MouseArea {
        anchors.fill: parent
        onClicked: row.tab.selectedThemeName = row.modelData.name
    }
    Row {
        id: nameColumn
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(120, row.width - swatches.width - actions.width - 60)
        spacing: 6
        clip: true
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, nameColumn.width - badges.width - 6)
            elide: Text.ElideRight
            text: row.modelData.name ? row.modelData.name : "Untitled"
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.bold: true
            color: Theme.textPrimary
        }
        Row {
            id: badges
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ThemeBadge { visible: row.active; label: "ACTIVE"; accent: true }
            ThemeBadge {
                visible: row.paired
                label: String(row.modelData.name).toLowerCase() === row.tab.pairedDarkName.toLowerCase()
                       ? "QUICK DARK" : "QUICK LIGHT"
            }
            ThemeBadge { label: row.modelData.isBuiltIn ? "BUILT-IN" : "CUSTOM" }
        }
    }
    Row {
        id: swatches
        anchors.right: actions.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Repeater {
            model: [{ key: "canvas", label: "Canvas" }, { key: "surface", label: "Surface" },
                    { key: "border", label: "Border" }, { key: "text", label: "Primary Text" },
                    { key: "muted", label: "Muted Text" }, { key: "accent", label: "Accent" }]
            delegate: Rectangle {
                id: swatch
                required property var modelData
                readonly property string value: row.modelData[swatch.modelData.key] ? row.modelData[swatch.modelData.key] : ""
                width: 22; height: 22; radius: 4
                color: row.tab.isColorText(swatch.value) ? value : Theme.swatchPlaceholder
                border.color: Theme.borderColor
                MouseArea { id: swatchHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                KernovaToolTip {
                    shown: swatchHover.containsMouse
                    delay: 200
                    text: swatch.modelData.label + ": " + (swatch.value || Theme.toHex(Theme.swatchPlaceholder).toLowerCase())
                }
            }
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        SettingsButton {
            visible: !row.paired
            height: 28
            label: row.entryDark ? "Set Quick Dark" : "Set Quick Light"
            onClicked: row.tab.choosePairing(row.entryDark, row.modelData)
        }
        SettingsButton {
            objectName: "applyButton"
            visible: !row.active
            height: 28
            primary: true
            label: "Apply"
            onClicked: row.tab.applyEntry(row.modelData)
        }
        SettingsButton {
            objectName: "deleteButton"
            visible: !row.modelData.isBuiltIn
            height: 28
            width: 28
            label: "\u2715"
            tip: "Delete custom theme file"
            onClicked: row.tab.deleteEntry(row.modelData)
        }
    }
}
