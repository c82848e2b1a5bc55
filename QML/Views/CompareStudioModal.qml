pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// Compare Studio: the compared fonts (App.compareCtrl) as side-by-side cards with
// a metrics table, or as stacked rows, under one shared sample text and
// shared type settings. Every setting lives in the controller. Tracking is
// applied to the specimen texts as letter spacing in pixels; an editable
// TextEdit has no line height in Qt 6.4, so leading is stored but not drawn.
Rectangle {
    id: compareStudio
    anchors.fill: parent
    visible: false
    color: Theme.bgBase

    signal closed()
    // A message for the main window's toast.
    signal toastRequested(string message, string icon, color colour)
    // The window the studio is shown in, and whether it fills the screen.
    readonly property bool windowMaximised: Window.window !== null && Window.window.visibility === Window.Maximized
    function toggleMaximised() {
        var w = Window.window
        if (!w)
            return
        if (w.visibility === Window.Maximized)
            w.showNormal()
        else
            w.showMaximized()
    }

    readonly property var presetLabels: App.specimenRules.comparePresetLabels
    readonly property string shownText: App.compareCtrl.textTransform === "uppercase" ? App.compareCtrl.sharedPreviewText.toUpperCase()
                                        : App.compareCtrl.textTransform === "lowercase" ? App.compareCtrl.sharedPreviewText.toLowerCase()
                                        : App.compareCtrl.sharedPreviewText
    readonly property int textAlignment: App.compareCtrl.alignment === "center" ? Text.AlignHCenter
                                         : App.compareCtrl.alignment === "right" ? Text.AlignRight : Text.AlignLeft

    function open() {
        if (App.compareCtrl.layoutMode === "overlay")
            App.compareCtrl.layoutMode = "columns"
        visible = true
    }
    function close() {
        visible = false
        closed()
    }
    onVisibleChanged: if (visible && App.compareCtrl.layoutMode === "overlay") App.compareCtrl.layoutMode = "columns"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    component PillButton: KernovaPill {
        id: pill
        property string label: ""
        property bool active: false
        property string tip: ""
        signal activated()
        KernovaToolTip {
            shown: pill.tip !== "" && pill.hovered
            delay: 300
            text: pill.tip
        }
        text: label
        height: 30
        width: implicitWidth
        padding: 22
        radius: Theme.radiusSm
        color: active ? Theme.colorAccentSubtle : (hovered ? Theme.bgHover : Theme.bgSurface)
        border.width: 1
        border.color: active ? Theme.colorAccent : Theme.borderColor
        fontSize: 12
        fontWeight: Font.Bold
        textColor: active ? Theme.colorAccent : Theme.textPrimary
        onClicked: activated()
    }

    // The editable specimen: every edit goes to the shared text, so all
    // specimens follow.
    component Specimen: TextEdit {
        property string family: ""
        // The style under which the font database lists the entry's own file.
        property string fileStyle: ""
        text: compareStudio.shownText
        wrapMode: TextEdit.Wrap
        font.family: family !== "" ? family : Theme.fontUi
        font.styleName: family !== "" ? fileStyle : ""
        font.pixelSize: App.compareCtrl.fontSize
        font.letterSpacing: App.compareCtrl.letterSpacing
        horizontalAlignment: compareStudio.textAlignment
        color: Theme.textPrimary
        selectByMouse: true
        onTextChanged: if (activeFocus) App.compareCtrl.sharedPreviewText = text
    }

    Column {
        anchors.fill: parent

        // Header.
        Rectangle {
            id: header
            width: parent.width
            height: 60
            color: Theme.bgSurface
            border.width: 1
            border.color: Theme.borderColor
            MouseArea {
                anchors.fill: parent
                onPressed: { var w = compareStudio.Window.window; if (w) w.startSystemMove() }
                onDoubleClicked: compareStudio.toggleMaximised()
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                PillButton { objectName: "backButton"; label: "Back to Library"; anchors.verticalCenter: parent.verticalCenter; onActivated: compareStudio.close() }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 8
                        Text { text: "Font Compare Studio"; font.family: Theme.fontUi; font.pixelSize: 15; font.bold: true; color: Theme.textPrimary }
                        Rectangle {
                            height: 18; width: countText.implicitWidth + 12; radius: 9
                            color: Theme.colorAccentSubtle
                            anchors.verticalCenter: parent.verticalCenter
                            Text { id: countText; objectName: "countBadge"; anchors.centerIn: parent; text: App.compareCtrl.fontCount + " / 8 Fonts"; font.family: Theme.fontUi; font.pixelSize: 10; font.bold: true; color: Theme.colorAccent }
                        }
                    }
                    Text { text: "Side-by-side comparative inspection, waterfall rows & typographic anatomy"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                PillButton { objectName: "copyReport"; label: "Copy Report"; visible: App.compareCtrl.fontCount >= 1; onActivated: App.compareCtrl.copyMetricsReport() }
                PillButton {
                    objectName: "addMore"
                    label: "Add More"
                    onActivated: {
                        compareStudio.close()
                        compareStudio.toastRequested("Select more fonts from the catalog or cards", "check", Theme.colorSuccess)
                    }
                }
                PillButton { objectName: "clearAll"; label: "Clear All"; visible: App.compareCtrl.fontCount >= 1; onActivated: App.compareCtrl.clearAll() }
                PillButton { label: "—"; tip: "Minimize"; onActivated: { var w = compareStudio.Window.window; if (w) w.showMinimized() } }
                PillButton {
                    label: compareStudio.windowMaximised ? "❐" : "□"
                    tip: compareStudio.windowMaximised ? "Restore Down" : "Maximize"
                    onActivated: compareStudio.toggleMaximised()
                }
                PillButton { objectName: "closeStudio"; label: "✕"; tip: "Close Studio"; onActivated: compareStudio.close() }
            }
        }

        // Toolbar of shared settings.
        Rectangle {
            id: toolbar
            width: parent.width
            height: 52
            color: Theme.bgSurface
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                PillButton { objectName: "modeColumns"; label: "Columns"; active: App.compareCtrl.layoutMode === "columns"; onActivated: App.compareCtrl.layoutMode = "columns" }
                PillButton { objectName: "modeRows"; label: "Rows"; active: App.compareCtrl.layoutMode === "rows"; onActivated: App.compareCtrl.layoutMode = "rows" }
                Rectangle {
                    width: 320; height: 32; radius: Theme.radiusSm
                    color: Theme.bgInput
                    border.width: 1; border.color: Theme.borderColor
                    anchors.verticalCenter: parent.verticalCenter
                    TextInput {
                        id: sharedField
                        objectName: "sharedField"
                        anchors.left: parent.left; anchors.leftMargin: 8
                        anchors.right: presetArrow.left
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        text: App.compareCtrl.sharedPreviewText
                        font.family: Theme.fontUi; font.pixelSize: 12
                        color: Theme.textPrimary
                        onTextEdited: App.compareCtrl.sharedPreviewText = text
                    }
                    Text {
                        id: presetArrow
                        anchors.right: parent.right; anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: "▾"; color: Theme.textSecondary
                        MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: presetMenu.open() }
                    }
                    Popup {
                        id: presetMenu
                        y: parent.height + 4
                        width: 320
                        padding: 4
                        background: Rectangle { color: Theme.bgSurface; border.width: 1; border.color: Theme.borderColor; radius: Theme.radiusSm }
                        contentItem: Column {
                            Repeater {
                                model: compareStudio.presetLabels
                                delegate: Rectangle {
                                    required property string modelData
                                    required property int index
                                    width: 312; height: 28; radius: 4
                                    color: presetArea.containsMouse ? Theme.bgHover : "transparent"
                                    Text { anchors.left: parent.left; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter; text: parent.modelData; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textPrimary }
                                    MouseArea { id: presetArea; anchors.fill: parent; hoverEnabled: true; onClicked: { App.compareCtrl.setPresetText(parent.index); presetMenu.close() } }
                                }
                            }
                        }
                    }
                }
                Repeater {
                    model: [
                        { label: "Size", from: 14, to: 120, step: 1, key: "size" },
                        { label: "Tracking", from: -10, to: 40, step: 1, key: "tracking" },
                        { label: "Leading", from: 0.8, to: 2.5, step: 0.05, key: "leading" }
                    ]
                    delegate: Row {
                        id: sliderRow
                        required property var modelData
                        spacing: 6
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property real current: sliderRow.modelData.key === "size" ? App.compareCtrl.fontSize
                                                        : sliderRow.modelData.key === "tracking" ? App.compareCtrl.letterSpacing : App.compareCtrl.lineHeight
                        Text { text: sliderRow.modelData.label; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        KernovaSlider {
                            objectName: "slider_" + sliderRow.modelData.key
                            width: 110
                            from: sliderRow.modelData.from; to: sliderRow.modelData.to; stepSize: sliderRow.modelData.step
                            value: parent.current
                            anchors.verticalCenter: parent.verticalCenter
                            onValueModified: function(v) {
                                if (sliderRow.modelData.key === "size")
                                    App.compareCtrl.fontSize = Math.round(v)
                                else if (sliderRow.modelData.key === "tracking")
                                    App.compareCtrl.letterSpacing = Math.round(v)
                                else
                                    App.compareCtrl.lineHeight = v
                            }
                        }
                        Text {
                            text: sliderRow.modelData.key === "leading" ? parent.current.toFixed(2) : Math.round(parent.current) + "px"
                            font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: [["left", "⇤"], ["center", "↔"], ["right", "⇥"]]
                    delegate: PillButton {
                        required property var modelData
                        label: modelData[1]
                        active: App.compareCtrl.alignment === modelData[0]
                        onActivated: App.compareCtrl.alignment = modelData[0]
                    }
                }
                Item { width: 8; height: 1 }
                Repeater {
                    model: [["none", "Aa"], ["uppercase", "AA"], ["lowercase", "aa"]]
                    delegate: PillButton {
                        required property var modelData
                        label: modelData[1]
                        active: App.compareCtrl.textTransform === modelData[0]
                        onActivated: App.compareCtrl.textTransform = modelData[0]
                    }
                }
            }
        }

        // Viewport.
        Item {
            id: viewport
            objectName: "viewport"
            width: parent.width
            height: parent.height - header.height - toolbar.height
            clip: true

            Column {
                objectName: "emptyState"
                visible: App.compareCtrl.fontCount < 2
                anchors.centerIn: parent
                width: 440
                spacing: 12
                Text {
                    objectName: "emptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: App.compareCtrl.fontCount === 0 ? "No Fonts Selected for Comparison" : "Select at Least 2 Fonts to Compare"
                    font.family: Theme.fontUi; font.pixelSize: 16; font.bold: true; color: Theme.textPrimary
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Add fonts to Compare Studio by clicking the compare icon on font cards or selecting 'Add to Compare Studio' in the context menu (Ctrl+K)."
                    font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
                }
                PillButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "Add Catalog Fonts to Compare"
                    onActivated: {
                        var rows = Math.min(2, App.catalogModel.totalCount)
                        for (var i = 0; i < rows; ++i) {
                            var d = Object.assign({}, App.catalogModel.getFontDetails(i))
                            App.compareCtrl.addFont(d.filePath, d.family, d.subfamily ? d.subfamily : "")
                        }
                    }
                }
            }

            Flickable {
                id: columnsView
                objectName: "columnsView"
                anchors.fill: parent
                visible: App.compareCtrl.fontCount >= 2 && App.compareCtrl.layoutMode === "columns"
                contentWidth: Math.max(width, cardRow.width + 2 * margin)
                contentHeight: columnsContent.height + 2 * margin
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                // Up to four cards share the width between equal margins;
                // more cards scroll, and the bar says that more follow.
                readonly property int margin: 20
                readonly property int gap: 10
                readonly property int across: Math.max(1, Math.min(App.compareCtrl.fontCount, 4))
                readonly property real cardWidth: Math.max(340, Math.floor((width - 2 * margin - (across - 1) * gap) / across))
                ScrollBar.horizontal: ScrollBar {
                    objectName: "columnsScrollBar"
                    policy: columnsView.contentWidth > columnsView.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                ScrollBar.vertical: ScrollBar {
                    policy: columnsView.contentHeight > columnsView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                Column {
                    id: columnsContent
                    x: columnsView.margin; y: columnsView.margin
                    spacing: 24
                    Row {
                        id: cardRow
                        spacing: columnsView.gap
                        Repeater {
                            model: App.compareCtrl.compareFonts
                            delegate: Rectangle {
                                id: columnCard
                                required property var modelData
                                objectName: "card_" + columnCard.modelData.index
                                width: columnsView.cardWidth
                                height: Math.max(380, App.compareCtrl.fontSize * 3 + 240)
                                radius: Theme.radiusSm
                                color: Theme.bgSurface
                                border.width: 1; border.color: Theme.borderColor
                                Item {
                                    id: cardHeader
                                    width: parent.width; height: 52
                                    Rectangle {
                                        x: 12; anchors.verticalCenter: parent.verticalCenter
                                        height: 18; width: formatText.implicitWidth + 10; radius: 3
                                        color: Theme.bgSubtle
                                        Text { id: formatText; anchors.centerIn: parent; text: columnCard.modelData.format; font.family: Theme.fontUi; font.pixelSize: 9; font.bold: true; color: Theme.textSecondary }
                                    }
                                    Column {
                                        x: 60; width: parent.width - 140
                                        anchors.verticalCenter: parent.verticalCenter
                                        Text { width: parent.width; elide: Text.ElideRight; text: columnCard.modelData.family; font.family: Theme.fontUi; font.pixelSize: 13; font.bold: true; color: Theme.textPrimary }
                                        Text { text: columnCard.modelData.subfamily + " · " + columnCard.modelData.glyphCount + " glyphs"; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
                                    }
                                    KernovaActivationCircle {
                                        anchors.right: removeCard.left; anchors.rightMargin: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        checked: columnCard.modelData.isActivated
                                        onToggled: App.compareCtrl.toggleActivation(columnCard.modelData.index)
                                    }
                                    Text {
                                        id: removeCard
                                        anchors.right: parent.right; anchors.rightMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "✕"; color: Theme.textSecondary
                                        MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: App.compareCtrl.removeFont(columnCard.modelData.index) }
                                    }
                                }
                                Specimen {
                                    objectName: "specimen_" + columnCard.modelData.index
                                    x: 16; y: 60
                                    width: parent.width - 32
                                    height: parent.height - 60 - 88
                                    family: columnCard.modelData.qmlFontFamily
                                    fileStyle: columnCard.modelData.qmlFontStyle || ""
                                }
                                Column {
                                    x: 16
                                    anchors.bottom: parent.bottom; anchors.bottomMargin: 10
                                    width: parent.width - 32
                                    spacing: 4
                                    Text { text: "Cap-Height: <b>" + columnCard.modelData.capHeight + "</b>   x-Height: <b>" + columnCard.modelData.xHeight + "</b>   UPM: <b>" + columnCard.modelData.unitsPerEm + "</b>"; textFormat: Text.StyledText; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
                                    Text { text: "Ascender: <b>" + columnCard.modelData.ascender + "</b>   Descender: <b>" + columnCard.modelData.descender + "</b>   Size: <b>" + columnCard.modelData.fileSizeFormatted + "</b>"; textFormat: Text.StyledText; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
                                    Text { width: parent.width; elide: Text.ElideRight; text: "PS: " + (columnCard.modelData.postscriptName !== "" ? columnCard.modelData.postscriptName : "N/A"); font.family: Theme.fontMono; font.pixelSize: 10; color: Theme.textMuted }
                                }
                            }
                        }
                    }
                    Column {
                        objectName: "metricsTable"
                        width: Math.max(750, viewport.width - 40)
                        spacing: 0
                        Text { text: "Typographic Anatomy & Metrics Cross-Comparison"; font.family: Theme.fontUi; font.pixelSize: 13; font.bold: true; color: Theme.textPrimary; bottomPadding: 8 }
                        Repeater {
                            model: [null, ...App.compareCtrl.compareFonts]
                            delegate: Rectangle {
                                id: metricRow
                                required property var modelData
                                required property int index
                                width: parent.width; height: 32
                                color: index === 0 ? Theme.bgSubtle : (index % 2 === 0 ? Theme.bgSurface : Theme.bgBase)
                                readonly property var cells: modelData === null
                                    ? ["Font Family & Style", "Format", "UPM", "Cap-Height", "x-Height", "Ascender", "Descender", "Glyphs", "File Size"]
                                    : [modelData.fullName, modelData.format, modelData.unitsPerEm, modelData.capHeight, modelData.xHeight,
                                       modelData.ascender, modelData.descender, modelData.glyphCount, modelData.fileSizeFormatted]
                                Row {
                                    anchors.fill: parent
                                    anchors.leftMargin: 10
                                    Repeater {
                                        model: metricRow.cells
                                        delegate: Text {
                                            required property var modelData
                                            required property int index
                                            width: index === 0 ? 240 : 85
                                            height: 32
                                            verticalAlignment: Text.AlignVCenter
                                            elide: Text.ElideRight
                                            text: String(modelData)
                                            font.family: Theme.fontUi; font.pixelSize: 11
                                            font.bold: index === 0
                                            color: index === 1 ? Theme.colorAccent : index === 8 ? Theme.textMuted : Theme.textPrimary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ListView {
                id: rowsView
                objectName: "rowsView"
                anchors.fill: parent
                anchors.margins: 20
                visible: App.compareCtrl.fontCount >= 2 && App.compareCtrl.layoutMode === "rows"
                clip: true
                spacing: 8
                model: App.compareCtrl.compareFonts
                delegate: Rectangle {
                    id: rowCard
                    required property var modelData
                    width: rowsView.width
                    height: Math.max(90, App.compareCtrl.fontSize * 1.8 + 44)
                    radius: Theme.radiusSm
                    color: Theme.bgSurface
                    border.width: 1; border.color: Theme.borderColor
                    Column {
                        x: 14; width: 232
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text { text: rowCard.modelData.format; font.family: Theme.fontUi; font.pixelSize: 9; font.bold: true; color: Theme.textSecondary }
                        Text { width: parent.width; elide: Text.ElideRight; text: rowCard.modelData.family; font.family: Theme.fontUi; font.pixelSize: 13; font.bold: true; color: Theme.textPrimary }
                        Text { width: parent.width; elide: Text.ElideRight; text: rowCard.modelData.subfamily + " · " + rowCard.modelData.glyphCount + " glyphs · " + rowCard.modelData.fileSizeFormatted; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textSecondary }
                        Row {
                            spacing: 10
                            KernovaActivationCircle { checked: rowCard.modelData.isActivated; onToggled: App.compareCtrl.toggleActivation(rowCard.modelData.index) }
                            Text { text: "✕"; color: Theme.textSecondary; MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: App.compareCtrl.removeFont(rowCard.modelData.index) } }
                        }
                    }
                    Specimen {
                        x: 260
                        width: parent.width - 280
                        anchors.verticalCenter: parent.verticalCenter
                        family: rowCard.modelData.qmlFontFamily
                        fileStyle: rowCard.modelData.qmlFontStyle || ""
                    }
                }
            }
        }
    }
}
