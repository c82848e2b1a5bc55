import QtQuick
import ".."
import "../Components"

// Stands in for a view whose subsystem has not landed yet: shows the view's
// name where the view will be, and closes like a modal view.
Item {
    id: placeholder
    property string viewName: ""
    property bool modal: true
    property string lastCall: ""
    signal closed()

    anchors.fill: parent

    function show(callName, args) {
        lastCall = callName + "(" + Array.prototype.map.call(args, function(a) { return JSON.stringify(a) }).join(", ") + ")"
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
                anchors.horizontalCenter: parent.horizontalCenter
                text: placeholder.viewName
                font.family: Theme.fontUi
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: placeholder.lastCall
                font.family: Theme.fontUi
                font.pixelSize: 11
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
                name: "widgets"
                size: 22
                iconColor: Theme.textMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: placeholder.viewName
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
        }
    }
}
