pragma ComponentBehavior: Bound

import QtQuick
import ".."
import Kernova

// The ruler overlay of the matcher's crop step: a line from the pivot A to
// the lever B measures how far a baseline (or, drawn steeply, a stem) leans.
// A positive tilt leans clockwise on screen.
Item {
    id: ruler
    property bool active: false
    property real fitScale: 1
    property real imgOriginX: 0
    property real imgOriginY: 0
    property real imgWidth: 0
    property real imgHeight: 0
    property real ptAX: 100
    property real ptAY: 200
    property real ptBX: 450
    property real ptBY: 200
    property bool hasPoints: true

    readonly property real rulerDx: ptBX - ptAX
    readonly property real rulerDy: ptBY - ptAY
    readonly property real rawAngleDegrees: (Math.abs(rulerDx) < 0.001 && Math.abs(rulerDy) < 0.001)
                                            ? 0 : Math.atan2(rulerDy, rulerDx) * 180 / Math.PI
    readonly property bool isVerticalMode: Math.abs(rulerDy) > Math.abs(rulerDx)
    readonly property real angleDegrees: {
        if (Math.abs(rulerDx) < 0.001 && Math.abs(rulerDy) < 0.001)
            return 0
        if (isVerticalMode)
            return rulerDy < 0 ? rawAngleDegrees + 90 : rawAngleDegrees - 90
        if (rulerDx >= 0)
            return rawAngleDegrees
        return rawAngleDegrees > 0 ? rawAngleDegrees - 180 : rawAngleDegrees + 180
    }
    readonly property real rulerLength: Math.sqrt(rulerDx * rulerDx + rulerDy * rulerDy)

    signal liveAngleChanged(real angle)
    signal straightenRequested(real angle)
    signal resetRequested()
    signal wheelZoomRequested(real angleDeltaY, real mouseX, real mouseY)
    signal panRequested(real deltaX, real deltaY)

    visible: active

    function resetRuler() {
        ptAX = Math.max(40, 0.2 * width)
        ptAY = 0.5 * height
        ptBX = Math.min(width - 40, 0.8 * width)
        ptBY = 0.5 * height
        hasPoints = true
    }
    function levelRuler() {
        var length = Math.max(80, rulerLength)
        if (isVerticalMode) {
            ptBX = ptAX
            ptBY = ptAY + (rulerDy < 0 ? -length : length)
        } else {
            ptBX = ptAX + (rulerDx < 0 ? -length : length)
            ptBY = ptAY
        }
    }
    function setAngle(deg) {
        var length = Math.max(150, rulerLength)
        ptBX = ptAX + length * Math.cos(deg * Math.PI / 180)
        ptBY = ptAY + length * Math.sin(deg * Math.PI / 180)
    }
    function initRulerNearCenter() { resetRuler() }
    function needsReset() { return !hasPoints || ptBX <= ptAX + 50 }

    Component.onCompleted: resetRuler()
    onActiveChanged: if (active && needsReset()) resetRuler()
    onWidthChanged: if (needsReset()) resetRuler()
    onHeightChanged: if (!hasPoints) resetRuler()
    onAngleDegreesChanged: guides.requestPaint()

    function clampX(x) { return Math.max(0, Math.min(width, x)) }
    function clampY(y) { return Math.max(0, Math.min(height, y)) }

    MouseArea {
        id: canvasArea
        anchors.fill: parent
        enabled: ruler.active
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        property real pressX: 0
        property real pressY: 0
        property bool drawing: false
        onPressed: function(mouse) {
            pressX = mouse.x
            pressY = mouse.y
            drawing = false
        }
        onPositionChanged: function(mouse) {
            if (pressedButtons & (Qt.RightButton | Qt.MiddleButton)) {
                ruler.panRequested(mouse.x - pressX, mouse.y - pressY)
                pressX = mouse.x
                pressY = mouse.y
                return
            }
            if (!drawing && Math.hypot(mouse.x - pressX, mouse.y - pressY) > 15) {
                drawing = true
                ruler.ptAX = pressX
                ruler.ptAY = pressY
            }
            if (drawing) {
                ruler.ptBX = ruler.clampX(mouse.x)
                ruler.ptBY = ruler.clampY(mouse.y)
                ruler.hasPoints = true
                ruler.liveAngleChanged(ruler.angleDegrees)
            }
        }
        onWheel: function(wheel) { ruler.wheelZoomRequested(wheel.angleDelta.y, wheel.x, wheel.y) }
    }

    Canvas {
        id: guides
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var vertical = ruler.isVerticalMode
            ctx.setLineDash([6, 4])
            ctx.strokeStyle = Theme.colorAccent
            // Horizontal guide through A.
            ctx.globalAlpha = vertical ? 0.35 : 1
            ctx.lineWidth = vertical ? 1 : 2
            ctx.beginPath(); ctx.moveTo(0, ruler.ptAY); ctx.lineTo(width, ruler.ptAY); ctx.stroke()
            // Vertical guide through A.
            ctx.globalAlpha = vertical ? 1 : 0.35
            ctx.lineWidth = vertical ? 2 : 1
            ctx.beginPath(); ctx.moveTo(ruler.ptAX, 0); ctx.lineTo(ruler.ptAX, height); ctx.stroke()
            ctx.setLineDash([])
            ctx.globalAlpha = 1
            ctx.lineWidth = 2
            ctx.beginPath(); ctx.moveTo(ruler.ptAX, ruler.ptAY); ctx.lineTo(ruler.ptBX, ruler.ptBY); ctx.stroke()
            var radius = Math.min(70, 0.4 * ruler.rulerLength)
            if (Math.abs(ruler.angleDegrees) > 0.3 && radius >= 15) {
                var reference = vertical ? (ruler.rulerDy < 0 ? -90 : 90)
                                         : (ruler.rulerDx >= 0 ? 0 : 180)
                var start = reference * Math.PI / 180
                var end = (reference + ruler.angleDegrees) * Math.PI / 180
                ctx.beginPath()
                ctx.arc(ruler.ptAX, ruler.ptAY, radius, Math.min(start, end), Math.max(start, end), false)
                ctx.stroke()
            }
        }
        Connections {
            target: ruler
            function onPtAXChanged() { guides.requestPaint() }
            function onPtAYChanged() { guides.requestPaint() }
            function onPtBXChanged() { guides.requestPaint() }
            function onPtBYChanged() { guides.requestPaint() }
        }
    }

    component Handle: Rectangle {
        id: handle
        property string label
        property bool isPivot: false
        width: 22; height: 22; radius: 11
        color: Theme.colorAccent
        border.color: Theme.colorWhite
        border.width: 2
        Text {
            anchors.left: parent.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: handle.label
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textPrimary
        }
        MouseArea {
            anchors.fill: parent
            enabled: ruler.active
            property real lastX: 0
            property real lastY: 0
            onPressed: function(mouse) {
                var p = mapToItem(ruler, mouse.x, mouse.y)
                lastX = p.x; lastY = p.y
            }
            onPositionChanged: function(mouse) {
                var p = mapToItem(ruler, mouse.x, mouse.y)
                var dx = ruler.clampX(p.x) - lastX
                var dy = ruler.clampY(p.y) - lastY
                lastX += dx; lastY += dy
                if (handle.isPivot) {
                    ruler.ptAX = ruler.clampX(ruler.ptAX + dx); ruler.ptAY = ruler.clampY(ruler.ptAY + dy)
                    ruler.ptBX = ruler.clampX(ruler.ptBX + dx); ruler.ptBY = ruler.clampY(ruler.ptBY + dy)
                } else {
                    ruler.ptBX = ruler.clampX(ruler.ptBX + dx); ruler.ptBY = ruler.clampY(ruler.ptBY + dy)
                    ruler.liveAngleChanged(ruler.angleDegrees)
                }
            }
        }
    }

    Handle { objectName: "pivotHandle"; isPivot: true; label: "Pivot (1)"; x: ruler.ptAX - 11; y: ruler.ptAY - 11 }
    Handle { objectName: "leverHandle"; label: "Rotate (2)"; x: ruler.ptBX - 11; y: ruler.ptBY - 11 }

    Rectangle {
        id: badge
        x: Math.max(0, Math.min(ruler.width - width, ruler.ptAX + 16))
        y: Math.max(0, ruler.ptAY - height - 24)
        width: badgeRow.implicitWidth + 16
        height: 30
        radius: Theme.radiusMd
        color: Theme.bgSurface
        border.color: Math.abs(ruler.angleDegrees) < 0.2 ? Theme.colorSuccess : Theme.colorWarning
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                objectName: "angleBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: (ruler.isVerticalMode ? "Stem: " : "Baseline: ") + (ruler.angleDegrees >= 0 ? "+" : "")
                      + ruler.angleDegrees.toFixed(1) + "°"
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Math.abs(ruler.angleDegrees) < 0.2 ? Theme.colorSuccess : Theme.colorWarning
            }
            Rectangle {
                objectName: "straightenButton"
                width: straightenText.implicitWidth + 12; height: 22; radius: Theme.radiusSm
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.colorAccent
                Text { id: straightenText; anchors.centerIn: parent; text: "Straighten"; color: Theme.textOnAccent
                       font.family: Theme.fontUi; font.pixelSize: 11 }
                MouseArea { anchors.fill: parent; onClicked: ruler.straightenRequested(ruler.angleDegrees) }
            }
            Rectangle {
                objectName: "resetButton"
                width: 22; height: 22; radius: Theme.radiusSm
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.bgSubtle
                Text { anchors.centerIn: parent; text: "↺"; color: Theme.textPrimary; font.pixelSize: 12 }
                MouseArea { anchors.fill: parent; onClicked: ruler.resetRequested() }
            }
        }
    }
}
