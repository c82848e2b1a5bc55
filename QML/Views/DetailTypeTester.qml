pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "FamilyDetailLogic.js" as Logic
import Kernova

// The type tester of the family detail view: a free-text canvas with the
// family's styles, variation axes, OpenType features, size, spacing,
// alignment and colours, a glyph drawer and a CSS export.
Item {
    id: tester
    property var view: null
    property bool drawerOpen: false
    property string drawerCategory: ""
    property var drawerGlyphs: []
    readonly property string selection: editor.selectedText
    readonly property var offeredFeatures: view ? Logic.selectionFeatures(selection, view.supportedTags) : []
    readonly property bool showFeatures: view && (view.supportedTags.length > 0 || view.hasOpenType || view.formatBadge === "OTF")
    readonly property string styleName: view ? view.activeStyleName.toLowerCase() : ""
    readonly property bool boldActive: App.specimenRules.weightForStyle(styleName) >= 600
    readonly property bool italicActive: styleName.indexOf("italic") >= 0 || styleName.indexOf("oblique") >= 0
    readonly property string rasterSource: {
        if (!view || !view.useRaster || !visible || editor.activeFocus)
            return ""
        void view.featureRevision
        void view.axisRevision
        return view.variablePreviewSource(view.editorText, view.editorSize, editor.width, view.editorAlignment,
                                          String(view.editorTextColor), view.editorLineHeight, view.editorTracking,
                                          view.editorItalic, 1)
    }

    function findStyle(test) {
        var list = view.stylesList
        for (var i = 0; i < list.length; ++i)
            if (test(String(list[i].styleName || "").toLowerCase()))
                return i
        return -1
    }
    function pressBold() {
        var i = boldActive
            ? findStyle(function(n) { return n.indexOf("regular") >= 0 || n.indexOf("normal") >= 0 || n.indexOf("roman") >= 0 || n === "book" })
            : findStyle(function(n) { return n.indexOf("bold") >= 0 })
        view.selectStyle(i >= 0 ? i : (boldActive ? 0 : view.selectedStyleIndex))
    }
    function pressItalic() {
        var i = italicActive
            ? findStyle(function(n) { return n.indexOf("italic") < 0 && n.indexOf("oblique") < 0 })
            : findStyle(function(n) { return n.indexOf("italic") >= 0 || n.indexOf("oblique") >= 0 })
        view.selectStyle(i >= 0 ? i : (italicActive ? 0 : view.selectedStyleIndex))
    }

    function resetAll() {
        view.resetAxes()
        view.resetFeatures()
        view.setEditorSize(56)
        view.editorTracking = 0
        view.editorAlignment = 0
        view.editorItalic = false
        view.lineHeightDelta = 0
        view.editorTextColor = Theme.isDark ? Theme.inkLight : Theme.inkDark
        view.canvasColor = Theme.paper
        view.editorText = Logic.editorText(view.isEmojiFont, view.isSymbolFont, view.familyName)
    }

    function cssExportText() {
        var values = {}
        var order = view.axesList.map(function(a) { return a.tag })
        for (var i = 0; i < order.length; ++i)
            if (view.appliedAxisValues[order[i]] !== undefined)
                values[order[i]] = view.appliedAxisValues[order[i]]
        return Logic.cssExport({ family: view.loadedFamilyName || view.familyName, filePath: view.styleFile,
                                 axes: view.axesList, axisValues: values, fontSize: view.editorSize,
                                 lineHeight: view.editorLineHeight, tracking: view.editorTracking,
                                 alignment: view.editorAlignment, features: view.activeFeatures })
    }

    function setDrawerOpen(open) {
        if (open && view.sourceOrigin === "GOOGLE" && !view.isDownloaded && Logic.isWebAddress(view.filePath))
            App.catalogModel.downloadFontForInspection(view.fontRow)
        drawerOpen = open
        if (open) {
            drawerCategories = (App.catalogModel.getActualFontCategories(view.fontRow, view.styleFile) || [])
                .map(function(e) { return typeof e === "string" ? e : e.name })
                .filter(function(n) { return n !== "All Glyphs" })
            if (drawerCategories.indexOf(drawerCategory) < 0)
                drawerCategory = drawerCategories.length > 0 ? drawerCategories[0] : ""
            loadDrawer()
        } else {
            drawerGlyphs = []
            if (view.currentTab !== 3)
                view.glyphCleanUp()
        }
    }
    property var drawerCategories: []
    function loadDrawer() {
        drawerGlyphs = drawerCategory.length > 0
            ? (App.catalogModel.getActualFontGlyphs(view.fontRow, drawerCategory, view.styleFile) || []) : []
    }
    function insertAtCursor(text) {
        var pos = editor.cursorPosition
        view.editorText = view.editorText.slice(0, pos) + text + view.editorText.slice(pos)
        editor.cursorPosition = pos + text.length
    }

    // ---- Sidebar -----------------------------------------------------------------------------
    Flickable {
        id: sidebar
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 12 }
        width: 280
        contentHeight: sideColumn.height
        clip: true
        Column {
            id: sideColumn
            width: sidebar.width
            spacing: 12

            Text { text: "STYLES"; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 10; bold: true } }
            Row {
                spacing: 6
                DetailButton { objectName: "boldShortcut"; text: "Bold"; checked: tester.boldActive; onClicked: tester.pressBold() }
                DetailButton { objectName: "italicShortcut"; text: "Italic"; checked: tester.italicActive; onClicked: tester.pressItalic() }
            }
            Flow {
                width: parent.width
                spacing: 4
                Repeater {
                    model: tester.view ? tester.view.stylesList : []
                    delegate: DetailButton { required property int index; required property var modelData
                        text: modelData.styleName || "Regular"; checked: tester.view.selectedStyleIndex === index
                        onClicked: tester.view.selectStyle(index) }
                }
            }

            Text {
                visible: tester.view && tester.view.axesList.length > 0
                text: "VARIABLE AXES"; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 10; bold: true }
            }
            Repeater {
                model: tester.view ? tester.view.axesList : []
                delegate: Column {
                    id: axisBox
                    required property var modelData
                    objectName: "axis_" + modelData.tag
                    width: sideColumn.width
                    spacing: 2
                    readonly property real current: {
                        void tester.view.axisRevision
                        var v = tester.view.axisValues[modelData.tag]
                        return v !== undefined ? v : modelData["default"]
                    }
                    Row {
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            text: Logic.axisDisplayName(axisBox.modelData.name) + " (" + axisBox.modelData.tag + ")"
                            color: Theme.textPrimary
                            font { family: Theme.fontUi; pixelSize: 12; bold: true }
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Math.round(axisBox.current * 100) / 100
                            color: Theme.textMuted
                            font { family: Theme.fontUi; pixelSize: 12 }
                        }
                        DetailButton {
                            visible: Math.abs(axisBox.current - axisBox.modelData["default"]) > 0.01 && axisBox.modelData.tag !== "opsz"
                            text: "Reset"
                            onClicked: tester.view.setAxisValue(axisBox.modelData.tag, axisBox.modelData["default"])
                        }
                    }
                    Slider {
                        visible: axisBox.modelData.tag !== "opsz"
                        width: parent.width
                        from: axisBox.modelData.min
                        to: axisBox.modelData.max
                        stepSize: Logic.axisStep(axisBox.modelData.min, axisBox.modelData.max)
                        value: axisBox.current
                        onMoved: tester.view.setAxisValue(axisBox.modelData.tag, value)
                    }
                    Row {
                        visible: axisBox.modelData.tag === "opsz"
                        spacing: 6
                        Switch {
                            checked: tester.view.opticalSizeAuto
                            onToggled: tester.view.setOpticalSizeAuto(checked)
                        }
                        Text { text: "Automatic optical size"; color: Theme.textSecondary; font.family: Theme.fontUi; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Flow {
                        width: parent.width
                        spacing: 3
                        Repeater {
                            model: Logic.axisPresets(axisBox.modelData.tag, axisBox.modelData.min, axisBox.modelData.max,
                                                     App.specimenRules.weightPresets)
                            delegate: DetailButton { required property var modelData
                                text: modelData[0]
                                checked: Math.abs(axisBox.current - modelData[1]) <= (axisBox.modelData.tag === "wght" ? 10 : 2)
                                onClicked: tester.view.setAxisValue(axisBox.modelData.tag, modelData[1]) }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: Logic.axisDescription(axisBox.modelData.tag, axisBox.modelData.name)
                        color: Theme.textMuted
                        font { family: Theme.fontUi; pixelSize: 11 }
                    }
                }
            }

            Row {
                visible: tester.showFeatures
                spacing: 8
                Text { text: "OPENTYPE FEATURES"; color: Theme.textMuted; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                DetailButton { text: "Reset"; onClicked: tester.view.resetFeatures() }
            }
            Flow {
                visible: tester.showFeatures
                width: parent.width
                spacing: 4
                Repeater {
                    model: tester.view ? tester.view.supportedTags : []
                    delegate: DetailButton {
                        id: featureButton
                        required property string modelData
                        objectName: "feature_" + modelData
                        text: modelData
                        checked: { void tester.view.featureRevision; return tester.view.activeFeatures.indexOf(modelData) >= 0 }
                        KernovaToolTip {
                            shown: featureHover.hovered
                            text: App.specimenRules.featureName(featureButton.modelData) + " \u2014 " +
                                  App.specimenRules.featureDescription(featureButton.modelData)
                        }
                        HoverHandler { id: featureHover }
                        onClicked: tester.view.toggleFeature(modelData)
                    }
                }
            }

            Text { text: "SPECIFICATIONS"; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 10; bold: true } }
            Text {
                objectName: "testerSpecifications"
                textFormat: Text.PlainText
                text: tester.view ? ("Format: " + tester.view.formatBadge + "\nGlyphs: " + tester.view.glyphCount
                                     + "\nCasing: " + tester.view.casing
                                     + (tester.view.category ? "\nCategory: " + tester.view.category : "")) : ""
                color: Theme.textSecondary
                font { family: Theme.fontUi; pixelSize: 12 }
            }
            DetailButton { objectName: "resetAll"; text: "Reset All"; onClicked: tester.resetAll() }
        }
    }

    // ---- Toolbar -----------------------------------------------------------------------------
    Flow {
        id: toolbar
        anchors { left: sidebar.right; right: parent.right; top: parent.top; margins: 12 }
        spacing: 6
        DetailButton { text: "\u2212"; onClicked: tester.view.setEditorSize(Logic.stepSize(tester.view.editorSize, -1)) }
        Text { textFormat: Text.PlainText; objectName: "editorSizeLabel"; text: tester.view ? tester.view.editorSize + "px" : ""; color: Theme.textPrimary; font.family: Theme.fontUi; font.pixelSize: 12; height: 28; verticalAlignment: Text.AlignVCenter }
        DetailButton { text: "+"; onClicked: tester.view.setEditorSize(Logic.stepSize(tester.view.editorSize, 1)) }
        KernovaComboBox {
            width: 80
            height: 28
            model: Logic.sizePresets
            currentIndex: Logic.sizePresets.indexOf(tester.view ? tester.view.editorSize : 56)
            onActivated: function(i) { tester.view.setEditorSize(Logic.sizePresets[i]) }
        }
        DetailButton { text: "Italic"; checked: tester.view && tester.view.editorItalic; onClicked: tester.view.editorItalic = !tester.view.editorItalic }
        Repeater {
            model: ["Left", "Center", "Right", "Justify"]
            delegate: DetailButton { required property int index; required property string modelData
                text: modelData; checked: tester.view && tester.view.editorAlignment === index
                onClicked: tester.view.editorAlignment = index }
        }
        DetailButton { text: "Leading \u2212"; onClicked: tester.view.lineHeightDelta = Math.max(-0.6, Math.round((tester.view.lineHeightDelta - 0.05) * 100) / 100) }
        DetailButton { text: "Leading +"; onClicked: tester.view.lineHeightDelta = Math.min(0.6, Math.round((tester.view.lineHeightDelta + 0.05) * 100) / 100) }
        DetailButton { text: "Tracking \u2212"; onClicked: tester.view.editorTracking = Math.max(-12, tester.view.editorTracking - 1) }
        DetailButton { text: "Tracking +"; onClicked: tester.view.editorTracking = Math.min(12, tester.view.editorTracking + 1) }
        DetailButton {
            visible: tester.view && (tester.view.lineHeightDelta !== 0 || tester.view.editorTracking !== 0)
            text: "Reset spacing"
            onClicked: { tester.view.lineHeightDelta = 0; tester.view.editorTracking = 0 }
        }
        DetailColorPicker {
            objectName: "textColourPicker"
            value: tester.view ? tester.view.editorTextColor : Theme.inkDark
            swatches: Theme.inkSwatches
            onPicked: function(colour) { tester.view.editorTextColor = colour }
        }
        DetailColorPicker {
            objectName: "canvasColourPicker"
            value: tester.view ? tester.view.canvasColor : Theme.paper
            swatches: Theme.paperSwatches
            onPicked: function(colour) {
                tester.view.canvasColor = colour
                if (Qt.colorEqual(colour, Theme.paperDark))
                    tester.view.editorTextColor = Theme.inkLight
                else if (Qt.colorEqual(colour, Theme.paper))
                    tester.view.editorTextColor = Theme.inkDark
            }
        }
        DetailButton { objectName: "drawerToggle"; text: "Glyphs"; checked: tester.drawerOpen; onClicked: tester.setDrawerOpen(!tester.drawerOpen) }
        DetailButton { objectName: "cssExport"; text: "CSS"; onClicked: cssPopup.open() }
    }

    // ---- Canvas ----------------------------------------------------------------------------------
    Rectangle {
        id: canvas
        objectName: "testerCanvas"
        anchors { left: sidebar.right; right: parent.right; top: toolbar.bottom; bottom: selectionBar.top; margins: 12 }
        color: tester.view ? tester.view.canvasColor : "white"
        radius: Theme.radiusLg
        border.width: 1
        border.color: Theme.borderColor
        clip: true

        Flickable {
            id: canvasFlick
            anchors { fill: parent; margins: tester.view ? tester.view.canvasMargin : 48 }
            // The drawn lines may stand taller than the editor's own; either
            // scrolls, and a scroll bar says there is more.
            contentHeight: Math.max(editor.implicitHeight, rasterImage.visible ? rasterImage.height : 0)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "testerScrollBar"
                policy: canvasFlick.contentHeight > canvasFlick.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            TextEdit {
                id: editor
                objectName: "testerEditor"
                width: canvasFlick.width
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                text: tester.view ? tester.view.editorText : ""
                onTextChanged: if (tester.view && text !== tester.view.editorText) tester.view.editorText = text
                color: tester.view ? tester.view.editorTextColor : "black"
                horizontalAlignment: tester.view ? [TextEdit.AlignLeft, TextEdit.AlignHCenter, TextEdit.AlignRight, TextEdit.AlignJustify][tester.view.editorAlignment] : TextEdit.AlignLeft
                opacity: rasterImage.visible ? 0 : 1
                font {
                    family: tester.view ? tester.view.activeLoadedFamily : Theme.fontUi
                    styleName: tester.view ? tester.view.activeStyleName : ""
                    pixelSize: tester.view ? tester.view.editorSize : 56
                    italic: tester.view ? tester.view.editorItalic : false
                    letterSpacing: tester.view ? tester.view.editorTracking : 0
                }
                Keys.onEscapePressed: focus = false
            }
            Image {
                id: rasterImage
                objectName: "testerRaster"
                width: canvasFlick.width
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                verticalAlignment: Image.AlignTop
                height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
                asynchronous: true
                cache: false
                source: tester.rasterSource
                visible: source.toString().length > 0 && status === Image.Ready // qmllint disable
            }
        }
        MouseArea {
            anchors.fill: parent
            z: -1
            onClicked: { editor.forceActiveFocus(); editor.cursorPosition = editor.length }
            onWheel: function(wheel) {
                if (wheel.modifiers & Qt.ControlModifier)
                    tester.view.setEditorSize(Logic.stepSize(tester.view.editorSize, wheel.angleDelta.y > 0 ? 1 : -1))
                else
                    wheel.accepted = false
            }
        }
    }

    // ---- Selection inspector ----------------------------------------------------------------------
    Row {
        id: selectionBar
        objectName: "selectionInspector"
        anchors { left: sidebar.right; right: parent.right; bottom: drawer.top; margins: 12 }
        height: tester.selection.length > 0 && tester.offeredFeatures.length > 0 ? 30 : 0
        visible: height > 0
        spacing: 6
        Text { text: "Selection:"; color: Theme.textMuted; font.family: Theme.fontUi; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Repeater {
            model: tester.offeredFeatures
            delegate: DetailButton { required property string modelData
                text: modelData + " \u00b7 " + App.specimenRules.featureName(modelData)
                checked: { void tester.view.featureRevision; return tester.view.activeFeatures.indexOf(modelData) >= 0 }
                onClicked: tester.view.toggleFeature(modelData) }
        }
    }

    // ---- Glyph drawer ---------------------------------------------------------------------------------
    Rectangle {
        id: drawer
        objectName: "glyphDrawer"
        anchors { left: sidebar.right; right: parent.right; bottom: parent.bottom; margins: 12 }
        height: tester.drawerOpen ? 180 : 0
        visible: tester.drawerOpen
        color: Theme.bgCard
        border.width: 1
        border.color: Theme.borderColor
        radius: Theme.radiusLg
        KernovaComboBox {
            id: drawerMenu
            anchors { left: parent.left; top: parent.top; margins: 8 }
            width: 240
            model: tester.drawerCategories
            currentIndex: Math.max(0, tester.drawerCategories.indexOf(tester.drawerCategory))
            onActivated: function(i) { tester.drawerCategory = tester.drawerCategories[i]; tester.loadDrawer() }
        }
        GridView {
            anchors { left: parent.left; right: parent.right; top: drawerMenu.bottom; bottom: parent.bottom; margins: 8 }
            cellWidth: 44
            cellHeight: 44
            clip: true
            model: tester.drawerGlyphs
            delegate: Rectangle {
                id: paletteCell
                required property var modelData
                width: 40; height: 40; radius: 4
                color: paletteArea.containsMouse ? Theme.bgHover : Theme.bgSubtle
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: !tester.view.isColorDisplay
                    text: paletteCell.modelData["char"]
                    color: Theme.textPrimary
                    font { family: tester.view.activeLoadedFamily; pixelSize: 20 }
                }
                Image {
                    anchors { fill: parent; margins: 4 }
                    visible: tester.view.isColorDisplay
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: tester.view.isColorDisplay ? App.specimenRules.paletteCellAddress(tester.view.fontRow, paletteCell.modelData["char"], tester.view.styleFile) : ""
                }
                MouseArea { id: paletteArea; anchors.fill: parent; hoverEnabled: true; onClicked: tester.insertAtCursor(paletteCell.modelData["char"]) }
            }
        }
    }

    // ---- CSS export --------------------------------------------------------------------------------------
    Popup {
        id: cssPopup
        objectName: "cssPopup"
        anchors.centerIn: parent
        width: Math.min(640, tester.width - 40)
        height: Math.min(520, tester.height - 40)
        modal: true
        property bool copied: false
        onOpened: { cssText.text = tester.cssExportText(); copied = false }
        background: Rectangle { color: Theme.bgSurface; radius: Theme.radiusLg; border.width: 1; border.color: Theme.borderColor }
        Timer { id: copiedTimer; interval: 2000; onTriggered: cssPopup.copied = false }
        DetailButton {
            id: copyCss
            anchors { right: parent.right; top: parent.top }
            text: cssPopup.copied ? "Copied" : "Copy"
            onClicked: { tester.view.copyText(cssText.text); cssPopup.copied = true; copiedTimer.restart() }
        }
        Flickable {
            anchors { left: parent.left; right: parent.right; top: copyCss.bottom; bottom: parent.bottom; topMargin: 8 }
            contentHeight: cssText.implicitHeight
            clip: true
            TextEdit {
                id: cssText
                width: parent.width
                readOnly: true
                selectByMouse: true
                color: Theme.textPrimary
                font { family: "monospace"; pixelSize: 12 }
            }
        }
    }
}
