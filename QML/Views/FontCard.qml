import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// One font as a card: a header with the activation control, the family name
// and its badges, a thin divider and the rendered specimen of the preview
// text. The card changes the catalogue only through the model calls of its
// menu; everything else goes to its host as signals.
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
    property string sourceOrigin: isGoogle ? "GOOGLE" : "LOCAL"
    property bool isDownloaded: true
    property string casing: "mixed"
    property string classificationName: ""
    property string primaryScript: "latin"
    property bool isGridMode: false
    property string previewText: ""
    property string fontFilePath: ""
    property url fontFileUrl: ""
    property real previewFontSize: 36
    property int previewAlignment: 0
    property bool isMoving: false
    property int lazyDelayMs: 0
    property bool isSystem: false
    property bool isProtected: false
    property int useCount: 0
    property string lastUsedText: ""
    property real timedExpiresAt: 0
    property bool isTimed: timedExpiresAt > 0 && isActivated
    property string rawLicense: ""
    // The licence class of the row's file, as the catalogue stored it.
    property string licenseCategory: ""
    property var licenseInfo: null
    property bool isMatcherMode: false
    property bool isComparing: false
    property string matchScore: ""
    property bool isStyleCardMode: false
    property bool showActionButtons: true
    property string titleOverride: ""
    property string fontVersion: ""
    property string varAxesQuery: ""
    // Whether the catalogue groups styles by family (the style pill's form).
    property bool groupedByFamily: App.catalogModel.groupByFamily !== false

    // ---- Surroundings -------------------------------------------------------
    readonly property int filterMode: App.catalogModel.filterMode
    readonly property bool wordWrap: rootWindow.isWordWrap === true
    readonly property string customBg: rootWindow.customSpecimenBgColor ? String(rootWindow.customSpecimenBgColor) : ""
    readonly property string customText: rootWindow.customSpecimenTextColor ? String(rootWindow.customSpecimenTextColor) : ""

    // ---- Derived values ---------------------------------------------------
    readonly property bool isProtectedSystem: isSystem && isProtected
    readonly property bool hovered: hoverArea.containsMouse || headerHover.hovered
    readonly property bool nameHovered: nameArea.containsMouse
    readonly property int innerMargin: isGridMode ? 10 : 14
    readonly property int sectionSpacing: isGridMode ? 8 : 10
    property bool dragging: false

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
        if (isMatcherMode)
            return sub.length > 0 ? sub : "REGULAR"
        if (groupedByFamily && styleCount > 1)
            return styleCount + " STYLES"
        return sub.length > 0 ? sub : "REGULAR"
    }

    readonly property string versionText: {
        var v = fontVersion.trim()
        if (v.length === 0)
            return ""
        if (v.toLowerCase().indexOf("version ") === 0)
            return "v" + v.substring(8).trim()
        if (v.charAt(0) >= "0" && v.charAt(0) <= "9")
            return "v" + v
        return v
    }

    readonly property string displayedName: {
        if (titleOverride.length > 0)
            return titleOverride
        if (isStyleCardMode)
            return familyName + " " + (subfamilyName.length > 0 ? subfamilyName : "Regular")
        return familyName
    }

    readonly property bool isNotoEmoji: App.specimenRules.isNotoEmoji(familyName)
    readonly property string effectiveOrigin: {
        if (sourceOrigin === "GOOGLE" || isGoogle) {
            var p = fontFilePath.toLowerCase()
            if (p.indexOf("http://") === 0 || p.indexOf("https://") === 0 || p.indexOf("googlefontscache") >= 0
                    || p.indexOf("google_fonts") >= 0 || p.indexOf("googlefonts") >= 0
                    || p.indexOf("google font") >= 0 || isNotoEmoji)
                return "GOOGLE"
            return p.indexOf("google") < 0 ? "LOCAL" : "GOOGLE"
        }
        return isNotoEmoji ? "GOOGLE" : sourceOrigin
    }

    readonly property bool isEmojiFont: App.specimenRules.isEmojiFont(familyName, fontFilePath, "")
    readonly property bool isSymbolFont: {
        var fam = familyName.toLowerCase()
        return primaryScript === "symbol" || classificationName.toLowerCase().indexOf("symbol") >= 0
                || fam.indexOf("symbol") >= 0 || fam.indexOf("icons") >= 0 || fam.indexOf("material icon") >= 0
                || /\bicon\b/.test(fam) || fam.indexOf("allkin") >= 0 || fam.indexOf("dingbat") >= 0
    }
    readonly property string emojiSample: "🥰 💀 ✌️ 🌴 🐢 🍄 ⚽ 🍻 👑 📸 🚨 🎨 🍜 🚀 ✨ ❤️ 🍕"
    readonly property string symbolSample: "✦ ✧ ★ ☆ ✪ ✹ ✸ ✷ ✶ ✵ ❂ ❄ ❅ ❆ ❇ ❈ ❉ ❊ ❋"

    function codePointsText(points) {
        return points.map(function(c) { return String.fromCodePoint(c) }).join(" ")
    }

    function hasEmoji(text) {
        for (var i = 0; i < text.length; ++i) {
            var c = text.codePointAt(i)
            if ((c >= 0x1F300 && c <= 0x1F9FF) || (c >= 0x2700 && c <= 0x27BF) || (c >= 0x1F600 && c <= 0x1F64F))
                return true
            if (c > 0xFFFF)
                ++i
        }
        return false
    }

    // A symbol font shows its own sample unless the user typed something of
    // their own (anything but a stock pangram or the family name).
    function wantsSymbolSample(text) {
        if (text.length === 0 || text === familyName)
            return true
        return App.specimenRules.isStockPangram(text) || text.indexOf("✦") >= 0 || text.indexOf("★") >= 0
                || text.indexOf("←") >= 0
    }

    // Text the user typed into this card; it belongs to the row it was typed
    // for, so a card the grid reuses for another row drops it.
    property string typedText: ""
    property bool hasTypedText: false
    onFontIndexChanged: {
        hasTypedText = false
        typedText = ""
        editing = false
    }
    readonly property string shownText: hasTypedText ? typedText : previewText

    readonly property string effectivePreviewText: {
        var text = shownText
        if (isEmojiFont && (text.length === 0 || !hasEmoji(text))) {
            text = emojiSample
        } else if (isSymbolFont && wantsSymbolSample(text)) {
            var fam = familyName.toLowerCase()
            if (fam.indexOf("allkin") >= 0) {
                var pua = []
                for (var c = 0xE000; c <= 0xE00F; ++c)
                    pua.push(c) // qmllint disable
                text = codePointsText(pua)
            } else if (fam.indexOf("material") >= 0) {
                text = codePointsText([0xE88A, 0xE8B8, 0xE87C, 0xE838, 0xE872, 0xE145, 0xE87D, 0xE897,
                                       0xE853, 0xE5CD, 0xE5C8, 0xE86C])
            } else {
                text = symbolSample
            }
        } else if (text.length === 0) {
            text = familyName
        }
        if (casing === "uppercase")
            return text.toUpperCase()
        if (casing === "lowercase")
            return text.toLowerCase()
        return text
    }

    // ---- Timed activation countdown ----------------------------------------
    property real nowSeconds: Math.floor(Date.now() / 1000)
    readonly property int remainingSeconds: isTimed ? Math.max(0, Math.floor(timedExpiresAt - nowSeconds)) : 0
    readonly property string formattedCountdown: formatCountdown(remainingSeconds)
    readonly property bool countdownUrgent: remainingSeconds < 300
    readonly property bool countdownShown: isTimed && remainingSeconds > 0

    function two(n) { return n < 10 ? "0" + n : "" + n }
    function formatCountdown(s) {
        if (s <= 0)
            return "00:00"
        var days = Math.floor(s / 86400)
        var hours = Math.floor((s % 86400) / 3600)
        var minutes = Math.floor((s % 3600) / 60)
        var seconds = s % 60
        if (days > 0)
            return days + "d " + hours + "h"
        if (hours > 0)
            return two(hours) + ":" + two(minutes) + ":" + two(seconds)
        return two(minutes) + ":" + two(seconds)
    }

    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: card.isTimed
        onTriggered: card.nowSeconds = Math.floor(Date.now() / 1000)
    }

    // ---- Licence badge ----------------------------------------------------
    // The store of the user's licence records and notes; the program's own
    // unless a host gives another.
    property var licenseStore: FontLicenseStore
    readonly property int licenseRevision: licenseStore.changeRevision
    function storeText(t) { return t ? String(t) : "" }
    // The badge of the user's own record ("" when it has neither a tier
    // nor a badge of its own).
    readonly property string managedBadge: {
        void licenseRevision
        return storeText(licenseStore.badgeText(familyName, fontFilePath))
    }
    readonly property string notesText: {
        void licenseRevision
        return storeText(licenseStore.getNotes(familyName, fontFilePath))
    }

    // The badge of a licence class, from the one table every licence badge
    // uses. The class is the catalogue's own (the program's one classifier
    // stores it with each font).
    function licenseClass(category, google, system) {
        return licenseStore.licenseBadge(category, google, system)
    }

    readonly property var effectiveLicenseInfo: {
        if (licenseInfo)
            return licenseInfo
        if (managedBadge.length > 0)
            return { title: managedBadge, description: storeText(licenseStore.badgeTooltip(familyName, fontFilePath)),
                     userManaged: true }
        return licenseClass(licenseCategory.toLowerCase(), isGoogle, isSystem)
    }

    // ---- Tooltips -------------------------------------------------------------
    // One tooltip per card, made only while the pointer rests on an item
    // that has one (its `tip` and `tipDelay`): a grid makes many cards.
    property Item tipItem: null
    function hoverTip(item, on) {
        if (on)
            tipItem = item
        else if (tipItem === item)
            tipItem = null
    }
    Loader {
        objectName: "cardTipLoader"
        active: card.tipItem !== null
        sourceComponent: KernovaToolTip {
            parent: card.tipItem
            shown: card.tipItem !== null
            delay: card.tipItem ? card.tipItem.tipDelay : 300
            text: card.tipItem ? card.tipItem.tip : ""
        }
    }

    // ---- Signals ------------------------------------------------------------
    signal activationToggled()
    signal uninstallRequested(int index)
    signal favoriteToggled()
    signal timedActivationRequested(int row, string family, string path)
    signal viewDetailsRequested(int row, string path, string family)
    signal cardClicked(int modifiers)
    signal cardDoubleClicked()
    signal revealRequested()
    signal licenseClicked()
    signal notesClicked()
    signal addToCompareRequested(string path, string family)
    signal classificationClicked(var badge)
    signal hoverEntered()
    signal hoverExited()

    // ---- Look ---------------------------------------------------------------
    readonly property color restColor: customBg.length > 0 ? customBg : Theme.bgCard
    readonly property color hoverColor: customBg.length > 0 ? Qt.darker(customBg, 1.06) : Theme.bgSubtle
    readonly property bool showsSelected: isSelected && !isStyleCardMode

    radius: Theme.radiusLg
    opacity: dragging ? 0.60 : 1.0
    color: showsSelected ? (isProtectedSystem ? Theme.bgSubtle : Theme.colorAccentSubtle)
                         : hovered ? hoverColor : restColor
    border.width: showsSelected ? 1.5 : 1
    border.color: showsSelected ? (isProtectedSystem ? Theme.textMuted : Theme.colorAccent)
                                : hovered ? Theme.borderHover
                                          : isProtectedSystem ? Theme.borderSubtle : Theme.borderColor
    Behavior on color { enabled: !card.isMoving; ColorAnimation { duration: 150 } }
    Behavior on border.color { enabled: !card.isMoving; ColorAnimation { duration: 150 } }
    Behavior on opacity { NumberAnimation { duration: 120 } }

    function openContextMenu(x, y) {
        if (isMatcherMode)
            return
        ensureContextMenu().popup(card, x, y)
    }

    function reportDoubleClick(source) {
        if (isStyleCardMode) {
            cardDoubleClicked()
        } else if (isMatcherMode) {
            revealRequested()
        } else {
            console.log("[FontCard] " + source + " doubleClicked for row=" + fontIndex + " fam=" + familyName)
            viewDetailsRequested(fontIndex, fontFilePath, familyName)
        }
    }

    MouseArea {
        id: hoverArea
        objectName: "cardArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property point pressPoint
        property bool suppressClick: false
        onEntered: card.hoverEntered()
        onExited: card.hoverExited()
        onPressed: function(mouse) {
            pressPoint = Qt.point(mouse.x, mouse.y)
            suppressClick = false
        }
        onPositionChanged: function(mouse) {
            if (!(mouse.buttons & Qt.LeftButton) || card.dragging || card.isMatcherMode || suppressClick)
                return
            if (Math.abs(mouse.x - pressPoint.x) <= 12 && Math.abs(mouse.y - pressPoint.y) <= 12)
                return
            // A drag is neither a click nor a double click.
            suppressClick = true
            card.dragging = true
            App.catalogModel.startDrag(card.fontIndex)
        }
        onReleased: card.dragging = false
        onCanceled: card.dragging = false
        onClicked: function(mouse) {
            if (suppressClick)
                return
            if (mouse.button === Qt.RightButton) {
                card.openContextMenu(mouse.x, mouse.y)
                return
            }
            var modifiers = mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)
            card.cardClicked(modifiers)
            // A plain click into the specimen lets the user type their own text.
            if (modifiers === 0 && mouse.y >= specimen.y && !card.isMatcherMode)
                card.startEditing()
        }
        onDoubleClicked: function(mouse) {
            if (!suppressClick && mouse.button === Qt.LeftButton)
                card.reportDoubleClick("cardHoverArea")
        }
    }

    // Activated strip down the left edge.
    Rectangle {
        objectName: "activatedStrip"
        visible: card.isActivated
        x: 2
        y: 4
        width: 3.5
        height: parent.height - 8
        radius: 2
        color: card.isProtectedSystem ? Theme.textMuted : Theme.colorAccent
    }

    // ---- Header -------------------------------------------------------------
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: card.innerMargin
        anchors.rightMargin: card.innerMargin
        anchors.topMargin: card.innerMargin - 2
        height: 28

        HoverHandler { id: headerHover }

        Row {
            id: leftRow
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            // Width left for the name and the optional pills once the fixed
            // items (the heart always has its place kept) are laid out.
            readonly property real available: {
                var fixed = [activationSlot, googleBadge, notesIcon, styleFormatBadge, versionBadge, matchScorePill,
                             comparingPill, lastUsedPill, useCountPill]
                var used = 25
                for (var i = 0; i < fixed.length; ++i)
                    used += fixed[i].visible ? fixed[i].width + spacing : 0
                return header.width - rightRow.width - (rightRow.width > 0 ? 8 : 0) - used
            }
            readonly property bool styleFits: card.width >= 260
                                              && nameText.naturalWidth + stylePill.width + spacing <= available
            readonly property bool classFits: card.width >= 460 && classificationBadge.wanted
                                              && nameText.naturalWidth + (styleFits ? stylePill.width + spacing : 0)
                                                 + classificationBadge.width + spacing <= available

            Item {
                id: activationSlot
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                visible: !card.isStyleCardMode || card.showActionButtons

                Lazy {
                    id: lockLoader
                    active: card.isProtectedSystem
                    anchors.centerIn: parent
                    sourceComponent: KernovaIcon {
                        id: lockIcon
                        objectName: "lockIcon"
                        name: "lock"
                        size: 16
                        iconColor: Theme.textMuted
                        HoverHandler { id: lockHover; onHoveredChanged: card.hoverTip(parent, hovered) }
                        readonly property int tipDelay: 300
                        readonly property string tip: "Core System Font \u2014 Protected"
                    }
                }
                KernovaActivationCircle {
                    id: activationCircle
                    objectName: "activationCircle"
                    anchors.fill: parent
                    visible: !card.isProtectedSystem
                    checked: card.isActivated || card.isSystem
                    isBusy: card.isPending
                    onToggled: function(on) {
                        if (card.isSystem) {
                            checked = Qt.binding(function() { return card.isActivated || card.isSystem })
                            if (!card.isProtected)
                                card.uninstallRequested(card.fontIndex)
                            return
                        }
                        checked = Qt.binding(function() { return card.isActivated || card.isSystem })
                        card.activationToggled()
                    }
                    onRightClicked: {
                        if (!card.isSystem)
                            card.timedActivationRequested(card.fontIndex, card.familyName, card.fontFilePath)
                    }
                }
            }

            Lazy {
                id: googleBadge
                active: card.effectiveOrigin === "GOOGLE"
                sourceComponent: Rectangle {
                    objectName: "googleBadge"
                    width: 16
                    height: 16
                    radius: 8
                    color: Theme.bgSubtle
                    border.width: 1
                    border.color: Theme.borderColor
                    Text {
                        anchors.centerIn: parent
                        text: "G"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        color: Theme.brandGoogle
                    }
                    HoverHandler { id: googleHover; onHoveredChanged: card.hoverTip(parent, hovered) }
                    readonly property int tipDelay: 300
                    readonly property string tip: "Google Fonts"
                }
            }

            Text {
                id: nameText
                textFormat: Text.PlainText
                objectName: "familyNameText"
                anchors.verticalCenter: parent.verticalCenter
                // The name's width measured apart from the item: an eliding
                // Text whose width reads its own implicitWidth may lay itself
                // out again inside that binding (a binding loop).
                readonly property real naturalWidth: Math.ceil(nameMetrics.advanceWidth)
                TextMetrics {
                    id: nameMetrics
                    font: nameText.font
                    text: nameText.text
                }
                width: Math.max(0, Math.min(naturalWidth, leftRow.available
                                            - (stylePill.visible ? stylePill.width + leftRow.spacing : 0)
                                            - (classificationBadge.visible ? classificationBadge.width + leftRow.spacing : 0)))
                text: card.displayedName
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.weight: Font.Bold
                color: card.nameHovered ? Theme.accentOrange : card.hovered ? Theme.colorAccent : Theme.textPrimary
                Behavior on color { enabled: !card.isMoving; ColorAnimation { duration: 150 } }
                MouseArea {
                    id: nameArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    enabled: !card.isMatcherMode
                    onClicked: card.viewDetailsRequested(card.fontIndex, card.fontFilePath, card.familyName)
                }
            }

            Lazy {
                id: notesIcon
                active: card.notesText.length > 0
                sourceComponent: KernovaIcon {
                    objectName: "notesIndicator"
                    name: "sticky_note_2"
                    size: 14
                    iconColor: Theme.accentOrange
                    MouseArea {
                        id: notesArea
                        onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.openNotes()
                    }
                    readonly property int tipDelay: 200
                    readonly property string tip: {
                        void card.notesText
                        return card.storeText(card.licenseStore.notesTooltip(card.familyName, card.fontFilePath)) + "\n(Click to view / edit notes)"
                    }
                }
            }

            Lazy {
                id: styleFormatBadge
                active: card.isStyleCardMode
                sourceComponent: Pill {
                    objectName: "styleFormatBadge"
                    text: card.effectiveFormat
                }
            }
            Lazy {
                id: versionBadge
                active: card.versionText.length > 0
                sourceComponent: Pill {
                    objectName: "versionBadge"
                    text: card.versionText
                }
            }
            Pill {
                id: stylePill
                objectName: "stylePill"
                // The family name keeps its width first.
                visible: leftRow.styleFits
                text: card.stylePillText
            }
            Lazy {
                id: matchScorePill
                active: card.isMatcherMode && card.matchScore.length > 0
                sourceComponent: Pill {
                    objectName: "matchScorePill"
                    text: card.matchScore + " MATCH"
                    accent: true
                }
            }
            Lazy {
                id: comparingPill
                active: card.isMatcherMode && card.isComparing
                sourceComponent: Pill {
                    objectName: "comparingPill"
                    text: "COMPARING"
                    accent: true
                }
            }

            Item {
                id: heartSlot
                objectName: "heart"
                anchors.verticalCenter: parent.verticalCenter
                height: 18
                readonly property bool animating: card.heartAnimating
                width: 18 * (animating ? card.heartOpen : (card.isFavorite || card.hovered ? 1 : 0))
                visible: width > 0

                Rectangle {
                    id: heartRing
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    radius: 9
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.colorDanger
                    opacity: 0
                    scale: 0.3
                }
                KernovaIcon {
                    id: heartIcon
                    anchors.centerIn: parent
                    name: card.isFavorite ? "favorite" : "favorite_border"
                    size: 16
                    iconColor: card.isFavorite ? Theme.colorDanger : heartArea.containsMouse ? Theme.colorDanger
                                                                                                : Theme.textMuted
                }
                MouseArea {
                    id: heartArea
                    onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.favoriteToggled()
                }
                readonly property int tipDelay: 250
                readonly property string tip: card.isFavorite || card.filterMode === 2 ? "Remove from Favorites (F / Space)"
                                                                       : "Add to Favorites (F / Space)"
            }

            Rectangle {
                id: classificationBadge
                objectName: "classificationBadge"
                anchors.verticalCenter: parent.verticalCenter
                readonly property string label: card.classificationName.toUpperCase()
                readonly property bool wanted: {
                    var n = card.classificationName.toLowerCase()
                    return n.length > 0 && !card.isColor && !card.isEmojiFont && n !== "all" && n !== "unknown"
                            && n !== "unknown / non-font" && n !== "none"
                }
                visible: leftRow.classFits
                width: classText.implicitWidth + 12
                height: 18
                radius: 9
                color: classArea.containsMouse ? Theme.colorAccentSubtle : "transparent"
                border.width: 1
                border.color: classArea.containsMouse ? Theme.colorAccentBorder : Theme.borderColor
                Text {
                    id: classText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: classificationBadge.label
                    font.family: Theme.fontUi
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: classArea.containsMouse ? Theme.accentOrange : Theme.textSecondary
                }
                MouseArea {
                    id: classArea
                    onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.classificationClicked(classificationBadge)
                }
                readonly property int tipDelay: 350
                readonly property string tip: "Click to change classification"
            }

            Lazy {
                id: lastUsedPill
                active: card.filterMode === 10 && card.lastUsedText.length > 0
                sourceComponent: Pill {
                    objectName: "lastUsedPill"
                    text: card.lastUsedText
                }
            }
            Lazy {
                id: useCountPill
                active: card.filterMode === 11
                sourceComponent: Pill {
                    objectName: "useCountPill"
                    text: card.useCount + "x used"
                }
            }
        }

        Row {
            id: rightRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            visible: !card.isStyleCardMode && card.showActionButtons
            width: visible ? implicitWidth : 0

            Lazy {
                id: countdownLoader
                active: card.countdownShown
                sourceComponent: Rectangle {
                    id: countdownPill
                    objectName: "countdownPill"
                    height: 18
                    width: countdownText.implicitWidth + 14
                    radius: 9
                    color: countdownArea.containsMouse ? Theme.bgHover : "transparent"
                    border.width: 1
                    border.color: card.countdownUrgent ? Theme.accentOrange : Theme.borderColor
                    readonly property color textColor: countdownText.color
                    Text {
                        id: countdownText
                        textFormat: Text.PlainText
                        objectName: "countdownText"
                        anchors.centerIn: parent
                        text: card.formattedCountdown
                        font.family: "monospace"
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        color: card.countdownUrgent ? Theme.accentOrange : Theme.textSecondary
                    }
                    MouseArea {
                        id: countdownArea
                        onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.ensureCountdownMenu().popup(countdownPill, 0, countdownPill.height + 4)
                    }
                    readonly property int tipDelay: 250
                    readonly property string tip: "Activation Timer (" + card.formattedCountdown
                                  + " remaining) \u2014 Click to extend, make permanent, or deactivate"
                }
            }

            Pill {
                id: formatPill
                objectName: "formatPill"
                visible: card.width >= 240
                text: card.effectiveFormat
                tint: card.effectiveFormat === "COLOR" ? Theme.accentOrange : "transparent"
            }
            Lazy {
                id: variableColorPill
                active: card.isColor && card.isVariable && card.width >= 290
                sourceComponent: Pill {
                    objectName: "variableColorPill"
                    text: "VAR"
                }
            }
            Rectangle {
                id: licenseBadge
                objectName: "licenseBadge"
                visible: card.width >= 380 && card.effectiveLicenseInfo !== null
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool managed: card.effectiveLicenseInfo && card.effectiveLicenseInfo.userManaged === true
                readonly property string label: card.effectiveLicenseInfo
                                                ? String(card.effectiveLicenseInfo.title).toUpperCase() : ""
                height: 18
                width: licenseText.implicitWidth + 12
                radius: 9
                color: managed ? Theme.colorAccentSubtle : licenseArea.containsMouse ? Theme.bgHover : "transparent"
                border.width: 1
                border.color: managed ? Theme.colorAccentBorder : Theme.borderColor
                Text {
                    id: licenseText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: licenseBadge.label
                    font.family: Theme.fontUi
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: licenseBadge.managed ? Theme.accentOrange : Theme.textMuted
                }
                MouseArea {
                    id: licenseArea
                    onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.openLicense()
                }
                readonly property int tipDelay: 300
                readonly property string tip: card.effectiveLicenseInfo && card.effectiveLicenseInfo.description
                              ? card.effectiveLicenseInfo.description : "Font License Rights"
            }
            Lazy {
                id: revealButton
                active: card.isMatcherMode
                sourceComponent: KernovaIcon {
                    objectName: "revealButton"
                    name: "folder_open"
                    size: 16
                    iconColor: revealArea.containsMouse ? Theme.accentOrange : Theme.textSecondary
                    MouseArea {
                        id: revealArea
                        onContainsMouseChanged: card.hoverTip(parent, containsMouse)
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.revealRequested()
                    }
                    readonly property int tipDelay: 300
                    readonly property string tip: "Reveal font file in the file manager"
                }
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
        anchors.topMargin: card.sectionSpacing
        height: 1
        color: Theme.borderColor
    }

    // What the specimen picture is made of. A card the grid reuses for
    // another row sees these change one by one; they reach the picture
    // together, once the row's values have all arrived, so the picture is
    // asked for once per change rather than once per value.
    readonly property var specimenInputs: ({
        fontIndex: isMatcherMode ? -1 : fontIndex,
        filePath: fontFilePath,
        familyName: familyName,
        subfamilyName: subfamilyName,
        previewText: effectivePreviewText,
        casing: casing,
        targetRenderH: Math.round(previewFontSize / 0.70),
        alignment: previewAlignment,
        isGoogle: isGoogle,
        isDownloaded: isDownloaded,
        axisQuery: varAxesQuery,
        textColor: customText.length > 0 ? customText : Theme.textPrimary,
        wrapWidth: wordWrap && specimen.width > 20 ? Math.max(40, Math.round(specimen.width)) : 0
    })
    onSpecimenInputsChanged: Qt.callLater(card.applySpecimenInputs) // qmllint disable
    function applySpecimenInputs() {
        var inputs = specimenInputs
        specimen.holdUpdates = true
        for (var name in inputs)
            specimen[name] = inputs[name]
        specimen.holdUpdates = false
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
        anchors.topMargin: card.sectionSpacing
        anchors.bottomMargin: card.innerMargin - 4
        clip: true
        // The picture's inputs are handed over together (see specimenInputs).
        holdUpdates: true
        lazyDelayMs: card.lazyDelayMs
        opacity: card.editing ? 0 : 1
    }

    // ---- Typing into the specimen ------------------------------------------------
    property bool editing: false
    // The family the input draws with: installed fonts by name; others are
    // loaded for the session so the input shows their exact glyphs.
    property string editFamily: ""
    readonly property bool isInstalledFile: {
        var p = fontFilePath
        return p.indexOf("/usr/share/fonts/") === 0 || p.indexOf("/usr/local/share/fonts/") === 0
    }
    function startEditing() {
        if (editing)
            return
        editFamily = ""
        if (!isInstalledFile && fontFilePath.length > 0) {
            var source = String(fontFileUrl).length > 0 ? String(fontFileUrl) : "file://" + fontFilePath
            editFamily = App.catalogModel.registerApplicationFont(source) || ""
        }
        editing = true
    }

    Loader {
        id: editorLoader
        objectName: "specimenEditor"
        anchors.fill: specimen
        active: card.editing
        sourceComponent: TextInput {
            text: card.shownText.length > 0 ? card.shownText : card.familyName
            horizontalAlignment: card.previewAlignment === 1 ? TextInput.AlignHCenter
                               : card.previewAlignment === 2 ? TextInput.AlignRight : TextInput.AlignLeft
            verticalAlignment: TextInput.AlignVCenter
            wrapMode: card.wordWrap ? TextInput.Wrap : TextInput.NoWrap
            clip: true
            font.family: card.editFamily.length > 0 ? card.editFamily
                         : card.familyName.length > 0 ? card.familyName : Theme.fontUi
            font.pixelSize: Math.max(1, card.previewFontSize)
            font.capitalization: card.casing === "uppercase" ? Font.AllUppercase
                                 : card.casing === "lowercase" ? Font.AllLowercase : Font.MixedCase
            color: card.customText.length > 0 ? card.customText : Theme.textPrimary
            selectionColor: Theme.accentOrange
            selectedTextColor: Theme.textOnAccent
            selectByMouse: true
            Component.onCompleted: {
                forceActiveFocus()
                selectAll()
            }
            onTextEdited: {
                card.typedText = text
                card.hasTypedText = true
            }
            onActiveFocusChanged: if (!activeFocus) card.editing = false
            Keys.onReturnPressed: card.editing = false
        }
    }

    // Long specimens fade out into the card instead of being cut hard.
    Rectangle {
        anchors.right: specimen.right
        anchors.top: specimen.top
        anchors.bottom: specimen.bottom
        width: 48
        visible: !card.wordWrap && specimen.contentWidth > specimen.width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(card.color.r, card.color.g, card.color.b, 0) }
            GradientStop { position: 1.0; color: card.color }
        }
    }

    // ---- Favourite animations ------------------------------------------------
    property bool heartReady: false
    // How far the heart's slot is open while it pops or deflates (0..1).
    property real heartOpen: 1
    Component.onCompleted: {
        heartReady = true
        Qt.callLater(card.applySpecimenInputs) // qmllint disable
    }
    onIsFavoriteChanged: {
        // Only a change the user makes on this card plays: a card the grid
        // reuses for another row takes the new row's state as it is.
        if (!heartReady || isMoving || !(hovered || isSelected))
            return
        if (isFavorite) {
            if (!heartAnims)
                heartAnims = heartAnimsComponent.createObject(card)
            heartAnims.deflate.stop() // qmllint disable
            heartAnims.pop.restart()
        } else {
            if (!heartAnims)
                heartAnims = heartAnimsComponent.createObject(card)
            heartAnims.pop.stop()
            heartAnims.deflate.restart()
        }
    }

    // The heart's animations are made the first time they play.
    property QtObject heartAnims: null
    readonly property bool heartAnimating: heartAnims !== null && (heartAnims.pop.running || heartAnims.deflate.running) // qmllint disable
    Component {
        id: heartAnimsComponent
        QtObject {
            property Animation pop: ParallelAnimation {
                NumberAnimation { target: card; property: "heartOpen"; from: 0; to: 1; duration: 280; easing.type: Easing.OutQuad }
                SequentialAnimation {
                    NumberAnimation { target: heartIcon; property: "scale"; from: 0; to: 1.65; duration: 280; easing.type: Easing.OutQuad }
                    NumberAnimation { target: heartIcon; property: "scale"; to: 0.88; duration: 140 }
                    NumberAnimation { target: heartIcon; property: "scale"; to: 1.0; duration: 180 }
                }
                SequentialAnimation {
                    NumberAnimation { target: heartIcon; property: "rotation"; from: -14; to: 6; duration: 280 }
                    NumberAnimation { target: heartIcon; property: "rotation"; to: 0; duration: 320 }
                }
                ParallelAnimation {
                    NumberAnimation { target: heartRing; property: "scale"; from: 0.3; to: 2.2; duration: 480; easing.type: Easing.OutQuad }
                    NumberAnimation { target: heartRing; property: "opacity"; from: 0.85; to: 0; duration: 480 }
                }
                onStopped: {
                    heartIcon.opacity = 1
                    card.heartOpen = 1
                }
            }
            property Animation deflate: SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: heartIcon; property: "scale"; to: 1.22; duration: 110 }
                    NumberAnimation { target: heartIcon; property: "rotation"; to: 12; duration: 110 }
                }
                ParallelAnimation {
                    NumberAnimation { target: heartIcon; property: "scale"; to: 0; duration: 220; easing.type: Easing.InQuad }
                    NumberAnimation { target: heartIcon; property: "opacity"; to: 0; duration: 220 }
                    NumberAnimation { target: heartIcon; property: "rotation"; to: -10; duration: 220 }
                    NumberAnimation { target: card; property: "heartOpen"; from: 1; to: 0; duration: 320; easing.type: Easing.InOutQuad }
                }
                onStopped: {
                    heartIcon.scale = 1
                    heartIcon.opacity = 1
                    heartIcon.rotation = 0
                    card.heartOpen = 1
                }
            }
        }
    }

    // ---- Menus ----------------------------------------------------------------
    readonly property string defaultMode: String(App.settingsCtrl.defaultDuration).length > 0
                                          ? String(App.settingsCtrl.defaultDuration) : "today"
    readonly property string quickLabel: defaultMode === "1h" ? "1 Hour" : defaultMode === "4h" ? "4 Hours"
                                         : defaultMode === "session" ? "Current Session" : "Until Tomorrow"
    function timedLabel(text, mode) {
        return mode === defaultMode ? text + " (Default)" : text
    }
    function toast(text, icon, colour) {
        rootWindow.showStatusToast(text, icon, colour)
    }
    // The licence and notes windows of this font; the host hears of it too.
    function openLicense() {
        licenseClicked()
        rootWindow.openFontLicense(fontIndex, familyName, fontFilePath, rawLicense)
    }
    function openNotes() {
        notesClicked()
        rootWindow.openFontNotes(fontIndex, familyName, fontFilePath)
    }
    function printSpecimen(mode) {
        rootWindow.openPrintStudio(mode, fontIndex)
    }

    // The menus are made on first use: a grid keeps many cards alive and
    // most of them are never right-clicked.
    property var countdownMenu: null
    property var contextMenu: null
    function ensureCountdownMenu() {
        if (!countdownMenu)
            countdownMenu = countdownMenuComponent.createObject(card)
        return countdownMenu
    }
    function ensureContextMenu() {
        if (!contextMenu)
            contextMenu = contextMenuComponent.createObject(card)
        return contextMenu
    }

    Component {
        id: countdownMenuComponent
    KernovaMenu {
        menuWidth: 200
        KernovaMenuItem { text: "Extend +30 Minutes"; onTriggered: App.catalogModel.extendTimed(card.fontIndex, 1800) }
        KernovaMenuItem { text: "Extend +1 Hour"; onTriggered: App.catalogModel.extendTimed(card.fontIndex, 3600) }
        KernovaMenuItem { text: "Make Permanent"; onTriggered: App.catalogModel.makeTimedPermanent(card.fontIndex) }
        KernovaMenuSeparator {}
        KernovaMenuItem { text: "Deactivate Now"; onTriggered: card.activationToggled() }
    }
    }

    Component {
        id: contextMenuComponent
    KernovaMenu {
        objectName: "contextMenu"
        menuWidth: 240
        // The submenus' entries are made by this delegate; a fixed width
        // keeps it free of lookups that are not ready when they are made.
        delegate: KernovaMenuItem { width: 230 }

        CardMenuItem {
            text: card.isSystem ? (card.isProtected ? "Protected System Font" : "Uninstall from System...")
                                : card.isActivated ? "Deactivate Family" : "Activate Family"
            enabled: !card.isProtectedSystem
            onTriggered: card.isSystem ? card.uninstallRequested(card.fontIndex) : card.activationToggled()
        }
        CardMenuItem {
            text: card.isFavorite || card.filterMode === 2 ? "Remove from Favorites" : "Add to Favorites"
            onTriggered: card.favoriteToggled()
        }
        CardMenuItem {
            readonly property string collectionId: App.catalogModel.activeCollectionId
                                                   ? String(App.catalogModel.activeCollectionId) : ""
            shown: card.filterMode === 7 && collectionId.length > 0
            text: "Remove from this Collection"
            onTriggered: {
                App.catalogModel.removeFontFromCollection(collectionId, card.fontIndex)
                card.toast("Removed " + card.familyName + " from collection", "close", Theme.accentOrange)
            }
        }
        CardMenuItem {
            text: "Quick Activate (" + card.quickLabel + ")"
            enabled: !card.isSystem
            onTriggered: App.catalogModel.activateTimed(card.fontIndex, card.defaultMode)
        }
        KernovaMenu {
            title: "Timed Activation"
            menuWidth: 220
            enabled: !card.isSystem
            CardMenuItem { text: "15 Minutes"; onTriggered: App.catalogModel.activateTimed(card.fontIndex, "15m") }
            CardMenuItem { text: "30 Minutes"; onTriggered: App.catalogModel.activateTimed(card.fontIndex, "30m") }
            CardMenuItem { text: card.timedLabel("1 Hour", "1h"); onTriggered: App.catalogModel.activateTimed(card.fontIndex, "1h") }
            CardMenuItem { text: "2 Hours"; onTriggered: App.catalogModel.activateTimed(card.fontIndex, "2h") }
            CardMenuItem { text: card.timedLabel("4 Hours", "4h"); onTriggered: App.catalogModel.activateTimed(card.fontIndex, "4h") }
            CardMenuItem { text: card.timedLabel("Until Tomorrow", "today"); onTriggered: App.catalogModel.activateTimed(card.fontIndex, "today") }
            CardMenuItem { text: card.timedLabel("Current Session Only", "session"); onTriggered: App.catalogModel.activateTimed(card.fontIndex, "session") }
            KernovaMenuSeparator {}
            CardMenuItem {
                text: "Custom Timer / Date Picker..."
                onTriggered: card.timedActivationRequested(card.fontIndex, card.familyName, card.fontFilePath)
            }
        }
        KernovaMenuSeparator {}
        CardMenuItem {
            text: "View Family Details..."
            onTriggered: card.viewDetailsRequested(card.fontIndex, card.fontFilePath, card.familyName)
        }
        CardMenuItem { text: "Manage Font License..."; onTriggered: card.openLicense() }
        CardMenuItem { text: "View / Edit Notes..."; onTriggered: card.openNotes() }
        CardMenuItem {
            text: "Add to Compare Studio"
            onTriggered: card.addToCompareRequested(card.fontFilePath, card.familyName)
        }
        // Design applications: the font goes to the selection there.
        KernovaMenuSeparator {}
        CardMenuItem {
            objectName: "applyAffinity"
            shown: App.hostConnectorCtrl.affinityConnected || App.hostConnectorCtrl.affinityRunning
            text: "Apply to Serif Affinity"
            onTriggered: App.hostConnectorCtrl.applyToAffinity(card.fontIndex)
        }
        CardMenuItem {
            objectName: "applyDrawvane"
            shown: App.hostConnectorCtrl.drawvaneConnected || App.hostConnectorCtrl.drawvaneRunning
            text: "Apply to Drawvane"
            onTriggered: App.hostConnectorCtrl.applyToDrawvane(card.fontIndex)
        }
        CardMenuItem {
            objectName: "applyIllustrator"
            text: "Apply to Adobe Illustrator"
            onTriggered: App.hostConnectorCtrl.applyToIllustrator(card.fontIndex)
        }
        CardMenuItem {
            objectName: "applyPhotoshop"
            shown: App.hostConnectorCtrl.photoshopConnected
            text: "Apply to Adobe Photoshop"
            onTriggered: App.hostConnectorCtrl.applyToPhotoshop(card.fontIndex)
        }
        CardMenuItem {
            objectName: "applyInDesign"
            shown: App.hostConnectorCtrl.inDesignConnected
            text: "Apply to Adobe InDesign"
            onTriggered: App.hostConnectorCtrl.applyToInDesign(card.fontIndex)
        }
        KernovaMenuSeparator {}
        KernovaMenu {
            title: "Print Specimen & Atlas"
            menuWidth: 230
            CardMenuItem { text: "Print Single Style Specimen..."; onTriggered: card.printSpecimen("style") }
            CardMenuItem { text: "Print Family Hierarchy..."; onTriggered: card.printSpecimen("family") }
            CardMenuItem { text: "Print Glyph Matrix Atlas..."; onTriggered: card.printSpecimen("glyph") }
            CardMenuItem {
                readonly property int count: App.catalogModel.selectedCount
                shown: count > 1
                text: "Print Selected Fonts (" + count + ")..."
                onTriggered: card.printSpecimen("selected")
            }
        }
        KernovaMenuSeparator {}
        CardMenuItem {
            text: "Reveal in File Manager"
            onTriggered: App.catalogModel.revealInExplorer(card.fontFilePath)
        }
        KernovaMenuSeparator { visible: card.isSystem; height: visible ? implicitHeight : 0 }
        CardMenuItem {
            objectName: "hideSystemFont"
            shown: card.isSystem
            text: "Hide System Font"
            onTriggered: {
                App.catalogModel.hideSystemFont(card.familyName)
                card.toast("System font hidden: " + card.familyName, "visibility_off", Theme.colorAccent)
            }
        }
        KernovaMenuSeparator { visible: !card.isProtectedSystem; height: visible ? implicitHeight : 0 }
        CardMenuItem {
            objectName: "deleteEntry"
            shown: !card.isProtectedSystem
            text: card.isSystem ? "Uninstall from System..." : "Delete Font (Trash)..."
            onTriggered: card.isSystem ? card.uninstallRequested(card.fontIndex) : App.catalogModel.deleteFont(card.fontIndex)
        }
    }
    }

    // A header item that most cards never show, made only when shown: a grid
    // makes cards by the hundred while it scrolls.
    component Lazy: Loader {
        visible: active
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    component CardMenuItem: KernovaMenuItem {
        property bool shown: true
        visible: shown
        height: shown ? 27 : 0
    }

    component Pill: Rectangle {
        property alias text: label.text
        property bool accent: false
        property color tint: "transparent"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        height: 18
        width: label.implicitWidth + 12
        radius: 9
        color: tint.a > 0 ? Qt.rgba(tint.r, tint.g, tint.b, Theme.isDark ? 0.22 : 0.12)
                          : accent ? Theme.colorAccentSubtle : Theme.bgSubtle
        border.width: 1
        border.color: tint.a > 0 ? tint : accent ? Theme.colorAccentBorder : Theme.borderColor
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.centerIn: parent
            font.family: Theme.fontUi
            font.pixelSize: 9
            font.weight: Font.Bold
            font.letterSpacing: 0.4
            color: parent.tint.a > 0 || parent.accent ? Theme.accentOrange : Theme.textMuted
        }
    }
}
