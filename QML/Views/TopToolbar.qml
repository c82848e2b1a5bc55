pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Window
import ".."
import "../Components"
import Kernova

// The bar above the grid. Left: sidebar, grid columns, grouping by family,
// specimen size, alignment and casing. Right: advanced filter, sort,
// shuffle, tags and inspector, and the application menu. Behind the
// controls it is the handle that moves the frameless window.
Rectangle {
    id: bar
    readonly property real storedPreviewSize: App.settingsCtrl.defaultPreviewSize

    // Taken from the settings once, when the bar is complete: a binding
    // would loop, since every change is written back there.
    property real currentFontSize: 36
    property string currentSpecimenText: App.specimenRules.defaultText
    // The main window: the bar sizes columns for it, moves it, and sets its
    // sidebar, casing and alignment.
    required property var window

    signal fontSizeChanged(real size)
    signal densityChanged(int cols)
    signal filterDrawerToggled()
    signal shortcutsRequested()

    readonly property int gridColumns: App.catalogModel.gridColumns
    readonly property bool groupByFamily: App.catalogModel.groupByFamily !== false
    readonly property int sortMode: App.catalogModel.sortMode
    readonly property bool sidebarVisible: window.sidebarVisible !== false
    readonly property int previewAlignment: window.previewAlignment !== undefined
                                            ? window.previewAlignment : 0
    readonly property string globalCasing: window.globalCasing ? String(window.globalCasing) : "none"
    readonly property bool anyModalOpen: window.anyModalOpen === true

    // The widest grid the window has room for.
    readonly property int maxColumns: {
        var w = window
        if (!w)
            return 6
        if (w.visibility === Window.Maximized || w.visibility === Window.FullScreen || w.width >= 1700)
            return 6
        if (w.width >= 1380)
            return 4
        if (w.width >= 1180)
            return 3
        return 2
    }
    onMaxColumnsChanged: limitColumns()
    function limitColumns() {
        if (maxColumns < App.catalogModel.gridColumns) {
            App.catalogModel.gridColumns = maxColumns
            densityChanged(maxColumns)
        }
    }
    function setColumns(cols) {
        App.catalogModel.gridColumns = cols
        densityChanged(cols)
    }

    readonly property var sortEntries: [
        { text: "Name (A-Z)", mode: 0 }, { text: "Name (Z-A)", mode: 1 }, { text: "Date Added", mode: 2 },
        { text: "File Size", mode: 3 }, { text: "Most Styles", mode: 4 }, { text: "Recently Used", mode: 5 },
        { text: "Random Shuffle", mode: 6 }
    ]
    readonly property string sortText: sortMode >= 0 && sortMode < sortEntries.length ? sortEntries[sortMode].text
                                                                                      : "Name (A-Z)"

    function toggleGrouping() {
        if (anyModalOpen)
            return
        App.catalogModel.groupByFamily = !App.catalogModel.groupByFamily
        if (App.catalogModel.groupByFamily)
            window.showStatusToast("Grouped by Font Family", "layers", Theme.accentOrange)
        else
            window.showStatusToast("Displaying All Styles as Individual Cards", "format_list_bulleted",
                                       Theme.accentOrange)
    }
    function cycleAlignment() { window.previewAlignment = (previewAlignment + 1) % 3 }
    function cycleCasing() {
        window.globalCasing = globalCasing === "none" ? "uppercase" : globalCasing === "uppercase" ? "lowercase"
                                                                                                         : "none"
    }
    function applyFontSize(size) { currentFontSize = size }
    onCurrentFontSizeChanged: {
        fontSizeChanged(currentFontSize)
        if (Math.abs(sizeSlider.value - currentFontSize) > 0.001)
            sizeSlider.value = currentFontSize
        var rounded = Math.round(currentFontSize)
        if (App.settingsCtrl.defaultPreviewSize !== rounded)
            App.settingsCtrl.defaultPreviewSize = rounded
    }

    Component.onCompleted: {
        if (storedPreviewSize > 0) {
            currentFontSize = storedPreviewSize
            sizeSlider.value = storedPreviewSize
        }
        App.catalogModel.setCustomPreviewText(currentSpecimenText)
        limitColumns()
    }

    height: 38
    color: Theme.bgSurface
    border.width: 1
    border.color: Theme.borderColor

    // The window moves by the bar; a double click maximises or restores it.
    MouseArea {
        anchors.fill: parent
        onPressed: bar.window.startSystemMove()
        onDoubleClicked: {
            if (bar.window.visibility === Window.Maximized)
                bar.window.showNormal()
            else
                bar.window.showMaximized()
        }
    }

    Shortcut {
        sequence: ShortcutManager.revision >= 0 ? ShortcutManager.getSequence("grouping", "Ctrl+G") : ""
        enabled: !bar.anyModalOpen
        onActivated: bar.toggleGrouping()
    }
    Shortcut {
        sequence: "Ctrl+T"
        enabled: !bar.anyModalOpen
        onActivated: App.catalogModel.toggleRightBar()
    }

    Row {
        id: leftRow
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        BarButton {
            objectName: "sidebarButton"
            icon: "view_sidebar"
            iconColor: hovered || !bar.sidebarVisible ? Theme.accentOrange : Theme.textSecondary
            tip: columnsPopup.opened ? "" : bar.sidebarVisible ? "Collapse Sidebar (Ctrl+B)" : "Expand Sidebar (Ctrl+B)"
            onClicked: bar.window.sidebarVisible = !bar.window.sidebarVisible
        }
        Divider {}
        BarButton {
            id: viewModeButton
            objectName: "viewModeButton"
            icon: bar.gridColumns === 1 ? "view_agenda" : "grid_view"
            iconColor: hovered || columnsPopup.opened || bar.gridColumns > 1 ? Theme.accentOrange : Theme.textSecondary
            tip: columnsPopup.opened ? ""
                 : bar.gridColumns === 1 ? "Display Mode: 1-Column List (Click for Grid Slider)"
                 : "Display Mode: " + bar.gridColumns + "-Column Grid (Click for Grid Slider)"
            tipDelay: 400
            onClicked: columnsPopup.opened ? columnsPopup.close() : columnsPopup.open()
        }
        BarButton {
            objectName: "groupButton"
            icon: bar.groupByFamily ? "layers" : "format_list_bulleted"
            highlighted: !bar.groupByFamily
            iconColor: !bar.groupByFamily ? Theme.accentOrange : hovered ? Theme.textPrimary : Theme.textSecondary
            tip: bar.groupByFamily ? "Grouped by Family (Ctrl+G) \u2014 Click to view each style as separate card"
                                   : "Individual Styles List (Ctrl+G) \u2014 Click to group styles by family"
            tipDelay: 350
            onClicked: bar.toggleGrouping()
        }
        KernovaFontSizeSlider {
            id: sizeSlider
            objectName: "sizeSlider"
            anchors.verticalCenter: parent.verticalCenter
            from: 14
            to: 180
            stepSize: 1
            sliderWidth: 80
            showUnit: true
            unit: "px"
            activeColor: Theme.accentOrange
            trackColor: Theme.borderColor
            value: 36
            onValueModified: function(v) { bar.applyFontSize(v) }
        }
        BarButton {
            objectName: "alignmentButton"
            icon: bar.previewAlignment === 1 ? "format_align_center" : bar.previewAlignment === 2
                                                                      ? "format_align_right" : "format_align_left"
            highlighted: bar.previewAlignment !== 0
            bordered: false
            iconColor: bar.previewAlignment !== 0 || hovered ? Theme.accentOrange : Theme.textSecondary
            tip: bar.previewAlignment === 0 ? "Text Alignment: Left (Default)\nClick for Center"
                 : bar.previewAlignment === 1 ? "Text Alignment: Center\nClick for Right"
                 : bar.previewAlignment === 2 ? "Text Alignment: Right\nClick for Left" : "Text Alignment: Left"
            onClicked: bar.cycleAlignment()
        }
        BarButton {
            objectName: "casingButton"
            label: bar.globalCasing === "uppercase" ? "AA" : bar.globalCasing === "lowercase" ? "aa" : "Aa"
            highlighted: bar.globalCasing !== "none"
            iconColor: bar.globalCasing !== "none" || hovered ? Theme.accentOrange : Theme.textSecondary
            tip: bar.globalCasing === "uppercase" ? "Text Casing: UPPERCASE (Click for lowercase)"
                 : bar.globalCasing === "lowercase" ? "Text Casing: lowercase (Click for Default)"
                 : "Text Casing: Default (Click for UPPERCASE)"
            onClicked: bar.cycleCasing()
        }
    }

    Row {
        id: rightRow
        anchors.right: menuButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        BarButton {
            id: filterButton
            objectName: "filterButton"
            readonly property bool active: App.catalogModel.hasActiveFilters === true
            readonly property int count: App.catalogModel.activePropertyFilterCount
            icon: "tune"
            highlighted: active
            bordered: false
            iconColor: active || hovered ? Theme.accentOrange : Theme.textSecondary
            tip: active ? "Advanced Filter (Active)" : "Advanced Filter"
            onClicked: bar.filterDrawerToggled()
            Rectangle {
                objectName: "filterBadge"
                visible: filterButton.count > 0
                x: parent.width - width + 4
                y: -4
                height: 14
                radius: 7
                width: Math.max(14, badgeText.implicitWidth + 6)
                color: Theme.accentOrange
                Text {
                    id: badgeText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: filterButton.count
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                    color: Theme.textOnAccent
                }
            }
            Rectangle {
                objectName: "filterDot"
                visible: filterButton.count === 0 && filterButton.active
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 2
                width: 6
                height: 6
                radius: 3
                color: Theme.accentOrange
            }
        }
        Divider {}
        Rectangle {
            id: sortButton
            objectName: "sortButton"
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool lit: sortArea.containsMouse || sortMenu.opened || bar.sortMode !== 0
            width: sortRow.implicitWidth + 14
            height: 32
            radius: Theme.radiusSm
            color: bar.sortMode !== 0 ? Theme.colorAccentSubtle : sortArea.containsMouse ? Theme.bgSubtle : "transparent"
            border.width: bar.sortMode !== 0 ? 1 : 0
            border.color: Theme.colorAccentBorder
            Behavior on color { ColorAnimation { duration: 120 } }
            Row {
                id: sortRow
                anchors.centerIn: parent
                spacing: 4
                KernovaIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sort"
                    size: 15
                    iconColor: sortButton.lit ? Theme.accentOrange : Theme.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Sort"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.bold: true
                    color: sortButton.lit ? Theme.accentOrange : Theme.textSecondary
                }
            }
            MouseArea {
                id: sortArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sortMenu.opened ? sortMenu.close() : sortMenu.open()
            }
            KernovaToolTip {
                shown: sortArea.containsMouse && !sortMenu.opened
                delay: 300
                text: "Sort: " + bar.sortText
            }

            KernovaDropdown {
                id: sortMenu
                objectName: "sortMenu"
                menuWidth: 160
                x: (sortButton.width - width) / 2
                y: sortButton.height + 6
                items: bar.sortEntries.map(function(e) {
                    var current = bar.sortMode === e.mode
                    return { text: e.text, checked: current, isBold: current,
                             action: function() { App.catalogModel.sortMode = e.mode } }
                })
            }
        }
        BarButton {
            id: shuffleButton
            objectName: "shuffleButton"
            icon: "casino"
            iconSize: 19
            iconColor: hovered ? Theme.accentOrange : Theme.textSecondary
            tip: "Shuffle / Randomize Order"
            onClicked: {
                spin.restart()
                App.catalogModel.shuffle()
            }
            RotationAnimation {
                id: spin
                target: shuffleButton.iconItem
                from: 0
                to: 360
                duration: 420
                easing.type: Easing.OutBack
            }
        }
        BarButton {
            objectName: "rightBarButton"
            readonly property bool open: App.catalogModel.isRightBarOpen === true
            icon: "tag"
            iconSize: 17
            highlighted: open
            iconColor: open ? Theme.accentOrange : hovered ? Theme.textPrimary : Theme.textSecondary
            tip: open ? "Hide Tags & Inspector (Ctrl+T)" : "Show Tags & Inspector (Ctrl+T)"
            onClicked: App.catalogModel.toggleRightBar()
        }
    }

    Item {
        id: menuButton
        objectName: "appMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        KernovaLogo {
            anchors.centerIn: parent
            width: 19
            height: 19
            markColor: Theme.colorAccent
            opacity: appArea.containsMouse || appMenu.opened ? 1.0 : 0.82
            scale: appArea.containsMouse ? 1.06 : 1.0
            Behavior on opacity { NumberAnimation { duration: 120 } }
            Behavior on scale { NumberAnimation { duration: 120 } }
        }
        MouseArea {
            id: appArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: appMenu.opened ? appMenu.close() : appMenu.open()
        }
        KernovaToolTip {
            shown: appArea.containsMouse && !appMenu.opened
            delay: 350
            text: "Kernova Menu"
        }

        KernovaDropdown {
            id: appMenu
            objectName: "appMenu"
            menuWidth: 200
            x: menuButton.width - width
            y: menuButton.height + 6
            items: [
                { text: "Shortcuts", shortcut: "Ctrl+/", action: function() { bar.shortcutsRequested() } },
                { text: "Help & Tutorials", shortcut: "SOON", disabled: true,
                  tooltip: "Tutorials and documentation will be available soon" },
                { isSeparator: true },
                { text: function() {
                      if (App.settingsCtrl.isCheckingUpdate === true)
                          return "Checking updates..."
                      var v = App.settingsCtrl.currentAppVersion ? String(App.settingsCtrl.currentAppVersion)
                                                                               : String(Qt.application.version)
                      return "v" + v
                  },
                  isCentered: true, isMono: true, pixelSize: 10, color: Theme.textMuted,
                  tooltip: "Click to check for updates",
                  action: function() { App.settingsCtrl.checkForUpdates(true) } }
            ]
        }
    }

    // Grid columns: a slider and chips from a list to six columns, limited
    // to what the window has room for.
    Popup {
        id: columnsPopup
        objectName: "columnsPopup"
        parent: viewModeButton
        y: viewModeButton.height + 6
        width: 216
        height: 104
        padding: 10
        modal: false
        // Takes the keyboard while open, so Escape closes it.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            color: Theme.bgSurface
            radius: Theme.radiusMd
            border.width: 1
            border.color: Theme.borderColor
        }
        contentItem: Column {
            spacing: 8
            Item {
                width: parent.width
                height: 16
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "GRID COLUMNS"
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.bold: true
                    color: Theme.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.gridColumns === 1 ? "1 List" : bar.gridColumns + " cols"
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                    font.bold: true
                    color: bar.gridColumns === 1 ? Theme.textSecondary : Theme.accentOrange
                }
            }
            Slider {
                id: columnsSlider
                objectName: "columnsSlider"
                width: parent.width
                height: 20
                padding: 0
                from: 1
                to: Math.max(2, bar.maxColumns)
                enabled: bar.maxColumns > 1
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: Math.max(1, Math.min(bar.maxColumns, bar.gridColumns))
                onMoved: bar.setColumns(Math.round(value))
                background: Rectangle {
                    x: columnsSlider.leftPadding
                    y: columnsSlider.topPadding + columnsSlider.availableHeight / 2 - height / 2
                    width: columnsSlider.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.borderColor
                    Rectangle {
                        width: columnsSlider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accentOrange
                    }
                }
                handle: Rectangle {
                    x: columnsSlider.leftPadding + columnsSlider.visualPosition * (columnsSlider.availableWidth - width)
                    y: columnsSlider.topPadding + columnsSlider.availableHeight / 2 - height / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: Theme.bgSurface
                    border.width: 2
                    border.color: Theme.accentOrange
                }
            }
            Row {
                spacing: 4
                Repeater {
                    model: 6
                    delegate: Rectangle {
                        id: chip
                        required property int index
                        readonly property int cols: index + 1
                        readonly property bool allowed: cols <= bar.maxColumns
                        readonly property bool current: cols === bar.gridColumns
                        objectName: "columnChip" + cols
                        width: cols === 1 ? 38 : 26
                        height: 20
                        radius: 4
                        opacity: allowed ? 1 : 0.35
                        color: current ? Theme.accentOrangeBg : chipArea.containsMouse ? Theme.bgSubtle : "transparent"
                        border.width: 1
                        border.color: current ? Theme.accentOrange : Theme.borderColor
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: chip.cols === 1 ? "List" : chip.cols
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.bold: chip.current
                            color: chip.current ? Theme.accentOrange : Theme.textSecondary
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: chip.allowed ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: if (chip.allowed) bar.setColumns(chip.cols)
                        }
                        KernovaToolTip {
                            shown: chipArea.containsMouse && !chip.allowed
                            delay: 300
                            text: "Requires wider window or Fullscreen"
                        }
                    }
                }
            }
        }
    }

    component Divider: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 1
        height: 18
        color: Theme.borderColor
    }

    // A square button of the bar: an icon (or a short label), a hover fill
    // and, when highlighted, the accent tint with a thin border.
    component BarButton: Rectangle {
        id: tb
        property string icon: ""
        property string label: ""
        property real iconSize: 19
        property color iconColor: Theme.textSecondary
        property bool highlighted: false
        property bool bordered: true
        property string tip: ""
        property int tipDelay: 300
        readonly property bool hovered: tbArea.containsMouse
        readonly property alias iconItem: tbIcon
        signal clicked()
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 32
        height: 32
        radius: Theme.radiusSm
        color: highlighted ? Theme.colorAccentSubtle : hovered ? Theme.bgSubtle : "transparent"
        border.width: highlighted && bordered ? 1 : 0
        border.color: Theme.colorAccentBorder
        Behavior on color { ColorAnimation { duration: 120 } }
        KernovaIcon {
            id: tbIcon
            anchors.centerIn: parent
            visible: tb.label.length === 0
            name: tb.icon
            size: tb.iconSize
            iconColor: tb.iconColor
            Behavior on iconColor { ColorAnimation { duration: 100 } }
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: tb.label.length > 0
            text: tb.label
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.bold: true
            color: tb.iconColor
        }
        MouseArea {
            id: tbArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tb.clicked()
        }
        KernovaToolTip {
            shown: tbArea.containsMouse && tb.tip.length > 0
            delay: tb.tipDelay
            text: tb.tip
        }
    }
}
