import QtQuick
import QtQuick.Controls
import ".."
import Kernova

Menu {
    id: menu
    property real menuWidth: 220

    padding: 5
    implicitWidth: menuWidth
    delegate: KernovaMenuItem { width: menu.menuWidth - menu.leftPadding - menu.rightPadding } // qmllint disable

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        spacing: 2
        currentIndex: menu.currentIndex
    }

    background: Rectangle {
        implicitWidth: menu.menuWidth
        color: Theme.bgSurface
        border.color: Theme.borderColor
        radius: Theme.radiusLg
    }
}
