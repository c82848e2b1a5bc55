import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// Confirmation before a batch activation or deactivation of many families.
ModalScaffold {
    id: dialog
    fadeDuration: 180
    property int batchCount: 0
    property bool isActivating: true
    signal confirmed(bool proceed)


    function openForBatch(count, activating) {
        batchCount = count
        isActivating = activating
        isOpen = true
        forceActiveFocus()
    }
    function closeDialog() { isOpen = false }
    function answer(proceed) {
        if (!isOpen)
            return
        confirmed(proceed)
        closeDialog()
    }

    function answerEscape() { answer(false) }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.answer(false)
        }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 40)
        height: body.implicitHeight + 48
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: Theme.borderColor
        scale: dialog.isOpen ? 1 : 0.97
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        MouseArea { anchors.fill: parent }

        Column {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 14

            Row {
                spacing: 12
                width: parent.width
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: Theme.colorWarningBg
                    border.color: Theme.colorWarningBorder
                    KernovaIcon {
                        anchors.centerIn: parent
                        name: "warning"
                        size: 22
                        iconColor: Theme.colorWarning
                    }
                }
                Column {
                    width: parent.width - 52 - 30
                    spacing: 2
                    Text {
                        text: "High Volume Batch Warning"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: (dialog.isActivating ? "Batch activation" : "Batch deactivation")
                              + " of " + Theme.counted(dialog.batchCount, "font family", "font families")
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textMuted
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "\u2715"
                    font.pixelSize: 14
                    color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        anchors.margins: -6
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.answer(false)
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: "You are about to " + (dialog.isActivating ? "activate " : "deactivate ")
                      + dialog.batchCount + " font families at once."
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Operating on more than 300 fonts simultaneously can overwhelm the system's font configuration and cause application instability. Kernova will safely process this batch in an orderly background queue to protect system performance."
                font.family: Theme.fontUi
                font.pixelSize: 12
                lineHeight: 1.3
                color: Theme.textSecondary
            }
            Rectangle {
                height: 24
                width: badgeRow.implicitWidth + 16
                radius: 12
                color: Theme.colorSuccessBg
                border.color: Theme.colorSuccessBorder
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    KernovaIcon { anchors.verticalCenter: parent.verticalCenter; name: "verified_user"; size: 13; iconColor: Theme.colorSuccessText }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "SAFE BATCH QUEUE ACTIVE"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        font.letterSpacing: 0.6
                        color: Theme.colorSuccessText
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    label: "Cancel"
                    onClicked: dialog.answer(false)
                }
                DialogButton {
                    label: "Proceed with Queue"
                    primary: true
                    onClicked: dialog.answer(true)
                }
            }
        }
    }
}
