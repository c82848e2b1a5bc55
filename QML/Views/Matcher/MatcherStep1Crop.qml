pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// Step 1 of the font matcher: load the sample, straighten and retouch it,
// and select and name its letters.
FocusScope {
    id: step
    property var root: null
    property int step1BottomBarHeight: 140
    property real selectionHue: 0.50
    readonly property color letterSelectionColor: Qt.hsla(selectionHue, 1.0, 0.5, 1.0)
    readonly property bool brushLike: App.matcherCtrl.currentTool === "brush" || App.matcherCtrl.currentTool === "eraser"

    focus: true

    function toast(msg) { if (root) root.showToast(msg, true) }
    function chooseTool(tool) {
        if (tool === "select" && App.matcherCtrl.currentTool === "ruler" && Math.abs(App.matcherCtrl.imageRotation) > 0.05) {
            App.matcherCtrl.applyDeskewAngle(-App.matcherCtrl.imageRotation)
            App.matcherCtrl.imageRotation = 0
            ruler.levelRuler()
        }
        App.matcherCtrl.currentTool = tool
    }
    function changeBrushSize(delta) {
        App.matcherCtrl.brushSize = Math.max(1, Math.min(100, App.matcherCtrl.brushSize + delta))
        toast("Brush Size: " + App.matcherCtrl.brushSize + "px")
    }

    Keys.onPressed: function(event) {
        if (!visible)
            return
        var ctrl = event.modifiers & Qt.ControlModifier
        if (ctrl) {
            if (event.key === Qt.Key_V) App.matcherCtrl.pasteFromClipboard()
            else if (event.key === Qt.Key_Z && (event.modifiers & Qt.ShiftModifier)) App.matcherCtrl.redo()
            else if (event.key === Qt.Key_Z) App.matcherCtrl.undo()
            else if (event.key === Qt.Key_Y) App.matcherCtrl.redo()
            else return
            event.accepted = true
            return
        }
        switch (event.key) {
        case Qt.Key_V: chooseTool("select"); toast("Letter Selection Mode (V)"); break
        case Qt.Key_R: chooseTool("ruler"); toast("Protractor Ruler Mode (R)"); break
        case Qt.Key_B: chooseTool("brush"); toast("Brush Selection Mode (B)"); break
        case Qt.Key_E: chooseTool("eraser"); toast("Eraser Mode (E)"); break
        case Qt.Key_BracketLeft: if (!brushLike) return; changeBrushSize(-2); break
        case Qt.Key_BracketRight: if (!brushLike) return; changeBrushSize(2); break
        default: return
        }
        event.accepted = true
    }

    // ---- Without an image: the drop zone ----
    Rectangle {
        objectName: "dropZone"
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 60)
        height: 280
        visible: !App.matcherCtrl.hasImage
        radius: Theme.radiusXl
        color: Theme.bgSurface
        border.color: drop.containsDrag ? Theme.colorAccent : Theme.borderColor
        border.width: 2
        DropArea {
            id: drop
            anchors.fill: parent
            onDropped: function(d) {
                if (d.hasUrls && d.urls.length > 0)
                    App.matcherCtrl.loadDroppedImage(d.urls[0].toString())
                else if (d.hasText)
                    App.matcherCtrl.loadDroppedImage(d.text)
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 12
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Drop Sample Image or Screenshot Here"
                   font.family: Theme.fontUi; font.pixelSize: 17; font.weight: Font.Bold; color: Theme.textPrimary }
            Text { anchors.horizontalCenter: parent.horizontalCenter
                   text: "Supports JPG, PNG, and WebP graphics from clipboard or disk"
                   font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                ToolButtonLabel { text: "Browse Image File..."; onClicked: App.matcherCtrl.openImageDialog() }
                ToolButtonLabel { text: "Paste from Clipboard (Ctrl+V)"; onClicked: App.matcherCtrl.pasteFromClipboard() }
            }
        }
    }

    // ---- With an image: toolbar, tip, canvas, letter strip ----
    Item {
        anchors.fill: parent
        visible: App.matcherCtrl.hasImage

        Flow {
            id: toolbar
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            spacing: 6
            ToolButtonLabel { text: "Change Image"; onClicked: App.matcherCtrl.openImageDialog() }
            ToolButtonLabel { text: "Paste from Clipboard (Ctrl+V)"; onClicked: App.matcherCtrl.pasteFromClipboard() }
            Repeater {
                model: [
                    { tool: "select", label: "V", tip: "Letter Select (V)" },
                    { tool: "brush", label: "B", tip: "Brush Tool (B) - Paint separator line directly on image" },
                    { tool: "eraser", label: "E", tip: "Eraser Tool (E) - Restore image pixels under brush" },
                    { tool: "ruler", label: "R", tip: "Protractor Ruler (R)" }
                ]
                delegate: ToolButtonLabel {
                    required property var modelData
                    text: modelData.label
                    toolTip: modelData.tip
                    checked: App.matcherCtrl.currentTool === modelData.tool
                    onClicked: step.chooseTool(modelData.tool)
                }
            }
            Row {
                visible: step.brushLike
                spacing: 4
                Repeater {
                    model: [2, 5, 10, 15, 25, 40, 60]
                    delegate: ToolButtonLabel {
                        required property int modelData
                        text: String(modelData)
                        toolTip: "Brush Size Options ([ or ] to resize)"
                        checked: App.matcherCtrl.brushSize === modelData
                        onClicked: App.matcherCtrl.brushSize = modelData
                    }
                }
                Slider {
                    width: 100; from: 1; to: 100; stepSize: 1
                    value: App.matcherCtrl.brushSize
                    onMoved: App.matcherCtrl.brushSize = value
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: App.matcherCtrl.brushSize + "px"
                       font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textPrimary }
            }
            Row {
                visible: App.matcherCtrl.currentTool === "brush"
                spacing: 4
                Text { anchors.verticalCenter: parent.verticalCenter
                       text: String(App.matcherCtrl.brushColor).toUpperCase()
                       font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textPrimary }
                ToolButtonLabel { text: "Auto-Match Background"
                                  toolTip: "Change Barrier Brush Paint Color (Alt+Click on image to sample)"
                                  onClicked: App.matcherCtrl.brushColor = App.matcherCtrl.autoBgColor }
                Repeater {
                    model: Theme.brushPalette
                    delegate: Rectangle {
                        required property string modelData
                        id: brushSwatch
                        width: 16; height: 16; radius: 8
                        anchors.verticalCenter: parent.verticalCenter
                        color: brushSwatch.modelData
                        border.width: Qt.colorEqual(App.matcherCtrl.brushColor, brushSwatch.modelData) ? 2 : 1
                        border.color: Qt.colorEqual(App.matcherCtrl.brushColor, brushSwatch.modelData) ? Theme.colorAccent
                                                                                         : Theme.borderColor
                        MouseArea { anchors.fill: parent; onClicked: App.matcherCtrl.brushColor = brushSwatch.modelData }
                    }
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Alt + Left Click on image to sample color"
                       font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted }
            }
            Row {
                visible: step.brushLike
                spacing: 4
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Tol: " + App.matcherCtrl.selectionTolerance
                       font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textPrimary }
                Repeater {
                    model: [{ t: "Strict (15)", v: 15 }, { t: "Default (32)", v: 32 }, { t: "Medium (50)", v: 50 },
                            { t: "Loose (75)", v: 75 }]
                    delegate: ToolButtonLabel {
                        required property var modelData
                        text: modelData.t
                        toolTip: "Wand Selection Tolerance"
                        onClicked: App.matcherCtrl.selectionTolerance = modelData.v
                    }
                }
                Slider {
                    width: 90; from: 1; to: 100; stepSize: 1
                    value: App.matcherCtrl.selectionTolerance
                    onMoved: App.matcherCtrl.selectionTolerance = value
                }
            }
            Row {
                spacing: 3
                Repeater {
                    model: [{ n: "Cyan", h: 0.52 }, { n: "Green", h: 0.33 }, { n: "Yellow", h: 0.16 },
                            { n: "Orange", h: 0.08 }, { n: "Red", h: 0.00 }, { n: "Magenta", h: 0.83 },
                            { n: "Blue", h: 0.60 }, { n: "Purple", h: 0.75 }]
                    delegate: Rectangle {
                        required property var modelData
                        id: hueSwatch
                        width: 14; height: 14; radius: 7
                        anchors.verticalCenter: parent.verticalCenter
                        color: Qt.hsla(hueSwatch.modelData.h, 1.0, 0.5, 1.0)
                        border.width: Math.abs(step.selectionHue - hueSwatch.modelData.h) < 0.05 ? 2 : 0
                        border.color: Theme.textPrimary
                        MouseArea { anchors.fill: parent; onClicked: step.selectionHue = hueSwatch.modelData.h }
                    }
                }
                Rectangle {
                    width: 80; height: 10; radius: 5
                    anchors.verticalCenter: parent.verticalCenter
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
                        function setHue(x) { step.selectionHue = Math.max(0, Math.min(1, x / width)) }
                        onPressed: function(m) { setHue(m.x) }
                        onPositionChanged: function(m) { setHue(m.x) }
                    }
                }
            }
            ToolButtonLabel { text: "−"; toolTip: "Zoom Out"; onClicked: App.matcherCtrl.zoomBy(0.85) }
            Text { text: Math.round(App.matcherCtrl.zoomLevel * 100) + "%"; font.family: Theme.fontUi; font.pixelSize: 11
                   color: Theme.textPrimary; height: 28; verticalAlignment: Text.AlignVCenter }
            ToolButtonLabel { text: "+"; toolTip: "Zoom In"; onClicked: App.matcherCtrl.zoomBy(1.15) }
            ToolButtonLabel { text: "1:1"; toolTip: "Reset Zoom (100%)"
                              onClicked: { App.matcherCtrl.zoomLevel = 1; App.matcherCtrl.panX = 0; App.matcherCtrl.panY = 0 } }
            ToolButtonLabel { text: "↶"; toolTip: "Undo (Ctrl+Z)"; enabled: App.matcherCtrl.canUndo
                              onClicked: App.matcherCtrl.undo() }
            ToolButtonLabel { text: "↷"; toolTip: "Redo (Ctrl+Y / Ctrl+Shift+Z)"; enabled: App.matcherCtrl.canRedo
                              onClicked: App.matcherCtrl.redo() }
            ToolButtonLabel { text: "⟲"; toolTip: "Clear Image Drawings & Restore Original"
                              onClicked: App.matcherCtrl.clearImageDrawings() }
            ToolButtonLabel { text: "◐"
                              toolTip: App.matcherCtrl.isCanvasDark ? "Switch to White Background" : "Switch to Black Background"
                              onClicked: App.matcherCtrl.isCanvasDark = !App.matcherCtrl.isCanvasDark }
        }

        Text {
            id: tipLine
            anchors { left: parent.left; right: parent.right; top: toolbar.bottom; margins: 8 }
            wrapMode: Text.WordWrap
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
            text: App.matcherCtrl.currentTool === "ruler"
                  ? "Protractor Ruler: Drag Pivot (1) to anchor baseline. Drag Rotate (2) to smoothly adjust rotation angle live."
                  : App.matcherCtrl.currentTool === "brush"
                  ? "Brush Mode: Paint barrier lines to cut touching letters. Alt+Click to sample color. Ctrl+Z to undo, Ctrl+Y to redo."
                  : App.matcherCtrl.currentTool === "eraser"
                  ? "Eraser Mode: Drag across drawn barrier lines to restore original image pixels. Ctrl+Z to undo, Ctrl+Y to redo."
                  : "Letter Selection Mode: Click letter stroke to select shape. Shift + Click to merge pieces. Ctrl+Z to undo, Ctrl+Y to redo."
        }

        Rectangle {
            id: canvasView
            objectName: "canvasView"
            anchors { left: parent.left; right: parent.right; top: tipLine.bottom; bottom: strip.top; margins: 8 }
            clip: true
            color: App.matcherCtrl.isCanvasDark ? "black" : "white"
            readonly property real fitScale: (App.matcherCtrl.sourceImageWidth > 0 && App.matcherCtrl.sourceImageHeight > 0)
                ? Math.min((width - 40) / App.matcherCtrl.sourceImageWidth, (height - 40) / App.matcherCtrl.sourceImageHeight)
                : 1
            // Screen pixels per sample pixel, capped: a tiny sample (one
            // pixel, say) would otherwise make every item sized by the scale
            // (the brush circle, the letter boxes) tens of thousands of
            // pixels wide, and the software renderer paints such items whole.
            readonly property real maxDisplayScale: 64
            readonly property real displayScale: Math.min(maxDisplayScale, fitScale * App.matcherCtrl.zoomLevel)
            // The largest size an item drawn over the canvas needs.
            readonly property real largestItem: Math.max(width, height)
            readonly property real shownWidth: App.matcherCtrl.sourceImageWidth * displayScale
            readonly property real shownHeight: App.matcherCtrl.sourceImageHeight * displayScale
            readonly property real shownX: (width - shownWidth) / 2 + App.matcherCtrl.panX
            readonly property real shownY: (height - shownHeight) / 2 + App.matcherCtrl.panY
            property var strokePoints: []

            function imagePoint(vx, vy) {
                return Qt.point(Math.round((vx - shownX) / shownWidth * App.matcherCtrl.sourceImageWidth),
                                Math.round((vy - shownY) / shownHeight * App.matcherCtrl.sourceImageHeight))
            }
            function wheelZoom(deltaY, px, py) {
                var old = App.matcherCtrl.zoomLevel
                var oldScale = displayScale
                var factor = Math.pow(1.15, deltaY / 120)
                App.matcherCtrl.zoomLevel = Math.max(0.05, Math.min(100, old * factor))
                // The picture grows by the scale shown, which stops at its cap.
                var ratio = oldScale > 0 ? displayScale / oldScale : 1
                if (Math.abs(ratio - 1) < 0.0001)
                    return
                var cx = width / 2 + App.matcherCtrl.panX
                var cy = height / 2 + App.matcherCtrl.panY
                App.matcherCtrl.panX = px - (px - cx) * ratio - width / 2
                App.matcherCtrl.panY = py - (py - cy) * ratio - height / 2
            }

            Image {
                id: shownImage
                x: canvasView.shownX
                y: canvasView.shownY
                width: canvasView.shownWidth
                height: canvasView.shownHeight
                source: App.matcherCtrl.sourceImageDataUrl
                cache: false  // a new address after every edit; old images are not kept
                smooth: true
                rotation: App.matcherCtrl.imageRotation

                Repeater {
                    model: App.matcherCtrl.extractedGlyphs
                    delegate: Item {
                        required property var modelData
                        id: letterBox
                        required property int index
                        readonly property real s: canvasView.displayScale
                        x: letterBox.modelData.boxX * s
                        y: letterBox.modelData.boxY * s
                        width: Math.max(8, letterBox.modelData.boxWidth * s)
                        height: Math.max(8, letterBox.modelData.boxHeight * s)
                        Rectangle {
                            anchors.fill: parent
                            color: Qt.rgba(Theme.colorAccent.r, Theme.colorAccent.g, Theme.colorAccent.b,
                                           letterBox.modelData.isActive ? 0.28 : 0.15)
                            border.color: Theme.colorAccent
                            border.width: letterBox.modelData.isActive ? 2.5 : 1.5
                        }
                        // The mask is a canvas of its item's size: one larger
                        // than the canvas view is left out (the box stays).
                        // Painted at most at the canvas's size and stretched
                        // over the letter's box: a canvas item holds a picture
                        // of its own size, and the tint stays on when zoomed in.
                        TintedMask {
                            id: letterMask
                            objectName: "letterMask"
                            width: Math.min(letterBox.width, canvasView.largestItem)
                            height: Math.min(letterBox.height, canvasView.largestItem)
                            transform: Scale {
                                xScale: letterBox.width / Math.max(1, letterMask.width)
                                yScale: letterBox.height / Math.max(1, letterMask.height)
                            }
                            source: letterBox.modelData.previewDataUrl
                            color: step.letterSelectionColor
                            opacity: 0.95
                        }
                        Rectangle {
                            anchors.bottom: parent.top
                            anchors.bottomMargin: 2
                            width: badgeText.implicitWidth + 8; height: 16; radius: 4
                            color: Theme.colorAccent
                            Text { id: badgeText; anchors.centerIn: parent; font.pixelSize: 10; color: Theme.textOnAccent
                                   text: letterBox.modelData.character.length > 0 ? letterBox.modelData.character : "#" + (letterBox.index + 1) }
                        }
                    }
                }
            }

            Canvas {
                id: strokePreview
                anchors.fill: parent
                onPaint: {
                    var ctx = getContext("2d")
                    ctx.reset()
                    var pts = canvasView.strokePoints
                    if (pts.length === 0)
                        return
                    var s = canvasView.displayScale
                    var eraser = App.matcherCtrl.currentTool === "eraser"
                    ctx.strokeStyle = eraser ? Theme.colorDanger : App.matcherCtrl.brushColor
                    ctx.fillStyle = ctx.strokeStyle
                    ctx.globalAlpha = eraser ? 0.55 : 0.85
                    ctx.lineWidth = Math.max(2, 2 * App.matcherCtrl.brushSize * s)
                    ctx.lineCap = "round"; ctx.lineJoin = "round"
                    function vx(p) { return canvasView.shownX + p.x * s }
                    function vy(p) { return canvasView.shownY + p.y * s }
                    if (pts.length === 1) {
                        ctx.beginPath(); ctx.arc(vx(pts[0]), vy(pts[0]), ctx.lineWidth / 2, 0, 2 * Math.PI); ctx.fill()
                        return
                    }
                    ctx.beginPath(); ctx.moveTo(vx(pts[0]), vy(pts[0]))
                    for (var i = 1; i < pts.length; ++i) ctx.lineTo(vx(pts[i]), vy(pts[i]))
                    ctx.stroke()
                }
            }

            Rectangle {
                id: brushCursor
                visible: step.brushLike && canvasArea.containsMouse
                // No larger than the canvas, and of no size while hidden.
                width: visible ? Math.min(canvasView.largestItem,
                                          Math.max(4, 2 * App.matcherCtrl.brushSize * canvasView.displayScale))
                               : 0
                height: width
                radius: width / 2
                color: "transparent"
                border.color: Theme.colorAccent
                x: canvasArea.mouseX - width / 2
                y: canvasArea.mouseY - height / 2
                Rectangle { anchors.centerIn: parent; width: 2; height: 2; color: Theme.colorAccent }
            }

            MouseArea {
                id: canvasArea
                anchors.fill: parent
                enabled: App.matcherCtrl.currentTool !== "ruler"
                hoverEnabled: true
                cursorShape: step.brushLike ? Qt.BlankCursor : Qt.CrossCursor
                acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                property real lastX: 0
                property real lastY: 0
                function clampedPoint(m) {
                    var p = canvasView.imagePoint(m.x, m.y)
                    return Qt.point(Math.max(0, Math.min(App.matcherCtrl.sourceImageWidth - 1, p.x)),
                                    Math.max(0, Math.min(App.matcherCtrl.sourceImageHeight - 1, p.y)))
                }
                onPressed: function(m) {
                    lastX = m.x; lastY = m.y
                    if (m.button !== Qt.LeftButton)
                        return
                    if (App.matcherCtrl.currentTool === "brush" && (m.modifiers & Qt.AltModifier)) {
                        var c = canvasView.imagePoint(m.x, m.y)
                        App.matcherCtrl.pickBrushColorAt(c.x, c.y)
                    } else if (step.brushLike) {
                        canvasView.strokePoints = [clampedPoint(m)]
                        strokePreview.requestPaint()
                    }
                }
                onPositionChanged: function(m) {
                    if (pressedButtons & (Qt.RightButton | Qt.MiddleButton)) {
                        App.matcherCtrl.panX = App.matcherCtrl.panX + (m.x - lastX)
                        App.matcherCtrl.panY = App.matcherCtrl.panY + (m.y - lastY)
                        lastX = m.x; lastY = m.y
                    } else if ((pressedButtons & Qt.LeftButton) && canvasView.strokePoints.length > 0) {
                        canvasView.strokePoints = canvasView.strokePoints.concat([clampedPoint(m)])
                        strokePreview.requestPaint()
                    }
                }
                onReleased: function(m) {
                    if (m.button !== Qt.LeftButton || canvasView.strokePoints.length === 0)
                        return
                    App.matcherCtrl.applyBrushStroke(canvasView.strokePoints, App.matcherCtrl.brushSize,
                                                 App.matcherCtrl.currentTool === "eraser",
                                                 (m.modifiers & Qt.ShiftModifier) || App.matcherCtrl.activeGlyphIndex >= 0)
                    canvasView.strokePoints = []
                    strokePreview.requestPaint()
                }
                onClicked: function(m) {
                    if (m.button !== Qt.LeftButton || App.matcherCtrl.currentTool !== "select")
                        return
                    if (m.x < canvasView.shownX || m.y < canvasView.shownY
                            || m.x > canvasView.shownX + canvasView.shownWidth
                            || m.y > canvasView.shownY + canvasView.shownHeight)
                        return
                    var p = canvasView.imagePoint(m.x, m.y)
                    App.matcherCtrl.pickShapeAt(p.x, p.y, (m.modifiers & Qt.ShiftModifier) !== 0)
                }
                onWheel: function(w) { canvasView.wheelZoom(w.angleDelta.y, w.x, w.y) }
            }

            // The crop rectangle the automatic segmentation reads: its
            // corners and edges drag it, its inside lets clicks through to
            // the letters.
            Item {
                id: cropOverlay
                objectName: "cropOverlay"
                readonly property real s: canvasView.displayScale
                visible: App.matcherCtrl.hasImage && App.matcherCtrl.currentTool === "select"
                         && Math.abs(App.matcherCtrl.imageRotation) < 0.05 && App.matcherCtrl.cropWidth > 0
                x: canvasView.shownX + App.matcherCtrl.cropX * s
                y: canvasView.shownY + App.matcherCtrl.cropY * s
                width: App.matcherCtrl.cropWidth * s
                height: App.matcherCtrl.cropHeight * s
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.color: Theme.accentOrange
                    border.width: 1.5
                    opacity: 0.9
                }
                // Moves the crop's sides by (dx, dy) image pixels: `sides`
                // holds "l", "t", "r", "b" for the ones that move.
                function dragSides(sides, startRect, dx, dy) {
                    var w = App.matcherCtrl.sourceImageWidth, h = App.matcherCtrl.sourceImageHeight
                    var left = startRect.x, top = startRect.y
                    var right = startRect.x + startRect.width, bottom = startRect.y + startRect.height
                    if (sides.indexOf("l") >= 0) left = Math.max(0, Math.min(right - 4, left + dx))
                    if (sides.indexOf("r") >= 0) right = Math.min(w, Math.max(left + 4, right + dx))
                    if (sides.indexOf("t") >= 0) top = Math.max(0, Math.min(bottom - 4, top + dy))
                    if (sides.indexOf("b") >= 0) bottom = Math.min(h, Math.max(top + 4, bottom + dy))
                    App.matcherCtrl.cropX = Math.round(left)
                    App.matcherCtrl.cropY = Math.round(top)
                    App.matcherCtrl.cropWidth = Math.round(right - left)
                    App.matcherCtrl.cropHeight = Math.round(bottom - top)
                }
                Repeater {
                    model: [
                        { sides: "lt", fx: 0, fy: 0 }, { sides: "rt", fx: 1, fy: 0 },
                        { sides: "lb", fx: 0, fy: 1 }, { sides: "rb", fx: 1, fy: 1 },
                        { sides: "t", fx: 0.5, fy: 0 }, { sides: "b", fx: 0.5, fy: 1 },
                        { sides: "l", fx: 0, fy: 0.5 }, { sides: "r", fx: 1, fy: 0.5 }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "cropHandle_" + modelData.sides
                        width: 10; height: 10; radius: 2
                        x: modelData.fx * cropOverlay.width - width / 2
                        y: modelData.fy * cropOverlay.height - height / 2
                        color: Theme.bgSurface
                        border.color: Theme.accentOrange
                        border.width: 1.5
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -3
                            cursorShape: parent.modelData.sides.length === 2
                                         ? (parent.modelData.sides === "lt" || parent.modelData.sides === "rb"
                                            ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor)
                                         : (parent.modelData.fx === 0.5 ? Qt.SizeVerCursor : Qt.SizeHorCursor)
                            property point start
                            property rect startRect
                            onPressed: function(m) {
                                start = mapToItem(canvasView, m.x, m.y)
                                startRect = Qt.rect(App.matcherCtrl.cropX, App.matcherCtrl.cropY,
                                                    App.matcherCtrl.cropWidth, App.matcherCtrl.cropHeight)
                            }
                            onPositionChanged: function(m) {
                                var p = mapToItem(canvasView, m.x, m.y)
                                cropOverlay.dragSides(parent.modelData.sides, startRect,
                                                      (p.x - start.x) / cropOverlay.s, (p.y - start.y) / cropOverlay.s)
                            }
                        }
                    }
                }
            }

            ProtractorRuler {
                id: ruler
                objectName: "ruler"
                anchors.fill: parent
                active: App.matcherCtrl.currentTool === "ruler"
                fitScale: canvasView.fitScale
                imgOriginX: canvasView.shownX
                imgOriginY: canvasView.shownY
                imgWidth: canvasView.shownWidth
                imgHeight: canvasView.shownHeight
                onStraightenRequested: function(deg) {
                    if (Math.abs(deg) <= 0.05)
                        return
                    var oldPanX = App.matcherCtrl.panX, oldPanY = App.matcherCtrl.panY
                    var oldZoom = App.matcherCtrl.zoomLevel, oldFit = canvasView.fitScale
                    var relX = ptAX - (canvasView.width / 2 + oldPanX)
                    var relY = ptAY - (canvasView.height / 2 + oldPanY)
                    App.matcherCtrl.applyDeskewAngle(deg)
                    App.matcherCtrl.imageRotation = 0
                    if (canvasView.fitScale > 0)
                        App.matcherCtrl.zoomLevel = oldZoom * oldFit / canvasView.fitScale
                    var r = -deg * Math.PI / 180
                    var relX2 = relX * Math.cos(r) - relY * Math.sin(r)
                    var relY2 = relX * Math.sin(r) + relY * Math.cos(r)
                    App.matcherCtrl.panX = oldPanX - (relX2 - relX)
                    App.matcherCtrl.panY = oldPanY - (relY2 - relY)
                    levelRuler()
                }
                onResetRequested: { App.matcherCtrl.resetRotation(); resetRuler() }
                onWheelZoomRequested: function(dy, mx, my) { canvasView.wheelZoom(dy, mx, my) }
                onPanRequested: function(dx, dy) {
                    App.matcherCtrl.panX = App.matcherCtrl.panX + dx
                    App.matcherCtrl.panY = App.matcherCtrl.panY + dy
                }
            }
        }

        Rectangle {
            id: strip
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: step.step1BottomBarHeight
            color: Theme.bgSurface
            border.color: Theme.borderColor

            MouseArea {
                objectName: "stripSplitter"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 6
                cursorShape: Qt.SizeVerCursor
                property real startY: 0
                onPressed: function(m) { startY = m.y }
                onPositionChanged: function(m) {
                    step.step1BottomBarHeight = Math.max(90, Math.min(step.height - 120,
                                                                      step.step1BottomBarHeight - (m.y - startY)))
                }
                onDoubleClicked: step.step1BottomBarHeight = step.step1BottomBarHeight > 160
                                 ? 140 : Math.min(step.height - 120, 260)
            }

            Row {
                id: stripHeader
                anchors { left: parent.left; top: parent.top; margins: 10 }
                spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter
                       text: "Selected Letters (" + App.matcherCtrl.extractedGlyphs.length + "):"
                       font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold; color: Theme.textPrimary }
                TextField {
                    id: wordField
                    objectName: "wordField"
                    width: 180
                    placeholderText: "Type word..."
                    text: App.matcherCtrl.predictedWord
                    onTextEdited: if (activeFocus && text !== App.matcherCtrl.predictedWord) App.matcherCtrl.distributeWord(text)
                    onAccepted: if (text.length > 0) App.matcherCtrl.distributeWord(text)
                }
                ToolButtonLabel { text: "Assign"; onClicked: if (wordField.text.length > 0) App.matcherCtrl.distributeWord(wordField.text) }
                ToolButtonLabel {
                    objectName: "matchFontsButton"
                    text: "Match Fonts"
                    enabled: App.matcherCtrl.extractedGlyphs.length > 0
                    onClicked: App.matcherCtrl.currentStep = 3
                }
            }

            Text {
                anchors.centerIn: parent
                visible: App.matcherCtrl.extractedGlyphs.length === 0
                text: "No letters selected yet. Click letter strokes on the image above to select shapes."
                font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted
            }

            ListView {
                anchors { left: parent.left; right: parent.right; top: stripHeader.bottom; bottom: parent.bottom
                          margins: 8 }
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: App.matcherCtrl.extractedGlyphs
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    height: Math.max(68, Math.min(260, step.step1BottomBarHeight - 56))
                    width: Math.max(66, Math.min(240, 0.95 * height))
                    radius: Theme.radiusMd
                    color: Theme.bgCard
                    border.color: modelData.isActive ? Theme.colorAccent : Theme.borderColor
                    MouseArea { anchors.fill: parent; onClicked: App.matcherCtrl.setActiveGlyphIndex(card.modelData.index) }
                    Text { anchors { left: parent.left; top: parent.top; margins: 4 }
                           text: "#" + (card.index + 1) + (card.modelData.shapeCount > 1 ? " (" + card.modelData.shapeCount + ")" : "")
                           font.pixelSize: 10; color: Theme.textMuted }
                    Text { anchors { right: parent.right; top: parent.top; margins: 4 }
                           text: "✕"; font.pixelSize: 10; color: Theme.colorDanger
                           MouseArea { anchors.fill: parent; onClicked: App.matcherCtrl.removeGlyph(card.index) } }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: charField.top
                                  margins: 4; topMargin: 18 }
                        color: "white"
                        Image { anchors.fill: parent; anchors.margins: 3; fillMode: Image.PreserveAspectFit
                                source: card.modelData.previewDataUrl }
                    }
                    TextField {
                        id: charField
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 4 }
                        height: 24
                        horizontalAlignment: Text.AlignHCenter
                        maximumLength: 2
                        text: card.modelData.character
                        onTextEdited: if (text !== card.modelData.character) App.matcherCtrl.updateGlyphCharacter(card.index, text)
                    }
                }
            }
        }
    }

    component ToolButtonLabel: Rectangle {
        id: tb
        property string text
        property string toolTip
        property bool checked: false
        signal clicked()
        width: tbText.implicitWidth + 16
        height: 28
        radius: Theme.radiusSm
        opacity: enabled ? 1 : 0.4
        color: checked ? Theme.colorAccent : (tbArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
        Text { id: tbText; anchors.centerIn: parent; text: tb.text; font.family: Theme.fontUi; font.pixelSize: 11
               color: tb.checked ? Theme.textOnAccent : Theme.textPrimary }
        MouseArea { id: tbArea; anchors.fill: parent; hoverEnabled: true; onClicked: tb.clicked() }
        KernovaToolTip {
            shown: tb.toolTip.length > 0 && tbArea.containsMouse
            text: tb.toolTip
        }
    }
}
