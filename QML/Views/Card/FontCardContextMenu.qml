import QtQuick
import "../../Components"
import Kernova

// The card's right-click menu.
KernovaMenu {
    // The card the menu acts on.
    required property var card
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

    component CardMenuItem: KernovaMenuItem {
        property bool shown: true
        visible: shown
        height: shown ? 27 : 0
    }
}
