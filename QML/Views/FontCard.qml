import QtQuick
import ".."
import "../Components"

// One font as a card: a header with the family name and its pills, a thin
// divider and the rendered specimen of the preview text.
Rectangle {
    id: card

    property int fontIndex: -1
    property string familyName: ""
    property string subfamilyName: ""
    property int styleCount: 1
    property string formatBadge: ""
    property bool isActivated: false
    property bool isPending: false
    property bool isFavorite: false
    property bool isSelected: false
    property bool isVariable: false
    property bool isColor: false
    property bool isGoogle: false
    property bool isDownloaded: true
    property bool isSystem: false
    property bool isProtected: false
    property string casing: "mixed"
    property string classificationName: ""
    property string primaryScript: "latin"
    property bool isGridMode: false
    property string previewText: ""
    property string fontFilePath: ""
    property real previewFontSize: 36
    property int previewAlignment: 0
    property bool isMoving: false
    property int lazyDelayMs: 0
    property string varAxesQuery: ""
    property bool groupedByFamily: true

    readonly property bool isProtectedSystem: isSystem && isProtected
    readonly property bool hovered: hoverArea.containsMouse
    readonly property int innerMargin: isGridMode ? 10 : 14

    readonly property string effectiveFormat: {
        var badge = formatBadge.toUpperCase()
        var path = fontFilePath.toLowerCase()
        if (isColor || badge === "COLOR")
            return "COLOR"
        if (isVariable)
            return "VAR"
        if (badge === "SVG" || path.indexOf("svg") >= 0)
            return "SVG"
        if (badge.length > 0)
            return badge
        if (path.endsWith(".otf"))
            return "OTF"
        if (path.endsWith(".woff2"))
            return "WOFF2"
        if (path.endsWith(".woff"))
            return "WOFF"
        return "TTF"
    }

    readonly property string stylePillText: {
        var sub = subfamilyName.trim().toUpperCase()
        if (groupedByFamily && styleCount > 1)
            return styleCount + " STYLES"
        return sub.length > 0 ? sub : "REGULAR"
    }

    readonly property bool isEmojiFont: familyName.toLowerCase().indexOf("emoji") >= 0
                                        || fontFilePath.toLowerCase().indexOf("emoj") >= 0
    readonly property bool isSymbolFont: {
        var fam = familyName.toLowerCase()
        return primaryScript === "symbol" || classificationName.toLowerCase().indexOf("symbol") >= 0
                || fam.indexOf("symbol") >= 0 || fam.indexOf("icons") >= 0 || fam.indexOf("material icon") >= 0
                || /\bicon\b/.test(fam) || fam.indexOf("allkin") >= 0 || fam.indexOf("dingbat") >= 0
    }
    readonly property string emojiSample: "🥰 💀 ✌️ 🌴 🐢 🍄 ⚽ 🍻 👑 📸 🚨 🎨 🍜 🚀 ✨ ❤️ 🍕"

    function hasEmoji(text) {
        for (var i = 0; i < text.length; ++i) {
            var c = text.codePointAt(i)
            if ((c >= 0x1F300 && c <= 0x1F9FF) || (c >= 0x2700 && c <= 0x27BF))
                return true
            if (c > 0xFFFF)
                ++i
        }
        return false
    }

    readonly property string effectivePreviewText: {
        var text = previewText
        if (isEmojiFont && (text.length === 0 || !hasEmoji(text)))
            return emojiSample
        if (text.length === 0)
            text = familyName
        if (casing === "uppercase")
            return text.toUpperCase()
        if (casing === "lowercase")
            return text.toLowerCase()
        return text
    }

    signal cardClicked(int modifiers)
    signal viewDetailsRequested(int row, string path, string family)
    signal hoverEntered()
    signal hoverExited()

    radius: Theme.radiusLg
    color: isSelected ? (isProtectedSystem ? Theme.bgSubtle : Theme.colorAccentSubtle)
                      : hovered ? Theme.bgSubtle : Theme.bgCard
    border.width: isSelected ? 1.5 : 1
    border.color: isSelected ? (isProtectedSystem ? Theme.textMuted : Theme.colorAccent)
                             : hovered ? Theme.borderHover : Theme.borderSubtle
    Behavior on color { enabled: !card.isMoving; ColorAnimation { duration: 120 } }

    MouseArea {
        id: hoverArea
        objectName: "cardArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onEntered: card.hoverEntered()
        onExited: card.hoverExited()
        onClicked: function(mouse) {
            card.cardClicked(mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier))
        }
        onDoubleClicked: card.viewDetailsRequested(card.fontIndex, card.fontFilePath, card.familyName)
    }

    // Activated strip down the left edge.
    Rectangle {
        visible: card.isActivated
        x: 2
        y: 4
        width: 3.5
        height: parent.height - 8
        radius: 2
        color: card.isProtectedSystem ? Theme.textMuted : Theme.colorAccent
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: card.innerMargin
        anchors.rightMargin: card.innerMargin
        anchors.topMargin: 8
        height: 24

        Text {
            id: nameText
            objectName: "familyNameText"
            anchors.left: parent.left
            anchors.right: pills.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: card.familyName
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: card.hovered ? Theme.colorAccent : Theme.textPrimary
        }

        Row {
            id: pills
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Pill {
                objectName: "stylePill"
                visible: card.width >= 260
                text: card.stylePillText
            }
            Pill {
                objectName: "formatPill"
                visible: card.width >= 240
                text: card.effectiveFormat
            }
        }
    }

    Rectangle {
        id: divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: card.innerMargin
        anchors.rightMargin: card.innerMargin
        anchors.topMargin: 6
        height: 1
        color: Theme.borderSubtle
    }

    KernovaSpecimenPreview {
        id: specimen
        objectName: "specimen"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: card.innerMargin
        anchors.rightMargin: card.innerMargin
        anchors.topMargin: 4
        anchors.bottomMargin: 6
        fontIndex: card.fontIndex
        filePath: card.fontFilePath
        familyName: card.familyName
        subfamilyName: card.subfamilyName
        previewText: card.effectivePreviewText
        casing: card.casing
        targetRenderH: Math.round(card.previewFontSize * 1.4)
        alignment: card.previewAlignment
        lazyDelayMs: card.lazyDelayMs
        isGoogle: card.isGoogle
        isDownloaded: card.isDownloaded
        axisQuery: card.varAxesQuery
    }

    component Pill: Rectangle {
        property alias text: label.text
        height: 18
        width: label.implicitWidth + 12
        radius: 9
        color: Theme.bgSubtle
        border.width: 1
        border.color: Theme.borderSubtle
        Text {
            id: label
            anchors.centerIn: parent
            font.family: Theme.fontUi
            font.pixelSize: 9
            font.weight: Font.Bold
            font.letterSpacing: 0.4
            color: Theme.textMuted
        }
    }
}
