import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    width: 1380
    height: 880
    visible: true
    title: "Kernova"
    Label { anchors.centerIn: parent; text: "Kernova" }
}
