import QtQuick
import ".."
import "../Components"

// Stands in for a view whose subsystem has not landed yet: says in plain
// words where the view will be that it is not available yet, and closes like
// a modal view.
Item {
    id: placeholder
    property string viewName: ""
    // What the user knows the view as.
    readonly property string title: ({
        AccountSwitchModal: "Account switch",
        AdvancedFilterDrawer: "Advanced filters",
        CloudSyncDiffModal: "Cloud snapshot comparison",
        CollectionSettingsModal: "Collection settings",
        CompareStudioModal: "Compare studio",
        DesignerFoundryStudioModal: "Designer and foundry index",
        FamilyDetailModal: "Family details",
        FirstLoginSyncModal: "Cloud backup",
        FontDoctorModal: "Font Doctor",
        FontGridView: "The font grid",
        FontImportModal: "Font import",
        FontLicenseNotesModal: "Licence notes",
        FontMatcherModal: "The font matcher",
        FontNotesModal: "Font notes",
        MissingFontsModal: "Missing fonts",
        NavigationSidebar: "The sidebar",
        PrintStudioModal: "Print studio",
        RightTaxonomySidebar: "Tags and classification",
        SettingsModal: "Preferences",
        SyncReportModal: "The restore report",
        SystemFontUninstallDialog: "Uninstalling system fonts",
        TagManagerModal: "The tag manager",
        TimedActivationModal: "Timed activation",
        TopToolbar: "The toolbar"
    })[viewName] || "This view"
    readonly property string notice: title + " is not available yet."
    property bool modal: true
    property string lastCall: ""
    signal closed()

    anchors.fill: parent

    function show(callName, args) {
        lastCall = callName + "(" + Array.prototype.map.call(args, function(a) { return JSON.stringify(a) }).join(", ") + ")" // qmllint disable
    }
    function close() { closed() }

    Keys.onEscapePressed: function(event) {
        if (modal)
            close()
        else
            event.accepted = false
    }

    Rectangle {
        anchors.fill: parent
        visible: placeholder.modal
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: placeholder.close() }
    }

    Rectangle {
        anchors.centerIn: parent
        visible: placeholder.modal
        width: Math.min(420, parent.width - 40)
        height: 150
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: Theme.borderColor
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: 8
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: placeholder.title
                font.family: Theme.fontUi
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "This part of Kernova is not available yet."
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textMuted
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80; height: 28; radius: Theme.btnRadius
                color: closeArea.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg
                Text {
                    anchors.centerIn: parent
                    text: "Close"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textPrimary
                }
                MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; onClicked: placeholder.close() }
            }
        }
    }

    // Region form: a quiet frame with the view's name.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        visible: !placeholder.modal
        radius: Theme.radiusLg
        color: "transparent"
        border.color: Theme.borderColor
        Row {
            anchors.centerIn: parent
            spacing: 6
            KernovaIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "info"
                size: 18
                iconColor: Theme.textMuted
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: placeholder.notice
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
        }
    }
}
