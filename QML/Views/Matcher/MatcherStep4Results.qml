pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../.."
import "../../Components"
import Kernova

// Step 3 of the font matcher (controller step 4): the run's progress, then
// the ranked candidates beside a workspace where a candidate's text lies
// over the sample image.
FocusScope {
    id: step
    property var root: null

    // ---- View state (lives as long as the view) ----
    property string matchCustomText: App.matcherCtrl.predictedWord.length > 0 ? App.matcherCtrl.predictedWord : "ABC"
    property real matchFontSize: App.matcherCtrl.sampleGlyphHeight > 12 ? App.matcherCtrl.sampleGlyphHeight : 52
    property string activeLayer: "font"
    property bool showFullSourceImage: true
    property real imgLayerX: 0
    property real imgLayerY: 0
    property real imgLayerScale: 1.0
    property real imgLayerRotation: 0.0
    property real imgLayerOpacity: 1.0
    property bool imgLayerVisible: true
    property real fontLayerX: 0
    property real fontLayerY: 0
    property real fontLayerScale: 1.0
    property real fontLayerRotation: 0.0
    property real fontLayerOpacity: 0.70
    property color fontLayerColor: String(Theme.overlayPalette[0])
    property bool fontLayerVisible: true
    property int candidateListFontSize: 48
    property real step4SidebarWidth: 490

    readonly property var results: App.matcherCtrl.matchResults
    readonly property var current: {
        var i = App.matcherCtrl.selectedResultIndex
        if (i >= 0 && i < results.length)
            return results[i]
        if (results.length > 0)
            return results[0]
        return App.matcherCtrl.selectedResult
    }
    readonly property var currentBadge: App.matcherCtrl.licenseInfo(current.filePath || "", current.family || "",
                                                                    current.isGoogle === true,
                                                                    current.licenseCategory || "")
    readonly property real sidebarWidth: Math.max(300, Math.min(step4SidebarWidth, width - 320))

    focus: true

    function toast(msg, success) { if (root) root.showToast(msg, success) }
    function switchLayer() {
        activeLayer = activeLayer === "font" ? "image" : "font"
        toast("Active Layer: " + (activeLayer === "font" ? "Candidate Font" : "Sample Image"), true)
    }
    function moveActive(dx, dy) {
        if (activeLayer === "font") { fontLayerX += dx; fontLayerY += dy }
        else { imgLayerX += dx; imgLayerY += dy }
    }
    function rotateActive(degrees) {
        if (activeLayer === "font") fontLayerRotation += degrees
        else imgLayerRotation += degrees
    }
    // Folds a pending handle scale of the candidate layer into its size.
    function foldFontScale() {
        if (fontLayerScale !== 1.0) {
            matchFontSize = Math.max(12, Math.round(matchFontSize * fontLayerScale))
            fontLayerScale = 1.0
        }
    }
    // One zoom step of a layer by `factor`, keeping the point (px, py) of the
    // workspace (relative to its centre) in place.
    function zoomLayer(layer, factor, px, py) {
        if (layer === "font") {
            foldFontScale()
            var before = matchFontSize
            var size = Math.max(12, Math.min(800, Math.round(matchFontSize * factor)))
            if (size === before)
                return
            var f = size / before
            fontLayerX = px - (px - fontLayerX) * f
            fontLayerY = py - (py - fontLayerY) * f
            matchFontSize = size
        } else {
            var scale = Math.round(Math.max(0.05, Math.min(20.0, imgLayerScale * factor)) * 1000) / 1000
            if (Math.abs(scale - imgLayerScale) <= 0.0001)
                return
            var g = scale / imgLayerScale
            imgLayerX = px - (px - imgLayerX) * g
            imgLayerY = py - (py - imgLayerY) * g
            imgLayerScale = scale
        }
    }
    function zoomBy(factor, px, py, both) {
        if (both) {
            zoomLayer("font", factor, px, py)
            zoomLayer("image", factor, px, py)
        } else {
            zoomLayer(activeLayer, factor, px, py)
        }
    }
    function colorText(c) { return String(c).toUpperCase() }

    Keys.onPressed: function(event) {
        if (App.matcherCtrl.isMatching)
            return
        var step10 = (event.modifiers & Qt.ShiftModifier) ? 10 : 1
        switch (event.key) {
        case Qt.Key_Left: moveActive(-step10, 0); break
        case Qt.Key_Right: moveActive(step10, 0); break
        case Qt.Key_Up: moveActive(0, -step10); break
        case Qt.Key_Down: moveActive(0, step10); break
        case Qt.Key_Tab: switchLayer(); break
        case Qt.Key_Plus: case Qt.Key_Equal: zoomBy(1.08, 0, 0, false); break
        case Qt.Key_Minus: case Qt.Key_Underscore: zoomBy(1 / 1.08, 0, 0, false); break
        default: return
        }
        event.accepted = true
    }

    Rectangle { anchors.fill: parent; color: Theme.bgApp }

    // ---- While matching ----
    MatcherMatchingProgress {
        anchors.fill: parent
    }

    // ---- Results ----
    Item {
        id: resultsView
        objectName: "resultsView"
        anchors.fill: parent
        visible: !App.matcherCtrl.isMatching

        // Toolbar.
        Rectangle {
            id: toolbar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            color: Theme.bgSurface
            border.color: Theme.borderColor
            Row {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 12
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Visual Font Comparison & Inspection"
                       font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.textPrimary }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 240; height: 32; radius: Theme.radiusMd
                    color: Theme.bgInput; border.color: customText.activeFocus ? Theme.borderFocus : Theme.borderColor
                    TextInput {
                        id: customText
                        objectName: "customTextField"
                        anchors { left: parent.left; right: clearText.left; verticalCenter: parent.verticalCenter
                                  leftMargin: 10; rightMargin: 4 }
                        text: step.matchCustomText
                        onTextEdited: step.matchCustomText = text
                        font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary
                        clip: true
                        selectByMouse: true
                        Text { anchors.fill: parent; verticalAlignment: Text.AlignVCenter
                               visible: customText.text.length === 0; text: "Type custom preview text..."
                               font: customText.font; color: Theme.textMuted }
                    }
                    KernovaIcon {
                        id: clearText
                        objectName: "clearCustomText"
                        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        name: "close"; size: 14
                        visible: step.matchCustomText.length > 0
                        MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: step.matchCustomText = "" }
                    }
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Size:"; font.family: Theme.fontUi
                       font.pixelSize: 12; color: Theme.textSecondary }
                KernovaFontSizeSlider {
                    anchors.verticalCenter: parent.verticalCenter
                    from: 14; to: 180
                    value: step.candidateListFontSize
                    onValueModified: function(v) { step.candidateListFontSize = Math.round(v) }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: countText.implicitWidth + 16; height: 24; radius: Theme.radiusPill
                    color: Theme.colorAccentSubtle
                    Text { id: countText; objectName: "matchCount"; anchors.centerIn: parent
                           text: App.matcherCtrl.totalResults + " Matches"; font.family: Theme.fontUi
                           font.pixelSize: 11; font.weight: Font.DemiBold; color: Theme.colorAccentText }
                }
            }
            Row {
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 8
                KernovaSmallButton { objectName: "adjustScope"; text: "Adjust Scope"; onClicked: App.matcherCtrl.currentStep = 3 }
                KernovaSmallButton { objectName: "newImage"; text: "New Image"; onClicked: App.matcherCtrl.resetMatcher() }
            }
        }

        // Inspector and result list.
        Rectangle {
            id: sidebar
            anchors { left: parent.left; top: toolbar.bottom; bottom: parent.bottom }
            width: step.sidebarWidth
            color: Theme.bgSurface

            Column {
                id: inspector
                objectName: "inspector"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 10
                    Column {
                        width: parent.width - activeSwitch.width - 10
                        spacing: 2
                        Text { objectName: "inspectorScore"
                               text: App.matcherCtrl.totalResults > 0 && !App.matcherCtrl.closeMatchFound
                                     ? "No close match (" + (step.current.scoreFormatted || "0%") + ")"
                                     : (step.current.scoreFormatted || "0%") + " Match"
                               font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold
                               color: App.matcherCtrl.totalResults > 0 && !App.matcherCtrl.closeMatchFound
                                      ? Theme.textSecondary : Theme.colorAccent }
                        Text { objectName: "inspectorFamily"; width: parent.width; text: step.current.family || "Select Font"
                               font.family: Theme.fontUi; font.pixelSize: 18; font.weight: Font.Bold
                               color: Theme.textPrimary; elide: Text.ElideRight }
                        Text { width: parent.width; text: step.current.subfamily || ""; font.family: Theme.fontUi
                               font.pixelSize: 12; color: Theme.textSecondary; elide: Text.ElideRight }
                        Text { objectName: "inspectorSameOutlines"; width: parent.width
                               visible: (step.current.sameOutlines || "").length > 0
                               text: "Same outlines: " + (step.current.sameOutlines || "")
                               font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                               wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                    }
                    KernovaSwitch {
                        id: activeSwitch
                        objectName: "inspectorActivation"
                        anchors.verticalCenter: parent.verticalCenter
                        checked: step.current.isActivated === true
                        onToggled: function(state) { App.matcherCtrl.activateFont(App.matcherCtrl.selectedResultIndex) }
                    }
                }
                Rectangle {
                    objectName: "licenseBadge"
                    width: badgeRow.implicitWidth + 16; height: 24; radius: Theme.radiusPill
                    readonly property string role: step.currentBadge.colorRole || "neutral"
                    color: role === "success" ? Theme.colorSuccessBg : role === "warning" ? Theme.colorWarningBg
                           : role === "info" ? Theme.colorInfoBg : Theme.bgSubtle
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 4
                        KernovaIcon { name: step.currentBadge.icon || "verified"; size: 13
                                      iconColor: Theme.textSecondary }
                        Text { objectName: "licenseTitle"; text: step.currentBadge.title || ""
                               font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textPrimary }
                    }
                    KernovaToolTip {
                        shown: badgeArea.containsMouse
                        text: step.currentBadge.desc || ""
                    }
                    MouseArea { id: badgeArea; anchors.fill: parent; hoverEnabled: true }
                }
            }
            ListView {
                id: resultList
                objectName: "resultList"
                anchors { left: parent.left; right: parent.right; top: inspector.bottom; bottom: parent.bottom
                          topMargin: 12; leftMargin: 8; rightMargin: 8 }
                clip: true
                spacing: 8
                model: step.results
                boundsBehavior: Flickable.StopAtBounds
                delegate: FontCard {
                    required property var modelData
                    required property int index
                    win: step.Window.window
                    width: resultList.width
                    height: Math.max(100, Math.round(step.candidateListFontSize / 0.70 + 81))
                    fontIndex: index
                    familyName: modelData.family || ""
                    subfamilyName: modelData.subfamily || ""
                    fontFilePath: modelData.filePath || ""
                    formatBadge: modelData.format || ""
                    isActivated: modelData.isActivated === true
                    isFavorite: modelData.isFavorite === true
                    isSelected: index === App.matcherCtrl.selectedResultIndex
                    isComparing: index === App.matcherCtrl.selectedResultIndex
                    previewText: step.matchCustomText.length > 0 ? step.matchCustomText
                                 : (modelData.previewText ? modelData.previewText : (modelData.family || ""))
                    previewFontSize: step.candidateListFontSize
                    previewAlignment: 0
                    lazyDelayMs: 0
                    isMatcherMode: true
                    // The card's pill calls the score a match: not when none is close.
                    matchScore: App.matcherCtrl.closeMatchFound ? (modelData.scoreFormatted || "") : ""
                    licenseInfo: App.matcherCtrl.licenseInfo(modelData.filePath || "", modelData.family || "",
                                                         modelData.isGoogle === true,
                                                         modelData.licenseCategory || "")
                    classificationName: modelData.category || ""
                    isVariable: modelData.isVariable === true
                    varAxesQuery: modelData.varAxesQuery || ""
                    isColor: modelData.isColor === true
                    styleCount: 1
                    isGoogle: modelData.isGoogle === true
                    sourceOrigin: modelData.sourceOrigin ? modelData.sourceOrigin
                                  : (modelData.isGoogle === true ? "GOOGLE" : "LOCAL")
                    isDownloaded: modelData.isDownloaded !== undefined ? modelData.isDownloaded === true
                                  : modelData.isGoogle !== true
                    onActivationToggled: App.matcherCtrl.activateFont(index)
                    onFavoriteToggled: App.matcherCtrl.toggleFavorite(index)
                    onCardClicked: function(modifiers) { App.matcherCtrl.selectedResultIndex = index }
                    onRevealRequested: App.matcherCtrl.revealInExplorer(modelData.filePath || "")
                }
            }
        }

        // The splitter.
        Rectangle {
            id: splitter
            objectName: "splitter"
            anchors { left: sidebar.right; top: toolbar.bottom; bottom: parent.bottom }
            width: 6
            color: splitArea.containsMouse || splitArea.pressed ? Theme.borderHover : Theme.borderColor
            MouseArea {
                id: splitArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SplitHCursor
                property real startX: 0
                property real startWidth: 0
                onPressed: function(mouse) { startX = mapToItem(resultsView, mouse.x, 0).x; startWidth = step.sidebarWidth }
                onPositionChanged: function(mouse) {
                    if (!pressed)
                        return
                    var x = mapToItem(resultsView, mouse.x, 0).x
                    step.step4SidebarWidth = Math.max(300, Math.min(startWidth + x - startX, resultsView.width - 320))
                }
            }
        }

        // Layer bar, workspace and footer.
        Item {
            id: workArea
            anchors { left: splitter.right; right: parent.right; top: toolbar.bottom; bottom: parent.bottom }

            Rectangle {
                id: layerBar
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 44
                color: Theme.bgSurface
                border.color: Theme.borderColor
                Row {
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    KernovaSmallButton { objectName: "imageLayerButton"; text: "Image"; highlighted: step.activeLayer === "image"
                           onClicked: step.activeLayer = "image" }
                    KernovaSmallButton { objectName: "fontLayerButton"; text: "Font"; highlighted: step.activeLayer === "font"
                           onClicked: step.activeLayer = "font" }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "Opacity:"; font.family: Theme.fontUi
                           font.pixelSize: 11; color: Theme.textSecondary }
                    Slider {
                        id: opacitySlider
                        objectName: "opacitySlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 110
                        from: 0.10; to: 1.0
                        value: step.activeLayer === "font" ? step.fontLayerOpacity : step.imgLayerOpacity
                        onMoved: {
                            if (step.activeLayer === "font") step.fontLayerOpacity = value
                            else step.imgLayerOpacity = value
                        }
                    }
                    Text { anchors.verticalCenter: parent.verticalCenter; font.family: Theme.fontUi; font.pixelSize: 11
                           color: Theme.textSecondary; text: Math.round(opacitySlider.value * 100) + "%" }
                    KernovaSmallButton {
                        objectName: "sourceToggle"
                        visible: step.activeLayer === "image"
                        text: step.showFullSourceImage ? "Full Source" : "Cropped"
                        tip: step.showFullSourceImage ? "Showing full uncropped source image. Click to view cropped sample."
                                                      : "Showing cropped sample. Click to view full source image."
                        onClicked: step.showFullSourceImage = !step.showFullSourceImage
                    }
                    KernovaSmallButton {
                        objectName: "visibilityButton"
                        icon: (step.activeLayer === "font" ? step.fontLayerVisible : step.imgLayerVisible)
                              ? "visibility" : "visibility_off"
                        tip: "Toggle visibility of active layer"
                        onClicked: {
                            if (step.activeLayer === "font") step.fontLayerVisible = !step.fontLayerVisible
                            else step.imgLayerVisible = !step.imgLayerVisible
                        }
                    }
                    Rectangle {
                        id: colorButton
                        objectName: "colorButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26; height: 26; radius: 13
                        color: step.fontLayerColor
                        border.color: Theme.borderColor; border.width: 2
                        KernovaToolTip {
                            shown: colorArea.containsMouse
                            text: "Font Overlay Color: " + step.colorText(step.fontLayerColor) + " (Click to change)"
                        }
                        MouseArea { id: colorArea; anchors.fill: parent; hoverEnabled: true
                                    onClicked: colorPopup.open() }
                    }
                }
            }

            Rectangle {
                id: workspace
                objectName: "workspace"
                anchors { left: parent.left; right: parent.right; top: layerBar.bottom; bottom: footer.top }
                color: Theme.workspaceBg
                clip: true

                readonly property real cx: width / 2
                readonly property real cy: height / 2
                // The image's natural size fitted into the workspace less 24 pixels.
                readonly property real naturalW: sampleImage.implicitWidth > 0 ? sampleImage.implicitWidth
                                                 : (App.matcherCtrl.sourceImageWidth > 0 ? App.matcherCtrl.sourceImageWidth : 600)
                readonly property real naturalH: sampleImage.implicitHeight > 0 ? sampleImage.implicitHeight
                                                 : (App.matcherCtrl.sourceImageHeight > 0 ? App.matcherCtrl.sourceImageHeight : 400)
                readonly property real fitScale: Math.min(Math.max(100, width - 24) / naturalW,
                                                          Math.max(60, height - 24) / naturalH)
                readonly property real baseW: Math.max(40, naturalW * fitScale)
                readonly property real baseH: Math.max(20, naturalH * fitScale)

                // Drags on the empty canvas move the active layer; with the
                // right button or Alt they turn it.
                MouseArea {
                    id: canvasArea
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    property real lastX: 0
                    property real lastY: 0
                    property bool rotating: false
                    onPressed: function(mouse) {
                        step.forceActiveFocus()
                        lastX = mouse.x; lastY = mouse.y
                        rotating = mouse.button === Qt.RightButton || (mouse.modifiers & Qt.AltModifier)
                    }
                    onPositionChanged: function(mouse) {
                        var dx = mouse.x - lastX, dy = mouse.y - lastY
                        lastX = mouse.x; lastY = mouse.y
                        if (rotating) {
                            step.rotateActive(Math.round(dx / 2))
                        } else if (mouse.modifiers & Qt.ControlModifier) {
                            step.fontLayerX += dx; step.fontLayerY += dy
                            step.imgLayerX += dx; step.imgLayerY += dy
                        } else {
                            step.moveActive(dx, dy)
                        }
                    }
                    onDoubleClicked: function(mouse) {
                        if (step.activeLayer === "font") {
                            step.fontLayerX = 0; step.fontLayerY = 0
                            if (mouse.modifiers & Qt.ShiftModifier) { step.matchFontSize = 52; step.fontLayerScale = 1.0 }
                        } else {
                            step.imgLayerX = 0; step.imgLayerY = 0
                            if (mouse.modifiers & Qt.ShiftModifier) step.imgLayerScale = 1.0
                        }
                    }
                    onWheel: function(wheel) {
                        if (wheel.modifiers & Qt.AltModifier) {
                            var delta = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.angleDelta.x
                            step.rotateActive(delta > 0 ? 1 : -1)
                        } else {
                            var factor = Math.pow(1.08, wheel.angleDelta.y / 120)
                            step.zoomBy(factor, wheel.x - workspace.cx, wheel.y - workspace.cy,
                                        (wheel.modifiers & Qt.ControlModifier) !== 0)
                        }
                        wheel.accepted = true
                    }
                }

                // The sample image layer.
                Item {
                    id: imageLayer
                    objectName: "imageLayer"
                    visible: step.imgLayerVisible
                    width: workspace.baseW
                    height: workspace.baseH
                    x: workspace.cx - width / 2 + step.imgLayerX
                    y: workspace.cy - height / 2 + step.imgLayerY
                    scale: step.imgLayerScale
                    rotation: step.imgLayerRotation
                    opacity: step.imgLayerOpacity
                    Image {
                        id: sampleImage
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: !step.showFullSourceImage && App.matcherCtrl.croppedImageDataUrl.length > 0
                                ? App.matcherCtrl.croppedImageDataUrl : App.matcherCtrl.sourceImageDataUrl
                    }
                    LayerMover { layerName: "image" }
                }

                // The candidate's text layer.
                Item {
                    id: fontLayer
                    objectName: "fontLayer"
                    readonly property string path: step.current.filePath || ""
                    readonly property bool loadable: path.length > 0 && !path.startsWith("http://")
                                                     && !path.startsWith("https://")
                    readonly property bool drawnNatively: loadable && fontFile.status === FontLoader.Ready
                                                   && step.current.isVariable !== true
                                                   && metrics.tightBoundingRect.width > 0
                    readonly property string text: step.matchCustomText
                    visible: step.fontLayerVisible
                    width: drawnNatively ? Math.max(24, metrics.tightBoundingRect.width + 14)
                                  : Math.max(30, preview.contentWidth - 8)
                    height: drawnNatively ? Math.max(20, metrics.tightBoundingRect.height + 14)
                                   : Math.max(24, Math.round(preview.contentHeight * band.heightRatio) + 16)
                    x: workspace.cx - width / 2 + step.fontLayerX
                    y: workspace.cy - height / 2 + step.fontLayerY
                    scale: step.fontLayerScale
                    rotation: step.fontLayerRotation
                    opacity: step.fontLayerOpacity
                    clip: !drawnNatively

                    FontLoader {
                        id: fontFile
                        source: fontLayer.loadable ? "file://" + fontLayer.path : ""
                    }
                    TextMetrics {
                        id: metrics
                        text: fontLayer.text
                        font.family: fontFile.status === FontLoader.Ready ? fontFile.name : Theme.fontUi
                        font.pixelSize: Math.max(1, Math.round(step.matchFontSize))
                        font.weight: step.current.weight ? step.current.weight : Font.Normal
                        font.italic: step.current.isItalic === true
                                     || String(step.current.subfamily || "").toLowerCase().indexOf("italic") >= 0
                    }
                    Text {
                        visible: fontLayer.drawnNatively
                        x: 7 - metrics.tightBoundingRect.x
                        y: 7 - metrics.tightBoundingRect.y - fontMetricsAscent.ascent
                        text: fontLayer.text
                        font: metrics.font
                        color: step.fontLayerColor
                        renderType: Text.QtRendering
                        FontMetrics { id: fontMetricsAscent; font: metrics.font }
                    }
                    // The band of the preview image that holds the ink.
                    QtObject {
                        id: band
                        readonly property bool ascenders: /[bdfhklA-Z0-9]/.test(fontLayer.text)
                        readonly property bool descenders: /[gjpqyQ]/.test(fontLayer.text)
                        readonly property real topRatio: ascenders && descenders ? 0.16 : ascenders ? 0.20 : 0.38
                        readonly property real heightRatio: ascenders && descenders ? 0.78 : ascenders ? 0.66
                                                           : descenders ? 0.56 : 0.48
                    }
                    KernovaSpecimenPreview {
                        id: preview
                        visible: !fontLayer.drawnNatively
                        width: Math.max(fontLayer.width, contentWidth)
                        height: contentHeight
                        x: (fontLayer.width - width) / 2
                        y: -(Math.round(contentHeight * (band.topRatio + 0.05)) - 8)
                        filePath: fontLayer.path
                        familyName: step.current.family || ""
                        subfamilyName: step.current.subfamily || ""
                        isGoogle: step.current.isGoogle === true
                        isDownloaded: step.current.isDownloaded !== false
                        previewText: fontLayer.text
                        targetRenderH: Math.max(16, Math.round(step.matchFontSize))
                        textColor: step.fontLayerColor
                        alignment: 1
                        axisQuery: step.current.varAxesQuery || ""
                    }
                    LayerMover { layerName: "font" }
                }

                // Handles of the active layer: corners scale it, the circle
                // above turns it.
                Item {
                    id: handles
                    readonly property Item target: step.activeLayer === "font" ? fontLayer : imageLayer
                    visible: target.visible && step.current !== undefined
                    x: target.x; y: target.y
                    width: target.width; height: target.height
                    scale: target.scale
                    rotation: target.rotation
                    Rectangle { anchors.fill: parent; color: "transparent"; border.color: Theme.colorAccent
                                border.width: 1 / Math.max(0.05, handles.scale) }
                    Repeater {
                        model: [Qt.point(0, 0), Qt.point(1, 0), Qt.point(0, 1), Qt.point(1, 1)]
                        delegate: Rectangle {
                            required property var modelData
                            width: 10 / Math.max(0.05, handles.scale); height: width
                            x: modelData.x * handles.width - width / 2
                            y: modelData.y * handles.height - height / 2
                            color: Theme.colorAccent
                            MouseArea {
                                anchors.fill: parent
                                property real startDistance: 10
                                property real startScale: 1
                                property real startSize: 52
                                function distance(mouse) {
                                    var p = mapToItem(workspace, mouse.x, mouse.y)
                                    var c = handles.target.mapToItem(workspace, handles.target.width / 2,
                                                                     handles.target.height / 2)
                                    return Math.max(10, Math.sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y)))
                                }
                                onPressed: function(mouse) {
                                    startDistance = distance(mouse)
                                    startScale = step.activeLayer === "font" ? step.fontLayerScale : step.imgLayerScale
                                    startSize = step.matchFontSize
                                }
                                onPositionChanged: function(mouse) {
                                    var ratio = distance(mouse) / startDistance
                                    if (step.activeLayer === "font")
                                        step.fontLayerScale = Math.max(0.08, ratio * startScale)
                                    else
                                        step.imgLayerScale = Math.max(0.1, Math.min(10.0, Math.round(ratio * startScale * 100) / 100))
                                }
                                onReleased: {
                                    if (step.activeLayer === "font") {
                                        step.matchFontSize = Math.max(12, Math.round(startSize * step.fontLayerScale))
                                        step.fontLayerScale = 1.0
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        width: 14 / Math.max(0.05, handles.scale); height: width; radius: width / 2
                        x: handles.width / 2 - width / 2
                        y: -28 / Math.max(0.05, handles.scale)
                        color: Theme.bgSurface; border.color: Theme.colorAccent; border.width: 2
                        KernovaToolTip {
                            shown: rotateArea.containsMouse
                            text: step.activeLayer === "font" ? "Drag to rotate font" : "Drag to rotate image"
                        }
                        MouseArea {
                            id: rotateArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onPositionChanged: function(mouse) {
                                if (!pressed)
                                    return
                                var p = mapToItem(workspace, mouse.x, mouse.y)
                                var c = handles.target.mapToItem(workspace, handles.target.width / 2,
                                                                 handles.target.height / 2)
                                var angle = Math.round(Math.atan2(p.y - c.y, p.x - c.x) * 180 / Math.PI) + 90
                                while (angle > 180) angle -= 360
                                while (angle < -180) angle += 360
                                if (step.activeLayer === "font") step.fontLayerRotation = angle
                                else step.imgLayerRotation = angle
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: footer
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 28
                color: Theme.bgSurface
                border.color: Theme.borderColor
                Text { anchors.centerIn: parent
                       text: "Drag: Move | Wheel: Zoom (Mouse Focus) | Ctrl+Wheel: Zoom Both | Alt+Wheel: Rotate | Tab: Switch Layer"
                       font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted }
            }
        }
    }

    // ---- The overlay colour ----
    Popup {
        id: colorPopup
        objectName: "colorPopup"
        parent: step
        x: step.width - width - 20
        y: 110
        width: 260
        padding: 12
        modal: false
        background: Rectangle { color: Theme.bgSurface; border.color: Theme.borderColor; radius: Theme.radiusLg }
        contentItem: Column {
            spacing: 10
            Text { text: "Font Color"; font.family: Theme.fontUi; font.pixelSize: 13; font.weight: Font.Bold
                   color: Theme.textPrimary }
            Grid {
                columns: 6
                spacing: 8
                Repeater {
                    model: Theme.overlayPalette
                    delegate: Rectangle {
                        required property string modelData
                        width: 28; height: 28; radius: 14
                        color: modelData
                        border.color: Theme.borderColor
                        border.width: step.colorText(step.fontLayerColor) === modelData ? 3 : 1
                        MouseArea { anchors.fill: parent; onClicked: step.fontLayerColor = parent.modelData }
                    }
                }
            }
            Text { text: "Spectrum"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
            Rectangle {
                width: 236; height: 16; radius: 4
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Qt.hsva(0.0, 1, 1, 1) }
                    GradientStop { position: 0.17; color: Qt.hsva(0.17, 1, 1, 1) }
                    GradientStop { position: 0.33; color: Qt.hsva(0.33, 1, 1, 1) }
                    GradientStop { position: 0.5; color: Qt.hsva(0.5, 1, 1, 1) }
                    GradientStop { position: 0.67; color: Qt.hsva(0.67, 1, 1, 1) }
                    GradientStop { position: 0.83; color: Qt.hsva(0.83, 1, 1, 1) }
                    GradientStop { position: 1.0; color: Qt.hsva(0.999, 1, 1, 1) }
                }
                MouseArea {
                    anchors.fill: parent
                    function pick(mouse) {
                        step.fontLayerColor = Qt.hsva(Math.max(0, Math.min(0.999, mouse.x / width)), 1, 1, 1)
                    }
                    onPressed: function(mouse) { pick(mouse) }
                    onPositionChanged: function(mouse) { if (pressed) pick(mouse) }
                }
            }
            Rectangle {
                width: 236; height: 30; radius: Theme.radiusMd
                color: Theme.bgInput; border.color: Theme.borderColor
                TextInput {
                    objectName: "hexField"
                    anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                    verticalAlignment: TextInput.AlignVCenter
                    maximumLength: 8
                    text: step.colorText(step.fontLayerColor)
                    font.family: Theme.fontMono; font.pixelSize: 12; color: Theme.textPrimary
                    onAccepted: {
                        var value = text.trim()
                        if (value.length > 0 && value[0] !== "#")
                            value = "#" + value
                        if (/^#[0-9A-Fa-f]{3,8}$/.test(value))
                            step.fontLayerColor = value
                    }
                }
            }
        }
    }

    // Dragging a layer selects and moves it; a double click centres it.
    component LayerMover: MouseArea {
        property string layerName
        anchors.fill: parent
        property real lastX: 0
        property real lastY: 0
        onPressed: function(mouse) {
            step.forceActiveFocus()
            step.activeLayer = layerName
            var p = mapToItem(workspace, mouse.x, mouse.y)
            lastX = p.x; lastY = p.y
        }
        onPositionChanged: function(mouse) {
            var p = mapToItem(workspace, mouse.x, mouse.y)
            var dx = p.x - lastX, dy = p.y - lastY
            lastX = p.x; lastY = p.y
            if (layerName === "font") { step.fontLayerX += dx; step.fontLayerY += dy }
            else { step.imgLayerX += dx; step.imgLayerY += dy }
        }
        onDoubleClicked: {
            if (layerName === "font") { step.fontLayerX = 0; step.fontLayerY = 0 }
            else { step.imgLayerX = 0; step.imgLayerY = 0 }
        }
    }
}
