pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The pop-up of classification labels under a card's classification badge:
// choosing one reclassifies every file of the family by hand.
Popup {
    id: bar
    objectName: "classificationPillBar"
    property var catalog: App.catalogModel
    property string filePath: ""
    property var otherStylePaths: []
    property string currentCategory: ""
    // Which card opened the bar: a second click on the same badge closes it.
    property var ownerKey: null

    readonly property var labels: ["SERIF", "SANS-SERIF", "SLAB SERIF", "SCRIPT", "BLACKLETTER", "MONOSPACE",
        "HANDWRITTEN", "DECORATIVE", "DINGBATS & ORNAMENTS"]

    signal classificationChanged(int id, string label)
    signal toastRequested(string message)

    padding: 6
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Capitals, with hyphens and blanks alike; any two dingbat names match.
    function normalized(name) {
        var t = String(name || "").toUpperCase().replace(/[-\s]+/g, " ").trim()
        return t.indexOf("DINGBAT") >= 0 ? "DINGBAT" : t
    }
    function isCurrent(index) {
        return currentCategory.length > 0 && normalized(currentCategory) === normalized(labels[index])
    }
    function toggleFor(key, path, stylePaths, category, x, y) {
        if (opened && ownerKey === key) {
            close()
            return
        }
        ownerKey = key
        filePath = path || ""
        otherStylePaths = stylePaths || []
        currentCategory = category || ""
        bar.x = x
        bar.y = y
        open()
    }
    function choose(index) {
        if (filePath.length === 0) {
            close()
            return
        }
        catalog.setManualClassification(filePath, index)
        for (var i = 0; i < otherStylePaths.length; ++i) {
            if (otherStylePaths[i] && otherStylePaths[i] !== filePath)
                catalog.setManualClassification(otherStylePaths[i], index)
        }
        currentCategory = labels[index]
        toastRequested("Reclassified to " + labels[index])
        classificationChanged(index, labels[index])
        close()
    }

    background: Rectangle {
        color: Theme.bgSurface
        border.color: Theme.borderColor
        radius: Theme.radiusLg
    }

    contentItem: Flow {
        width: 420
        spacing: 4
        Repeater {
            model: bar.labels
            Rectangle {
                id: pill
                required property int index
                required property string modelData
                objectName: "classPill" + index
                readonly property bool current: bar.isCurrent(index)
                width: pillText.implicitWidth + 16
                height: 24
                radius: Theme.radiusPill
                color: current ? Theme.colorAccent : (pillArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                Text {
                    id: pillText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: pill.modelData
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: pill.current ? Theme.textOnAccent : Theme.textSecondary
                }
                MouseArea {
                    id: pillArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: bar.choose(pill.index)
                }
                KernovaToolTip {
                    shown: !pill.current && pillArea.containsMouse
                    text: "Set to " + pill.modelData
                }
            }
        }
    }
}
