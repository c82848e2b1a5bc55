import QtQuick
import QtQuick.Controls
import ".."
import Kernova

MenuItem {
    id: item
    implicitWidth: 220
    implicitHeight: 27
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0

    readonly property bool lit: (item.hovered || item.highlighted) && item.enabled
    readonly property string shortcutText: {
        if (!item.action || item.action.shortcut === undefined || item.action.shortcut === null)
            return ""
        return String(item.action.shortcut)
    }

    indicator: KernovaIcon {
        x: item.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: item.checkable && item.checked
        name: "check"
        size: 14
        iconColor: item.lit ? Theme.colorWhite : Theme.colorAccent
    }

    arrow: KernovaIcon {
        x: item.width - width - item.rightPadding + 4
        anchors.verticalCenter: parent.verticalCenter
        visible: item.subMenu !== null
        name: "chevron_right"
        size: 14
        iconColor: item.lit ? Theme.colorWhite : Theme.textMuted
    }

    contentItem: Item {
        implicitHeight: 27
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: item.checkable ? 20 : 0
            anchors.right: shortcutLabel.left
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: (item.lit || item.checked) ? Font.DemiBold : Font.Normal
            color: !item.enabled ? Theme.textDisabled
                 : item.lit ? Theme.colorWhite
                 : item.checked ? Theme.colorAccent : Theme.textPrimary
        }
        Text {
            id: shortcutLabel
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.rightMargin: item.subMenu ? 16 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            visible: text.length > 0
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: item.lit ? Theme.colorWhite : Theme.textMuted
        }
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: item.lit ? Theme.colorAccent : "transparent"
    }
}
