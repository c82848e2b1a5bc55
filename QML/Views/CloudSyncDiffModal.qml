pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ".."
import "../Components"
import Kernova

// A cloud snapshot compared with the local library, and the choice of how
// to restore it: merged into the library or as a clean mirror.
Item {
    id: modal
    signal closed()

    // The settings controller the choice goes to (tests give their own).
    property var controller: App.settingsCtrl
    property bool isOpen: false
    property var diffData: ({})
    property bool isCleanReplaceMode: false

    function open(diff) {
        diffData = diff ? diff : ({})
        isCleanReplaceMode = false
        isOpen = true
        forceActiveFocus()
    }
    function close() {
        if (!isOpen)
            return
        isOpen = false
        closed()
    }
    function countLine(collections, tags, favorites) {
        return collections + " collections \u2022 " + tags + " tags \u2022 " + favorites + " favorites"
    }
    function firstFour(list) { return (list || []).slice(0, 4) }
    function apply() {
        var id = typeof diffData.snapshotId === "number" ? diffData.snapshotId : 0
        var clean = isCleanReplaceMode
        close()
        controller.applySnapshotRestore(id, clean)
    }
    function pushInstead() {
        close()
        controller.backupToCloud()
    }

    anchors.fill: parent
    z: 10025
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    Keys.onEscapePressed: close()

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: modal.close() }
    }

    component NamePill: KernovaPill {
        property bool accent: false
        width: implicitWidth; height: 20; radius: 10
        padding: 12
        color: accent ? Theme.colorAccentSubtle : Theme.bgActive
        fontSize: 10
        textColor: accent ? Theme.colorAccentText : Theme.textPrimary
        interactive: false
    }

    component Panel: Rectangle {
        id: panel
        property string title
        property string summary
        property string firstHeading
        property var firstList: []
        property string secondHeading
        property var secondList: []
        property bool accent: false
        radius: 8
        color: Theme.bgSubtle
        border.color: Theme.borderColor
        implicitHeight: panelColumn.implicitHeight + 24
        Column {
            id: panelColumn
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            anchors.margins: 12
            spacing: 6
            Text { text: panel.title; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            Text { text: panel.summary; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted; width: parent.width; wrapMode: Text.WordWrap }
            Text { visible: panel.firstList.length > 0; text: panel.firstHeading; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textSecondary }
            Flow { visible: panel.firstList.length > 0; width: parent.width; spacing: 4; Repeater { model: panel.firstList; delegate: NamePill { required property string modelData; text: modelData; accent: panel.accent } } }
            Text { visible: panel.secondList.length > 0; text: panel.secondHeading; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textSecondary }
            Flow { visible: panel.secondList.length > 0; width: parent.width; spacing: 4; Repeater { model: panel.secondList; delegate: NamePill { required property string modelData; text: modelData; accent: panel.accent } } }
        }
    }

    component Choice: Rectangle {
        id: choice
        property string title
        property string text
        property string note
        property string badge
        property bool selected: false
        signal picked()
        radius: 8
        color: Theme.bgSubtle
        border.color: selected ? Theme.colorAccent : Theme.borderColor
        border.width: selected ? 1.5 : 1
        implicitHeight: choiceColumn.implicitHeight + 20
        Rectangle {
            id: radio
            x: 12; y: 12; width: 14; height: 14; radius: 7
            color: "transparent"; border.color: choice.selected ? Theme.colorAccent : Theme.borderHover
            Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: Theme.colorAccent; visible: choice.selected }
        }
        Column {
            id: choiceColumn
            anchors.left: radio.right; anchors.leftMargin: 10; anchors.right: parent.right; anchors.rightMargin: 12
            anchors.top: parent.top; anchors.topMargin: 10
            spacing: 4
            Row {
                spacing: 6
                Text { text: choice.title; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
                Rectangle {
                    visible: choice.badge.length > 0
                    width: badgeLabel.implicitWidth + 10; height: 16; radius: 8; color: Theme.colorAccentSubtle
                    Text { id: badgeLabel; anchors.centerIn: parent; text: choice.badge; font.pixelSize: 8; font.bold: true; color: Theme.colorAccentText }
                }
            }
            Text { text: choice.text; width: parent.width; wrapMode: Text.WordWrap; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
            Text { visible: choice.note.length > 0; text: choice.note; width: parent.width; wrapMode: Text.WordWrap; font.family: Theme.fontUi; font.pixelSize: 11; font.italic: true; color: Theme.textMuted }
        }
        MouseArea { anchors.fill: parent; onClicked: choice.picked() }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(680, modal.width - 40)
        height: Math.min(cardColumn.implicitHeight + 48, modal.height - 40)
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            anchors.margins: 24
            spacing: 12
            Row {
                spacing: 8
                Rectangle {
                    width: headBadge.implicitWidth + 12; height: 18; radius: 3; color: Theme.colorAccentSubtle
                    Text { id: headBadge; anchors.centerIn: parent; text: "CLOUD SNAPSHOT COMPARISON"; font.pixelSize: 9; font.bold: true; color: Theme.colorAccentText }
                }
                Text { text: modal.diffData.remoteDevice ? modal.diffData.remoteDevice : "Cloud Workstation"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
            }
            Text { text: "Review Cloud Snapshot"; font.family: Theme.fontUi; font.pixelSize: 16; font.bold: true; color: Theme.textPrimary }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                text: modal.diffData.remoteCreatedAt
                      ? "Compare differences between your local workstation and the cloud snapshot created on " + modal.diffData.remoteCreatedAt + "."
                      : "Compare differences between your local workstation and the cloud snapshot."
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Panel {
                    objectName: "localPanel"
                    Layout.preferredWidth: (cardColumn.width - 12) / 2
                    Layout.alignment: Qt.AlignTop
                    title: "Local Workstation"
                    summary: modal.diffData.localCollectionsCount === undefined ? "Scanning local library..."
                             : modal.countLine(modal.diffData.localCollectionsCount, modal.diffData.localTagsCount, modal.diffData.localFavoritesCount)
                    firstHeading: "Unique to this workstation:"
                    firstList: modal.firstFour(modal.diffData.localOnlyCollections)
                    secondHeading: "Tags only on this workstation:"
                    secondList: modal.firstFour(modal.diffData.localOnlyTags)
                }
                Panel {
                    objectName: "cloudPanel"
                    Layout.preferredWidth: (cardColumn.width - 12) / 2
                    Layout.alignment: Qt.AlignTop
                    accent: true
                    title: "Cloud Snapshot"
                    summary: modal.diffData.remoteCollectionsCount === undefined ? "Parsing snapshot..."
                             : modal.countLine(modal.diffData.remoteCollectionsCount, modal.diffData.remoteTagsCount, modal.diffData.remoteFavoritesCount)
                    firstHeading: "Unique to cloud snapshot:"
                    firstList: modal.firstFour(modal.diffData.remoteOnlyCollections)
                    secondHeading: "Tags only in cloud snapshot:"
                    secondList: modal.firstFour(modal.diffData.remoteOnlyTags)
                }
            }
            Text { text: "Select Restore Strategy"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            Choice {
                objectName: "mergeChoice"
                Layout.fillWidth: true
                title: "Merge Both (Additive)"
                badge: "RECOMMENDED"
                text: "Keep local collections and tags, and add any missing items from the cloud snapshot without losing any data."
                selected: !modal.isCleanReplaceMode
                onPicked: modal.isCleanReplaceMode = false
            }
            Choice {
                objectName: "cleanChoice"
                Layout.fillWidth: true
                title: "Clean Replace (Overwrite)"
                text: "Reset local collections and tags to make this workstation an exact mirror of the cloud snapshot."
                note: "Your actual font files on disk remain safe and are never deleted."
                selected: modal.isCleanReplaceMode
                onPicked: modal.isCleanReplaceMode = true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                FooterButton { objectName: "pushInstead"; compact: true; label: "Push Local to Cloud Instead"; onClicked: modal.pushInstead() }
                Item { Layout.fillWidth: true }
                FooterButton { compact: true; label: "Cancel"; implicitWidth: 80; onClicked: modal.close() }
                FooterButton {
                    objectName: "applyButton"
                    compact: true
                    primary: true
                    implicitWidth: 120
                    label: modal.isCleanReplaceMode ? "Clean Replace" : "Merge Restore"
                    onClicked: modal.apply()
                }
            }
        }
    }
}
