pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The print studio: previews the pages of the print controller (App.printCtrl)
// and sets the job's options; the controller lays out and outputs the pages.
// The view keeps only zoom, fit mode and the axis slider values.
Rectangle {
    id: printStudioRoot
    anchors.fill: parent
    visible: false
    color: Theme.bgBase

    property real zoomLevel: 1.0
    property bool fitToWidthMode: true
    property var activeAxisValues: ({})
    property int axisRev: 0

    readonly property bool landscape: App.printCtrl.orientation === 1
    readonly property var scopeBadges: ["SINGLE STYLE", "COMPLETE FAMILY", "GLYPH MATRIX", "COLLECTION"]
    readonly property var pangrams: App.specimenRules.printPresets

    signal closed()
    // A message for the main window's toast.
    signal toastRequested(string message, string icon, color colour)

    function prepareOpen() {
        zoomLevel = 1.0
        fitToWidthMode = true
        initVariableAxes()
        visible = true
    }
    function openForFont(row, styleIndex, axisQuery) {
        App.printCtrl.openForFont(row, styleIndex === undefined ? -1 : styleIndex, axisQuery === undefined ? "" : axisQuery)
        prepareOpen()
    }
    function openForFamily(row) { App.printCtrl.openForFamily(row); prepareOpen() }
    function openForFamilyByName(familyName) { App.printCtrl.openForFamilyByName(familyName); prepareOpen() }
    function openForGlyphs(row, category) { App.printCtrl.openForGlyphs(row, category ? category : "All Glyphs"); prepareOpen() }
    function openForCollection(collectionId, collectionName) {
        App.printCtrl.openForCollection(collectionId, collectionName ? collectionName : "")
        prepareOpen()
    }
    function openForSelectedFonts() { App.printCtrl.openForSelectedFonts(); prepareOpen() }
    function close() {
        visible = false
        closed()
    }

    // ---- variation axes ----------------------------------------------------

    function axisDefault(axis) {
        return axis["default"] !== undefined ? Number(axis["default"]) : Number(axis.min)
    }
    function initVariableAxes() {
        var values = {}
        var axes = App.printCtrl.variableAxes
        for (var i = 0; i < axes.length; ++i)
            values[axes[i].tag] = axisDefault(axes[i])
        var parts = String(App.printCtrl.axisQuery).split(",")
        for (var j = 0; j < parts.length; ++j) {
            var part = parts[j].trim()
            var sep = part.indexOf("=")
            if (sep < 0)
                sep = part.indexOf(":")
            if (sep <= 0)
                continue
            var tag = part.substring(0, sep).trim()
            var rest = part.substring(sep + 1).trim()
            var value = parseFloat(rest)
            if (rest.length > 0 && !isNaN(value))
                values[tag] = value
        }
        activeAxisValues = values
        axisRev++
    }
    function getAxisValue(tag, fallback) {
        var v = activeAxisValues[tag]
        if (v !== undefined)
            return v
        return fallback !== undefined ? fallback : 0
    }
    function setAxisValue(tag, value) {
        var copy = Object.assign({}, activeAxisValues)
        copy[tag] = Math.round(value * 100) / 100
        activeAxisValues = copy
        axisRev++
        syncAxes()
    }
    function resetAllAxes() {
        var values = {}
        var axes = App.printCtrl.variableAxes
        for (var i = 0; i < axes.length; ++i)
            values[axes[i].tag] = axisDefault(axes[i])
        activeAxisValues = values
        axisRev++
        syncAxes()
    }
    function syncAxes() {
        var parts = []
        var axes = App.printCtrl.variableAxes
        for (var i = 0; i < axes.length; ++i) {
            var v = activeAxisValues[axes[i].tag]
            if (v !== undefined)
                parts.push(axes[i].tag + "=" + v)
        }
        App.printCtrl.setAxisQuery(parts.join(","))
    }
    function axisDisplayName(axis) {
        var name = axis.name ? String(axis.name) : String(axis.tag)
        return name.replace(/\bparametric\b/gi, "").replace(/\s+/g, " ").trim()
    }
    function formatAxisValue(v) {
        return Math.round(v) === v ? String(v) : v.toFixed(1)
    }

    function zoomIn() { fitToWidthMode = false; zoomLevel = Math.min(2.5, zoomLevel + 0.15) }
    function zoomOut() { fitToWidthMode = false; zoomLevel = Math.max(0.4, zoomLevel - 0.15) }

    Connections {
        target: App.printCtrl
        function onTargetInfoChanged() { printStudioRoot.initVariableAxes() }
        function onPrintCompleted(success, message) {
            if (success)
                printStudioRoot.toastRequested("Specimen sent to printer", "check", Theme.colorAccent)
            else
                printStudioRoot.toastRequested("Print failed: " + message, "error", Theme.colorDanger)
        }
        function onPdfExportCompleted(success, filePath) {
            if (success)
                printStudioRoot.toastRequested("Exported PDF successfully", "check", Theme.colorAccent)
            else
                printStudioRoot.toastRequested("PDF export failed", "error", Theme.colorDanger)
        }
        function onSheetCopied(success) {
            if (success)
                printStudioRoot.toastRequested("Specimen page copied to clipboard", "check", Theme.colorAccent)
            else
                printStudioRoot.toastRequested("Copy failed", "error", Theme.colorDanger)
        }
    }

    // Nothing under the studio reacts while it is shown.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    // ---- small controls ----------------------------------------------------

    component SectionTitle: Text {
        font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true
        font.letterSpacing: 0.5
        color: Theme.textSecondary
    }

    // ---- layout ------------------------------------------------------------

    Column {
        anchors.fill: parent

        // Header bar.
        Rectangle {
            id: header
            width: parent.width
            height: 56
            color: Theme.bgSurface
            border.width: 1
            border.color: Theme.borderColor

            MouseArea {
                anchors.fill: parent
                onPressed: { var w = printStudioRoot.Window.window; if (w) w.startSystemMove() }
                onDoubleClicked: {
                    var w = printStudioRoot.Window.window
                    if (!w)
                        return
                    if (w.visibility === Window.Maximized)
                        w.showNormal()
                    else
                        w.showMaximized()
                }
            }

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PrintIconButton { objectName: "backButton"; icon: "arrow_back"; width: 32; height: 32; anchors.verticalCenter: parent.verticalCenter; onActivated: printStudioRoot.close() }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 8
                        Text { text: "Print & Export Specimen"; font.family: Theme.fontUi; font.pixelSize: 14; font.bold: true; color: Theme.textPrimary }
                        Rectangle {
                            id: scopeBadge
                            objectName: "scopeBadge"
                            readonly property string label: App.printCtrl.printScope >= 0 && App.printCtrl.printScope <= 3
                                                            ? printStudioRoot.scopeBadges[App.printCtrl.printScope] : "SPECIMEN"
                            height: 18
                            width: badgeText.implicitWidth + 12
                            radius: 4
                            color: Theme.colorAccentSubtle
                            border.width: 1
                            border.color: Theme.colorAccent
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: scopeBadge.label
                                font.family: Theme.fontUi; font.pixelSize: 9; font.bold: true
                                color: Theme.isDark ? Qt.lighter(Theme.colorAccent, 1.2) : Qt.darker(Theme.colorAccent, 1.15)
                            }
                        }
                    }
                    Text {
                        objectName: "subtitle"
                        text: App.printCtrl.targetFamily === "" ? "Professional Vector Specimen Studio"
                              : App.printCtrl.targetFamily + (App.printCtrl.targetStyle !== "" ? " · " + App.printCtrl.targetStyle : "")
                                + " · " + App.printCtrl.targetFormat
                        font.family: Theme.fontUi; font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                PrintHeaderButton {
                    objectName: "copyButton"
                    label: "Copy Sheet"; icon: "content_copy"
                    tip: "Copy 300 DPI high-resolution sheet to the clipboard"
                    onActivated: App.printCtrl.copySheetToClipboard(-1)
                }
                PrintHeaderButton {
                    objectName: "exportButton"
                    label: "Export as PDF..."; icon: "picture_as_pdf"
                    tip: "Export 100% crisp vector PDF with embedded glyphs"
                    onActivated: {
                        var path = App.printCtrl.pickSavePdfPath(App.printCtrl.suggestedPdfFileName)
                        if (path !== "")
                            App.printCtrl.exportToPdf(path)
                    }
                }
                PrintHeaderButton {
                    objectName: "printButton"
                    label: "Print..."; icon: "print"; primary: true
                    tip: "Send directly to printer with the system print dialog"
                    onActivated: App.printCtrl.printToSystemPrinter()
                }
                Rectangle { width: 1; height: 20; color: Theme.borderColor; anchors.verticalCenter: parent.verticalCenter }
                PrintIconButton { objectName: "closeButton"; icon: "close"; width: 32; height: 32; anchors.verticalCenter: parent.verticalCenter; onActivated: printStudioRoot.close() }
            }
        }

        // Work area: canvas and inspector.
        Item {
            width: parent.width
            height: parent.height - header.height

            Rectangle {
                id: canvas
                objectName: "canvas"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: inspector.left
                color: Theme.printDesk
                clip: true

                readonly property real sheetWidth: {
                    if (printStudioRoot.fitToWidthMode) {
                        var maxW = Math.max(340, width - 80)
                        var maxH = Math.max(480, height - 110)
                        return printStudioRoot.landscape ? Math.min(maxW, maxH * 1.414) : Math.min(maxW, maxH / 1.414)
                    }
                    return (printStudioRoot.landscape ? 820 : 580) * printStudioRoot.zoomLevel
                }
                readonly property real sheetHeight: printStudioRoot.landscape ? sheetWidth / 1.414 : sheetWidth * 1.414

                Flickable {
                    id: flick
                    anchors.fill: parent
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: Math.max(width, canvas.sheetWidth + 100)
                    contentHeight: Math.max(height, canvas.sheetHeight + 100)

                    Rectangle {
                        x: sheet.x + 2
                        y: sheet.y + 4
                        width: sheet.width + 1
                        height: sheet.height + 1
                        radius: 3
                        color: Theme.printPageShadow
                        opacity: Theme.isDark ? 0.7 : 0.35
                    }
                    Rectangle {
                        id: sheet
                        objectName: "sheet"
                        width: canvas.sheetWidth
                        height: canvas.sheetHeight
                        x: (flick.contentWidth - width) / 2
                        y: (flick.contentHeight - height) / 2
                        color: Theme.paper
                        radius: 2
                        border.width: 1
                        border.color: Theme.paperBorder
                        clip: true
                        Image {
                            objectName: "pageImage"
                            anchors.fill: parent
                            anchors.margins: 1
                            fillMode: Image.PreserveAspectFit
                            asynchronous: false
                            cache: false
                            smooth: true
                            mipmap: true
                            // Nothing is asked of the provider while the studio is hidden.
                            source: !printStudioRoot.visible || App.printCtrl.currentPage < 1 ? ""
                                    : "image://printpreview/page_" + App.printCtrl.currentPage + "?r=" + App.printCtrl.previewRevision
                        }
                    }
                }

                // Busy pill.
                Rectangle {
                    objectName: "busyPill"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20
                    height: 36
                    radius: 18
                    width: busyRow.implicitWidth + 32
                    color: Theme.bgSurface
                    border.width: 1
                    border.color: Theme.borderColor
                    opacity: App.printCtrl.isBusy ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                    Row {
                        id: busyRow
                        anchors.centerIn: parent
                        spacing: 10
                        Item {
                            width: 14; height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle { anchors.fill: parent; radius: 7; color: "transparent"; border.width: 2; border.color: Theme.borderColor }
                            Item {
                                anchors.fill: parent
                                RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: App.printCtrl.isBusy }
                                Rectangle { width: 3; height: 3; radius: 1.5; color: Theme.colorAccent; x: 5.5; y: 0 }
                            }
                        }
                        Text {
                            objectName: "busyText"
                            text: App.printCtrl.statusMessage !== "" ? App.printCtrl.statusMessage : "Processing specimen..."
                            font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true
                            color: Theme.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                // Page and zoom bar.
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 18
                    height: 38
                    radius: 19
                    width: pageRow.implicitWidth + 24
                    color: Theme.bgSurface
                    border.width: 1
                    border.color: Theme.borderColor
                    Row {
                        id: pageRow
                        anchors.centerIn: parent
                        spacing: 10
                        PrintIconButton { objectName: "prevPage"; icon: "chevron_left"; active: App.printCtrl.currentPage > 1; anchors.verticalCenter: parent.verticalCenter; onActivated: App.printCtrl.prevPage() }
                        Text {
                            objectName: "pageText"
                            text: "Page " + App.printCtrl.currentPage + " of " + App.printCtrl.pageCount
                            font.family: Theme.fontUi; font.pixelSize: 12; font.bold: true
                            color: Theme.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PrintIconButton { objectName: "nextPage"; icon: "chevron_right"; active: App.printCtrl.currentPage < App.printCtrl.pageCount; anchors.verticalCenter: parent.verticalCenter; onActivated: App.printCtrl.nextPage() }
                        Rectangle { width: 1; height: 16; color: Theme.borderColor; anchors.verticalCenter: parent.verticalCenter }
                        Rectangle {
                            objectName: "fitButton"
                            width: 44; height: 26; radius: 13
                            anchors.verticalCenter: parent.verticalCenter
                            color: printStudioRoot.fitToWidthMode ? Theme.colorAccentSubtle : "transparent"
                            border.width: printStudioRoot.fitToWidthMode ? 1 : 0
                            border.color: Theme.colorAccent
                            Text { anchors.centerIn: parent; text: "Fit"; font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true; color: Theme.textPrimary }
                            MouseArea { anchors.fill: parent; onClicked: { printStudioRoot.fitToWidthMode = true; printStudioRoot.zoomLevel = 1.0 } }
                        }
                        PrintIconButton { objectName: "zoomIn"; icon: "add"; anchors.verticalCenter: parent.verticalCenter; onActivated: printStudioRoot.zoomIn() }
                        PrintIconButton { objectName: "zoomOut"; icon: "remove"; anchors.verticalCenter: parent.verticalCenter; onActivated: printStudioRoot.zoomOut() }
                    }
                }
            }

            // Inspector.
            Rectangle {
                id: inspector
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 320
                color: Theme.bgSurface
                border.width: 1
                border.color: Theme.borderColor

                Flickable {
                    objectName: "inspectorFlick"
                    anchors.fill: parent
                    contentHeight: inspectorColumn.implicitHeight + 32
                    interactive: contentHeight > height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: inspectorColumn
                        objectName: "inspectorColumn"
                        x: 16
                        y: 16
                        width: 320 - 32
                        spacing: 20

                        // 1. Scope.
                        Column {
                            width: parent.width
                            spacing: 8
                            SectionTitle { text: "DOCUMENT SCOPE" }
                            Rectangle {
                                width: parent.width
                                height: 32
                                radius: Theme.radiusSm
                                color: Theme.bgSubtle
                                Row {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    Repeater {
                                        model: ["Style", "Family", "Glyphs", "Catalog"]
                                        delegate: PrintChoiceButton {
                                            required property string modelData
                                            required property int index
                                            objectName: "scope_" + modelData
                                            width: (inspectorColumn.width - 4) / 4
                                            height: 28
                                            label: modelData
                                            selected: App.printCtrl.printScope === index
                                            onActivated: App.printCtrl.setPrintScope(index)
                                        }
                                    }
                                }
                            }
                        }

                        // 2. Layout preset.
                        Column {
                            width: parent.width
                            spacing: 8
                            visible: App.printCtrl.printScope === 0 || App.printCtrl.printScope === 2
                            SectionTitle { text: "LAYOUT PRESET" }
                            Row {
                                width: parent.width
                                spacing: 6
                                readonly property bool glyphScope: App.printCtrl.printScope === 2
                                PrintChoiceButton {
                                    objectName: "presetFirst"
                                    width: (parent.width - 6) / 2
                                    label: parent.glyphScope ? "Standard Grid" : "Poster View"
                                    selected: App.printCtrl.layoutPreset === 0
                                    onActivated: App.printCtrl.setLayoutPreset(0)
                                }
                                PrintChoiceButton {
                                    objectName: "presetSecond"
                                    width: (parent.width - 6) / 2
                                    label: parent.glyphScope ? "Dense Matrix" : "Waterfall Scale"
                                    selected: App.printCtrl.layoutPreset === (parent.glyphScope ? 2 : 1)
                                    onActivated: App.printCtrl.setLayoutPreset(parent.glyphScope ? 2 : 1)
                                }
                            }
                        }

                        // 3. Orientation.
                        Column {
                            width: parent.width
                            spacing: 8
                            SectionTitle { text: "ORIENTATION" }
                            Row {
                                width: parent.width
                                spacing: 6
                                PrintChoiceButton {
                                    objectName: "portrait"
                                    width: (parent.width - 6) / 2; height: 28
                                    label: "Portrait"; icon: "crop_portrait"
                                    selected: App.printCtrl.orientation === 0
                                    onActivated: App.printCtrl.setOrientation(0)
                                }
                                PrintChoiceButton {
                                    objectName: "landscape"
                                    width: (parent.width - 6) / 2; height: 28
                                    label: "Landscape"; icon: "crop_landscape"
                                    selected: App.printCtrl.orientation === 1
                                    onActivated: App.printCtrl.setOrientation(1)
                                }
                            }
                        }

                        // 4. Glyph category.
                        Column {
                            width: parent.width
                            spacing: 8
                            visible: App.printCtrl.printScope === 2
                            SectionTitle { text: "GLYPH CATEGORY" }
                            Rectangle {
                                id: categoryField
                                width: parent.width
                                height: 32
                                radius: Theme.radiusSm
                                color: Theme.bgInput
                                border.width: 1
                                border.color: Theme.borderColor
                                Text {
                                    anchors.left: parent.left; anchors.leftMargin: 10
                                    anchors.right: parent.right; anchors.rightMargin: 28
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: App.printCtrl.glyphCategory !== "" ? App.printCtrl.glyphCategory : "All Glyphs"
                                    elide: Text.ElideRight
                                    font.family: Theme.fontUi; font.pixelSize: 12
                                    color: Theme.textPrimary
                                }
                                KernovaIcon { name: "expand_more"; size: 16; anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter }
                                MouseArea { anchors.fill: parent; onClicked: categoryMenu.open() }
                                Popup {
                                    id: categoryMenu
                                    y: parent.height + 4
                                    width: parent.width
                                    padding: 4
                                    background: Rectangle { color: Theme.bgSurface; border.width: 1; border.color: Theme.borderColor; radius: Theme.radiusSm }
                                    contentItem: Column {
                                        Repeater {
                                            model: App.printCtrl.glyphCategories
                                            delegate: Rectangle {
                                                required property string modelData
                                                width: categoryMenu.width - 8
                                                height: 28
                                                color: itemArea.containsMouse ? Theme.bgHover : "transparent"
                                                radius: 4
                                                Text { anchors.left: parent.left; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter; text: parent.modelData; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                                                MouseArea { id: itemArea; anchors.fill: parent; hoverEnabled: true; onClicked: { App.printCtrl.setGlyphCategory(parent.modelData); categoryMenu.close() } }
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        // 5. Variable axes.
                        Column {
                            objectName: "axesSection"
                            width: parent.width
                            spacing: 8
                            visible: App.printCtrl.isVariableFont && (App.printCtrl.printScope === 0 || App.printCtrl.printScope === 2)
                            Item {
                                width: parent.width
                                height: 18
                                SectionTitle { text: "VARIABLE DESIGN AXES"; anchors.verticalCenter: parent.verticalCenter }
                                Rectangle {
                                    objectName: "resetAllAxes"
                                    anchors.right: parent.right
                                    height: 18; width: resetText.implicitWidth + 14; radius: 9
                                    color: Theme.bgSubtle
                                    Text { id: resetText; anchors.centerIn: parent; text: "Reset All"; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.textSecondary }
                                    MouseArea { anchors.fill: parent; onClicked: printStudioRoot.resetAllAxes() }
                                }
                            }
                            Repeater {
                                model: App.printCtrl.variableAxes
                                delegate: Item {
                                    id: axisRow
                                    required property var modelData
                                    objectName: "axis_" + modelData.tag
                                    width: inspectorColumn.width
                                    height: 48
                                    readonly property real defaultValue: printStudioRoot.axisDefault(modelData)
                                    readonly property real current: printStudioRoot.axisRev >= 0
                                                                    ? printStudioRoot.getAxisValue(modelData.tag, defaultValue) : 0
                                    readonly property bool modified: Math.abs(current - defaultValue) > 0.01
                                    readonly property real range: Number(modelData.max) - Number(modelData.min)
                                    Text {
                                        objectName: "axisName"
                                        anchors.left: parent.left
                                        anchors.right: tagBadge.left
                                        anchors.rightMargin: 6
                                        text: printStudioRoot.axisDisplayName(axisRow.modelData)
                                        elide: Text.ElideRight
                                        font.family: Theme.fontUi; font.pixelSize: 11; font.bold: true
                                        color: Theme.textPrimary
                                    }
                                    Rectangle {
                                        id: tagBadge
                                        anchors.right: valueText.left
                                        anchors.rightMargin: 6
                                        height: 15; width: tagText.implicitWidth + 8; radius: 3
                                        color: Theme.bgSubtle
                                        Text { id: tagText; anchors.centerIn: parent; text: axisRow.modelData.tag; font.family: Theme.fontMono; font.pixelSize: 9; font.bold: true; color: Theme.textSecondary }
                                    }
                                    Text {
                                        id: valueText
                                        objectName: "axisValue"
                                        anchors.right: resetAxis.visible ? resetAxis.left : parent.right
                                        anchors.rightMargin: 4
                                        text: printStudioRoot.formatAxisValue(axisRow.current)
                                        font.family: Theme.fontMono; font.pixelSize: 11; font.bold: true
                                        color: axisRow.modified ? Theme.colorAccent : Theme.textPrimary
                                    }
                                    Text {
                                        id: resetAxis
                                        anchors.right: parent.right
                                        visible: axisRow.modified
                                        text: "↺"
                                        font.pixelSize: 12
                                        color: Theme.textSecondary
                                        MouseArea { anchors.fill: parent; onClicked: printStudioRoot.setAxisValue(axisRow.modelData.tag, axisRow.defaultValue) }
                                    }
                                    KernovaSlider {
                                        objectName: "axisSlider"
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        from: Number(axisRow.modelData.min)
                                        to: Number(axisRow.modelData.max)
                                        stepSize: axisRow.range >= 200 ? 1 : (axisRow.range <= 2 ? 0.05 : 0.5)
                                        snapMode: Slider.NoSnap
                                        value: axisRow.current
                                        onValueModified: function(newValue) { printStudioRoot.setAxisValue(axisRow.modelData.tag, newValue) }
                                    }
                                }
                            }
                        }

                        // 6. Sample text.
                        Column {
                            width: parent.width
                            spacing: 8
                            visible: App.printCtrl.printScope !== 2
                            Item {
                                width: parent.width
                                height: 16
                                SectionTitle { text: "SAMPLE TEXT"; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    objectName: "pangramLink"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Quick Pangrams ▾"
                                    font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true
                                    color: Theme.colorAccent
                                    MouseArea { anchors.fill: parent; onClicked: pangramMenu.open() }
                                    Popup {
                                        id: pangramMenu
                                        x: parent.width - width
                                        y: parent.height + 4
                                        width: 280
                                        padding: 4
                                        background: Rectangle { color: Theme.bgSurface; border.width: 1; border.color: Theme.borderColor; radius: Theme.radiusSm }
                                        contentItem: Column {
                                            Repeater {
                                                model: printStudioRoot.pangrams
                                                delegate: Rectangle {
                                                    required property string modelData
                                                    width: pangramMenu.width - 8
                                                    height: 28
                                                    radius: 4
                                                    color: pArea.containsMouse ? Theme.bgHover : "transparent"
                                                    Text { anchors.left: parent.left; anchors.leftMargin: 8; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: parent.modelData; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                                                    MouseArea { id: pArea; anchors.fill: parent; hoverEnabled: true; onClicked: { App.printCtrl.setPreviewText(parent.modelData); pangramMenu.close() } }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                width: parent.width
                                height: 56
                                radius: Theme.radiusSm
                                color: Theme.bgInput
                                border.width: 1
                                border.color: sampleInput.activeFocus ? Theme.colorAccent : Theme.borderColor
                                TextEdit {
                                    id: sampleInput
                                    objectName: "sampleInput"
                                    anchors.fill: parent
                                    anchors.margins: 8
                                    wrapMode: TextEdit.Wrap
                                    text: App.printCtrl.previewText !== "" ? App.printCtrl.previewText : App.specimenRules.defaultText
                                    font.family: Theme.fontUi; font.pixelSize: 12
                                    color: Theme.textPrimary
                                    selectByMouse: true
                                    onEditingFinished: App.printCtrl.setPreviewText(text)
                                }
                            }
                        }

                        // 7. Sheet elements.
                        Column {
                            width: parent.width
                            spacing: 12
                            SectionTitle { text: "SHEET ELEMENTS" }
                            Repeater {
                                model: [
                                    { key: "metrics", title: "Show Typographic Metrics", caption: "Format, glyphs count, UPM and metrics bar" },
                                    { key: "snippet", title: "Character Set Snippet", caption: "Alphabet A-Z, a-z and numerals breakdown" },
                                    { key: "watermark", title: "Subtle Studio Watermark", caption: "Include Kernova Specimen footer line" }
                                ]
                                delegate: Item {
                                    id: optionRow
                                    required property var modelData
                                    width: inspectorColumn.width
                                    height: 34
                                    visible: optionRow.modelData.key !== "snippet" || App.printCtrl.printScope === 0
                                    Column {
                                        anchors.left: parent.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 2
                                        Text { text: optionRow.modelData.title; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                                        Text { text: optionRow.modelData.caption; font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textSecondary }
                                    }
                                    KernovaSwitch {
                                        objectName: "switch_" + optionRow.modelData.key
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        checked: optionRow.modelData.key === "metrics" ? App.printCtrl.showMetrics
                                                 : optionRow.modelData.key === "snippet" ? App.printCtrl.showCharacterSnippet
                                                 : App.printCtrl.showWatermark
                                        onToggled: function(newState) {
                                            if (optionRow.modelData.key === "metrics")
                                                App.printCtrl.setShowMetrics(newState)
                                            else if (optionRow.modelData.key === "snippet")
                                                App.printCtrl.setShowCharacterSnippet(newState)
                                            else
                                                App.printCtrl.setShowWatermark(newState)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
