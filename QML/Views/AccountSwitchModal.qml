pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ".."
import "../Components"
import Kernova

// Another account signed in on this computer: the previous library's safety
// snapshot, and the choice of how the new account starts. When the snapshot
// could not be written the banner says so and the choice starts on keeping
// the local library.
Item {
    id: modal
    signal closed()

    // The settings controller the choice goes to (tests give their own).
    property var controller: App.settingsCtrl
    property bool isOpen: false
    property string previousUser: ""
    property string newUser: ""
    property string snapshotPath: ""
    // Why the archive could not be written, as the controller reports it.
    property string archiveError: ""
    property int selectedOption: 0
    readonly property bool archived: snapshotPath.length > 0

    function open(previous, next, path) {
        previousUser = typeof previous === "string" ? previous : ""
        newUser = typeof next === "string" ? next : ""
        snapshotPath = typeof path === "string" ? path : ""
        archiveError = archived ? "" : controller.accountSwitchArchiveError()
        selectedOption = archived ? 0 : 2
        isOpen = true
        forceActiveFocus()
    }
    function close() {
        if (!isOpen)
            return
        isOpen = false
        closed()
    }
    function choose(option) {
        controller.applyAccountSwitchChoice(option)
        close()
    }
    function copyPath() {
        controller.copyToClipboard(snapshotPath)
        controller.triggerToast("Snapshot archive path copied to clipboard")
    }
    readonly property var mainLabels: ["Switch & Apply Library", "Merge & Apply Library", "Confirm Keep Local"]

    anchors.fill: parent
    z: 10020
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent }  // a choice is required
    }

    component Choice: Rectangle {
        id: choice
        property int option
        property string title
        property string text
        property string badge
        readonly property bool selected: modal.selectedOption === option
        radius: 8
        color: selected ? Theme.bgSubtle : Theme.bgSurface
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
                Text { text: choice.title; font.family: Theme.fontUi; font.pixelSize: 13; font.bold: true; color: Theme.textPrimary }
                Rectangle {
                    visible: choice.badge.length > 0
                    width: badgeLabel.implicitWidth + 10; height: 16; radius: 8; color: Theme.colorAccentSubtle
                    Text { id: badgeLabel; anchors.centerIn: parent; text: choice.badge; font.pixelSize: 8; font.bold: true; color: Theme.colorAccentText }
                }
            }
            Text { text: choice.text; width: parent.width; wrapMode: Text.WordWrap; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
        }
        MouseArea { anchors.fill: parent; onClicked: modal.selectedOption = choice.option }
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
                width: detected.implicitWidth + 12; height: 20; radius: 3; color: Theme.colorWarningBg
                Text { id: detected; anchors.centerIn: parent; text: "ACCOUNT SWITCH DETECTED"; font.pixelSize: 10; font.bold: true; color: Theme.colorWarningText }
            }
            Text { text: "Account Switching Safety Snapshot"; font.family: Theme.fontUi; font.pixelSize: 20; font.bold: true; color: Theme.textPrimary }
            Text {
                objectName: "switchExplanation"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                lineHeight: 1.3
                font.family: Theme.fontUi; font.pixelSize: 13; color: Theme.textMuted
                text: modal.archived
                      ? "A different user account was authenticated on this machine. To prevent accidental data collisions or library overwrite, a full safety backup of the previous library was automatically archived."
                      : "A different user account was authenticated on this machine. The safety backup of the previous library could not be written, so the library will not be cleared."
                        + (modal.archiveError.length > 0 ? " Reason: " + modal.archiveError : "")
            }
            Rectangle {
                objectName: "archiveBanner"
                Layout.fillWidth: true
                implicitHeight: bannerColumn.implicitHeight + 24
                radius: 8
                color: Theme.bgSubtle
                border.color: modal.archived ? Theme.colorSuccessBorder : Theme.colorDanger
                Column {
                    id: bannerColumn
                    anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 8
                    Row {
                        spacing: 8
                        Text { text: "PREVIOUS LIBRARY ARCHIVE"; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textMuted }
                        Rectangle {
                            objectName: "archiveBadge"
                            width: archiveState.implicitWidth + 10; height: 16; radius: 3
                            color: modal.archived ? Theme.colorSuccessBg : Theme.colorDangerBg
                            Text {
                                id: archiveState
                                anchors.centerIn: parent
                                text: modal.archived ? "ARCHIVED & SECURE" : "SNAPSHOT FAILED"
                                font.pixelSize: 9; font.bold: true
                                color: modal.archived ? Theme.colorSuccessText : Theme.colorDanger
                            }
                        }
                    }
                    Row {
                        spacing: 8
                        Text { text: modal.previousUser ? modal.previousUser : "Previous User"; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                        Text { text: "\u2192"; font.pixelSize: 12; color: Theme.textMuted }
                        Rectangle {
                            width: newText.implicitWidth + 12; height: 20; radius: 4
                            color: "transparent"; border.color: Theme.colorAccent
                            Text { id: newText; anchors.centerIn: parent; text: modal.newUser ? modal.newUser : "New User"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
                        }
                    }
                    Item {
                        width: parent.width; height: 26
                        Text {
                            objectName: "snapshotText"
                            anchors.left: parent.left; anchors.right: copyButton.left; anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            elide: Text.ElideMiddle
                            text: modal.archived ? modal.snapshotPath
                                                 : "No snapshot was saved: the previous library stays as it is until you choose."
                            font.family: Theme.fontUi; font.pixelSize: 11; color: modal.archived ? Theme.textSecondary : Theme.colorDanger
                        }
                        Rectangle {
                            id: copyButton
                            objectName: "copyPath"
                            visible: modal.archived
                            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                            width: 80; height: 24; radius: 5
                            color: Theme.bgSurface; border.color: Theme.borderColor
                            Text { anchors.centerIn: parent; text: "Copy Path"; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textPrimary }
                            MouseArea { anchors.fill: parent; onClicked: modal.copyPath() }
                        }
                    }
                }
            }
            Text { text: "Select how to initialize the workspace on this device:"; font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
            Choice {
                objectName: "option0"
                Layout.fillWidth: true
                option: 0
                title: "Switch to New Account Library"
                badge: "RECOMMENDED"
                text: "Clears previous collections, custom tags, and favorites from the application interface, preparing for clean sync with the new account. Physical font files on your disk remain completely untouched."
            }
            Choice {
                objectName: "option1"
                Layout.fillWidth: true
                option: 1
                title: "Merge Local Library into New Account"
                text: "Retains all existing local collections, tags, and favorites, and links them to the new account."
            }
            Choice {
                objectName: "option2"
                Layout.fillWidth: true
                option: 2
                title: "Keep Local Library Only"
                text: "Preserves your current workspace exactly as it is, without syncing to the new cloud account."
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                FooterButton { objectName: "keepLocal"; label: "Keep Local Only"; onClicked: modal.choose(2) }
                Item { Layout.fillWidth: true }
                FooterButton { objectName: "applyChoice"; primary: true; label: modal.mainLabels[modal.selectedOption]; onClicked: modal.choose(modal.selectedOption) }
            }
        }
    }
}
