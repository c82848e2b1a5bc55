pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A narrow vertical capsule over the grid while families are selected: the
// selection count on the activation toggle, favourite, compare, collection,
// tags and clear. It can be dragged anywhere inside its parent and keeps
// where the user left it until its handle is double-clicked.
Item {
    id: pill
    // The main window, which owns the collection and tag pickers.
    required property var win
    // The selected rows in view: a selection out of view is kept, and the
    // pill neither counts nor acts on it.
    readonly property int selectedCount: App.catalogModel.selectedShownCount
    readonly property bool isShown: selectedCount > 0
    readonly property bool isBatchActive: optimisticActive !== -1 ? optimisticActive === 1
                                                                   : App.catalogModel.hasSelectedActive === true
    readonly property bool isBatchFav: selectedCount > 0 && App.catalogModel.areAllSelectedFavorite === true
    readonly property bool isFavoritesView: App.catalogModel.filterMode === 2
    property bool isUserDragged: false
    // The state the toggle shows right after a click, until the model says.
    property int optimisticActive: -1
    readonly property bool pressedAnywhere: surfaceArea.pressed || handleArea.pressed || toggleArea.pressed
    // Which of the window's pickers this pill opened. A picker closes itself
    // when the user presses outside it, so a press on the pill (or on the
    // same button again) finds it closed.
    property bool collectionPickerOpen: false
    property bool tagPickerOpen: false

    readonly property string toggleTip: (isBatchActive ? "Click to deactivate " : "Click to activate ")
                                        + Theme.counted(selectedCount, "font") + " (or drag to move)"

    signal launchCompareRequested()

    width: 40
    height: column.implicitHeight + 16
    opacity: isShown ? 1 : 0
    scale: isShown ? (pressedAnywhere ? 1.04 : 1.0) : 0.88
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }

    readonly property real defaultX: parent ? Math.max(10, parent.width - width - 18) : 0
    readonly property real defaultY: parent ? Math.max(10, Math.round(parent.height / 2 - height)) : 0

    function resetPosition() {
        isUserDragged = false
        x = Qt.binding(function() { return pill.defaultX })
        y = Qt.binding(function() { return pill.defaultY })
    }
    function clampInside() {
        if (!parent)
            return
        x = Math.max(10, Math.min(parent.width - width - 10, x))
        y = Math.max(10, Math.min(parent.height - height - 10, y))
    }
    function closePickers() {
        collectionPickerOpen = false
        tagPickerOpen = false
    }
    function toggleCollectionPicker(trigger) {
        var open = !collectionPickerOpen
        closePickers()
        if (!open)
            return
        collectionPickerOpen = true
        win.openQuickCollectionPicker(trigger, pill)
    }
    function toggleTagPicker(trigger) {
        var open = !tagPickerOpen
        closePickers()
        if (!open)
            return
        tagPickerOpen = true
        win.openQuickTagPicker(trigger, pill)
    }
    function toggleBatch() {
        var wasActive = isBatchActive
        if (wasActive)
            App.catalogModel.deactivateSelected()
        else
            App.catalogModel.activateSelected()
        optimisticActive = wasActive ? 0 : 1
    }
    function toggleFavorites() {
        if (isFavoritesView || App.catalogModel.areAllSelectedFavorite)
            App.catalogModel.unfavoriteSelected()
        else
            App.catalogModel.favoriteSelected()
    }

    Component.onCompleted: resetPosition()
    onIsShownChanged: {
        if (isShown && !isUserDragged)
            resetPosition()
        if (!isShown)
            closePickers()
    }
    Connections {
        target: App.catalogModel
        function onSelectionStateChanged() { pill.optimisticActive = -1 }
        function onSelectedCountChanged() { pill.optimisticActive = -1 }
    }
    Connections {
        target: pill.parent
        function onWidthChanged() { if (pill.isUserDragged) pill.clampInside() }
        function onHeightChanged() { if (pill.isUserDragged) pill.clampInside() }
    }

    // Shadow behind the capsule.
    Rectangle {
        anchors.fill: capsule
        anchors.margins: -3
        radius: capsule.radius + 3
        color: Theme.dropShadow
        visible: pill.isShown
    }

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: 20
        color: Theme.bgSurface
        border.color: Theme.colorAccent
        border.width: pill.pressedAnywhere ? 2.5 : 1
        Behavior on border.width { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150 } }
    }

    // Dragging by the surface.
    MouseArea {
        id: surfaceArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        drag.target: pill
        drag.minimumX: 10
        drag.maximumX: pill.parent ? Math.max(10, pill.parent.width - pill.width - 10) : 10
        drag.minimumY: 10
        drag.maximumY: pill.parent ? Math.max(10, pill.parent.height - pill.height - 10) : 10
        drag.threshold: 0
        onPressed: {
            pill.isUserDragged = true
            pill.closePickers()
        }
    }

    Column {
        id: column
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        // Drag handle.
        Item {
            id: dragHandle
            objectName: "dragHandle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 12
            readonly property bool lit: surfaceArea.containsMouse || handleArea.containsMouse
            Column {
                anchors.centerIn: parent
                spacing: 2.5
                Repeater {
                    model: 2
                    Rectangle {
                        width: 14
                        height: 2
                        radius: 1
                        color: dragHandle.lit ? Theme.colorAccent : Theme.textMuted
                        opacity: dragHandle.lit ? 0.9 : 0.4
                    }
                }
            }
            MouseArea {
                id: handleArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                drag.target: pill
                drag.minimumX: surfaceArea.drag.minimumX
                drag.maximumX: surfaceArea.drag.maximumX
                drag.minimumY: surfaceArea.drag.minimumY
                drag.maximumY: surfaceArea.drag.maximumY
                drag.threshold: 0
                onPressed: {
                    pill.isUserDragged = true
                    pill.closePickers()
                }
                onDoubleClicked: pill.resetPosition()
            }
            KernovaToolTip {
                shown: handleArea.containsMouse && !handleArea.pressed
                delay: 350
                text: "Drag anywhere to move\nDouble-click to reset position"
            }
        }

        // Batch activation toggle, showing the count.
        Rectangle {
            id: batchToggle
            objectName: "batchToggle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            radius: 14
            border.width: 1.5
            border.color: Theme.colorAccent
            color: pill.isBatchActive ? (toggleArea.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                                      : (toggleArea.containsMouse ? Theme.colorAccentSubtle : "transparent")
            scale: toggleArea.pressed ? 0.92 : 1.0
            Behavior on color { ColorAnimation { duration: 150 } }
            Behavior on scale { NumberAnimation { duration: 100 } }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: pill.selectedCount
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                color: pill.isBatchActive ? Theme.textOnAccent : Theme.textPrimary
                Behavior on color { ColorAnimation { duration: 150 } }
            }
            MouseArea {
                id: toggleArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.PointingHandCursor
                property point pressScene
                property point pressPos
                onPressed: function(mouse) {
                    pressScene = mapToItem(pill.parent, mouse.x, mouse.y)
                    pressPos = Qt.point(pill.x, pill.y)
                }
                onPositionChanged: function(mouse) {
                    if (!pressed)
                        return
                    var p = mapToItem(pill.parent, mouse.x, mouse.y)
                    var dx = p.x - pressScene.x, dy = p.y - pressScene.y
                    if (Math.abs(dx) < 5 && Math.abs(dy) < 5 && !pill.movedByToggle)
                        return
                    pill.movedByToggle = true
                    pill.isUserDragged = true
                    pill.x = pressPos.x + dx
                    pill.y = pressPos.y + dy
                    pill.clampInside()
                }
                onReleased: function(mouse) {
                    var p = mapToItem(pill.parent, mouse.x, mouse.y)
                    var click = Math.abs(p.x - pressScene.x) < 5 && Math.abs(p.y - pressScene.y) < 5
                    if (click && !pill.movedByToggle)
                        pill.toggleBatch()
                    pill.movedByToggle = false
                }
            }
            KernovaToolTip {
                shown: toggleArea.containsMouse && !toggleArea.pressed
                delay: 300
                text: pill.toggleTip
            }
        }

        Divider {}

        PillButton {
            objectName: "favoriteButton"
            icon: pill.isBatchFav || hovered ? "favorite" : "favorite_border"
            iconColor: pill.isBatchFav || hovered ? Theme.colorDanger : Theme.textMuted
            fill: pill.isBatchFav || hovered ? Theme.colorDangerBg : "transparent"
            iconSize: 18
            tip: pill.isBatchFav || pill.isFavoritesView ? "Remove from Favorites" : "Add to Favorites (Space)"
            onClicked: pill.toggleFavorites()
        }
        PillButton {
            objectName: "compareButton"
            readonly property bool allowed: pill.selectedCount >= 2
            icon: "compare_arrows"
            iconColor: hovered && allowed ? Theme.accentOrange : Theme.textMuted
            fill: hovered && allowed ? Theme.accentOrangeBg : "transparent"
            iconSize: 18
            opacity: allowed ? 1 : 0.35
            active: allowed
            tip: allowed ? "Launch Compare Studio" : "Select 2+ fonts to compare"
            onClicked: pill.launchCompareRequested()
        }
        PickerButton {
            id: collectionButton
            objectName: "collectionButton"
            icon: "folder"
            open: pill.collectionPickerOpen
            tip: "Add to / Manage Collection"
            onClicked: pill.toggleCollectionPicker(collectionButton)
        }
        PickerButton {
            id: tagButton
            objectName: "tagButton"
            icon: "tag"
            open: pill.tagPickerOpen
            tip: "Quick Add Tags (#)"
            onClicked: pill.toggleTagPicker(tagButton)
        }
        Divider {}

        PillButton {
            objectName: "clearButton"
            diameter: 26
            icon: "close"
            iconSize: 15
            iconColor: hovered ? Theme.colorDanger : Theme.textMuted
            fill: hovered ? Theme.colorDangerBg : "transparent"
            tip: "Clear Selection (Esc)"
            onClicked: App.catalogModel.clearSelection()
        }
    }
    property bool movedByToggle: false

    component Divider: Rectangle {
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 20
        height: 1
        color: Theme.borderColor
    }

    component PillButton: Rectangle {
        id: button
        property string icon: ""
        property real iconSize: 16
        property color iconColor: Theme.textMuted
        property color fill: "transparent"
        property bool bordered: false
        property color edgeColor: iconColor
        property bool active: true
        property string tip: ""
        property bool tipAllowed: true
        property real diameter: 28
        readonly property bool hovered: area.containsMouse
        signal clicked()
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: diameter
        height: diameter
        radius: diameter / 2
        color: fill
        border.width: bordered ? 1 : 0
        border.color: edgeColor
        Behavior on color { ColorAnimation { duration: 120 } }
        KernovaIcon {
            anchors.centerIn: parent
            name: button.icon
            size: button.iconSize
            iconColor: button.iconColor
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.active
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
        KernovaToolTip {
            shown: area.containsMouse && button.tipAllowed
            delay: 300
            text: button.tip
        }
    }

    // A button that opens one of the window's pickers; lit while it is open.
    component PickerButton: PillButton {
        property bool open: false
        bordered: true
        iconSize: 16
        iconColor: open ? Theme.accentOrange : hovered ? Theme.textPrimary : Theme.textSecondary
        edgeColor: open ? Theme.accentOrange : Theme.borderColor
        fill: open ? Theme.colorAccentSubtle : hovered ? Theme.bgSubtle : "transparent"
        // No tooltip over an open picker.
        tipAllowed: !open
    }
}
