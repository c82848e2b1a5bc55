import QtQuick
import Kernova

// A row of the vault or the reports: badge, two lines, then the buttons
// given as children.
Rectangle {
    id: row
    property string badge
    property color tint: Theme.colorAccent
    property string title
    property string subtitle
    property string detail
    default property alias buttons: rowButtons.data
    height: detail.length > 0 ? 70 : 56
    radius: Theme.radiusLg
    color: Theme.bgSurface
    border.color: Theme.borderColor
    Rectangle {
        id: rowBadge
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        width: 38; height: 38; radius: 8
        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, Theme.isDark ? 0.22 : 0.12)
        Text { anchors.centerIn: parent; text: row.badge; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold
               color: Theme.isDark ? Qt.lighter(row.tint, 1.35) : Qt.darker(row.tint, 1.2) }
    }
    Column {
        anchors { left: rowBadge.right; leftMargin: 12; right: rowButtons.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 2
        Text { width: parent.width; elide: Text.ElideMiddle; text: row.title; font.family: Theme.fontUi; font.pixelSize: 13
               font.weight: Font.DemiBold; color: Theme.textPrimary }
        Text { width: parent.width; elide: Text.ElideRight; text: row.subtitle; font.family: Theme.fontUi; font.pixelSize: 11
               color: Theme.textMuted }
        Text { visible: row.detail.length > 0; width: parent.width; elide: Text.ElideRight; text: row.detail
               font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.colorDangerText }
    }
    Row {
        id: rowButtons
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 8
    }
}
