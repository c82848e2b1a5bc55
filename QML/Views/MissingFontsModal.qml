pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The result of the last missing-font resolution of a design application's
// document: what was found and activated, what was not, and what to do about
// it. Shown while App.hostConnectorCtrl.missingModalVisible is true; every way of
// closing it goes through dismissMissingModal, which remembers the document
// as dismissed.
Item {
    id: view
    signal closed()

    readonly property bool isOpen: App.hostConnectorCtrl.missingModalVisible
    readonly property int resolvedCount: App.hostConnectorCtrl.lastResolvedCount
    readonly property int unresolvedCount: App.hostConnectorCtrl.lastUnresolvedCount
    // 0: Resolved, 1: Unresolved.
    property int currentTab: resolvedCount > 0 ? 0 : 1
    readonly property var entries: currentTab === 0 ? App.hostConnectorCtrl.lastResolvedFonts
                                                    : App.hostConnectorCtrl.lastUnresolvedFonts
    readonly property string hostName: App.hostConnectorCtrl.missingHostName.length > 0 ? App.hostConnectorCtrl.missingHostName
                                     : App.hostConnectorCtrl.connectedHostName.length > 0 ? App.hostConnectorCtrl.connectedHostName
                                     : "Design Application"
    readonly property string bannerKind: resolvedCount > 0 && unresolvedCount === 0 ? "success"
                                       : resolvedCount > 0 ? "warning" : "danger"
    readonly property string bannerText: {
        if (bannerKind === "success")
            return resolvedCount === 1 ? "1 font automatically matched and activated"
                                       : resolvedCount + " fonts automatically matched and activated"
        if (bannerKind === "warning")
            return resolvedCount + " font(s) activated · " + unresolvedCount + " need manual review"
        return unresolvedCount === 1 ? "1 font not found in local library"
                                     : unresolvedCount + " fonts not found in local library"
    }

    anchors.fill: parent
    visible: opacity > 0
    opacity: isOpen ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Timer { id: closeTimer; interval: 180; onTriggered: if (!view.isOpen) view.closed() }
    onIsOpenChanged: if (!isOpen) closeTimer.restart()

    function chooseTab() { currentTab = resolvedCount > 0 ? 0 : 1 }
    function open() {
        chooseTab()
        forceActiveFocus()
    }
    function close() { dismiss() }
    function dismiss() { App.hostConnectorCtrl.dismissMissingModal() }

    // The name an unresolved entry is copied and searched under.
    function entryName(entry) {
        if (entry.familyName && entry.familyName.length > 0)
            return entry.familyName
        return entry.postscriptName ? entry.postscriptName : ""
    }
    function copyName(entry) {
        var name = entryName(entry)
        App.catalogModel.copyToClipboard(name)
        App.hostConnectorCtrl.showNotificationToast("Copied '" + name + "' to clipboard")
    }
    function findOnline(entry) { App.hostConnectorCtrl.searchFontOnline(entryName(entry)) }

    Connections {
        target: App.hostConnectorCtrl
        function onLastResolvedChanged() { view.chooseTab() }
    }

    Keys.onEscapePressed: dismiss()

    // The scrim: a click outside the card closes the view.
    Rectangle {
        objectName: "missingScrim"
        anchors.fill: parent
        color: Theme.bgOverlay
        MouseArea {
            anchors.fill: parent
            onClicked: view.dismiss()
        }
    }

    Rectangle {
        id: card
        objectName: "missingCard"
        width: Math.min(640, view.width - 48)
        height: Math.min(560, view.height - 48)
        anchors.centerIn: parent
        radius: 12
        color: Theme.bgSurface
        border.color: Theme.borderColor
        // Clicks on the card stay on the card.
        MouseArea { anchors.fill: parent }

        Column {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 4
            Text {
                width: parent.width - 40
                text: "Document Missing Fonts Detected"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Text {
                objectName: "missingHost"
                width: parent.width - 40
                text: view.hostName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontUi
                font.pixelSize: 12
                color: Theme.textMuted
            }
        }
        Rectangle {
            objectName: "missingCloseButton"
            width: 28
            height: 28
            radius: 14
            anchors { right: parent.right; top: parent.top; margins: 14 }
            color: closeArea.containsMouse ? Theme.bgHover : "transparent"
            Text {
                anchors.centerIn: parent
                text: "✕"
                font.pixelSize: 14
                color: Theme.textMuted
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: view.dismiss()
            }
        }

        Rectangle {
            id: banner
            objectName: "missingBanner"
            property string text: view.bannerText
            anchors { left: parent.left; right: parent.right; top: header.bottom; margins: 20; topMargin: 14 }
            height: 40
            radius: Theme.radiusLg
            color: view.bannerKind === "success" ? Theme.colorSuccessBg
                 : view.bannerKind === "warning" ? Theme.colorWarningBg : Theme.colorDangerBg
            border.color: view.bannerKind === "success" ? Theme.colorSuccessBorder
                        : view.bannerKind === "warning" ? Theme.colorWarningBorder : Theme.colorDangerBorder
            readonly property color ink: view.bannerKind === "success" ? Theme.colorSuccessText
                                       : view.bannerKind === "warning" ? Theme.colorWarningText : Theme.colorDangerText
            Row {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 10
                Rectangle {
                    width: 20
                    height: 20
                    radius: 10
                    color: banner.ink
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        anchors.centerIn: parent
                        text: view.unresolvedCount > 0 ? "!" : "✓"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.colorWhite
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: banner.width - 60
                    text: banner.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: banner.ink
                }
            }
        }

        Row {
            id: tabs
            anchors { left: parent.left; top: banner.bottom; margins: 20; topMargin: 14 }
            spacing: 6
            Repeater {
                model: [{ label: "Resolved (" + view.resolvedCount + ")", name: "resolvedTab" },
                        { label: "Unresolved (" + view.unresolvedCount + ")", name: "unresolvedTab" }]
                delegate: Rectangle {
                    id: tabChip
                    required property var modelData
                    required property int index
                    objectName: tabChip.modelData.name
                    readonly property bool selected: view.currentTab === tabChip.index
                    width: tabLabel.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: selected ? Theme.colorAccentSubtle : (tabArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                    border.color: selected ? Theme.colorAccentBorder : Theme.borderColor
                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        text: tabChip.modelData.label
                        textFormat: Text.PlainText
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: parent.selected ? Theme.colorAccentText : Theme.textSecondary
                    }
                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.currentTab = tabChip.index
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "missingList"
            anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: footer.top
                      leftMargin: 20; rightMargin: 20; topMargin: 12; bottomMargin: 12 }
            clip: true
            spacing: 8
            model: view.entries
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property bool resolvedTab: view.currentTab === 0
                readonly property string filePath: modelData.filePath ? modelData.filePath : ""
                width: ListView.view.width
                height: 58
                radius: Theme.radiusLg
                color: Theme.bgSubtle
                border.color: Theme.borderSubtle

                Rectangle {
                    id: mark
                    width: 24
                    height: 24
                    radius: 12
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    color: row.resolvedTab ? Theme.colorSuccessBg : Theme.colorDangerBg
                    border.color: row.resolvedTab ? Theme.colorSuccessBorder : Theme.colorDangerBorder
                    Text {
                        anchors.centerIn: parent
                        text: row.resolvedTab ? "✓" : "!"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: row.resolvedTab ? Theme.colorSuccessText : Theme.colorDangerText
                    }
                }

                Column {
                    anchors { left: mark.right; leftMargin: 12; right: rowActions.left; rightMargin: 10
                              verticalCenter: parent.verticalCenter }
                    spacing: 3
                    Row {
                        width: parent.width
                        spacing: 8
                        Text {
                            objectName: "entryFamily"
                            width: Math.min(implicitWidth, parent.width - styleBadge.width - 8)
                            text: row.modelData.familyName ? row.modelData.familyName : "Unknown Family"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                        Rectangle {
                            id: styleBadge
                            width: styleText.implicitWidth + 12
                            height: 18
                            radius: 9
                            color: Theme.bgActive
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: styleText
                                anchors.centerIn: parent
                                text: row.modelData.styleName ? row.modelData.styleName : "Regular"
                                textFormat: Text.PlainText
                                font.family: Theme.fontUi
                                font.pixelSize: 10
                                color: Theme.textSecondary
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        text: "PostScript: " + (row.modelData.postscriptName ? row.modelData.postscriptName : "—")
                              + (row.filePath.length > 0 ? " • " + row.filePath : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: Theme.fontUi
                        font.pixelSize: 11
                        color: Theme.textMuted
                    }
                }

                Row {
                    id: rowActions
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Rectangle {
                        objectName: "entryStatus"
                        property string text: row.modelData.status ? row.modelData.status
                                                                   : (row.resolvedTab ? "Auto-Activated" : "Missing")
                        width: statusText.implicitWidth + 14
                        height: 22
                        radius: 11
                        anchors.verticalCenter: parent.verticalCenter
                        color: row.resolvedTab ? Theme.colorSuccessBg : Theme.colorWarningBg
                        Text {
                            id: statusText
                            anchors.centerIn: parent
                            text: parent.text
                            textFormat: Text.PlainText
                            font.family: Theme.fontUi
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            color: row.resolvedTab ? Theme.colorSuccessText : Theme.colorWarningText
                        }
                    }
                    RowButton {
                        objectName: "copyNameButton"
                        visible: !row.resolvedTab
                        label: "Copy Name"
                        tip: "Copy font family name to clipboard"
                        onActivated: view.copyName(row.modelData)
                    }
                    RowButton {
                        objectName: "findOnlineButton"
                        visible: !row.resolvedTab
                        label: "Find Online ↗"
                        tip: "Search online for " + (row.modelData.familyName ? row.modelData.familyName : "font")
                        onActivated: view.findOnline(row.modelData)
                    }
                }
            }
        }

        Text {
            objectName: "missingEmptyText"
            anchors.centerIn: list
            visible: list.count === 0
            text: view.currentTab === 0 ? "No auto-activated fonts in this session"
                                        : "No unresolved fonts! All fonts matched successfully."
            textFormat: Text.PlainText
            font.family: Theme.fontUi
            font.pixelSize: 13
            color: Theme.textMuted
        }

        Rectangle {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 60
            radius: 12
            color: Theme.bgSubtle
            Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.borderColor }

            Row {
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                spacing: 8
                KernovaSwitch {
                    objectName: "autoActivateSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    // The state that applied to this report (the run's switch
                    // or the application's own), not only the run's.
                    checked: App.hostConnectorCtrl ? App.hostConnectorCtrl.lastAutoActivated : true
                    onToggled: function(newState) { App.hostConnectorCtrl.autoActivateMissing = newState }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Auto-activate missing fonts"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }
            Row {
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                spacing: 8
                RowButton {
                    objectName: "viewLogButton"
                    label: "View Resolve Log"
                    onActivated: App.hostConnectorCtrl.openMissingFontsLog()
                }
                RowButton {
                    objectName: "rescanButton"
                    label: "Re-Scan Document"
                    onActivated: App.hostConnectorCtrl.requestInspectMissingFonts()
                }
                RowButton {
                    objectName: "doneButton"
                    label: "Done"
                    accent: true
                    onActivated: view.dismiss()
                }
            }
        }
    }

    component RowButton: Rectangle {
        id: button
        property string label
        property string tip: ""
        property bool accent: false
        signal activated()
        width: buttonText.implicitWidth + 20
        height: 28
        radius: 14
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: accent ? (buttonArea.containsMouse ? Theme.colorAccentHover : Theme.colorAccent)
                      : (buttonArea.containsMouse ? Theme.bgHover : Theme.bgSurface)
        border.color: accent ? "transparent" : Theme.borderColor
        Text {
            id: buttonText
            anchors.centerIn: parent
            text: button.label
            textFormat: Text.PlainText
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: button.accent ? Theme.textOnAccent : Theme.textPrimary
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
        KernovaToolTip {
            shown: button.tip.length > 0 && buttonArea.containsMouse
            delay: 400
            text: button.tip
        }
    }
}
