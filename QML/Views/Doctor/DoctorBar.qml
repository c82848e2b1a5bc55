import QtQuick
import Kernova

Rectangle {
    id: bar
    property real value: 0
    property color fill: Theme.colorAccent
    height: 6; radius: 3
    color: Theme.bgSubtle
    Rectangle {
        objectName: "barFill"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: parent.width * Math.max(0, Math.min(100, bar.value)) / 100
        radius: 3
        color: bar.fill
    }
}
