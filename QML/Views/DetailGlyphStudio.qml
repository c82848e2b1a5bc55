pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "FamilyDetailLogic.js" as Logic
import Kernova

// The glyph studio of the family detail view: the font's glyphs by category
// in an accordion, a search, and an inspector with skin-tone variants.
Item {
    id: studio
    property var view: null

    property var categories: []           // { id, name, count }
    property var expanded: ({})           // category name -> true
    property var loadedLists: ({})        // category name -> glyph list
    property int listRevision: 0
    property string searchQuery: ""
    property var searchResults: []
    property bool searching: false
    property bool waitingForGlyphs: false
    property real cellSize: 56
    property var selectedGlyph: null      // { char, hex, name, category, variants, baseChar }
    readonly property bool hasCategories: categories.length > 0 || Object.keys(loadedLists).length > 0
    readonly property bool imageCells: view && (view.isColorDisplay || view.isSymbolFont)
    readonly property int row: view ? view.fontRow : -1
    readonly property string path: view ? view.styleFile : ""

    onPathChanged: clearLoaded()
    onRowChanged: clearLoaded()

    function clearLoaded() {
        loadedLists = ({})
        expanded = ({})
        listRevision++
    }

    function clearSelection() { selectedGlyph = null }

    // Collapses every category and forgets their lists.
    function collapseAll() {
        categories = []
        clearLoaded()
    }

    function refreshGlyphCategories() {
        if (!view || row < 0)
            return
        if (view.sourceOrigin === "GOOGLE" && !view.isDownloaded && Logic.isWebAddress(view.filePath))
            App.catalogModel.downloadFontForInspection(row)
        // A large font's first listing is built off the GUI thread.
        waitingForGlyphs = true
        App.catalogModel.prepareFontGlyphs(row, path)
    }

    Connections {
        target: App.catalogModel
        function onFontGlyphsReady(readyRow, readyPath) {
            if (studio.waitingForGlyphs && readyRow === studio.row && readyPath === studio.path) {
                studio.waitingForGlyphs = false
                studio.loadCategories()
            }
        }
    }

    function loadCategories() {
        var raw = App.catalogModel.getActualFontCategories(row, path) || []
        var list = []
        for (var i = 0; i < raw.length; ++i) {
            var e = raw[i]
            if (typeof e === "string")
                e = { id: e.toLowerCase().replace(/\s+/g, "_"), name: e, count: 0 }
            if (e.name === "All Glyphs")
                continue
            list.push(e)
        }
        categories = list
        clearLoaded()
        if (view && view.typeTesterDrawerFallback)
            view.typeTesterDrawerFallback(list)
        // The catalogue marks the category to open; the first otherwise.
        var opens = list.length > 0 ? list[0] : null
        for (var k = 0; k < list.length; ++k) {
            if (list[k].opensFirst === true) {
                opens = list[k]
                break
            }
        }
        if (opens)
            setExpanded(opens.name, true)
    }

    function setExpanded(name, on) {
        var e = Object.assign({}, expanded)
        var l = Object.assign({}, loadedLists)
        if (on) {
            e[name] = true
            if (!l[name]) {
                l[name] = App.catalogModel.getActualFontGlyphs(row, name, path) || []
                if (l[name].length > 0)
                    selectGlyph(l[name][0], false)
            }
        } else {
            delete e[name]
            delete l[name]
            App.catalogModel.clearGlyphCache()
        }
        expanded = e
        loadedLists = l
        listRevision++
    }

    function isExpanded(name) { return expanded[name] === true }

    function selectGlyph(g, copy) {
        if (!g)
            return
        var hex = String(g.hex || "").split(" ")[0]
        selectedGlyph = { "char": g["char"], hex: g.hex || "", name: g.name || "", category: g.category || "",
                          variants: g.variants || [], baseChar: g["char"], baseHex: g.hex || "", baseName: g.name || "" }
        if (copy) {
            view.copyText(g["char"])
            view.toast("Copied '" + g["char"] + "' (U+" + hex + ")")
        }
    }

    function insertGlyph(g) {
        if (!g)
            return
        typeTesterInsert(g["char"])
        view.toast("Inserted '" + g["char"] + "' into Type Tester")
    }
    function typeTesterInsert(text) {
        view.editorText = view.editorText + text
    }

    Timer {
        id: searchDebounce
        interval: 150
        onTriggered: studio.runSearch(searchField.text.trim())
    }

    function runSearch(query) {
        searchQuery = query
        searching = query.length > 0 && row >= 0
        searchResults = searching ? (App.catalogModel.searchFontGlyphs(row, query, path) || []) : []
    }

    // The rows the list shows: a header per category, then rows of cells
    // for expanded ones; or the search results.
    readonly property int columns: Math.max(1, Math.floor((glyphList.width - 8) / (cellSize + 6)))
    readonly property var flatRows: {
        void listRevision
        var out = [], i, j
        var chunk = function(list, category) {
            for (j = 0; j < list.length; j += studio.columns)
                out.push({ kind: "cells", cells: list.slice(j, j + studio.columns), category: category })
        }
        if (searching) {
            out.push({ kind: "searchHeader", name: "Search Results for \"" + searchQuery + "\"",
                       count: searchResults.length })
            chunk(searchResults, "")
            return out
        }
        for (i = 0; i < categories.length; ++i) {
            var c = categories[i]
            out.push({ kind: "header", name: c.name, count: c.count })
            if (isExpanded(c.name) && loadedLists[c.name])
                chunk(loadedLists[c.name], c.name)
        }
        return out
    }

    // ---- Bar -----------------------------------------------------------------------------
    Row {
        id: bar
        anchors { left: parent.left; top: parent.top; margins: 12 }
        spacing: 8
        DetailField {
            id: searchField
            objectName: "glyphSearch"
            width: 280
            onTextEdited: searchDebounce.restart()
        }
        Text { text: "Cell"; color: Theme.textMuted; font.family: Theme.fontUi; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Slider {
            width: 120
            from: 44; to: 80; stepSize: 4; value: studio.cellSize
            onMoved: studio.cellSize = value
        }
        Text {
            textFormat: Text.PlainText
            visible: studio.waitingForGlyphs
            text: "Reading the font's characters\u2026"
            color: Theme.textMuted
            font { family: Theme.fontUi; pixelSize: 12 }
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // ---- Accordion or search results ---------------------------------------------------
    ListView {
        id: glyphList
        objectName: "glyphList"
        anchors { left: parent.left; top: bar.bottom; bottom: parent.bottom; right: inspector.left; margins: 12 }
        clip: true
        cacheBuffer: 120
        model: studio.flatRows
        delegate: Item {
            id: rowItem
            required property var modelData
            required property int index
            width: glyphList.width
            height: modelData.kind === "cells" ? studio.cellSize + 6 : 34

            Rectangle {
                visible: rowItem.modelData.kind !== "cells"
                anchors { fill: parent; bottomMargin: 4 }
                radius: Theme.radiusMd
                color: Theme.bgSubtle
                Text {
                    textFormat: Text.PlainText
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    text: rowItem.modelData.kind === "header"
                          ? (studio.isExpanded(rowItem.modelData.name) ? "\u25be " : "\u25b8 ") + rowItem.modelData.name
                          : (rowItem.modelData.name || "")
                    color: Theme.textPrimary
                    font { family: Theme.fontUi; pixelSize: 13; bold: true }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    text: rowItem.modelData.kind === "searchHeader" ? rowItem.modelData.count + " matches"
                                                                     : String(rowItem.modelData.count || "")
                    color: Theme.textMuted
                    font { family: Theme.fontUi; pixelSize: 12 }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: rowItem.modelData.kind === "header"
                    onClicked: studio.setExpanded(rowItem.modelData.name, !studio.isExpanded(rowItem.modelData.name))
                }
            }

            Row {
                visible: rowItem.modelData.kind === "cells"
                spacing: 6
                Repeater {
                    model: rowItem.modelData.kind === "cells" ? rowItem.modelData.cells : []
                    delegate: Rectangle {
                        id: cell
                        required property var modelData
                        objectName: "glyphCell"
                        property string glyphChar: modelData["char"]
                        width: studio.cellSize
                        height: studio.cellSize
                        radius: Theme.radiusSm
                        color: studio.selectedGlyph && studio.selectedGlyph.hex === modelData.hex
                               ? Theme.colorAccentSubtle : cellArea.containsMouse ? Theme.bgHover : Theme.bgCard
                        border.width: 1
                        border.color: Theme.borderSubtle
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            visible: !studio.imageCells || cellImage.status !== Image.Ready
                            text: App.specimenRules.glyphDisplayText(cell.modelData["char"], cell.modelData.category)
                            color: Theme.textPrimary
                            font { family: studio.view ? studio.view.activeLoadedFamily : Theme.fontUi; styleName: studio.view ? studio.view.activeStyleName : ""; pixelSize: studio.cellSize * 0.5 }
                        }
                        Image {
                            id: cellImage
                            anchors { fill: parent; margins: 4 }
                            visible: studio.imageCells && status === Image.Ready
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            source: !studio.imageCells ? ""
                                  : studio.searching
                                    ? App.specimenRules.searchCellAddress(studio.row, cell.modelData["char"], studio.cellSize, studio.path)
                                    : App.specimenRules.glyphCellAddress(studio.row, cell.modelData["char"], cell.modelData.category,
                                                         Logic.gridCellHeight(studio.cellSize), Theme.textPrimary, studio.path, "")
                        }
                        MouseArea {
                            id: cellArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: studio.selectGlyph(cell.modelData, true)
                            onDoubleClicked: studio.insertGlyph(cell.modelData)
                        }
                    }
                }
            }
        }
    }

    // ---- Inspector --------------------------------------------------------------------------
    Rectangle {
        id: inspector
        objectName: "glyphInspector"
        anchors { right: parent.right; top: bar.bottom; bottom: parent.bottom; margins: 12 }
        width: 300
        radius: Theme.radiusLg
        color: Theme.bgCard
        border.width: 1
        border.color: Theme.borderColor
        readonly property var g: studio.selectedGlyph

        Column {
            anchors { fill: parent; margins: 14 }
            spacing: 8
            visible: inspector.g !== null
            Item {
                width: parent.width
                height: 180
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: !inspectorImage.visible
                    text: inspector.g ? App.specimenRules.glyphDisplayText(inspector.g["char"], inspector.g.category) : ""
                    color: Theme.textPrimary
                    font { family: studio.view ? studio.view.activeLoadedFamily : Theme.fontUi; styleName: studio.view ? studio.view.activeStyleName : ""; pixelSize: 96 }
                }
                Image {
                    id: inspectorImage
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    visible: source.toString().length > 0 && status === Image.Ready // qmllint disable
                    source: {
                        if (!inspector.g || !studio.view)
                            return ""
                        if (studio.view.isVariableFont && studio.view.axisQueryText.length > 0)
                            return studio.view.variablePreviewSource(inspector.g["char"], 96, 0, 0, Theme.textPrimary, 1.0, 0, false, 2)
                        if (studio.imageCells)
                            return App.specimenRules.glyphCellAddress(studio.row, inspector.g["char"], inspector.g.category,
                                                      Logic.inspectorHeight(), Theme.textPrimary, studio.path,
                                                      studio.view.axisQueryText)
                        return ""
                    }
                }
            }
            Text { textFormat: Text.PlainText; text: inspector.g ? "Unicode: U+" + inspector.g.hex : ""; color: Theme.textPrimary; font { family: Theme.fontUi; pixelSize: 13 } }
            Text { textFormat: Text.PlainText; text: inspector.g ? "Category: " + inspector.g.category : ""; color: Theme.textSecondary; font { family: Theme.fontUi; pixelSize: 12 } }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                text: inspector.g ? "Description: " + inspector.g.name : ""
                color: Theme.textSecondary
                font { family: Theme.fontUi; pixelSize: 12 }
            }
            Column {
                objectName: "skinTones"
                visible: inspector.g !== null && inspector.g.variants.length > 0
                spacing: 6
                Text { text: "SKIN TONE"; color: Theme.textMuted; font { family: Theme.fontUi; pixelSize: 10; bold: true } }
                Flow {
                    width: inspector.width - 28
                    spacing: 6
                    Rectangle {
                        objectName: "skinToneSwatch"
                        width: 24; height: 24; radius: 12
                        color: Theme.emojiDefaultSkin
                        border.width: 1; border.color: Theme.borderColor
                        KernovaToolTip {
                            shown: defaultArea.containsMouse
                            text: "Default"
                        }
                        MouseArea {
                            id: defaultArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: studio.chooseVariant(inspector.g.baseChar, { hex: inspector.g.baseHex, name: inspector.g.baseName })
                        }
                    }
                    Repeater {
                        model: inspector.g ? inspector.g.variants : []
                        delegate: Rectangle {
                            id: toneSwatch
                            required property var modelData
                            objectName: "skinToneSwatch"
                            width: 24; height: 24; radius: 12
                            color: toneSwatch.modelData.swatchColor || Theme.emojiDefaultSkin
                            border.width: 1; border.color: Theme.borderColor
                            KernovaToolTip {
                                shown: swatchArea.containsMouse
                                text: toneSwatch.modelData.name || toneSwatch.modelData.toneName || ""
                            }
                            MouseArea {
                                id: swatchArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: studio.chooseVariant(toneSwatch.modelData["char"], toneSwatch.modelData)
                            }
                        }
                    }
                }
            }
        }
    }

    // Selects and copies a skin-tone variant (or the base character).
    function chooseVariant(ch, entry) {
        var base = selectedGlyph
        selectedGlyph = Object.assign({}, base, { "char": ch, hex: entry.hex || base.hex, name: entry.name || base.name })
        view.copyText(ch)
        view.toast("Copied '" + ch + "' (U+" + String(entry.hex || base.hex).split(" ")[0] + ")")
    }
}
