pragma ComponentBehavior: Bound

import QtQuick
import ".."
import Kernova

// A compact colour chooser: swatches, a hue bar, a brightness bar and a
// hexadecimal field. `picked` reports every choice.
Row {
    id: picker
    property color value: Theme.inkDark
    property var swatches: []
    signal picked(color colour)
    spacing: 4

    function choose(c) { picked(c) }

    Repeater {
        model: picker.swatches
        delegate: Rectangle {
            required property string modelData
            width: 20; height: 20; radius: 10
            color: modelData
            border.width: 1
            border.color: Theme.borderColor
            MouseArea { anchors.fill: parent; onClicked: picker.choose(parent.modelData) }
        }
    }
    // Hue at full saturation, keeping the current lightness.
    Rectangle {
        objectName: "hueBar"
        width: 70; height: 20; radius: 4
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.hsva(0, 1, 1, 1) }
            GradientStop { position: 0.17; color: Qt.hsva(1 / 6, 1, 1, 1) }
            GradientStop { position: 0.33; color: Qt.hsva(2 / 6, 1, 1, 1) }
            GradientStop { position: 0.5; color: Qt.hsva(3 / 6, 1, 1, 1) }
            GradientStop { position: 0.67; color: Qt.hsva(4 / 6, 1, 1, 1) }
            GradientStop { position: 0.83; color: Qt.hsva(5 / 6, 1, 1, 1) }
            GradientStop { position: 1.0; color: Qt.hsva(0, 1, 1, 1) }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: function(mouse) {
                var l = picker.value.hslLightness > 0.05 && picker.value.hslLightness < 0.95 ? picker.value.hslLightness : 0.5
                picker.choose(Qt.hsla(Math.max(0, Math.min(1, mouse.x / width)), 0.8, l, 1))
            }
        }
    }
    // Brightness of the current hue, from black to white.
    Rectangle {
        objectName: "brightnessBar"
        width: 70; height: 20; radius: 4
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.hsva(0, 0, 0, 1) }
            GradientStop { position: 0.5; color: Qt.hsla(Math.max(0, picker.value.hslHue), Math.max(0, picker.value.hslSaturation), 0.5, 1) }
            GradientStop { position: 1.0; color: Qt.hsva(0, 0, 1, 1) }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: function(mouse) {
                picker.choose(Qt.hsla(Math.max(0, picker.value.hslHue), Math.max(0, picker.value.hslSaturation),
                                      Math.max(0, Math.min(1, mouse.x / width)), 1))
            }
        }
    }
    DetailField {
        width: 84
        text: String(picker.value)
        onTextEdited: if (/^#[0-9a-fA-F]{6}$/.test(text)) picker.choose(text)
    }
}
