pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import Kernova

// A slider that reports quantised values while the handle moves. The owner
// writes the reported value back to `value`; on release the handle binds to
// `value` again.
Item {
    id: root
    property real from: 0
    property real to: 100
    property real value: 0
    property real stepSize: 1
    property int snapMode: Slider.NoSnap
    property bool showInput: false
    property string unit: ""
    property bool showPill: false
    property bool showRangeMarkers: false
    property real rangeStart: from
    property real rangeEnd: to
    readonly property bool pressed: track.pressed

    signal valueModified(real newValue)
    signal rangeModified(real newStart, real newEnd)

    implicitWidth: showInput ? 180 : 140
    implicitHeight: showPill ? 32 : (showRangeMarkers ? 28 : 24)

    readonly property bool fineSteps: stepSize > 0 && stepSize < 1

    // Whole steps give whole numbers; fine steps keep three decimals, so 0.05
    // steps give 0.35 and not 0.35000000000000003.
    function quantize(raw) {
        if (!(stepSize > 0))
            return raw
        var q = Math.round(raw / stepSize) * stepSize
        if (stepSize >= 1)
            return q
        return Math.round(q * 1000) / 1000
    }

    function clamp(v) {
        return Math.max(Math.min(from, to), Math.min(Math.max(from, to), v))
    }

    function setValue(newVal) {
        var v = clamp(Number(newVal))
        if (isNaN(v))
            return
        track.value = v
        valueModified(v)
    }

    function formatValue(v) {
        return fineSteps ? Number(v).toFixed(1) : String(Math.round(v))
    }

    // State of the press in progress.
    property real _lastEmitted: NaN

    function _emitMoved(v) {
        if (track.pressed && !isNaN(_lastEmitted) && Math.abs(v - _lastEmitted) < 0.0001)
            return
        _lastEmitted = v
        valueModified(v)
    }

    Rectangle {
        anchors.fill: parent
        visible: root.showPill
        radius: height / 2
        color: Theme.bgInput
        border.color: Theme.borderColor
    }

    Row {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: root.showPill ? 10 : 0
        anchors.rightMargin: root.showPill ? 10 : 0
        spacing: 6

        Item {
            id: trackBox
            width: layout.width - (root.showInput ? inputBox.width + layout.spacing : 0)
            height: layout.height

            Slider {
                id: track
                anchors.left: parent.left
                anchors.right: parent.right
                y: root.showRangeMarkers ? 0 : (parent.height - height) / 2
                height: 20
                padding: 0
                from: root.from
                to: root.to
                // Keyboard steps use the step; the handle snaps only as
                // snapMode asks.
                stepSize: root.stepSize > 0 ? root.stepSize : 0
                snapMode: root.snapMode
                value: root.value

                onMoved: root._emitMoved(root.quantize(value))
                onPressedChanged: {
                    if (pressed) {
                        root._lastEmitted = NaN
                        return
                    }
                    // The release reports the final value unless the owner
                    // already holds it.
                    var finalValue = root.quantize(value)
                    if (Math.abs(finalValue - root.value) >= 0.0001) {
                        root._lastEmitted = finalValue
                        root.valueModified(finalValue)
                    }
                    value = Qt.binding(function() { return root.value })
                }

                background: Rectangle {
                    x: track.leftPadding
                    y: track.topPadding + track.availableHeight / 2 - height / 2
                    width: track.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.borderColor
                    Rectangle {
                        width: track.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.colorAccent
                    }
                }
                handle: Rectangle {
                    x: track.leftPadding + track.visualPosition * (track.availableWidth - width)
                    y: track.topPadding + track.availableHeight / 2 - height / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: Theme.colorWhite
                    border.color: track.pressed ? Theme.colorAccentActive : Theme.colorAccent
                    border.width: 2
                }
            }

            // Range markers under the track.
            Item {
                id: markers
                visible: root.showRangeMarkers
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: track.bottom
                height: 8
                readonly property real span: root.to - root.from
                function xFor(v) {
                    return span === 0 ? 0 : (v - root.from) / span * width
                }

                Rectangle {
                    x: markers.xFor(root.rangeStart)
                    width: Math.max(0, markers.xFor(root.rangeEnd) - x)
                    y: -12
                    height: 4
                    color: Theme.colorAccentBorder
                }

                Repeater {
                    model: 2
                    delegate: Text {
                        id: marker
                        textFormat: Text.PlainText
                        required property int index
                        readonly property bool isStart: index === 0
                        readonly property real markerValue: isStart ? root.rangeStart : root.rangeEnd
                        x: markers.xFor(markerValue) - width / 2
                        text: "\u25B2"
                        font.pixelSize: 8
                        color: Theme.colorAccent

                        MouseArea {
                            id: markerArea
                            anchors.fill: parent
                            anchors.margins: -4
                            hoverEnabled: true
                            cursorShape: Qt.SizeHorCursor
                            property real pressX: 0
                            property real startValue: 0
                            onPressed: function(mouse) {
                                pressX = mapToItem(markers, mouse.x, 0).x
                                startValue = marker.markerValue
                            }
                            onPositionChanged: function(mouse) {
                                if (!pressed || markers.width <= 0)
                                    return
                                var dx = mapToItem(markers, mouse.x, 0).x - pressX
                                var v = startValue + dx / markers.width * markers.span
                                var s = root.rangeStart, e = root.rangeEnd
                                if (marker.isStart)
                                    s = root.quantize(Math.max(root.from, Math.min(e, v)))
                                else
                                    e = root.quantize(Math.max(s, Math.min(root.to, v)))
                                root.rangeModified(s, e)
                            }
                        }
                        KernovaToolTip {
                            shown: markerArea.containsMouse || markerArea.pressed
                            text: (marker.isStart ? "Start (From): " : "End (To): ") + root.formatValue(marker.markerValue)
                                          + (root.unit.length > 0 ? " " + root.unit : "")
                        }
                    }
                }
            }
        }

        Row {
            id: inputBox
            visible: root.showInput
            height: layout.height
            spacing: 2
            TextField {
                id: input
                width: 40
                anchors.verticalCenter: parent.verticalCenter
                maximumLength: 6
                horizontalAlignment: Text.AlignRight
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textPrimary
                padding: 2
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: Theme.bgInput
                    border.color: input.activeFocus ? Theme.borderFocus : Theme.borderColor
                }
                validator: DoubleValidator {
                    bottom: Math.min(root.from, root.to)
                    top: Math.max(root.from, root.to)
                    decimals: root.fineSteps ? 2 : 0
                    notation: DoubleValidator.StandardNotation
                }
                text: root.formatValue(root.value)
                onTextEdited: {
                    var v = parseFloat(text)
                    if (!isNaN(v))
                        root.setValue(v)
                }
                Keys.onReturnPressed: focus = false
                Keys.onEnterPressed: focus = false
                onActiveFocusChanged: {
                    if (!activeFocus)
                        text = Qt.binding(function() { return root.formatValue(root.value) })
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                visible: root.unit.length > 0
                text: root.unit
                font.family: Theme.fontUi
                font.pixelSize: 11
                color: Theme.textMuted
            }
        }
    }
}
