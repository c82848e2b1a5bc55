pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kernova

// The audit reports tab: the reports the scans and repairs wrote.
Item {
    Item {
        id: reportsHead
        anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
        height: 34
        Text {
            objectName: "reportsHeader"
            anchors { left: parent.left; right: reportsOpen.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            text: Theme.counted(App.doctorCtrl.reports.length, "Audit Log Certificate") + " Recorded"
            font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary
        }
        DoctorButton {
            id: reportsOpen
            objectName: "openReportsButton"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            icon: "folder_open"; text: "Open Reports Directory"
            onClicked: App.doctorCtrl.openReportsFolder()
        }
    }
    DoctorEmptyState {
        objectName: "reportsEmpty"
        anchors.topMargin: reportsHead.height
        visible: App.doctorCtrl.reports.length === 0
        icon: "description"
        title: "No Diagnostic Reports Recorded Yet"
        message: "Run a deep scan or auto-healing operation to generate persistent diagnostic logs."
    }
    ListView {
        id: reportList
        objectName: "reportList"
        visible: App.doctorCtrl.reports.length > 0
        anchors { left: parent.left; right: parent.right; top: reportsHead.bottom; bottom: parent.bottom; topMargin: 10 }
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: App.doctorCtrl.reports
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: DoctorListRow {
            id: reportRow
            required property var modelData
            width: reportList.width - 10
            badge: "LOG"
            tint: Theme.colorInfo
            title: modelData.title
            subtitle: modelData.date + " • " + modelData.fileSize
            DoctorPill { text: reportRow.modelData.opType; tint: Theme.colorInfo; anchors.verticalCenter: parent.verticalCenter }
            DoctorPill { text: reportRow.modelData.status; tint: Theme.colorSuccess; anchors.verticalCenter: parent.verticalCenter }
            DoctorButton { objectName: "viewReportButton"; small: true; icon: "visibility"; text: "View Document"
                           onClicked: App.doctorCtrl.openReportFile(reportRow.modelData.filePath) }
        }
    }
}
