pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ".."
import "../Components"
import Kernova

// The offer of a cloud backup found at first use, with the choice of the
// sections to restore onto this device.
Item {
    id: modal
    signal closed()

    // The settings controller the choice goes to (tests give their own).
    property var controller: App.settingsCtrl
    property bool isOpen: false
    property var backupInfo: ({})
    property bool optCollections: true
    property bool optTags: true
    property bool optFavorites: true
    property bool optNotes: true
    property bool optStyleOverrides: true
    property bool optPreferences: false

    function open(info) {
        backupInfo = info ? info : ({})
        optCollections = true
        optTags = true
        optFavorites = true
        optNotes = true
        optStyleOverrides = true
        optPreferences = false
        isOpen = true
        forceActiveFocus()
    }
    function close() {
        if (!isOpen)
            return
        isOpen = false
        closed()
    }
    function count(key) { return typeof backupInfo[key] === "number" ? backupInfo[key] : 0 }
    function restoreSelected() {
        controller.restoreFromCloudBackup({
            restoreCollections: optCollections, restoreTags: optTags, restoreFavorites: optFavorites,
            restoreNotes: optNotes, restoreStyleOverrides: optStyleOverrides, restorePreferences: optPreferences
        })
        close()
    }
    function startClean() {
        controller.skipCloudBackup()
        close()
    }

    anchors.fill: parent
    z: 10022
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent }  // a choice is required
    }

    component Fact: Column {
        id: fact
        property string label
        property string value
        spacing: 2
        Text { text: fact.label; font.family: Theme.fontUi; font.pixelSize: 9; font.bold: true; color: Theme.textMuted }
        Text { text: fact.value; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary; elide: Text.ElideRight; width: parent.width }
    }

    component Check: Rectangle {
        id: check
        property string title
        property string text
        property string countText
        property bool checked: false
        signal toggled()
        height: 44; radius: 6
        color: Theme.bgSubtle
        border.color: checked ? Theme.colorAccent : Theme.borderColor
        Rectangle {
            id: box
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16; radius: 4
            color: check.checked ? Theme.colorAccent : "transparent"
            border.color: check.checked ? Theme.colorAccent : Theme.borderHover
            Text { anchors.centerIn: parent; visible: check.checked; text: "\u2713"; font.pixelSize: 11; font.bold: true; color: Theme.textOnAccent }
        }
        Column {
            anchors.left: box.right; anchors.leftMargin: 10
            anchors.right: countBadge.left; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text { text: check.title; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary; elide: Text.ElideRight; width: parent.width }
            Text { text: check.text; font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted; elide: Text.ElideRight; width: parent.width }
        }
        Rectangle {
            id: countBadge
            objectName: "count"
            anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
            visible: check.countText.length > 0
            width: visible ? countLabel.implicitWidth + 10 : 0; height: 18; radius: 9
            color: Theme.bgActive
            Text { id: countLabel; anchors.centerIn: parent; text: check.countText; font.pixelSize: 9; font.bold: true; color: Theme.textPrimary }
        }
        MouseArea { anchors.fill: parent; onClicked: check.toggled() }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(680, modal.width - 40)
        height: Math.min(cardColumn.implicitHeight + 56, modal.height - 40)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            anchors.margins: 28
            spacing: 12
            Rectangle {
                width: discovered.implicitWidth + 12; height: 18; radius: 3; color: Theme.colorSuccessBg
                Text { id: discovered; anchors.centerIn: parent; text: "CLOUD ARCHIVE DISCOVERED"; font.pixelSize: 9; font.bold: true; color: Theme.colorSuccessText }
            }
            Text { text: "Cloud Library Synchronization"; font.family: Theme.fontUi; font.pixelSize: 20; font.bold: true; color: Theme.textPrimary }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                lineHeight: 1.3
                font.family: Theme.fontUi; font.pixelSize: 13; color: Theme.textMuted
                text: "A cloud backup archive was located from your previous session or workstation. You can selectively restore collections, tags, notes, and typography curations onto this device."
            }
            Rectangle {
                Layout.fillWidth: true
                height: 56; radius: 8
                color: Theme.bgSubtle
                border.color: Theme.borderColor
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Fact { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "SOURCE DEVICE"; value: modal.backupInfo.deviceName ? modal.backupInfo.deviceName : "Cloud Workstation" }
                    Fact { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "BACKUP TIMESTAMP"; value: modal.backupInfo.timestampFormatted ? modal.backupInfo.timestampFormatted : "Recent" }
                    Fact { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "ARCHIVE SIZE"; value: modal.backupInfo.sizeHuman ? modal.backupInfo.sizeHuman : "~100 KB" }
                }
            }
            Text { text: "Select items to synchronize to this device:"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            Check {
                objectName: "optCollections"; Layout.fillWidth: true
                title: "Collections & Project Sets"; text: "Custom collection folders, groups, and font associations"
                countText: modal.count("collectionsCount") > 0 ? Theme.counted(modal.count("collectionsCount"), "item") : ""
                checked: modal.optCollections; onToggled: modal.optCollections = !modal.optCollections
            }
            Check {
                objectName: "optTags"; Layout.fillWidth: true
                title: "Custom Tags & Curations"; text: "User-created tags and curated font assignments"
                countText: modal.count("tagsCount") > 0 ? modal.count("tagsCount") + " tags" : ""
                checked: modal.optTags; onToggled: modal.optTags = !modal.optTags
            }
            Check {
                objectName: "optFavorites"; Layout.fillWidth: true
                title: "Favorites & Starred Fonts"; text: "Starred fonts and favorite font family selections"
                countText: modal.count("favoritesCount") > 0 ? Theme.counted(modal.count("favoritesCount"), "font") : ""
                checked: modal.optFavorites; onToggled: modal.optFavorites = !modal.optFavorites
            }
            Check {
                objectName: "optNotes"; Layout.fillWidth: true
                title: "Font Notes & Custom Licenses"; text: "License tiers, invoice numbers, vendor URLs, and font notes"
                countText: modal.count("notesCount") > 0 ? modal.count("notesCount") + " records" : ""
                checked: modal.optNotes; onToggled: modal.optNotes = !modal.optNotes
            }
            Check {
                objectName: "optStyleOverrides"; Layout.fillWidth: true
                title: "Typography Style Overrides"; text: "Manual weight, slope, and typographic style customizations"
                checked: modal.optStyleOverrides; onToggled: modal.optStyleOverrides = !modal.optStyleOverrides
            }
            Check {
                objectName: "optPreferences"; Layout.fillWidth: true
                title: "UI Preferences & Default Preview Size"; text: "Default specimen text size, theme preference, and display options"
                checked: modal.optPreferences; onToggled: modal.optPreferences = !modal.optPreferences
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                FooterButton { objectName: "startClean"; label: "Start with Clean Library"; onClicked: modal.startClean() }
                Item { Layout.fillWidth: true }
                FooterButton { objectName: "restoreSelected"; primary: true; label: "Sync & Restore Selected"; onClicked: modal.restoreSelected() }
            }
        }
    }
}
