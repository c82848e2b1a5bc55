import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// The specimen size control: a slider in whole pixels and a three-digit field.
Item {
    id: root
    property real value: 48
    property real from: 14
    property real to: 180
    property real stepSize: 1
    property real sliderWidth: 110
    property bool showUnit: true
    property string unit: "px"
    property bool editable: true
    property color activeColor: Theme.btnPrimaryBg
    property color trackColor: Theme.borderColor
    signal valueModified(real newValue)

    implicitWidth: row.implicitWidth
    implicitHeight: 28

    function setValue(newVal) {
        var v = Math.round(Number(newVal))
        if (isNaN(v))
            return
        v = Math.max(from, Math.min(to, v))
        value = v
        track.value = v
        valueModified(v)
    }

    function commitField() {
        var v = parseInt(field.text, 10)
        if (!isNaN(v))
            setValue(v)
        // Text that is not a number gives way to the current value.
        field.text = Qt.binding(function() { return String(Math.round(root.value)) })
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Slider {
            id: track
            width: root.sliderWidth
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            from: root.from
            to: root.to
            stepSize: root.stepSize
            value: root.value
            onMoved: {
                var v = Math.round(value)
                if (v !== root.value) {
                    root.value = v
                    root.valueModified(v)
                }
            }
            background: Rectangle {
                x: track.leftPadding
                y: track.topPadding + track.availableHeight / 2 - height / 2
                width: track.availableWidth
                height: 3
                radius: 1.5
                color: root.trackColor
                Rectangle {
                    width: track.visualPosition * parent.width
                    height: parent.height
                    radius: 1.5
                    color: root.activeColor
                }
            }
            handle: Rectangle {
                x: track.leftPadding + track.visualPosition * (track.availableWidth - width)
                y: track.topPadding + track.availableHeight / 2 - height / 2
                width: 12
                height: 12
                radius: 6
                color: Theme.bgSurface
                border.color: root.activeColor
                border.width: 2
            }
        }

        TextField {
            id: field
            width: 36
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.editable
            maximumLength: 3
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textPrimary
            padding: 2
            validator: IntValidator { bottom: Math.round(root.from); top: Math.round(root.to) }
            text: String(Math.round(root.value))
            background: Rectangle {
                radius: Theme.radiusSm
                color: Theme.bgInput
                border.color: field.activeFocus ? Theme.borderFocus : Theme.borderColor
            }
            Keys.onReturnPressed: { root.commitField(); focus = false }
            Keys.onEnterPressed: { root.commitField(); focus = false }
            onEditingFinished: root.commitField()
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showUnit
            text: root.unit
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
    }
}
