pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ".."
import "../Components"
import Kernova

// The licence record of one font family: the tier bought, a badge for the
// card, vendor, invoice, client and the licence document's address.
OrganisationDialog {
    id: modal
    title: "Manage Font License"
    cardWidth: 560

    readonly property var tiers: ["Desktop", "Webfont", "Mobile App", "E-Pub", "Corporate", "Personal", "Open Source", "Custom"]

    // The program's store of licence records and notes.
    property var store: FontLicenseStore
    // Where toasts go: the main window, the window the view is shown in
    // (tests give their own).
    property var win: modal.Window.window
    // Opens an address with the system's handler; tests put their own here.
    property var openUrl: function(url) { return Qt.openUrlExternally(url) }
    property int targetRow: -1
    property string familyName: ""
    property string filePath: ""
    property bool hasRecord: false
    property string selectedTier: "Desktop"
    property alias badgeField: badgeInput
    property alias vendorField: vendorInput
    property alias invoiceField: invoiceInput
    property alias clientField: clientInput
    property alias urlField: urlInput
    property string lastToast: ""

    function toast(message, icon) {
        lastToast = message
        win.showStatusToast(message, icon)
    }

    function openForFont(row, family, path, rawLicense) {
        targetRow = row
        familyName = family || ""
        filePath = path || ""
        var record = store.getRecord(familyName, filePath)
        var filled = record !== null && record !== undefined
                     && (record.tier || record.customBadge || record.notes || record.clientName || record.invoiceNo)
        hasRecord = !!filled
        if (filled) {
            selectedTier = record.tier ? record.tier : "Desktop"
            badgeInput.text = record.customBadge || ""
            vendorInput.text = record.vendor || ""
            invoiceInput.text = record.invoiceNo || ""
            clientInput.text = record.clientName || ""
            urlInput.text = record.licenseUrl || ""
        } else {
            selectedTier = store.guessTier(rawLicense || "", filePath, familyName)
            badgeInput.text = ""
            vendorInput.text = ""
            invoiceInput.text = ""
            clientInput.text = ""
            urlInput.text = ""
        }
        open()
    }

    function save() {
        var ok = store.saveRecord(familyName, filePath, {
            tier: selectedTier, customBadge: badgeInput.text, vendor: vendorInput.text,
            invoiceNo: invoiceInput.text, clientName: clientInput.text, licenseUrl: urlInput.text
        })
        if (!ok)
            return false
        toast("Saved license details for " + familyName, "verified_user")
        close()
        return true
    }

    function resetToDefault() {
        if (!store.deleteRecord(familyName, filePath))
            return false
        toast("Reset license rights to default for " + familyName, "refresh")
        close()
        return true
    }

    // Opens the licence document when it is a web or mail address; any other
    // address is refused with a message.
    function openLicenseLink(text) {
        if (String(text).trim().length === 0)
            return false
        var target = store.licenseLinkTarget(text)
        if (!target.allowed) {
            toast(target.message, "block")
            return false
        }
        openUrl(target.url)
        return true
    }

    Column {
        width: parent.width
        spacing: 10
        Rectangle {
            width: Math.min(parent.width, familyBadge.implicitWidth + 20)
            height: 24
            radius: Theme.radiusPill
            color: Theme.colorAccentSubtle
            border.color: Theme.colorAccentBorder
            Text {
                id: familyBadge
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                text: modal.familyName.length > 0 ? modal.familyName : "Selected Font"
                elide: Text.ElideRight
                font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold
                color: Theme.colorAccentText
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Assign license tier, invoice proof, client scope, and license document."
            font.family: Theme.fontUi; font.pixelSize: 12
            color: Theme.textSecondary
        }
        Caption { text: "LICENSE TIER / RIGHTS LEVEL" }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: modal.tiers
                delegate: Rectangle {
                    id: tierChip
                    required property string modelData
                    readonly property bool chosen: modal.selectedTier === tierChip.modelData
                    objectName: "tierPill_" + tierChip.modelData
                    width: tierLabel.implicitWidth + 20
                    height: 26
                    radius: Theme.radiusPill
                    color: chosen ? Theme.colorAccent : (tierArea.containsMouse ? Theme.bgHover : Theme.bgSubtle)
                    border.color: chosen ? Theme.colorAccent : Theme.borderColor
                    Text {
                        id: tierLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: tierChip.modelData
                        font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.DemiBold
                        color: parent.chosen ? Theme.textOnAccent : Theme.textPrimary
                    }
                    MouseArea { id: tierArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: modal.selectedTier = tierChip.modelData }
                }
            }
        }
        Row {
            spacing: 6
            Caption { text: "CARD BADGE OVERRIDE" }
            Text { text: "(Optional short label on specimen card)"; font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textMuted }
        }
        OrganisationField {
            id: badgeInput
            width: parent.width
            placeholderText: "Leave blank to use selected tier: \"" + modal.selectedTier.toUpperCase() + "\""
        }
        Row {
            width: parent.width
            spacing: 10
            Column {
                width: (parent.width - 10) / 2
                spacing: 4
                Caption { text: "VENDOR / FOUNDRY" }
                OrganisationField { id: vendorInput; width: parent.width; placeholderText: "e.g. MyFonts, Foundry Direct" }
            }
            Column {
                width: (parent.width - 10) / 2
                spacing: 4
                Caption { text: "ORDER / INVOICE NUMBER" }
                OrganisationField { id: invoiceInput; width: parent.width; placeholderText: "e.g. INV-2026-90412" }
            }
        }
        Caption { text: "CLIENT / PROJECT SCOPE" }
        OrganisationField { id: clientInput; width: parent.width; placeholderText: "e.g. Acme Brand Identity" }
        Caption { text: "LICENSE URL / FILE PATH" }
        Row {
            width: parent.width
            spacing: 6
            OrganisationField {
                id: urlInput
                width: parent.width - (openLinkButton.visible ? openLinkButton.width + 6 : 0)
                placeholderText: "https://... or PDF path"
            }
            OrganisationButton {
                id: openLinkButton
                objectName: "openLicenseLinkButton"
                visible: urlInput.text.length > 0
                text: "Open"
                iconName: "open_in_new"
                onClicked: modal.openLicenseLink(urlInput.text)
            }
        }
        Item {
            width: parent.width
            height: 34
            OrganisationButton {
                visible: modal.hasRecord
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                text: "Reset to Default"
                iconName: "refresh"
                onClicked: modal.resetToDefault()
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8
                OrganisationButton { text: "Cancel"; onClicked: modal.close() }
                OrganisationButton { objectName: "saveLicenseButton"; text: "Save License Info"; primary: true; onClicked: modal.save() }
            }
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: Theme.textMuted
    }
}
