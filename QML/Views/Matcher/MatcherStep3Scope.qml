import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// Step 2 of the font matcher (controller step 3): the font sources to
// search, the fingerprint index of the library, and the start of the search.
FocusScope {
    id: step
    property var root: null
    property bool searchOffline: App.matcherCtrl.searchOffline
    property bool searchGoogleFonts: App.matcherCtrl.searchGoogleFonts

    onSearchOfflineChanged: App.matcherCtrl.searchOffline = searchOffline
    // The controller may refuse (no web service): the view then follows it.
    onSearchGoogleFontsChanged: {
        App.matcherCtrl.searchGoogleFonts = searchGoogleFonts
        if (searchGoogleFonts !== App.matcherCtrl.searchGoogleFonts)
            searchGoogleFonts = App.matcherCtrl.searchGoogleFonts
    }
    onVisibleChanged: if (visible) { App.matcherCtrl.refreshIndexedCount(); App.matcherCtrl.refreshSearchSources() }
    Component.onCompleted: { App.matcherCtrl.refreshIndexedCount(); App.matcherCtrl.refreshSearchSources() }
    // The controller switches the Google source off when no web service
    // can be asked.
    Connections {
        target: App.matcherCtrl
        function onSearchSourcesChanged() {
            step.searchOffline = App.matcherCtrl.searchOffline
            step.searchGoogleFonts = App.matcherCtrl.searchGoogleFonts
        }
    }

    function toast(msg, success) { if (root) root.showToast(msg, success) }

    // A click on a source card: the last selected source stays on.
    function toggleSource(offline) {
        if (!offline && !App.matcherCtrl.googleSourceAvailable) {
            toast(App.matcherCtrl.googleSourceUnavailableReason, false)
            return
        }
        var on = offline ? searchOffline : searchGoogleFonts
        var other = offline ? searchGoogleFonts : searchOffline
        if (on && !other) {
            toast("At least one source must remain selected", false)
            return
        }
        if (offline)
            searchOffline = !searchOffline
        else
            searchGoogleFonts = !searchGoogleFonts
    }
    readonly property string sourcesText: {
        var names = []
        if (searchOffline) names.push("Offline") // qmllint disable
        if (searchGoogleFonts) names.push("Google Fonts") // qmllint disable
        return names.length > 0 ? "[" + names.join(" + ") + "]" : "[None]"
    }
    readonly property string summaryText: sourcesText + " • Matching: "
        + (App.matcherCtrl.predictedWord.length > 0 ? App.matcherCtrl.predictedWord
                                                 : Theme.counted(App.matcherCtrl.extractedGlyphs.length, "segmented glyph"))
    function startSearch() {
        if (!searchOffline && !searchGoogleFonts) {
            toast("Please select at least one font source (Offline or Google Fonts)", false)
            return
        }
        App.matcherCtrl.startMatching()
    }

    Rectangle { anchors.fill: parent; color: Theme.bgApp }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(760, step.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 18

            Column {
                spacing: 4
                Text { text: "Font Sources (Checklist)"; font.family: Theme.fontUi; font.pixelSize: 18
                       font.weight: Font.Bold; color: Theme.textPrimary }
                Text { text: "Select catalog sources to include in visual matching"; font.family: Theme.fontUi
                       font.pixelSize: 12; color: Theme.textMuted }
            }

            Row {
                width: parent.width
                spacing: 14
                SourceCard {
                    objectName: "offlineSource"
                    width: (parent.width - 14) / 2
                    title: "Offline Fonts"; badge: "LOCAL"; icon: "computer"
                    detail: "Search cataloged & installed fonts on this computer"
                    selected: step.searchOffline
                    onClicked: step.toggleSource(true)
                }
                SourceCard {
                    objectName: "googleSource"
                    width: (parent.width - 14) / 2
                    title: "Google Fonts"; badge: "ONLINE"; icon: "cloud"
                    detail: App.matcherCtrl.googleSourceAvailable
                            ? "Search 1,600+ cloud fonts (download on demand via FontCard)"
                            : App.matcherCtrl.googleSourceUnavailableReason
                    available: App.matcherCtrl.googleSourceAvailable
                    selected: step.searchGoogleFonts
                    onClicked: step.toggleSource(false)
                }
            }

            // The fingerprint index of the library.
            Rectangle {
                id: indexCard
                objectName: "indexCard"
                readonly property int indexedCount: App.matcherCtrl.totalIndexedFonts
                readonly property string state3: App.matcherCtrl.isIndexing ? "indexing"
                                                  : indexedCount > 0 ? "ready" : "empty"
                readonly property string title: state3 === "indexing"
                    ? "Warp Speed Pre-Indexing: " + App.matcherCtrl.indexProgress + "%"
                    : state3 === "ready" ? "Warp Speed Active (" + Theme.counted(indexedCount, "font") + " indexed)"
                                         : "Local Catalog Not Indexed Yet"
                readonly property string detail: state3 === "indexing" ? App.matcherCtrl.indexStatusText
                    : state3 === "ready" ? "Pre-computed character fingerprints ready in memory for instant matching."
                                         : "Pre-index your catalog to search up to 50,000 fonts per second without disk lag."
                readonly property string buttonText: state3 === "indexing" ? "Cancel"
                                                     : state3 === "ready" ? "Re-Index" : "Index Fonts Now"
                width: parent.width
                height: indexRow.implicitHeight + 28 + (App.matcherCtrl.isIndexing ? 12 : 0)
                radius: Theme.radiusLg
                color: Theme.bgSurface
                border.color: state3 === "ready" ? Theme.colorSuccessBorder : Theme.borderColor

                Row {
                    id: indexRow
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                    spacing: 12
                    KernovaIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: indexCard.state3 === "ready" ? "bolt" : "speed"
                        size: 26
                        iconColor: indexCard.state3 === "ready" ? Theme.colorSuccess : Theme.colorAccent
                    }
                    Column {
                        width: parent.width - 38 - indexButton.width - 24
                        spacing: 3
                        Text { objectName: "indexTitle"; width: parent.width; text: indexCard.title
                               font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.DemiBold
                               color: Theme.textPrimary; elide: Text.ElideRight }
                        Text { objectName: "indexDetail"; width: parent.width; text: indexCard.detail
                               font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                               wrapMode: Text.Wrap }
                    }
                    ActionButton {
                        id: indexButton
                        objectName: "indexButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: indexCard.buttonText
                        onClicked: {
                            if (App.matcherCtrl.isIndexing)
                                App.matcherCtrl.cancelIndexing()
                            else
                                App.matcherCtrl.startIndexing()
                        }
                    }
                }
                Rectangle {
                    visible: App.matcherCtrl.isIndexing
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 14 }
                    height: 4
                    radius: 2
                    color: Theme.bgSubtle
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(100, App.matcherCtrl.indexProgress)) / 100
                        height: parent.height
                        radius: 2
                        color: Theme.colorAccent
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: summaryColumn.implicitHeight + 28
                radius: Theme.radiusLg
                color: Theme.bgSurface
                border.color: Theme.borderColor
                Column {
                    id: summaryColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                    spacing: 4
                    Text { text: "Target Matching Glyphs"; font.family: Theme.fontUi; font.pixelSize: 13
                           font.weight: Font.DemiBold; color: Theme.textPrimary }
                    Text { objectName: "summaryLine"; width: parent.width; text: step.summaryText
                           font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
                           elide: Text.ElideRight }
                }
            }

            Row {
                spacing: 12
                ActionButton {
                    objectName: "backToCrop"
                    text: "Back to Image Crop"
                    onClicked: App.matcherCtrl.currentStep = 1
                }
                ActionButton {
                    objectName: "startSearch"
                    text: "Start Visual Search"
                    primary: true
                    onClicked: step.startSearch()
                }
            }
        }
    }

    component SourceCard: Rectangle {
        id: card
        property string title
        property string badge
        property string icon
        property string detail
        property bool selected: false
        property bool available: true
        signal clicked()
        height: 96
        opacity: available ? 1.0 : 0.5
        radius: Theme.radiusLg
        color: selected ? Theme.colorAccentSubtle : Theme.bgSurface
        border.color: selected ? Theme.colorAccent : (area.containsMouse ? Theme.borderHover : Theme.borderColor)
        border.width: selected ? 2 : 1
        Row {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
            spacing: 12
            KernovaIcon { anchors.verticalCenter: parent.verticalCenter; name: card.icon; size: 26
                          iconColor: card.selected ? Theme.colorAccent : Theme.textSecondary }
            Column {
                width: parent.width - 80
                spacing: 4
                Row {
                    spacing: 8
                    Text { text: card.title; font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.DemiBold
                           color: Theme.textPrimary }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 12; height: 18; radius: Theme.radiusPill
                        color: Theme.bgSubtle
                        Text { id: badgeText; anchors.centerIn: parent; text: card.badge; font.family: Theme.fontUi
                               font.pixelSize: 9; font.weight: Font.Bold; color: Theme.textSecondary }
                    }
                }
                Text { width: parent.width; text: card.detail; font.family: Theme.fontUi; font.pixelSize: 11
                       color: Theme.textMuted; wrapMode: Text.Wrap }
            }
            KernovaIcon { anchors.verticalCenter: parent.verticalCenter
                          name: card.selected ? "check_box" : "check_box_outline_blank"; size: 22
                          iconColor: card.selected ? Theme.colorAccent : Theme.textMuted }
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true
                    cursorShape: card.available ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: card.clicked() }
    }

    component ActionButton: Rectangle {
        id: button
        property string text
        property bool primary: false
        signal clicked()
        width: label.implicitWidth + 32
        height: 36
        radius: Theme.radiusMd
        color: primary ? (area2.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                       : (area2.containsMouse ? Theme.bgHover : Theme.bgSubtle)
        border.color: primary ? "transparent" : Theme.borderColor
        Text { id: label; anchors.centerIn: parent; text: button.text; font.family: Theme.fontUi; font.pixelSize: 13
               font.weight: Font.DemiBold; color: button.primary ? Theme.textOnAccent : Theme.textPrimary }
        MouseArea { id: area2; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor
                    onClicked: button.clicked() }
    }
}
