import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// The round on/off control of a font card: a check mark when active, a
// spinner while an activation is in flight, and a right-click that asks for
// the timed activation dialog. The owner decides what a toggle does and may
// set `checked` back.
Item {
    id: circle

    property bool checked: false
    property bool isBusy: false
    property color activeColor: Theme.colorAccent
    property color inactiveBorderColor: Theme.borderColor
    property color hoverBorderColor: Theme.colorAccent
    property color disabledColor: Theme.textDisabled
    property string customTooltip: ""

    signal toggled(bool newState)
    signal rightClicked()

    readonly property bool hovered: mouse.containsMouse
    readonly property bool interactive: enabled && !isBusy
    readonly property string tooltipText: customTooltip.length > 0 ? customTooltip
        : !enabled ? "Core System Font \u2014 Protected"
        : isBusy ? "Processing..."
        : checked ? "Deactivate Font (Right-click for timer)"
        : "Activate Font (Right-click for timer)"

    implicitWidth: 18
    implicitHeight: 18

    scale: mouse.pressed && interactive ? 0.90 : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }

    // Left and right clicks; ignored while disabled or busy.
    function handleClick(button) {
        if (!interactive)
            return
        if (button === Qt.RightButton) {
            rightClicked()
            return
        }
        checked = !checked
        toggled(checked)
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        border.width: 1.5
        color: circle.checked ? (!circle.enabled ? circle.disabledColor
                                 : circle.hovered ? Theme.colorAccentHover : circle.activeColor)
                              : (circle.hovered && circle.interactive ? Theme.accentOrangeBg : "transparent")
        border.color: circle.checked ? color
                                     : (circle.hovered && circle.interactive ? circle.hoverBorderColor
                                                                             : circle.inactiveBorderColor)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    Canvas {
        id: checkMark
        objectName: "checkMark"
        anchors.fill: parent
        visible: circle.checked && !circle.isBusy
        property color stroke: Theme.textOnAccent
        onStrokeChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var sx = width / 18, sy = height / 18
            ctx.strokeStyle = stroke
            ctx.lineWidth = 1.8
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(5.2 * sx, 9.2 * sy)
            ctx.lineTo(7.8 * sx, 12.0 * sy)
            ctx.lineTo(12.8 * sx, 6.4 * sy)
            ctx.stroke()
        }
    }

    Canvas {
        id: spinner
        objectName: "spinner"
        width: 12
        height: 12
        anchors.centerIn: parent
        visible: circle.isBusy
        property color stroke: circle.checked ? Theme.textOnAccent : circle.activeColor
        onStrokeChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = stroke
            ctx.lineWidth = 1.8
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(6, 6, 4.2, 0, 1.5 * Math.PI, false)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 700
            loops: Animation.Infinite
            running: circle.isBusy
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        cursorShape: circle.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: function(event) { circle.handleClick(event.button) }
    }

    KernovaToolTip {
        shown: mouse.containsMouse
        delay: 300
        text: circle.tooltipText
    }
}
