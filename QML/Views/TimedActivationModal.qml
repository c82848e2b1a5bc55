pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The dialog in which the user chooses how long a family stays active: a
// preset, a custom duration, or an exact date and time. It remembers the
// family it was opened for (by name and file), so a catalogue that reorders
// meanwhile still gets the right family.
Item {
    id: modal
    signal closed()

    property bool isOpen: false
    property int targetFontRow: -1
    property string targetFamilyName: ""
    property string targetFilePath: ""
    property int activeTab: 0
    property int customHours: 1
    property int customMinutes: 30
    property int dateChoice: 0
    property int exactHour: 18
    property int exactMinute: 0
    property bool exactIsPm: true

    // The catalogue the choice goes to, and the clock (both replaceable by tests).
    property var catalog: App.catalogModel
    property var now: function() { return new Date() }
    readonly property string defaultDuration: App.settingsCtrl.defaultDuration

    readonly property var presets: [
        { mode: "15m", seconds: 900, title: "15 Minutes", description: "Quick client mockup & preview" },
        { mode: "30m", seconds: 1800, title: "30 Minutes", description: "Design layout review" },
        { mode: "1h", seconds: 3600, title: "1 Hour", description: "Standard creative sprint" },
        { mode: "2h", seconds: 7200, title: "2 Hours", description: "Extended design session" },
        { mode: "4h", seconds: 14400, title: "4 Hours", description: "Half-day project work" },
        { mode: "8h", seconds: 28800, title: "8 Hours", description: "Full workday duration" },
        { mode: "today", seconds: 0, title: "Until Tomorrow", description: "Active until midnight (23:59)" },
        { mode: "session", seconds: 0, title: "Current Session", description: "Active until Kernova quits" }
    ]

    anchors.fill: parent
    z: 9995
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }

    function openForFont(row, familyName, filePath) {
        targetFontRow = row
        targetFamilyName = familyName || ""
        targetFilePath = filePath || ""
        activeTab = 0
        customHours = 1
        customMinutes = 30
        var hour = now().getHours()
        var nextH = (hour + 2) % 24
        if (nextH === 0)
            nextH = 18
        exactHour = nextH > 12 ? nextH - 12 : nextH
        exactIsPm = nextH >= 12
        exactMinute = 0
        dateChoice = hour >= 22 ? 1 : 0
        isOpen = true
    }

    function closeModal() {
        isOpen = false
        closed()
    }
    // The host's close.
    function close() { closeModal() }

    // The row the family has now: the catalogue may have reordered since
    // the dialog opened, so the family is looked up again by name.
    function currentRow() {
        if (targetFontRow < 0)
            return -1
        if (targetFamilyName.length > 0) {
            var row = catalog.findFontByFamily(targetFamilyName)
            if (row >= 0)
                return row
        }
        return targetFontRow
    }

    function applyPreset(mode, seconds) {
        var row = currentRow()
        if (row >= 0)
            catalog.activateTimed(row, mode, seconds)
        closeModal()
    }

    function customTotalSeconds() {
        var total = customHours * 3600 + customMinutes * 60
        return total > 0 ? total : 1800
    }

    function applyCustomDuration() { applyPreset("custom", customTotalSeconds()) }

    function exactTargetSeconds() {
        var current = now() // qmllint disable
        var target = new Date(current.getTime())
        if (dateChoice === 1)
            target.setDate(target.getDate() + 1)
        target.setHours((exactHour % 12) + (exactIsPm ? 12 : 0), exactMinute, 0, 0)
        var nowSeconds = Math.floor(current.getTime() / 1000)
        var seconds = Math.floor(target.getTime() / 1000)
        if (seconds <= nowSeconds) {
            target.setDate(target.getDate() + 1)
            seconds = Math.floor(target.getTime() / 1000)
        }
        return seconds
    }

    function applyExactDateTime() {
        var row = currentRow()
        if (row >= 0)
            catalog.activateTimedUntil(row, exactTargetSeconds())
        closeModal()
    }

    // Steppers.
    function hoursDown() { if (customHours > 0) customHours-- }
    function hoursUp() { if (customHours < 72) customHours++ }
    function minutesDown() { customMinutes = customMinutes >= 15 ? customMinutes - 15 : 0 }
    function minutesUp() {
        if (customMinutes >= 45) {
            customMinutes = 0
            customHours++
        } else {
            customMinutes += 15
        }
    }
    function exactHourDown() { exactHour = exactHour <= 1 ? 12 : exactHour - 1 }
    function exactHourUp() { exactHour = exactHour >= 12 ? 1 : exactHour + 1 }
    function exactMinuteDown() { exactMinute = exactMinute < 5 ? 55 : exactMinute - 5 }
    function exactMinuteUp() { exactMinute = exactMinute > 50 ? 0 : exactMinute + 5 }

    function twoDigits(n) { return n < 10 ? "0" + n : String(n) }
    function clockText(date) {
        var h = date.getHours() % 12
        return (h === 0 ? 12 : h) + ":" + twoDigits(date.getMinutes()) + " " + (date.getHours() >= 12 ? "PM" : "AM")
    }

    readonly property string customBannerText: {
        var text = ""
        if (customHours > 0)
            text += customHours + " hour" + (customHours > 1 ? "s " : " ")
        if (customMinutes > 0)
            text += customMinutes + " minutes"
        if (customHours === 0 && customMinutes === 0)
            text = "30 minutes"
        var at = new Date(now().getTime() + customTotalSeconds() * 1000) // qmllint disable
        return "Font will deactivate automatically in " + text.trim() + " (at " + clockText(at) + ")."
    }
    readonly property string exactBannerText: "Font will automatically deactivate on "
        + (dateChoice === 1 ? "Tomorrow" : "Today") + " at " + twoDigits(exactHour) + ":"
        + twoDigits(exactMinute) + " " + (exactIsPm ? "PM" : "AM") + "."

    Keys.onEscapePressed: closeModal()

    // Backdrop: a click outside the card closes the dialog.
    Rectangle {
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea { anchors.fill: parent; onClicked: modal.closeModal() }
    }

    component TimedOptionButton: Rectangle {
        id: button
        property string text: ""
        property bool primary: false
        property bool chosen: false
        property int fontSize: 12
        signal activated()
        radius: Theme.radiusSm
        color: primary ? (area.containsMouse ? Theme.accentOrange : Theme.btnPrimaryBg)
                       : chosen ? Theme.btnPrimaryBg
                       : area.containsMouse ? Theme.bgSubtle : Theme.bgSurface
        border.width: primary || chosen ? 0 : 1
        border.color: Theme.borderColor
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.text
            font.family: Theme.fontUi
            font.pixelSize: button.fontSize
            font.bold: button.primary || button.chosen
            color: button.primary || button.chosen ? Theme.btnPrimaryText : Theme.textPrimary
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }

    component ValueBox: Rectangle {
        property int value: 0
        property int pixelSize: 16
        color: Theme.bgSubtle
        radius: Theme.radiusSm
        border.width: 1
        border.color: Theme.borderColor
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: modal.twoDigits(parent.value)
            font.family: Theme.fontMono
            font.pixelSize: parent.pixelSize
            font.bold: true
            color: Theme.textPrimary
        }
    }

    // A value the user can also type: digits only; each keystroke that
    // leaves a number within 0…maximum takes effect at once.
    component EditableValueBox: Rectangle {
        id: editBox
        property int value: 0
        property int maximum: 59
        property int pixelSize: 16
        signal edited(int value)
        color: Theme.bgSubtle
        radius: Theme.radiusSm
        border.width: 1
        border.color: valueInput.activeFocus ? Theme.colorAccent : Theme.borderColor
        onValueChanged: {
            if (parseInt(valueInput.text, 10) !== value)
                valueInput.text = modal.twoDigits(value)
        }
        TextInput {
            id: valueInput
            objectName: editBox.objectName + "Input"
            anchors.fill: parent
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            text: modal.twoDigits(editBox.value)
            maximumLength: String(editBox.maximum).length
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 0; top: editBox.maximum }
            selectByMouse: true
            font.family: Theme.fontMono
            font.pixelSize: editBox.pixelSize
            font.bold: true
            color: Theme.textPrimary
            selectionColor: Theme.selectionBg
            selectedTextColor: Theme.textPrimary
            onTextEdited: {
                var typed = parseInt(text, 10)
                if (acceptableInput && !isNaN(typed))
                    editBox.edited(typed)
            }
            // A number beyond the range is never taken; Return or leaving the
            // field shows the value that was.
            function showValue() { text = modal.twoDigits(editBox.value) }
            onEditingFinished: showValue()
            onActiveFocusChanged: if (!activeFocus) showValue()
            Keys.onReturnPressed: showValue()
            Keys.onEnterPressed: showValue()
        }
    }

    Rectangle {
        id: card
        width: 520
        height: 480
        anchors.centerIn: parent
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.width: 1
        border.color: Theme.borderColor
        MouseArea { anchors.fill: parent }

        Column {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 16

            Item {
                width: parent.width
                height: 44
                Column {
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.rightMargin: 8
                    spacing: 4
                    Text {
                        text: "Timed Font Activation"
                        font.family: Theme.fontUi
                        font.pixelSize: 18
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "subtitle"
                        width: parent.width
                        elide: Text.ElideRight
                        text: modal.targetFamilyName.length > 0
                              ? "Select when \"" + modal.targetFamilyName + "\" will automatically deactivate."
                              : "Select a duration for automatic deactivation."
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                }
                Rectangle {
                    id: closeButton
                    width: 28
                    height: 28
                    anchors.right: parent.right
                    radius: Theme.radiusSm
                    color: closeArea.containsMouse ? Theme.bgSubtle : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "\u2715"
                        font.pixelSize: 13
                        color: closeArea.containsMouse ? Theme.textPrimary : Theme.textMuted
                    }
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: modal.closeModal()
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: Theme.borderColor }

            Rectangle {
                width: parent.width
                height: 36
                radius: Theme.radiusMd
                color: Theme.bgSubtle
                border.width: 1
                border.color: Theme.borderColor
                Row {
                    anchors.fill: parent
                    anchors.margins: 3
                    spacing: 4
                    Repeater {
                        model: ["Quick Presets", "Custom Duration", "Exact Date & Time"]
                        delegate: Rectangle {
                            id: tabItem
                            required property int index
                            required property string modelData
                            width: (parent.width - 8) / 3
                            height: parent.height
                            radius: Theme.radiusSm
                            color: modal.activeTab === tabItem.index ? Theme.bgSurface : "transparent"
                            border.width: modal.activeTab === tabItem.index ? 1 : 0
                            border.color: Theme.borderColor
                            Behavior on color { ColorAnimation { duration: 120 } }
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: tabItem.modelData
                                font.family: Theme.fontUi
                                font.pixelSize: 12
                                font.bold: modal.activeTab === tabItem.index
                                color: modal.activeTab === tabItem.index ? Theme.textPrimary : Theme.textSecondary
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: modal.activeTab = tabItem.index
                            }
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 240

                Grid {
                    id: presetGrid
                    objectName: "presetGrid"
                    visible: modal.activeTab === 0
                    anchors.fill: parent
                    columns: 2
                    spacing: 10
                    Repeater {
                        model: modal.presets
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            readonly property bool isDefault: modal.defaultDuration === modelData.mode
                            objectName: "preset_" + modelData.mode
                            width: (presetGrid.width - 10) / 2
                            height: 50
                            radius: Theme.radiusMd
                            color: tileArea.containsMouse ? Theme.bgSubtle : Theme.bgSurface
                            border.color: tileArea.containsMouse || isDefault ? Theme.colorAccent : Theme.borderColor
                            border.width: isDefault ? 1.5 : 1
                            Behavior on border.color { ColorAnimation { duration: 120 } }
                            Column {
                                anchors.left: parent.left
                                anchors.right: arrow.left
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Row {
                                    spacing: 6
                                    Text {
                                        textFormat: Text.PlainText
                                        text: tile.modelData.title
                                        font.family: Theme.fontUi
                                        font.pixelSize: 13
                                        font.bold: true
                                        color: tileArea.containsMouse ? Theme.colorAccent : Theme.textPrimary
                                    }
                                    Rectangle {
                                        visible: tile.isDefault
                                        height: 16
                                        width: badge.implicitWidth + 8
                                        radius: 3
                                        color: Theme.colorAccentSubtle
                                        border.color: Theme.colorAccent
                                        Text {
                                            id: badge
                                            anchors.centerIn: parent
                                            text: "DEFAULT"
                                            font.family: Theme.fontUi
                                            font.pixelSize: 9
                                            font.bold: true
                                            color: Theme.colorAccentText
                                        }
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: tile.modelData.description
                                    font.family: Theme.fontUi
                                    font.pixelSize: 11
                                    color: Theme.textMuted
                                }
                            }
                            Text {
                                id: arrow
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u2192"
                                font.pixelSize: 13
                                color: tileArea.containsMouse ? Theme.colorAccent : Theme.textMuted
                            }
                            MouseArea {
                                id: tileArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: modal.applyPreset(tile.modelData.mode, tile.modelData.seconds)
                            }
                        }
                    }
                }

                Column {
                    visible: modal.activeTab === 1
                    anchors.fill: parent
                    spacing: 14
                    Text {
                        text: "Set Custom Duration:"
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    Row {
                        spacing: 24
                        Repeater {
                            model: ["Hours", "Minutes"]
                            delegate: Column {
                                id: durationColumn
                                required property int index
                                required property string modelData
                                spacing: 6
                                Text {
                                    textFormat: Text.PlainText
                                    text: durationColumn.modelData
                                    font.family: Theme.fontUi
                                    font.pixelSize: 12
                                    color: Theme.textSecondary
                                }
                                Row {
                                    spacing: 4
                                    TimedOptionButton {
                                        width: 32; height: 36; text: "-"; fontSize: 14
                                        onActivated: durationColumn.index === 0 ? modal.hoursDown() : modal.minutesDown()
                                    }
                                    EditableValueBox {
                                        objectName: durationColumn.index === 0 ? "customHours" : "customMinutes"
                                        width: 56; height: 36
                                        maximum: durationColumn.index === 0 ? 72 : 59
                                        value: durationColumn.index === 0 ? modal.customHours : modal.customMinutes
                                        onEdited: function(typed) {
                                            if (durationColumn.index === 0)
                                                modal.customHours = typed
                                            else
                                                modal.customMinutes = typed
                                        }
                                    }
                                    TimedOptionButton {
                                        width: 32; height: 36; text: "+"; fontSize: 14
                                        onActivated: durationColumn.index === 0 ? modal.hoursUp() : modal.minutesUp()
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 48
                        radius: Theme.radiusMd
                        color: Theme.bgSubtle
                        border.width: 1
                        border.color: Theme.borderColor
                        Text {
                            textFormat: Text.PlainText
                            objectName: "customBanner"
                            anchors.fill: parent
                            anchors.margins: 10
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            text: "\u23F1 " + modal.customBannerText
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                    }
                    TimedOptionButton {
                        width: parent.width; height: 38; primary: true; fontSize: 13
                        radius: Theme.radiusMd
                        text: "Activate with Timer"
                        onActivated: modal.applyCustomDuration()
                    }
                }

                Column {
                    visible: modal.activeTab === 2
                    anchors.fill: parent
                    spacing: 12
                    Row {
                        spacing: 8
                        Text {
                            width: 100
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Target Date:"
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        TimedOptionButton {
                            width: 90; height: 32; text: "Today"; chosen: modal.dateChoice === 0
                            onActivated: modal.dateChoice = 0
                        }
                        TimedOptionButton {
                            width: 90; height: 32; text: "Tomorrow"; chosen: modal.dateChoice === 1
                            onActivated: modal.dateChoice = 1
                        }
                    }
                    Row {
                        spacing: 4
                        Text {
                            width: 100
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Target Time:"
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        TimedOptionButton { width: 28; height: 32; text: "-"; onActivated: modal.exactHourDown() }
                        ValueBox { width: 44; height: 32; pixelSize: 14; value: modal.exactHour }
                        TimedOptionButton { width: 28; height: 32; text: "+"; onActivated: modal.exactHourUp() }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: ":"
                            font.family: Theme.fontMono
                            font.pixelSize: 16
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        TimedOptionButton { width: 28; height: 32; text: "-"; onActivated: modal.exactMinuteDown() }
                        ValueBox { width: 44; height: 32; pixelSize: 14; value: modal.exactMinute }
                        TimedOptionButton { width: 28; height: 32; text: "+"; onActivated: modal.exactMinuteUp() }
                        Item { width: 8; height: 1 }
                        TimedOptionButton {
                            width: 44; height: 32; text: "AM"; fontSize: 11; chosen: !modal.exactIsPm
                            onActivated: modal.exactIsPm = false
                        }
                        TimedOptionButton {
                            width: 44; height: 32; text: "PM"; fontSize: 11; chosen: modal.exactIsPm
                            onActivated: modal.exactIsPm = true
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 48
                        radius: Theme.radiusMd
                        color: Theme.bgSubtle
                        border.width: 1
                        border.color: Theme.borderColor
                        Text {
                            textFormat: Text.PlainText
                            objectName: "exactBanner"
                            anchors.fill: parent
                            anchors.margins: 10
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            text: "\uD83D\uDCC5 " + modal.exactBannerText
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                    }
                    TimedOptionButton {
                        width: parent.width; height: 38; primary: true; fontSize: 13
                        radius: Theme.radiusMd
                        text: "Schedule Timed Activation"
                        onActivated: modal.applyExactDateTime()
                    }
                }
            }

            Item {
                width: parent.width
                height: 34
                TimedOptionButton {
                    anchors.right: parent.right
                    width: 90; height: 34; text: "Cancel"
                    onActivated: modal.closeModal()
                }
            }
        }
    }
}
