import QtQuick
import "../.."

// Placeholder until this step of the matcher lands.
Item {
    property var root: null
    Text {
        anchors.centerIn: parent
        text: "This step of the font matcher is not available yet."
        font.family: Theme.fontUi
        font.pixelSize: 14
        color: Theme.textMuted
    }
}
