import QtQuick
import Kernova

Rectangle {
    id: copy
    property bool preferred: false
    property string label
    property string meta
    property string path
    property string version
    property string rawVersion
    signal makePreferred()
    function versionText(version) { return version ? version : "v1.0" }
    function versionTip(raw, version) { return "Version: " + (raw ? raw : (version ? version : "1.0")) }
    objectName: preferred ? "preferredRow" : "redundantRow"
    height: 44
    radius: Theme.radiusMd
    color: preferred ? Theme.colorSuccessBg : Theme.bgSubtle
    border.color: preferred ? Theme.colorSuccessBorder : Theme.borderSubtle
    DoctorPill {
        id: copyBadge
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        width: 76
        text: copy.label
        tint: copy.preferred ? Theme.colorSuccess : Theme.colorWarning
    }
    Column {
        anchors { left: copyBadge.right; leftMargin: 10; right: copyRight.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        Text { width: parent.width; elide: Text.ElideRight; text: copy.meta; font.family: Theme.fontUi; font.pixelSize: 11
               font.weight: Font.DemiBold; color: Theme.textPrimary }
        Text { width: parent.width; elide: Text.ElideMiddle; text: copy.path; font.family: Theme.fontMono; font.pixelSize: 10
               color: Theme.textMuted }
    }
    Row {
        id: copyRight
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 8
        DoctorPill {
            objectName: "versionBadge"
            anchors.verticalCenter: parent.verticalCenter
            text: copy.versionText(copy.version)
            toolTip: copy.versionTip(copy.rawVersion, copy.version)
            tint: Theme.colorInfo
        }
        DoctorTickBox {
            objectName: copy.preferred ? "preferredMark" : "makePreferredTick"
            anchors.verticalCenter: parent.verticalCenter
            checked: copy.preferred
            toolTip: copy.preferred ? "Preferred font (Kept in Library)" : "Click to set as Preferred font"
            onToggled: if (!copy.preferred) copy.makePreferred()
        }
        DoctorButton {
            objectName: "copyRevealButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "flat"; small: true; icon: "folder_open"
            toolTip: "Reveal in File Manager"
            onClicked: App.doctorCtrl.revealInExplorer(copy.path)
        }
    }
}
