pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import "Card"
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
    // The main window, which holds the specimen options and opens the
    // licence, notes and print views and the status toasts.
    required property var win
    readonly property int filterMode: App.catalogModel.filterMode
    readonly property bool wordWrap: win.isWordWrap === true
    readonly property string customBg: win.customSpecimenBgColor ? String(win.customSpecimenBgColor) : ""
    readonly property string customText: win.customSpecimenTextColor ? String(win.customSpecimenTextColor) : ""

    // ---- Derived values ---------------------------------------------------
    readonly property bool isProtectedSystem: isSystem && isProtected
    readonly property bool hovered: hoverArea.containsMouse || header.hovered
    readonly property bool nameHovered: header.nameHovered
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
    // The same item read for the tip and delay it declares, which Item lacks.
    readonly property var tipSource: tipItem
    function hoverTip(item, on) {
        if (on)
            tipItem = item
        else if (tipItem === item)
            tipItem = null
    }
    LazyLoader {
        objectName: "cardTipLoader"
        active: card.tipItem !== null
        sourceComponent: KernovaToolTip {
            parent: card.tipItem
            shown: card.tipItem !== null
            delay: card.tipSource ? card.tipSource.tipDelay : 300
            text: card.tipSource ? card.tipSource.tip : ""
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
    FontCardHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: card.innerMargin
        anchors.rightMargin: card.innerMargin
        anchors.topMargin: card.innerMargin - 2
        height: 28
        fontCard: card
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

    LazyLoader {
        id: editorLoader
        objectName: "specimenEditor"
        anchors.fill: specimen
        itemTakesWidth: true
        itemTakesHeight: true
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
                    NumberAnimation { target: header.heartItem; property: "scale"; from: 0; to: 1.65; duration: 280; easing.type: Easing.OutQuad }
                    NumberAnimation { target: header.heartItem; property: "scale"; to: 0.88; duration: 140 }
                    NumberAnimation { target: header.heartItem; property: "scale"; to: 1.0; duration: 180 }
                }
                SequentialAnimation {
                    NumberAnimation { target: header.heartItem; property: "rotation"; from: -14; to: 6; duration: 280 }
                    NumberAnimation { target: header.heartItem; property: "rotation"; to: 0; duration: 320 }
                }
                ParallelAnimation {
                    NumberAnimation { target: header.heartRingItem; property: "scale"; from: 0.3; to: 2.2; duration: 480; easing.type: Easing.OutQuad }
                    NumberAnimation { target: header.heartRingItem; property: "opacity"; from: 0.85; to: 0; duration: 480 }
                }
                onStopped: {
                    header.heartItem.opacity = 1
                    card.heartOpen = 1
                }
            }
            property Animation deflate: SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: header.heartItem; property: "scale"; to: 1.22; duration: 110 }
                    NumberAnimation { target: header.heartItem; property: "rotation"; to: 12; duration: 110 }
                }
                ParallelAnimation {
                    NumberAnimation { target: header.heartItem; property: "scale"; to: 0; duration: 220; easing.type: Easing.InQuad }
                    NumberAnimation { target: header.heartItem; property: "opacity"; to: 0; duration: 220 }
                    NumberAnimation { target: header.heartItem; property: "rotation"; to: -10; duration: 220 }
                    NumberAnimation { target: card; property: "heartOpen"; from: 1; to: 0; duration: 320; easing.type: Easing.InOutQuad }
                }
                onStopped: {
                    header.heartItem.scale = 1
                    header.heartItem.opacity = 1
                    header.heartItem.rotation = 0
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
        win.showStatusToast(text, icon, colour)
    }
    // The licence and notes windows of this font; the host hears of it too.
    function openLicense() {
        licenseClicked()
        win.openFontLicense(fontIndex, familyName, fontFilePath, rawLicense)
    }
    function openNotes() {
        notesClicked()
        win.openFontNotes(fontIndex, familyName, fontFilePath)
    }
    function printSpecimen(mode) {
        win.openPrintStudio(mode, fontIndex)
    }

    // The menus are made on first use: a grid keeps many cards alive and
    // most of them are never right-clicked.
    property var countdownMenu: null
    property var contextMenu: null
    function ensureCountdownMenu() {
        if (!countdownMenu)
            countdownMenu = countdownMenuComponent.createObject(card, { card: card })
        return countdownMenu
    }
    function ensureContextMenu() {
        if (!contextMenu)
            contextMenu = contextMenuComponent.createObject(card, { card: card })
        return contextMenu
    }

    Component {
        id: countdownMenuComponent
        FontCardCountdownMenu {}
    }

    Component {
        id: contextMenuComponent
        FontCardContextMenu {}
    }
}
