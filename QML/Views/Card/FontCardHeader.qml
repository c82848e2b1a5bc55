pragma ComponentBehavior: Bound

import QtQuick
import "../../Components"
import Kernova

// The card's header: the activation control, the family name with its
// pills and badges, and the card's buttons.
Item {
    id: cardHeader
    // The card it heads.
    required property var fontCard
    // The pointer rests on the header, or on the family name.
    readonly property bool hovered: headerHover.hovered
    readonly property bool nameHovered: nameArea.containsMouse
    // The heart and its ring, which the card's favourite animations move.
    readonly property Item heartItem: heartIcon
    readonly property Item heartRingItem: heartRing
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
            return cardHeader.width - rightRow.width - (rightRow.width > 0 ? 8 : 0) - used
        }
        readonly property bool styleFits: cardHeader.fontCard.width >= 260
                                          && nameText.naturalWidth + stylePill.width + spacing <= available
        readonly property bool classFits: cardHeader.fontCard.width >= 460 && classificationBadge.wanted
                                          && nameText.naturalWidth + (styleFits ? stylePill.width + spacing : 0)
                                             + classificationBadge.width + spacing <= available

        Item {
            id: activationSlot
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            visible: !cardHeader.fontCard.isStyleCardMode || cardHeader.fontCard.showActionButtons

            Lazy {
                id: lockLoader
                active: cardHeader.fontCard.isProtectedSystem
                anchors.centerIn: parent
                sourceComponent: KernovaIcon {
                    id: lockIcon
                    objectName: "lockIcon"
                    name: "lock"
                    size: 16
                    iconColor: Theme.textMuted
                    HoverHandler { id: lockHover; onHoveredChanged: cardHeader.fontCard.hoverTip(parent, hovered) }
                    readonly property int tipDelay: 300
                    readonly property string tip: "Core System Font \u2014 Protected"
                }
            }
            KernovaActivationCircle {
                id: activationCircle
                objectName: "activationCircle"
                anchors.fill: parent
                visible: !cardHeader.fontCard.isProtectedSystem
                checked: cardHeader.fontCard.isActivated || cardHeader.fontCard.isSystem
                isBusy: cardHeader.fontCard.isPending
                onToggled: function(on) {
                    if (cardHeader.fontCard.isSystem) {
                        checked = Qt.binding(function() { return cardHeader.fontCard.isActivated || cardHeader.fontCard.isSystem })
                        if (!cardHeader.fontCard.isProtected)
                            cardHeader.fontCard.uninstallRequested(cardHeader.fontCard.fontIndex)
                        return
                    }
                    checked = Qt.binding(function() { return cardHeader.fontCard.isActivated || cardHeader.fontCard.isSystem })
                    cardHeader.fontCard.activationToggled()
                }
                onRightClicked: {
                    if (!cardHeader.fontCard.isSystem)
                        cardHeader.fontCard.timedActivationRequested(cardHeader.fontCard.fontIndex, cardHeader.fontCard.familyName, cardHeader.fontCard.fontFilePath)
                }
            }
        }

        Lazy {
            id: googleBadge
            active: cardHeader.fontCard.effectiveOrigin === "GOOGLE"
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
                HoverHandler { id: googleHover; onHoveredChanged: cardHeader.fontCard.hoverTip(parent, hovered) }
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
            text: cardHeader.fontCard.displayedName
            elide: Text.ElideRight
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.weight: Font.Bold
            color: cardHeader.fontCard.nameHovered ? Theme.accentOrange : cardHeader.fontCard.hovered ? Theme.colorAccent : Theme.textPrimary
            Behavior on color { enabled: !cardHeader.fontCard.isMoving; ColorAnimation { duration: 150 } }
            MouseArea {
                id: nameArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: !cardHeader.fontCard.isMatcherMode
                onClicked: cardHeader.fontCard.viewDetailsRequested(cardHeader.fontCard.fontIndex, cardHeader.fontCard.fontFilePath, cardHeader.fontCard.familyName)
            }
        }

        Lazy {
            id: notesIcon
            active: cardHeader.fontCard.notesText.length > 0
            sourceComponent: KernovaIcon {
                objectName: "notesIndicator"
                name: "sticky_note_2"
                size: 14
                iconColor: Theme.accentOrange
                MouseArea {
                    id: notesArea
                    onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cardHeader.fontCard.openNotes()
                }
                readonly property int tipDelay: 200
                readonly property string tip: {
                    void cardHeader.fontCard.notesText
                    return cardHeader.fontCard.storeText(cardHeader.fontCard.licenseStore.notesTooltip(cardHeader.fontCard.familyName, cardHeader.fontCard.fontFilePath)) + "\n(Click to view / edit notes)"
                }
            }
        }

        Lazy {
            id: styleFormatBadge
            active: cardHeader.fontCard.isStyleCardMode
            sourceComponent: Pill {
                objectName: "styleFormatBadge"
                text: cardHeader.fontCard.effectiveFormat
            }
        }
        Lazy {
            id: versionBadge
            active: cardHeader.fontCard.versionText.length > 0
            sourceComponent: Pill {
                objectName: "versionBadge"
                text: cardHeader.fontCard.versionText
            }
        }
        Pill {
            id: stylePill
            objectName: "stylePill"
            // The family name keeps its width first.
            visible: leftRow.styleFits
            text: cardHeader.fontCard.stylePillText
        }
        Lazy {
            id: matchScorePill
            active: cardHeader.fontCard.isMatcherMode && cardHeader.fontCard.matchScore.length > 0
            sourceComponent: Pill {
                objectName: "matchScorePill"
                text: cardHeader.fontCard.matchScore + " MATCH"
                accent: true
            }
        }
        Lazy {
            id: comparingPill
            active: cardHeader.fontCard.isMatcherMode && cardHeader.fontCard.isComparing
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
            readonly property bool animating: cardHeader.fontCard.heartAnimating
            width: 18 * (animating ? cardHeader.fontCard.heartOpen : (cardHeader.fontCard.isFavorite || cardHeader.fontCard.hovered ? 1 : 0))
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
                name: cardHeader.fontCard.isFavorite ? "favorite" : "favorite_border"
                size: 16
                iconColor: cardHeader.fontCard.isFavorite ? Theme.colorDanger : heartArea.containsMouse ? Theme.colorDanger
                                                                                            : Theme.textMuted
            }
            MouseArea {
                id: heartArea
                onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: cardHeader.fontCard.favoriteToggled()
            }
            readonly property int tipDelay: 250
            readonly property string tip: cardHeader.fontCard.isFavorite || cardHeader.fontCard.filterMode === 2 ? "Remove from Favorites (F / Space)"
                                                                   : "Add to Favorites (F / Space)"
        }

        Rectangle {
            id: classificationBadge
            objectName: "classificationBadge"
            anchors.verticalCenter: parent.verticalCenter
            readonly property string label: cardHeader.fontCard.classificationName.toUpperCase()
            readonly property bool wanted: {
                var n = cardHeader.fontCard.classificationName.toLowerCase()
                return n.length > 0 && !cardHeader.fontCard.isColor && !cardHeader.fontCard.isEmojiFont && n !== "all" && n !== "unknown"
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
                onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: cardHeader.fontCard.classificationClicked(classificationBadge)
            }
            readonly property int tipDelay: 350
            readonly property string tip: "Click to change classification"
        }

        Lazy {
            id: lastUsedPill
            active: cardHeader.fontCard.filterMode === 10 && cardHeader.fontCard.lastUsedText.length > 0
            sourceComponent: Pill {
                objectName: "lastUsedPill"
                text: cardHeader.fontCard.lastUsedText
            }
        }
        Lazy {
            id: useCountPill
            active: cardHeader.fontCard.filterMode === 11
            sourceComponent: Pill {
                objectName: "useCountPill"
                text: cardHeader.fontCard.useCount + "x used"
            }
        }
    }

    Row {
        id: rightRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        visible: !cardHeader.fontCard.isStyleCardMode && cardHeader.fontCard.showActionButtons
        width: visible ? implicitWidth : 0

        Lazy {
            id: countdownLoader
            active: cardHeader.fontCard.countdownShown
            sourceComponent: Rectangle {
                id: countdownPill
                objectName: "countdownPill"
                height: 18
                width: countdownText.implicitWidth + 14
                radius: 9
                color: countdownArea.containsMouse ? Theme.bgHover : "transparent"
                border.width: 1
                border.color: cardHeader.fontCard.countdownUrgent ? Theme.accentOrange : Theme.borderColor
                readonly property color textColor: countdownText.color
                Text {
                    id: countdownText
                    textFormat: Text.PlainText
                    objectName: "countdownText"
                    anchors.centerIn: parent
                    text: cardHeader.fontCard.formattedCountdown
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    color: cardHeader.fontCard.countdownUrgent ? Theme.accentOrange : Theme.textSecondary
                }
                MouseArea {
                    id: countdownArea
                    onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cardHeader.fontCard.ensureCountdownMenu().popup(countdownPill, 0, countdownPill.height + 4)
                }
                readonly property int tipDelay: 250
                readonly property string tip: "Activation Timer (" + cardHeader.fontCard.formattedCountdown
                              + " remaining) \u2014 Click to extend, make permanent, or deactivate"
            }
        }

        Pill {
            id: formatPill
            objectName: "formatPill"
            visible: cardHeader.fontCard.width >= 240
            text: cardHeader.fontCard.effectiveFormat
            tint: cardHeader.fontCard.effectiveFormat === "COLOR" ? Theme.accentOrange : "transparent"
        }
        Lazy {
            id: variableColorPill
            active: cardHeader.fontCard.isColor && cardHeader.fontCard.isVariable && cardHeader.fontCard.width >= 290
            sourceComponent: Pill {
                objectName: "variableColorPill"
                text: "VAR"
            }
        }
        Rectangle {
            id: licenseBadge
            objectName: "licenseBadge"
            visible: cardHeader.fontCard.width >= 380 && cardHeader.fontCard.effectiveLicenseInfo !== null
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool managed: cardHeader.fontCard.effectiveLicenseInfo && cardHeader.fontCard.effectiveLicenseInfo.userManaged === true
            readonly property string label: cardHeader.fontCard.effectiveLicenseInfo
                                            ? String(cardHeader.fontCard.effectiveLicenseInfo.title).toUpperCase() : ""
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
                onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: cardHeader.fontCard.openLicense()
            }
            readonly property int tipDelay: 300
            readonly property string tip: cardHeader.fontCard.effectiveLicenseInfo && cardHeader.fontCard.effectiveLicenseInfo.description
                          ? cardHeader.fontCard.effectiveLicenseInfo.description : "Font License Rights"
        }
        Lazy {
            id: revealButton
            active: cardHeader.fontCard.isMatcherMode
            sourceComponent: KernovaIcon {
                objectName: "revealButton"
                name: "folder_open"
                size: 16
                iconColor: revealArea.containsMouse ? Theme.accentOrange : Theme.textSecondary
                MouseArea {
                    id: revealArea
                    onContainsMouseChanged: cardHeader.fontCard.hoverTip(parent, containsMouse)
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cardHeader.fontCard.revealRequested()
                }
                readonly property int tipDelay: 300
                readonly property string tip: "Reveal font file in the file manager"
            }
        }
    }

    // A header item that most cards never show, made only when shown: a grid
    // makes cards by the hundred while it scrolls.
    component Lazy: LazyLoader {
        visible: active
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    // A plain label: the header's own buttons are the pointer's.
    component Pill: KernovaPill {
        property bool accent: false
        property color tint: "transparent"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        height: 18
        width: implicitWidth
        padding: 12
        radius: 9
        color: tint.a > 0 ? Qt.rgba(tint.r, tint.g, tint.b, Theme.isDark ? 0.22 : 0.12)
                          : accent ? Theme.colorAccentSubtle : Theme.bgSubtle
        border.width: 1
        border.color: tint.a > 0 ? tint : accent ? Theme.colorAccentBorder : Theme.borderColor
        fontSize: 9
        fontWeight: Font.Bold
        letterSpacing: 0.4
        textColor: tint.a > 0 || accent ? Theme.accentOrange : Theme.textMuted
        interactive: false
    }
}
