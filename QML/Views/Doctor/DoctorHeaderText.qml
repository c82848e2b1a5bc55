import QtQuick
import Kernova

Text {
    anchors.verticalCenter: parent.verticalCenter
    elide: Text.ElideRight
    font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold; font.letterSpacing: 0.5
    color: Theme.textMuted
}
