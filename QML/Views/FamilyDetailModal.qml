pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ".."
import "../Components"
import "FamilyDetailLogic.js" as Logic
import Kernova

// The studio for one catalogue family: its styles, a waterfall of sizes, a
// type tester with axes and features, the glyph studio and the file's
// details. Everything comes from the catalogue model and the specimen
// provider; the view writes nothing back except through the model's calls.
Rectangle {
    id: root
    objectName: "familyDetailView"
    color: Theme.bgBase
    focus: true

    signal closed()
    // For the main window: a message for its toast, and the print studio
    // opened on this family ("family") or its glyphs ("glyph").
    signal toastRequested(string message, string icon, color colour)
    signal printStudioRequested(string mode, int row)

    // ---- State of the shown family ---------------------------------------------
    property int fontRow: -1
    property int familyId: -1
    property string familyName: ""
    property string subfamilyName: "Regular"
    property string formatBadge: "OTF"
    property int glyphCount: 0
    property string category: "Sans-Serif"
    property string casing: "mixed"
    property string primaryScript: "latin"
    property string nativeSampleText: ""
    property bool isSystem: false
    property bool isProtected: false
    property bool isActivated: false
    property bool isFavorite: false
    property bool isVariable: false
    property bool isColor: false
    property bool hasOpenType: formatBadge === "OTF"
    property bool isDownloaded: true
    property bool isActivationPending: false
    property string sourceOrigin: "LOCAL"
    property string filePath: ""
    property string fileUrl: ""
    property var stylesList: []
    property int selectedStyleIndex: 0
    property string activeFilePath: ""
    property string activeFileUrl: ""
    property string activeStyleName: "Regular"
    property string loadedFamilyName: ""
    property string registeredFamilyName: ""
    property int currentTab: 0
    property string lastToast: ""

    readonly property string styleFile: activeFilePath.length > 0 ? activeFilePath : filePath
    readonly property string activeLoadedFamily: {
        if (registeredFamilyName.length > 0) return registeredFamilyName
        if (loadedFamilyName.length > 0) return loadedFamilyName
        if (familyName.length > 0) return familyName
        return Theme.fontUi
    }

    // ---- Font kinds -----------------------------------------------------------------
    readonly property bool isEmojiFont: App.specimenRules.isEmojiFont(familyName, filePath, category)
    readonly property bool isSymbolFont: Logic.isSymbolFont(familyName, primaryScript, category)
    readonly property bool isZnamennyFont: Logic.isZnamennyFont(familyName, primaryScript)
    readonly property bool isProtectedSystemFont: isSystem && isProtected
    readonly property bool isVariableFont: isVariable || axesList.length > 0
    readonly property bool isColorDisplay: {
        var st = stylesList[selectedStyleIndex]
        if (st && (st.isColor || st.format === "COLOR" || st.format === "SVG")) return true
        if (isColor || formatBadge === "COLOR" || formatBadge === "SVG" || isEmojiFont) return true
        var f = familyName.toLowerCase()
        if (f.indexOf("color") >= 0 || f.indexOf("colr") >= 0) return true
        return fontRow >= 0 && App.catalogModel.isColorFont(fontRow)
    }

    // ---- Texts ----------------------------------------------------------------------
    property string previewText: App.specimenRules.defaultText
    property string waterfallInput: App.specimenRules.defaultText
    property real stylesSize: 36
    property int stylesAlignment: 0
    property string stylesCasing: "none"

    // ---- Axes, features and the type tester's settings ------------------------------
    property var axesList: []
    property var axisValues: ({})
    property var appliedAxisValues: ({})
    property int axisRevision: 0
    property bool opticalSizeAuto: true
    property var supportedTags: []
    property var activeFeatures: Array.from(App.specimenRules.defaultFeatures)
    property int featureRevision: 0
    property string editorText: ""
    property real editorSize: 56
    property real editorTracking: 0
    property real lineHeightDelta: 0
    property int editorAlignment: 0
    property bool editorItalic: false
    property color editorTextColor: Theme.inkDark
    property color canvasColor: Theme.paper
    property real canvasMargin: 48
    readonly property real editorLineHeight: Logic.clampLineHeight(lineHeightDelta)
    readonly property string axisQueryText: {
        void axisRevision
        return Logic.axisQuery(appliedAxisValues, axesList.map(function(a) { return a.tag }))
    }
    readonly property bool featuresAreDefault: App.specimenRules.sameFeatureSet(activeFeatures, App.specimenRules.defaultFeatures)
    // Native text cannot take axes or features here: such text is drawn by
    // the provider.
    readonly property bool useRaster: (isVariableFont && axisQueryText.length > 0) || isColorDisplay
                                      || !featuresAreDefault

    // ---- Details tab -----------------------------------------------------------------
    property var comprehensiveDetails: ({})
    property var companionDocuments: []
    property int selectedDocumentIndex: 0
    property var detailedFeatures: []

    // ---- Entry points -----------------------------------------------------------------
    function openForFont(row, initialTab) {
        visible = true
        try {
            fontRow = row
            var d = App.catalogModel.getFontDetails(row) || {}
            familyId = d.id !== undefined ? d.id : -1
            familyName = d.family || ""
            subfamilyName = d.subfamily || "Regular"
            formatBadge = d.format || "OTF"
            glyphCount = d.glyphCount || 0
            category = d.category || ""
            casing = d.casing || "mixed"
            primaryScript = d.primaryScript || "latin"
            nativeSampleText = d.nativeSampleText || ""
            isSystem = !!d.isSystem
            isProtected = !!d.isProtected
            isActivated = isSystem || !!d.isActivated
            isFavorite = !!d.isFavorite
            isVariable = !!d.isVariable
            isColor = !!d.isColor
            hasOpenType = d.hasOpenType !== undefined ? !!d.hasOpenType : formatBadge === "OTF"
            isDownloaded = d.isDownloaded !== undefined ? !!d.isDownloaded : true
            sourceOrigin = d.sourceOrigin || (d.isGoogle ? "GOOGLE" : "LOCAL")
            filePath = d.localPath || d.filePath || ""
            fileUrl = d.fileUrl ? d.fileUrl.toString() : ""
            loadedFamilyName = d.loadedFamily || ""
            isActivationPending = familyId > 0 && App.catalogModel.isFamilyPending(familyId)
            if (App.specimenRules.isEmojiFont(familyName, "", "")) {
                isColor = true
                category = "Dingbats & Ornaments"
                casing = "none"
                primaryScript = "emoji"
                if (App.specimenRules.isNotoEmoji(familyName))
                    sourceOrigin = "GOOGLE"
            }
            previewText = isZnamennyFont ? (nativeSampleText || Logic.znamennyLine(false))
                                         : (d.previewText || App.specimenRules.defaultText)
            supportedTags = []
            var styles = d.styles || []
            if (styles.length === 0)
                styles = [{ styleName: subfamilyName, filePath: filePath, localPath: filePath, fileUrl: fileUrl,
                            format: formatBadge, glyphCount: glyphCount, isActivated: isActivated,
                            isFavorite: isFavorite, isVariable: isVariable, isColor: isColor,
                            hasOpenType: hasOpenType, loadedFamily: loadedFamilyName }]
            stylesList = styles
            glyphStudio.clearSelection()
            typeTester.drawerOpen = false
            axesList = App.catalogModel.getVariableAxes(row) || []
            if (axesList.length > 0)
                isVariable = true
            // Opens on the style nearest Regular.
            selectStyle(d.initialStyle || 0)
            resetAxes()
            waterfallInput = isZnamennyFont ? Logic.znamennyLine(true) : App.specimenRules.defaultText
            editorText = Logic.editorText(isEmojiFont, isSymbolFont, familyName)
            var tab = 0
            if (typeof initialTab === "number" && initialTab >= 0)
                tab = initialTab
            else if (App.catalogModel.filterMode === 12 || App.catalogModel.filterMode === 7)
                tab = 2
            currentTab = -1
            currentTab = tab
        } catch (e) {
            console.warn("[FamilyDetailModal] Exception in openForFont: " + e + " " + (e.stack || ""))
        }
        console.debug("[FamilyDetailModal] openForFont row=" + row + " family=" + familyName
                     + " activeLoadedFamily=" + activeLoadedFamily + " isVar=" + isVariableFont
                     + " axesCount=" + axesList.length)
    }

    function close() {
        glyphCleanUp()
        visible = false
        closed()
    }

    onCurrentTabChanged: {
        if (currentTab === 2 && supportedTags.length === 0)
            loadSupportedTags()
        if (currentTab === 3)
            glyphStudio.refreshGlyphCategories()
        else if (glyphStudio.hasCategories)
            glyphCleanUp()
        if (currentTab === 4)
            refreshFontDetails()
    }
    onVisibleChanged: if (!visible) glyphCleanUp()

    function loadSupportedTags() {
        supportedTags = fontRow >= 0 ? (App.catalogModel.getSupportedOpenTypeTags(fontRow) || []) : []
    }

    // Collapses every category, lets the engine collect and frees the caches.
    function glyphCleanUp() {
        glyphStudio.collapseAll()
        gc()
        App.catalogModel.clearGlyphCache()
    }

    function refreshLoadedFamily() {
        var path = styleFile
        if (path.length === 0 || Logic.isWebAddress(path)) {
            registeredFamilyName = ""
            return
        }
        var family = App.catalogModel.registerApplicationFont(path)
        registeredFamilyName = family ? family : ""
    }
    onStyleFileChanged: {
        refreshLoadedFamily()
        if (currentTab === 4)
            refreshFontDetails()
    }

    function selectStyle(index) {
        if (index < 0 || index >= stylesList.length)
            return
        selectedStyleIndex = index
        var st = stylesList[index]
        var path = st.localPath || st.filePath || filePath
        activeFilePath = path
        activeFileUrl = Logic.fileUrlForPath(path)
        activeStyleName = st.styleName || "Regular"
        // One glyph count: the shown style's, as its Details tab reads it.
        if (st.glyphCount > 0)
            glyphCount = st.glyphCount
        if (st.format)
            formatBadge = st.format
        if (st.isColor)
            isColor = true
        if (st.hasOpenType || st.format === "OTF")
            hasOpenType = true
        loadedFamilyName = st.loadedFamily || loadedFamilyName || familyName
        refreshLoadedFamily()
        var values = st.axisValues
        if (isVariableFont && values && Object.keys(values).length > 0) {
            for (var tag in values)
                setAxisValue(tag, values[tag])
        } else if (isVariableFont && currentTab === 1) {
            setAxisValue("wght", App.specimenRules.weightForStyle(activeStyleName))
        }
    }

    function toggleStyleActivation(index) {
        if (isProtectedSystemFont || index < 0 || index >= stylesList.length)
            return
        var list = stylesList.slice()
        var st = Object.assign({}, list[index])
        var next = !st.isActivated
        if (fontRow >= 0)
            App.catalogModel.toggleActivation(fontRow, st.styleIndex !== undefined ? st.styleIndex : index)
        else
            App.catalogModel.setPathActivationAsync(st.localPath || st.filePath, next)
        st.isActivated = next
        list[index] = st
        stylesList = list
        isActivated = list.some(function(s) { return s.isActivated })
    }

    function toggleFavoriteShortcut() {
        if (fontRow < 0)
            return
        App.catalogModel.toggleFavorite(fontRow)
        isFavorite = !isFavorite
    }

    function toggleActivationShortcut() {
        if (fontRow < 0 || isProtectedSystemFont)
            return
        App.catalogModel.toggleActivation(fontRow)
        isActivated = !isActivated
    }

    // ---- Axes -------------------------------------------------------------------------
    function axisInfo(tag) {
        for (var i = 0; i < axesList.length; ++i)
            if (axesList[i].tag === tag)
                return axesList[i]
        return null
    }

    function setAxisValue(tag, value) {
        var v = Number(value)
        var a = axisInfo(tag)
        if (a)
            v = Math.max(a.min, Math.min(a.max, v))
        if (axisValues[tag] !== undefined && Math.abs(axisValues[tag] - v) < 0.001)
            return
        var next = Object.assign({}, axisValues)
        next[tag] = v
        axisValues = next
        appliedAxisValues = Object.assign({}, next)
        axisRevision++
    }

    function resetAxes() {
        var next = {}
        for (var i = 0; i < axesList.length; ++i) {
            var a = axesList[i]
            if (a.tag === "opsz" && opticalSizeAuto)
                next[a.tag] = Math.max(a.min, Math.min(a.max, editorSize))
            else
                next[a.tag] = a["default"] !== undefined ? a["default"] : a.min
        }
        axisValues = next
        appliedAxisValues = Object.assign({}, next)
        axisRevision++
    }

    function setEditorSize(size) {
        editorSize = Math.max(Logic.minEditorSize, Math.min(Logic.maxEditorSize, size))
        if (opticalSizeAuto && axisInfo("opsz"))
            setAxisValue("opsz", editorSize)
    }

    function setOpticalSizeAuto(on) {
        opticalSizeAuto = on
        var a = axisInfo("opsz")
        if (!a)
            return
        setAxisValue("opsz", on ? editorSize : (a["default"] !== undefined ? a["default"] : a.min))
    }

    // ---- Features -----------------------------------------------------------------------
    function toggleFeature(tag) {
        activeFeatures = Logic.toggledFeatures(activeFeatures, tag)
        featureRevision++
    }
    function resetFeatures() {
        activeFeatures = Array.from(App.specimenRules.defaultFeatures)
        featureRevision++
    }

    // ---- Specimen addresses ---------------------------------------------------------------
    function variablePreviewSource(text, pixelSize, wrapWidth, alignment, textColor, lineHeight, tracking, italic,
                                   supersample) {
        return App.specimenRules.textRasterAddress({ row: fontRow, text: text, pixelSize: pixelSize, wrapWidth: wrapWidth,
                                     alignment: alignment, textColor: textColor ? String(textColor) : "",
                                     lineHeight: lineHeight, tracking: tracking, italic: italic,
                                     supersample: supersample, path: styleFile, axes: axisQueryText,
                                     features: activeFeatures })
    }

    // ---- Messages and the clipboard ----------------------------------------------------------
    function toast(message) {
        lastToast = message
        toastRequested(message, "check", Theme.accentOrange)
    }

    function copyText(text) {
        App.catalogModel.copyToClipboard(text)
    }

    function refreshFontDetails() {
        if (fontRow < 0)
            return
        comprehensiveDetails = App.catalogModel.getComprehensiveFontDetails(fontRow, styleFile) || {}
        companionDocuments = App.catalogModel.getFolderCompanionDocuments(fontRow, styleFile) || []
        detailedFeatures = App.catalogModel.getDetailedOpenTypeFeatures(fontRow, styleFile) || []
        selectedDocumentIndex = 0
    }

    // ---- Following the catalogue -----------------------------------------------------------------
    function normalisedPath(p) { return String(p || "").toLowerCase().replace(/\\/g, "/") }

    Connections {
        target: root.visible ? App.catalogModel : null
        function onFontActivationChanged(path, active, id) {
            var list = root.stylesList.slice()
            if (path && path.length > 0) {
                var wanted = root.normalisedPath(path), hit = false
                for (var i = 0; i < list.length; ++i) {
                    if (root.normalisedPath(list[i].localPath || list[i].filePath) === wanted) {
                        list[i] = Object.assign({}, list[i], { isActivated: active })
                        hit = true
                    }
                }
                if (!hit)
                    return
                root.isActivationPending = false
            } else if (id === root.familyId) {
                for (var j = 0; j < list.length; ++j)
                    list[j] = Object.assign({}, list[j], { isActivated: active })
            } else {
                return
            }
            root.stylesList = list
            root.isActivated = root.isSystem || list.some(function(s) { return s.isActivated })
        }
        function onActivationPendingChanged(id, pending) {
            if (id === root.familyId)
                root.isActivationPending = pending
        }
        function onFontDownloadedToast(message, success) { if (success) root.afterDownload() }
        function onDownloadFinished(family, success) { if (success && family === root.familyName) root.afterDownload() }
        function onDataChanged(topLeft, bottomRight) {
            if (root.fontRow < topLeft.row || root.fontRow > bottomRight.row)
                return
            var d = App.catalogModel.getFontDetails(root.fontRow) || {}
            if (d.family !== root.familyName)
                return
            root.isActivated = root.isSystem || !!d.isActivated
            if (d.styles && d.styles.length > 0)
                root.stylesList = d.styles
            root.isDownloaded = d.isDownloaded !== undefined ? !!d.isDownloaded : root.isDownloaded
            if (d.localPath && d.localPath !== root.filePath) {
                root.filePath = d.localPath
                if (root.currentTab === 3)
                    glyphStudio.refreshGlyphCategories()
            }
        }
    }

    function afterDownload() {
        var d = App.catalogModel.getFontDetails(fontRow) || {}
        if (d.family !== familyName)
            return
        isDownloaded = true
        if (d.localPath) {
            filePath = d.localPath
            activeFilePath = d.localPath
            activeFileUrl = Logic.fileUrlForPath(d.localPath)
        }
        refreshLoadedFamily()
        if (currentTab === 3)
            glyphStudio.refreshGlyphCategories()
    }

    Keys.onEscapePressed: close()

    // ---- Header ---------------------------------------------------------------------------------
    Rectangle {
        id: header
        objectName: "detailHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.bgSurface
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: Theme.borderColor }

        MouseArea {
            anchors.fill: parent
            property point pressPoint
            onPressed: function(mouse) { pressPoint = Qt.point(mouse.x, mouse.y) }
            onPositionChanged: function(mouse) {
                var w = root.Window.window
                if (w && (mouse.buttons & Qt.LeftButton) && w.visibility !== Window.Maximized) {
                    w.x += mouse.x - pressPoint.x
                    w.y += mouse.y - pressPoint.y
                }
            }
            onDoubleClicked: {
                var w = root.Window.window
                if (w) w.visibility === Window.Maximized ? w.showNormal() : w.showMaximized()
            }
        }

        RowLayout {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 10
            DetailButton { objectName: "backButton"; text: "\u2190 Back"; onClicked: root.close() }
            Rectangle {
                visible: root.sourceOrigin === "GOOGLE" || App.specimenRules.isNotoEmoji(root.familyName)
                width: 22; height: 22; radius: 11; color: Theme.brandGoogle
                Text { anchors.centerIn: parent; text: "G"; color: "white"; font.bold: true; font.family: Theme.fontUi }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "familyTitle"
                text: root.familyName
                font { family: Theme.fontUi; pixelSize: 18; bold: true }
                color: Theme.textPrimary
                elide: Text.ElideRight
                Layout.maximumWidth: 420
            }
            DetailPill { text: root.formatBadge }
            DetailPill {
                visible: root.isColorDisplay && root.formatBadge !== "COLOR" && root.formatBadge !== "SVG"
                text: "COLOR"
                accent: true
            }
            Text {
                objectName: "headerGlyphCount"
                textFormat: Text.PlainText
                text: root.glyphCount > 0 ? root.glyphCount + " glyphs" : "Standard Subset"
                font { family: Theme.fontUi; pixelSize: 12 }
                color: Theme.textMuted
            }
            Item { Layout.fillWidth: true }
            DetailButton {
                objectName: "printButton"
                text: "Print"
                onClicked: root.printStudioRequested(root.currentTab === 3 ? "glyph" : "family", root.fontRow)
            }
            DetailButton { text: "\u2013"; onClicked: { var w = root.Window.window; if (w) w.showMinimized() } }
            DetailButton {
                text: "\u25a1"
                onClicked: { var w = root.Window.window; if (w) w.visibility === Window.Maximized ? w.showNormal() : w.showMaximized() }
            }
            DetailButton { text: "\u2715"; onClicked: root.close() }
        }
    }

    // ---- Tabs -------------------------------------------------------------------------------------
    Row {
        id: tabBar
        anchors { left: parent.left; top: header.bottom; leftMargin: 12; topMargin: 8 }
        spacing: 4
        Repeater {
            model: ["Styles", "Waterfall", "Type Tester", "Unicode Glyph Studio", "Font Details"]
            delegate: DetailButton {
                required property int index
                required property string modelData
                objectName: "tab_" + index
                text: modelData
                checked: root.currentTab === index
                onClicked: root.currentTab = index
            }
        }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: tabBar.bottom; bottom: parent.bottom; topMargin: 8 }

        // Styles (0)
        Item {
            id: stylesTab
            anchors.fill: parent
            visible: root.currentTab === 0
            property string appliedText: root.previewText
            Timer { id: stylesDebounce; interval: 120; onTriggered: stylesTab.appliedText = stylesField.text }
            readonly property string shownText: Logic.applyCasing(
                Logic.stylesText(appliedText, root.isEmojiFont, root.isSymbolFont, root.isZnamennyFont, root.familyName),
                root.stylesCasing === "upper" ? "uppercase" : root.stylesCasing === "lower" ? "lowercase" : "none")

            RowLayout {
                id: stylesControls
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8
                DetailField {
                    id: stylesField
                    Layout.fillWidth: true
                    text: root.previewText
                    onTextEdited: stylesDebounce.restart()
                }
                DetailButton { text: "Sample"; onClicked: { stylesField.text = root.presetText(0); stylesTab.appliedText = stylesField.text } }
                DetailButton { text: "ABC"; onClicked: { stylesField.text = root.presetText(1); stylesTab.appliedText = stylesField.text } }
                DetailButton { text: "123"; onClicked: { stylesField.text = root.presetText(2); stylesTab.appliedText = stylesField.text } }
                Slider { from: 16; to: 72; stepSize: 1; value: root.stylesSize; onMoved: root.stylesSize = value; Layout.preferredWidth: 140 }
                Repeater {
                    model: ["Left", "Center", "Right"]
                    delegate: DetailButton { required property int index; required property string modelData
                        text: modelData; checked: root.stylesAlignment === index; onClicked: root.stylesAlignment = index }
                }
                Repeater {
                    model: [["Aa", "none"], ["AA", "upper"], ["aa", "lower"]]
                    delegate: DetailButton { required property var modelData
                        text: modelData[0]; checked: root.stylesCasing === modelData[1]; onClicked: root.stylesCasing = modelData[1] }
                }
            }

            ListView {
                id: stylesListView
                objectName: "stylesList"
                anchors { left: parent.left; right: parent.right; top: stylesControls.bottom; bottom: parent.bottom; margins: 12 }
                clip: true
                spacing: 10
                model: root.stylesList
                delegate: FontCard {
                    required property int index
                    required property var modelData
                    objectName: "styleCard"
                    win: root.Window.window
                    width: stylesListView.width
                    height: Math.max(110, root.stylesSize * 1.6 + 60)
                    fontIndex: root.fontRow
                    familyName: root.familyName
                    subfamilyName: modelData.styleName || "Regular"
                    formatBadge: modelData.isColor ? "COLOR" : modelData.isVariable ? "VAR" : (modelData.format || root.formatBadge)
                    isActivated: root.isProtectedSystemFont || !!modelData.isActivated
                    isFavorite: !!modelData.isFavorite
                    isSelected: index === root.selectedStyleIndex
                    isVariable: !!modelData.isVariable
                    isColor: !!modelData.isColor
                    isSystem: root.isSystem
                    isProtected: root.isProtected
                    casing: "mixed"
                    previewText: stylesTab.shownText
                    previewFontSize: root.stylesSize
                    previewAlignment: root.stylesAlignment
                    fontFilePath: modelData.localPath || modelData.filePath || root.filePath
                    licenseCategory: modelData.licenseCategory || ""
                    varAxesQuery: modelData.isVariable && modelData.axisValues
                                  ? Object.keys(modelData.axisValues).map(function(t) { return t + ":" + modelData.axisValues[t] }).join(",")
                                  : ""
                    onCardClicked: root.selectStyle(index)
                    onViewDetailsRequested: { root.selectStyle(index); root.currentTab = 1 }

                    KernovaSwitch {
                        objectName: "styleActivation"
                        anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
                        checked: root.isProtectedSystemFont || !!parent.modelData.isActivated
                        enabled: !root.isProtectedSystemFont
                        onToggled: root.toggleStyleActivation(parent.index)
                    }
                }
            }
        }

        // Waterfall (1)
        Item {
            id: waterfallTab
            anchors.fill: parent
            visible: root.currentTab === 1
            readonly property string shownText: Logic.applyCasing(
                Logic.waterfallText(root.waterfallInput, root.isEmojiFont, root.isSymbolFont, root.familyName, App.specimenRules.defaultText),
                root.casing)

            RowLayout {
                id: waterfallControls
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8
                DetailField {
                    id: waterfallField
                    Layout.fillWidth: true
                    text: root.waterfallInput
                    onTextEdited: root.waterfallInput = text
                }
                DetailButton { text: "Sample"; onClicked: root.waterfallInput = root.presetText(0) }
                DetailButton { text: "ABC"; onClicked: root.waterfallInput = root.presetText(1) }
                DetailButton { text: "123"; onClicked: root.waterfallInput = root.presetText(2) }
            }
            Row {
                id: waterfallStyles
                anchors { left: parent.left; top: waterfallControls.bottom; margins: 12 }
                spacing: 4
                visible: root.stylesList.length > 1
                height: visible ? implicitHeight : 0
                Repeater {
                    model: root.stylesList
                    delegate: DetailButton { required property int index; required property var modelData
                        text: modelData.styleName || "Regular"; checked: index === root.selectedStyleIndex
                        onClicked: root.selectStyle(index) }
                }
            }
            Flickable {
                anchors { left: parent.left; right: parent.right; top: waterfallStyles.bottom; bottom: parent.bottom; margins: 12 }
                contentHeight: waterfallColumn.height
                clip: true
                Column {
                    id: waterfallColumn
                    width: parent.width
                    spacing: 14
                    Repeater {
                        model: Logic.waterfallSizes
                        delegate: Row {
                            id: waterfallRow
                            required property int modelData
                            objectName: "waterfallRow"
                            spacing: 16
                            width: waterfallColumn.width
                            Text {
                                textFormat: Text.PlainText
                                width: 48
                                text: waterfallRow.modelData + "px"
                                color: Theme.textMuted
                                font { family: Theme.fontUi; pixelSize: 11 }
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Item {
                                width: parent.width - 64
                                height: Math.max(nativeLine.implicitHeight, rasterLine.status === Image.Ready ? rasterLine.paintedHeight : 0)
                                clip: true
                                Text {
                                    id: nativeLine
                                    textFormat: Text.PlainText
                                    visible: !root.useRaster || rasterLine.status !== Image.Ready
                                    width: parent.width
                                    text: waterfallTab.shownText
                                    elide: Text.ElideRight
                                    color: Theme.textPrimary
                                    font { family: root.activeLoadedFamily; styleName: root.activeStyleName; pixelSize: waterfallRow.modelData }
                                }
                                Image {
                                    id: rasterLine
                                    visible: root.useRaster && status === Image.Ready
                                    asynchronous: true
                                    cache: false
                                    fillMode: Image.PreserveAspectFit
                                    height: sourceSize.height / 2
                                    width: Math.min(parent.width, sourceSize.width / 2)
                                    horizontalAlignment: Image.AlignLeft
                                    source: root.useRaster && root.visible && waterfallTab.visible
                                            ? root.variablePreviewSource(waterfallTab.shownText, waterfallRow.modelData, 0, 0,
                                                                         Theme.textPrimary, 1.0, 0, false, 2) : ""
                                }
                            }
                        }
                    }
                }
            }
        }

        DetailTypeTester {
            id: typeTester
            objectName: "typeTester"
            anchors.fill: parent
            view: root
            visible: root.currentTab === 2
        }

        DetailGlyphStudio {
            id: glyphStudio
            objectName: "glyphStudio"
            anchors.fill: parent
            view: root
            visible: root.currentTab === 3
        }

        DetailFontInfo {
            id: fontInfo
            objectName: "fontInfo"
            anchors.fill: parent
            view: root
            visible: root.currentTab === 4
        }
    }

    function presetText(which) {
        if (isEmojiFont)
            return which === 0 ? Logic.emojiLine() : Logic.emojiFaces()
        if (isZnamennyFont)
            return Logic.znamennyLine(which !== 0)
        if (isSymbolFont)
            return Logic.symbolLine(familyName)
        return [App.specimenRules.defaultText, Logic.alphabetText, Logic.numbersText][which]
    }
}
