import QtQuick
import QtQuick.Controls
import ".."
import Kernova

MenuSeparator {
    implicitWidth: 220
    implicitHeight: 7
    topPadding: 3
    bottomPadding: 3
    leftPadding: 4
    rightPadding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.borderColor
    }
}
