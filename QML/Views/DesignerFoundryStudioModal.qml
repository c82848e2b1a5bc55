pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import ".."
import "../Components"
import Kernova

// The foundry and designer index: the makers with their font counts on the
// left, the chosen maker's families as specimen cards on the right.
Rectangle {
    id: studio
    objectName: "designerFoundryStudio"
    property var catalog: App.catalogModel
    // Specimen pictures come from the program's image provider.
    property bool showSpecimens: true

    property int currentTab: 0  // 0 foundries, 1 designers
    property string searchText: ""
    property string sortOrder: "count"  // "count" or "name"
    property string selectedName: ""
    property var families: []
    property int selectedFamily: -1
    property string specimenText: ""
    property int specimenSize: 32
    property var foundryList: []
    property var designerList: []

    readonly property string typeName: currentTab === 0 ? "foundry" : "designer"
    readonly property var currentList: currentTab === 0 ? foundryList : designerList
    readonly property var shownEntries: {
        var q = searchText.trim().toLowerCase()
        var out = currentList.filter(function(e) { return q.length === 0 || e.name.toLowerCase().indexOf(q) >= 0 })
        if (sortOrder === "name")
            out.sort(function(a, b) { return a.name.localeCompare(b.name) })
        else
            out.sort(function(a, b) { return b.count - a.count })
        return out
    }
    readonly property string listTitle: (currentTab === 0 ? "Foundries" : "Designers") + " (" + shownEntries.length + ")"

    signal closed()
    // Around a request of the user's own click: what the catalogue says in
    // answer (a refusal) is shown at once, over the index.
    signal catalogAnswerExpected(bool expected)
    signal filterInCatalogRequested(string type, string name)
    signal viewFamilyDetailsRequested(int row, string family)

    color: Theme.bgApp

    function open(tab) {
        currentTab = tab === 1 ? 1 : 0
        selectedName = ""
        families = []
        selectedFamily = -1
        refreshDirectories()
        forceActiveFocus()
    }
    function close() { closed() }

    function refreshDirectories() {
        foundryList = catalog.getFoundryDirectory()
        designerList = catalog.getDesignerDirectory()
        if (selectedName.length === 0)
            selectFirst()
    }
    function selectFirst() {
        var list = shownEntries
        if (list.length > 0)
            selectEntry(list[0].name)
    }
    function switchTab(tab) {
        if (tab === currentTab)
            return
        currentTab = tab
        selectedName = ""
        families = []
        selectedFamily = -1
        selectFirst()
    }
    // At most this many families are listed; the header then says how many
    // fonts the maker has in all.
    readonly property int familyLimit: 100
    readonly property int selectedFontCount: {
        for (var i = 0; i < currentList.length; ++i) {
            if (currentList[i].name === selectedName)
                return currentList[i].count
        }
        return 0
    }
    readonly property string familyCountText: families.length >= familyLimit
        ? "First " + Theme.counted(families.length, "font family", "font families") + " of "
          + Theme.counted(selectedFontCount, "font")
        : Theme.counted(families.length, "font family", "font families")
    function selectEntry(name) {
        selectedName = name
        families = currentTab === 0 ? catalog.getFontsByFoundry(name, familyLimit)
                                    : catalog.getFontsByDesigner(name, familyLimit)
        selectedFamily = families.length > 0 ? 0 : -1
    }
    function setSpecimenSize(size) { specimenSize = Math.max(16, Math.min(72, size)) }

    function replaceFamily(index, changes) {
        var copy = families.slice()
        var entry = Object.assign({}, copy[index])
        for (var k in changes)
            entry[k] = changes[k]
        copy[index] = entry
        families = copy
    }
    function toggleActivation(index) {
        if (index < 0 || index >= families.length)
            return
        var f = families[index]
        // The button shows what the engine did: the state is read back when
        // the catalogue's work ends, and a refusal changes nothing.
        catalogAnswerExpected(true)
        catalog.toggleActivationByPath(f.filePath, f.family)
        catalogAnswerExpected(false)
        refreshActivation()
    }
    function refreshActivation() {
        var copy = families.slice()
        var changed = false
        for (var i = 0; i < copy.length; ++i) {
            if (!copy[i].filePath)
                continue
            var active = catalog.isPathActivated(copy[i].filePath)
            if (active !== (copy[i].isActivated === true)) {
                copy[i] = Object.assign({}, copy[i], { isActivated: active })
                changed = true
            }
        }
        if (changed)
            families = copy
    }
    Connections {
        target: studio.catalog
        function onActivationPendingChanged(familyId, isPending) {
            if (!isPending)
                studio.refreshActivation()
        }
    }
    function toggleFavorite(index) {
        if (index < 0 || index >= families.length)
            return
        var f = families[index]
        catalog.toggleFavoriteByPath(f.filePath)
        replaceFamily(index, { isFavorite: catalog.isPathFavorite(f.filePath) })
    }
    function requestDetails(index) {
        if (index < 0 || index >= families.length)
            return
        var f = families[index]
        var row = f.catalogIndex !== undefined && f.catalogIndex >= 0 ? f.catalogIndex
                : catalog.findFontByFamily(f.family)
        if (row >= 0)
            viewFamilyDetailsRequested(row, f.family)
    }
    function clickFamily(index) {
        if (index === selectedFamily)
            requestDetails(index)
        else
            selectedFamily = index
    }
    function moveSelection(step) {
        if (families.length === 0)
            return
        selectedFamily = Math.max(0, Math.min(families.length - 1, selectedFamily + step))
        familyList.positionViewAtIndex(selectedFamily, ListView.Contain)
    }
    // Keys the main window forwards.
    function navigateUp() { moveSelection(-1) }
    function navigateDown() { moveSelection(1) }
    function toggleFavoriteShortcut() { toggleFavorite(selectedFamily) }
    function toggleActivationShortcut() { toggleActivation(selectedFamily) }
    function openDetailsShortcut() { requestDetails(selectedFamily) }

    onVisibleChanged: if (visible) refreshDirectories()
    Component.onCompleted: refreshDirectories()
    Connections {
        target: studio.catalog
        function onSuggestionsChanged() { studio.refreshDirectories() }
    }
    Keys.onEscapePressed: close()

    component Button2: Rectangle {
        id: btn
        property string text
        property bool selected: false
        signal clicked()
        implicitWidth: btnLabel.implicitWidth + 20
        implicitHeight: 28
        radius: Theme.radiusMd
        color: selected ? Theme.colorAccent : (btnArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
        border.color: selected ? Theme.colorAccent : Theme.borderColor
        Text {
            id: btnLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: btn.text
            font.family: Theme.fontUi
            font.pixelSize: 12
            color: btn.selected ? Theme.textOnAccent : Theme.textPrimary
        }
        MouseArea { id: btnArea; anchors.fill: parent; hoverEnabled: true; onClicked: btn.clicked() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.bgSurface
            border.color: Theme.borderColor
            MouseArea {
                anchors.fill: parent
                onPressed: if (studio.Window.window) studio.Window.window.startSystemMove()
                onDoubleClicked: {
                    var w = studio.Window.window
                    if (w)
                        w.visibility = w.visibility === Window.Maximized ? Window.Windowed : Window.Maximized
                }
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                Button2 { objectName: "backToLibrary"; text: "Back to Library"; onClicked: studio.close() }
                Text {
                    text: "Foundry & Designer Index"
                    font.family: Theme.fontUi
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Item { Layout.fillWidth: true }
                Button2 {
                    text: "Minimize"
                    onClicked: if (studio.Window.window) studio.Window.window.showMinimized()
                }
                Button2 {
                    readonly property bool maximized: studio.Window.window
                                                      && studio.Window.window.visibility === Window.Maximized
                    text: maximized ? "Restore Down" : "Maximize"
                    onClicked: {
                        var w = studio.Window.window
                        if (w)
                            w.visibility = maximized ? Window.Windowed : Window.Maximized
                    }
                }
                Button2 { objectName: "closeStudio"; text: "Close Studio"; onClicked: studio.close() }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Master list
            Rectangle {
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                color: Theme.bgSurface
                border.color: Theme.borderColor
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        Button2 {
                            objectName: "foundryTab"
                            text: "Foundry (" + studio.foundryList.length + ")"
                            selected: studio.currentTab === 0
                            onClicked: studio.switchTab(0)
                        }
                        Button2 {
                            objectName: "designerTab"
                            text: "Designer (" + studio.designerList.length + ")"
                            selected: studio.currentTab === 1
                            onClicked: studio.switchTab(1)
                        }
                    }
                    OrganisationField {
                        objectName: "studioSearch"
                        Layout.fillWidth: true
                        placeholderText: studio.currentTab === 0 ? "Search foundry..." : "Search designer..."
                        onTextChanged: studio.searchText = text
                    }
                    RowLayout {
                        Text {
                            textFormat: Text.PlainText
                            objectName: "listTitle"
                            text: studio.listTitle
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.textSecondary
                        }
                        Item { Layout.fillWidth: true }
                        Button2 { text: "Most"; selected: studio.sortOrder === "count"; onClicked: studio.sortOrder = "count" }
                        Button2 { text: "A-Z"; selected: studio.sortOrder === "name"; onClicked: studio.sortOrder = "name" }
                    }
                    ListView {
                        objectName: "makerList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: studio.shownEntries
                        delegate: Rectangle {
                            id: makerRow
                            required property var modelData
                            width: ListView.view.width
                            height: 36
                            radius: Theme.radiusMd
                            color: makerRow.modelData.name === studio.selectedName ? Theme.colorAccentSubtle
                                   : (makerArea.containsMouse ? Theme.bgHover : "transparent")
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.right: countText.left
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                text: makerRow.modelData.name
                                font.family: Theme.fontUi
                                font.pixelSize: 13
                                color: Theme.textPrimary
                            }
                            Text {
                                id: countText
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: Theme.counted(makerRow.modelData.count, "font")
                                font.family: Theme.fontUi
                                font.pixelSize: 11
                                color: Theme.textMuted
                            }
                            MouseArea {
                                id: makerArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: studio.selectEntry(makerRow.modelData.name)
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            visible: studio.shownEntries.length === 0
                            spacing: 4
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "No results found"; font.family: Theme.fontUi; color: Theme.textPrimary }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Try a different search term"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                        }
                    }
                }
            }

            // The chosen maker's families
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    objectName: "emptySelection"
                    anchors.centerIn: parent
                    visible: studio.selectedName.length === 0
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: studio.currentTab === 0 ? "Select a Foundry to explore fonts" : "Select a Designer to explore fonts"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "View attributed font families, glyph counts, and live typographic specimens"
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: Theme.textMuted
                    }
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    visible: studio.selectedName.length > 0
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        Column {
                            Text {
                                textFormat: Text.PlainText
                                objectName: "selectedName"
                                text: studio.selectedName
                                font.family: Theme.fontUi
                                font.pixelSize: 22
                                font.weight: Font.Bold
                                color: Theme.textPrimary
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "familyCount"
                                text: studio.familyCountText
                                font.family: Theme.fontUi
                                font.pixelSize: 12
                                color: Theme.textMuted
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Button2 {
                            objectName: "filterInCatalog"
                            text: "Filter in Main Catalog"
                            selected: true
                            onClicked: studio.filterInCatalogRequested(studio.typeName, studio.selectedName)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        OrganisationField {
                            id: specimenField
                            objectName: "specimenField"
                            Layout.fillWidth: true
                            placeholderText: "Type custom specimen text..."
                            onTextChanged: studio.specimenText = text
                        }
                        Button2 { text: "\u00d7"; visible: specimenField.text.length > 0; onClicked: specimenField.text = "" }
                        Button2 { objectName: "sizeDown"; text: "\u2212"; onClicked: studio.setSpecimenSize(studio.specimenSize - 4) }
                        Text { textFormat: Text.PlainText; text: studio.specimenSize + "px"; font.family: Theme.fontUi; color: Theme.textPrimary }
                        Button2 { objectName: "sizeUp"; text: "+"; onClicked: studio.setSpecimenSize(studio.specimenSize + 4) }
                    }
                    ListView {
                        id: familyList
                        objectName: "familyList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 8
                        model: studio.families
                        delegate: Rectangle {
                            id: card
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            height: studio.specimenSize + 64
                            radius: Theme.radiusLg
                            color: Theme.bgCard
                            border.color: index === studio.selectedFamily ? Theme.colorAccent : Theme.borderColor
                            MouseArea { anchors.fill: parent; onClicked: studio.clickFamily(card.index) }
                            Column {
                                anchors.left: parent.left
                                anchors.right: actions.left
                                anchors.top: parent.top
                                anchors.margins: 12
                                spacing: 4
                                Text {
                                    textFormat: Text.PlainText
                                    text: card.modelData.family + "  \u00b7  " + card.modelData.styleCount + " styles  \u00b7  "
                                          + card.modelData.glyphCount + " glyphs"
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    color: Theme.textSecondary
                                }
                                // The specimen exists only while specimens are shown. A
                                // repeater of at most one makes it: Qt 6.4's Loader cannot
                                // create a component bound to this document.
                                Item {
                                    id: specimenSlot
                                    width: parent.width
                                    height: studio.specimenSize + 8
                                    Repeater {
                                        model: studio.showSpecimens ? 1 : 0
                                        delegate: KernovaSpecimenPreview {
                                            objectName: "familySpecimen"
                                            width: specimenSlot.width
                                            height: specimenSlot.height
                                            filePath: card.modelData.filePath
                                            familyName: card.modelData.family
                                            previewText: studio.specimenText.length > 0 ? studio.specimenText : card.modelData.family
                                            targetRenderH: studio.specimenSize
                                        }
                                    }
                                }
                            }
                            Row {
                                id: actions
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: 12
                                spacing: 6
                                Button2 {
                                    text: card.modelData.isFavorite ? "\u2665" : "\u2661"
                                    onClicked: studio.toggleFavorite(card.index)
                                }
                                Button2 {
                                    objectName: "familyActivate_" + card.index
                                    text: card.modelData.isActivated ? "Active" : "Activate"
                                    selected: card.modelData.isActivated === true
                                    onClicked: studio.toggleActivation(card.index)
                                }
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            visible: studio.families.length === 0
                            spacing: 4
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "No font families found"; font.family: Theme.fontUi; color: Theme.textPrimary }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Try rebuilding library metadata cache"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                        }
                    }
                }
            }
        }
    }
}
