pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ".."
import "../Components"
import Kernova

// The advanced filter drawer above the grid: classification, property and
// format filters on its first tab; designer, foundry, writing system,
// minimum glyph count and licence on its second.
Rectangle {
    id: drawer
    objectName: "advancedFilterDrawer"
    property var catalog: App.catalogModel

    property int currentTab: 0
    property string designer: ""
    property string foundry: ""
    property string script: ""
    property int minGlyphs: 0
    property string license: ""
    property bool isVariable: false
    property bool isColor: false
    property bool isOtf: false
    property bool isTtf: false

    // Applies the drawer's fields (the main window passes them on).
    signal filtersChanged()
    signal resetRequested()
    signal browseIndexRequested(int tab)

    readonly property var classificationNames: ["Serif", "Sans-Serif", "Slab Serif", "Script", "Blackletter",
        "Monospace", "Handwritten", "Decorative", "Dingbats & Ornaments"]
    readonly property var propertyGroups: [
        { title: "Weight", name: "weight", labels: ["Light", "Regular", "Heavy"] },
        { title: "Width", name: "width", labels: ["Condensed", "Regular", "Expanded"] },
        { title: "x-Height", name: "xheight", labels: ["Low x-Height", "Regular x-Height", "High x-Height"] },
        { title: "Contrast", name: "contrast",
          labels: ["Low Contrast (Monoline)", "Regular Contrast", "High Contrast (Didone)"] },
        { title: "Case", name: "case", labels: ["All Cases (Both)", "Capitals Only (All-Caps)"] },
        { title: "Spacing", name: "monospace", labels: ["Proportional Spacing", "Monospace (Fixed Width)"] }
    ]
    readonly property var scriptNames: ["All Scripts & Languages", "Latin", "Latin Extended", "Arabic", "Hebrew",
        "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala", "Thai",
        "Khmer", "Myanmar (Burmese)", "Tibetan", "Georgian", "Armenian", "Cyrillic", "Greek", "Japanese", "Korean",
        "Chinese (Hanzi)", "Sundanese (Aksara Sunda)", "Javanese (Aksara Jawa)", "Balinese (Aksara Bali)",
        "Batak (Surat Batak)", "Syriac", "Ethiopic", "Cherokee", "Canadian Aboriginal"]
    readonly property var licenseNames: ["All License Rights", "Commercial", "Personal Use Only", "Open Source (OFL)",
        "Unknown"]

    readonly property int activeCount: catalog.activePropertyFilterCount
    readonly property bool anyActive: catalog.hasActiveFilters
    readonly property string activeText: activeCount > 0 ? activeCount + " Active" : ""

    // Suggestions shown under the designer or foundry field.
    property var designerMatches: []
    property var foundryMatches: []

    implicitHeight: 340
    color: Theme.bgSurface
    border.color: Theme.borderColor

    function propertyValue(name) {
        switch (name) {
        case "weight": return catalog.filterWeight
        case "width": return catalog.filterWidth
        case "xheight": return catalog.filterXHeight
        case "contrast": return catalog.filterContrast
        case "case": return catalog.filterCase
        case "monospace": return catalog.filterMonospace
        }
        return -1
    }

    function apply() {
        designer = designerField.text.trim()
        foundry = foundryField.text.trim()
        filtersChanged()
    }
    function setDesigner(name) {
        designerField.text = name
        designerMatches = []
        apply()
    }
    function setFoundry(name) {
        foundryField.text = name
        foundryMatches = []
        apply()
    }
    function chooseScript(index) {
        script = index <= 0 ? "" : scriptNames[index]
        apply()
    }
    function chooseLicense(index) {
        license = index <= 0 ? "" : licenseNames[index]
        apply()
    }
    // Digits only; applied 350 ms after the last edit.
    function editGlyphs(text) {
        var digits = text.replace(/[^0-9]/g, "")
        if (glyphField.text !== digits)
            glyphField.text = digits
        minGlyphs = digits.length > 0 ? parseInt(digits, 10) : 0
        glyphTimer.restart()
    }
    function toggleChip(name) {
        drawer[name] = !drawer[name]
        apply()
    }
    function clearFields() {
        designerField.text = ""
        foundryField.text = ""
        glyphField.text = ""
        designer = ""
        foundry = ""
        script = ""
        minGlyphs = 0
        license = ""
        scriptBox.currentIndex = 0
        licenseBox.currentIndex = 0
        designerMatches = []
        foundryMatches = []
    }
    function reset() {
        clearFields()
        resetRequested()
    }
    function clearAll() {
        catalog.clearAllPropertyFilters()
        clearFields()
        isVariable = isColor = isOtf = isTtf = false
        resetRequested()
    }
    function suggest(kind, text) {
        if (kind === "designer")
            designerMatches = catalog.getFilteredDesignerSuggestions(text, 8)
        else
            foundryMatches = catalog.getFilteredFoundrySuggestions(text, 8)
    }

    // A name handed in from outside (the studio's "Filter in Main Catalog")
    // goes into its field and applies at once.
    onDesignerChanged: {
        if (designerField.text.trim() !== designer) {
            designerField.text = designer
            filtersChanged()
        }
    }
    onFoundryChanged: {
        if (foundryField.text.trim() !== foundry) {
            foundryField.text = foundry
            filtersChanged()
        }
    }

    Timer { id: glyphTimer; interval: 350; onTriggered: drawer.apply() }

    component Pill: KernovaPill {
        property bool selected: false
        implicitHeight: 26
        radius: Theme.radiusPill
        color: selected ? Theme.colorAccent : (hovered ? Theme.bgHover : Theme.bgSubtle)
        border.color: selected ? Theme.colorAccent : Theme.borderColor
        textColor: selected ? Theme.textOnAccent : Theme.textSecondary
        cursorShape: Qt.PointingHandCursor
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ["Typography & Properties", "Designer & Foundry"]
                Pill {
                    required property int index
                    required property string modelData
                    objectName: "drawerTab" + index
                    text: modelData
                    selected: drawer.currentTab === index
                    onClicked: drawer.currentTab = index
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                textFormat: Text.PlainText
                objectName: "drawerActiveCount"
                visible: drawer.activeCount > 0
                text: drawer.activeText
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.colorAccentText
            }
            Pill {
                objectName: "drawerClearAll"
                visible: drawer.anyActive
                text: "Clear All"
                onClicked: drawer.clearAll()
            }
        }

        // Typography & Properties
        Flickable {
            visible: drawer.currentTab === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: propertyColumn.implicitHeight
            clip: true
            ColumnLayout {
                id: propertyColumn
                width: parent.width
                spacing: 6
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: drawer.classificationNames
                        Pill {
                            required property int index
                            required property string modelData
                            objectName: "classification" + index
                            text: modelData
                            selected: drawer.catalog.filterClassification === index
                            onClicked: drawer.catalog.toggleClassificationFilter(index)
                        }
                    }
                }
                Repeater {
                    model: drawer.propertyGroups
                    RowLayout {
                        id: groupRow
                        required property var modelData
                        readonly property string groupName: modelData.name
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            text: groupRow.modelData.title
                            Layout.preferredWidth: 70
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.textMuted
                        }
                        Repeater {
                            model: groupRow.modelData.labels
                            Pill {
                                required property int index
                                required property string modelData
                                readonly property string group: groupRow.groupName
                                objectName: "property_" + group + "_" + index
                                text: modelData
                                selected: drawer.propertyValue(group) === index
                                onClicked: drawer.catalog.togglePropertyFilter(group, index)
                            }
                        }
                    }
                }
                RowLayout {
                    spacing: 6
                    Repeater {
                        model: [{ label: "VAR", flag: "isVariable" }, { label: "COLOR", flag: "isColor" },
                                { label: "OTF", flag: "isOtf" }, { label: "TTF", flag: "isTtf" }]
                        Pill {
                            required property var modelData
                            objectName: "chip_" + modelData.label
                            text: modelData.label
                            selected: drawer[modelData.flag]
                            onClicked: drawer.toggleChip(modelData.flag)
                        }
                    }
                }
            }
        }

        // Designer & Foundry
        GridLayout {
            visible: drawer.currentTab === 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 6

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    OrganisationField {
                        id: designerField
                        objectName: "designerField"
                        Layout.fillWidth: true
                        placeholderText: "Designer / Author"
                        onTextEdited: drawer.suggest("designer", text)
                        onAccepted: { drawer.designerMatches = []; drawer.apply() }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "browseDesigners"
                        text: "Browse Index \u2197"
                        color: Theme.colorAccentText
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: drawer.browseIndexRequested(1) }
                    }
                }
                Repeater {
                    model: drawer.designerMatches
                    Pill {
                        required property var modelData
                        text: modelData.name + " (" + modelData.count + ")"
                        onClicked: drawer.setDesigner(modelData.name)
                    }
                }
                RowLayout {
                    OrganisationField {
                        id: foundryField
                        objectName: "foundryField"
                        Layout.fillWidth: true
                        placeholderText: "Foundry / Vendor"
                        onTextEdited: drawer.suggest("foundry", text)
                        onAccepted: { drawer.foundryMatches = []; drawer.apply() }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "browseFoundries"
                        text: "Browse Index \u2197"
                        color: Theme.colorAccentText
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: drawer.browseIndexRequested(0) }
                    }
                }
                Repeater {
                    model: drawer.foundryMatches
                    Pill {
                        required property var modelData
                        text: modelData.name + " (" + modelData.count + ")"
                        onClicked: drawer.setFoundry(modelData.name)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Text { text: "Writing System"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                KernovaComboBox {
                    id: scriptBox
                    objectName: "scriptBox"
                    Layout.fillWidth: true
                    model: drawer.scriptNames
                    onActivated: function(index) { drawer.chooseScript(index) }
                }
                Text { text: "Min. Glyph Count"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                OrganisationField {
                    id: glyphField
                    objectName: "glyphField"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhDigitsOnly
                    onTextEdited: drawer.editGlyphs(text)
                }
                Text { text: "License Rights"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                KernovaComboBox {
                    id: licenseBox
                    objectName: "licenseBox"
                    Layout.fillWidth: true
                    model: drawer.licenseNames
                    onActivated: function(index) { drawer.chooseLicense(index) }
                }
                RowLayout {
                    Pill { objectName: "drawerReset"; text: "Reset"; onClicked: drawer.reset() }
                    Pill { objectName: "drawerApply"; text: "Apply"; selected: true; onClicked: drawer.apply() }
                }
            }
        }
    }
}
