import QtQuick
import QtQuick.Shapes
import ".."
import Kernova

Item {
    id: toggle
    property bool checked: false
    property bool isBusy: false
    property color activeColor: Theme.colorAccent
    property color disabledCheckedColor: Theme.textDisabled
    signal toggled(bool newState)

    implicitWidth: 32
    implicitHeight: 18

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? (toggle.enabled ? toggle.activeColor : toggle.disabledCheckedColor)
                              : Theme.bgActive
        border.color: toggle.checked ? "transparent" : Theme.borderColor
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Rectangle {
        id: thumb
        width: 12
        height: 12
        radius: 6
        y: (toggle.height - height) / 2
        x: toggle.checked ? 17 : 3
        color: Theme.colorWhite
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Shape {
            id: spinner
            anchors.centerIn: parent
            width: 8
            height: 8
            visible: toggle.isBusy
            ShapePath {
                strokeColor: toggle.activeColor
                strokeWidth: 1.5
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 4; centerY: 4; radiusX: 3.2; radiusY: 3.2; startAngle: 0; sweepAngle: 270 }
            }
            RotationAnimation on rotation {
                running: toggle.isBusy
                loops: Animation.Infinite
                from: 0; to: 360; duration: 750
            }
        }
    }

    function flip() {
        if (toggle.isBusy || !toggle.enabled)
            return
        toggle.checked = !toggle.checked
        toggle.toggled(toggle.checked)
    }

    // A Tab stop (a click does not take the focus, so focus here came from
    // the keyboard): Space flips it.
    activeFocusOnTab: true
    Keys.onSpacePressed: toggle.flip()
    FocusRing { shown: toggle.activeFocus; controlRadius: toggle.height / 2 }

    MouseArea {
        anchors.fill: parent
        enabled: toggle.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.flip()
    }
}
