pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../../Components"
import Kernova

// One issue group: header, explanation and its font table.
Rectangle {
    id: groupCard
    required property var modelData
    required property int index
    property real listHeight: 400
    readonly property var group: modelData
    // Set by the view: whether the group is folded, the paths of its ticked
    // fonts and the height its font table gets.
    property bool collapsed: false
    property var ticked: []
    property real tableHeight: 0
    // The explanation's height while it shows, for the table's height.
    readonly property real explanationHeight: explanation.visible ? explanation.height : 0
    readonly property int tickedCount: ticked.length
    readonly property bool allTicked: tickedCount === group.fonts.length
    signal toggleCollapsedRequested()
    signal healRequested()
    signal isolateRequested()
    signal toggleAllRequested()
    signal tickRequested(string path, bool on)
    signal isolateFontRequested(var font)
    signal revealRequested(string path)
    objectName: "issueGroup_" + group.issueCode
    height: groupHeader.height + (collapsed ? 0 : explanation.height + 12 + tableHeight + 12)
    radius: Theme.radiusLg
    color: Theme.bgSurface
    border.color: Theme.borderColor
    clip: true

    Item {
        id: groupHeader
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        MouseArea { anchors.fill: parent; onClicked: groupCard.toggleCollapsedRequested() }
        Row {
            anchors { left: parent.left; leftMargin: 12; right: groupButtons.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
            spacing: 10
            KernovaIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: groupCard.collapsed ? "chevron_right" : "expand_more"; size: 20; iconColor: Theme.textMuted
            }
            DoctorPill {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "groupBadge"
                text: groupCard.group.isFatal ? "FATAL" : "REPAIRABLE"
                tint: groupCard.group.isFatal ? Theme.colorDanger : Theme.colorWarning
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 30 - 100 - 20
                Text {
                    objectName: "groupTitle"
                    width: parent.width; elide: Text.ElideRight
                    text: groupCard.group.issueTitle; font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "groupCode"
                    width: parent.width; elide: Text.ElideRight
                    text: groupCard.group.issueCode + "  •  " + Theme.counted(groupCard.group.fonts.length, "Font")
                    font.family: Theme.fontMono; font.pixelSize: 10; color: Theme.textMuted
                }
            }
        }
        Row {
            id: groupButtons
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            DoctorButton {
                objectName: "healButton"
                visible: groupCard.group.isRepairable
                small: true; kind: "primary"; icon: "healing"
                text: "Heal (" + groupCard.tickedCount + ")"
                onClicked: groupCard.healRequested()
            }
            DoctorButton {
                objectName: "isolateButton"
                small: true; kind: "danger"; icon: "shield"
                text: "Isolate (" + groupCard.tickedCount + ")"
                onClicked: groupCard.isolateRequested()
            }
        }
    }

    Rectangle {
        id: explanation
        objectName: "explanation"
        visible: !groupCard.collapsed
        anchors { left: parent.left; right: parent.right; top: groupHeader.bottom; leftMargin: 12; rightMargin: 12 }
        height: explanationColumn.implicitHeight + 16
        radius: Theme.radiusMd
        color: Theme.bgSubtle
        Column {
            id: explanationColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            spacing: 4
            Text {
                visible: text.length > 0
                width: parent.width; wrapMode: Text.WordWrap
                text: groupCard.group.fullExplanation; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
            }
            Text {
                width: parent.width; wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: "Recommended Action: " + groupCard.group.prescription
                font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.colorAccentText
            }
        }
    }

    Rectangle {
        id: table
        objectName: "fontTable"
        visible: !groupCard.collapsed
        anchors { left: parent.left; right: parent.right; top: explanation.bottom; leftMargin: 12; rightMargin: 12; topMargin: 12 }
        height: groupCard.tableHeight
        radius: Theme.radiusMd
        color: "transparent"
        border.color: Theme.borderColor
        clip: true
        readonly property real formatX: width * 0.42
        readonly property real pathX: width * 0.58
        readonly property real revealX: width - 64

        Rectangle {
            id: tableHeader
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 1 }
            height: 33
            color: Theme.bgSubtle
            DoctorTickBox {
                objectName: "masterTick"
                anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                checked: groupCard.allTicked
                partial: groupCard.tickedCount > 0
                toolTip: groupCard.allTicked ? "Deselect All in Group" : "Select All in Group"
                onToggled: groupCard.toggleAllRequested()
            }
            DoctorHeaderText { objectName: "affectedHeader"; x: 40; width: table.formatX - 44
                         text: "AFFECTED FONT (" + groupCard.tickedCount + "/" + groupCard.group.fonts.length + ")" }
            DoctorHeaderText { x: table.formatX; width: table.pathX - table.formatX - 4; text: "STATUS / FORMAT" }
            DoctorHeaderText { x: table.pathX; width: table.revealX - table.pathX - 4; text: "FILE LOCATION ON DISK" }
            DoctorHeaderText { x: table.revealX; width: 60; text: "REVEAL" }
        }
        ListView {
            id: fontRows
            objectName: "fontRows"
            anchors { left: parent.left; right: parent.right; top: tableHeader.bottom; bottom: parent.bottom; margins: 1 }
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: groupCard.group.fonts
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Item {
                id: fontRow
                required property var modelData
                readonly property bool failed: modelData.healStatus === "FAILED"
                objectName: "fontRow"
                width: fontRows.width
                height: 36
                Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.borderSubtle }
                DoctorTickBox {
                    objectName: "fontTick"
                    anchors { left: parent.left; leftMargin: 9; verticalCenter: parent.verticalCenter }
                    checked: groupCard.ticked.indexOf(fontRow.modelData.filePath) >= 0
                    onToggled: groupCard.tickRequested(fontRow.modelData.filePath, !checked)
                }
                Text {
                    x: 39; width: table.formatX - 44
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: fontRow.modelData.family + " " + fontRow.modelData.style
                    font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.textPrimary
                }
                Row {
                    x: table.formatX - 1
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    DoctorPill { objectName: "formatBadge"; text: fontRow.modelData.format ? fontRow.modelData.format : "OTF"; tint: Theme.colorInfo }
                    DoctorPill {
                        objectName: "failedBadge"
                        visible: fontRow.failed
                        text: "FAILED"
                        tint: Theme.colorDanger
                        toolTip: fontRow.modelData.failReason ? fontRow.modelData.failReason : "Repair failed. Check file lock or isolate font."
                    }
                    DoctorButton {
                        objectName: "flagButton"
                        visible: fontRow.failed
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22; height: 22; kind: "danger"; icon: "flag"; small: true
                        toolTip: "Isolate to Quarantine Vault"
                        onClicked: groupCard.isolateFontRequested(fontRow.modelData)
                    }
                }
                Text {
                    id: pathText
                    objectName: "pathText"
                    x: table.pathX - 1; width: table.revealX - table.pathX - 8
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideMiddle
                    text: fontRow.modelData.filePath
                    font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textMuted
                    MouseArea { id: pathArea; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                    KernovaToolTip {
                        shown: pathArea.containsMouse
                        text: fontRow.modelData.filePath
                    }
                }
                DoctorButton {
                    objectName: "revealButton"
                    x: table.revealX + 4
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "flat"; small: true; icon: "folder_open"
                    toolTip: "Reveal in File Manager"
                    onClicked: groupCard.revealRequested(fontRow.modelData.filePath)
                }
            }
        }
    }
}
