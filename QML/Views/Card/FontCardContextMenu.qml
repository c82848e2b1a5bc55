import QtQuick
import "../../Components"
import Kernova

// The card's right-click menu.
KernovaMenu {
    id: menu
    // The card the menu acts on.
    required property var card
    objectName: "contextMenu"
    menuWidth: 240
    // The submenus' entries are made by this delegate; a fixed width
    // keeps it free of lookups that are not ready when they are made.
    delegate: KernovaMenuItem { width: 230 }

    CardMenuItem {
        text: menu.card.isSystem ? (menu.card.isProtected ? "Protected System Font" : "Uninstall from System...")
                            : menu.card.isActivated ? "Deactivate Family" : "Activate Family"
        enabled: !menu.card.isProtectedSystem
        onTriggered: menu.card.isSystem ? menu.card.uninstallRequested(menu.card.fontIndex) : menu.card.activationToggled()
    }
    CardMenuItem {
        text: menu.card.isFavorite || menu.card.filterMode === 2 ? "Remove from Favorites" : "Add to Favorites"
        onTriggered: menu.card.favoriteToggled()
    }
    CardMenuItem {
        readonly property string collectionId: App.catalogModel.activeCollectionId
                                               ? String(App.catalogModel.activeCollectionId) : ""
        shown: menu.card.filterMode === 7 && collectionId.length > 0
        text: "Remove from this Collection"
        onTriggered: {
            App.catalogModel.removeFontFromCollection(collectionId, menu.card.fontIndex)
            menu.card.toast("Removed " + menu.card.familyName + " from collection", "close", Theme.accentOrange)
        }
    }
    CardMenuItem {
        text: "Quick Activate (" + menu.card.quickLabel + ")"
        enabled: !menu.card.isSystem
        onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, menu.card.defaultMode)
    }
    KernovaMenu {
        title: "Timed Activation"
        menuWidth: 220
        enabled: !menu.card.isSystem
        CardMenuItem { text: "15 Minutes"; onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "15m") }
        CardMenuItem { text: "30 Minutes"; onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "30m") }
        CardMenuItem { text: menu.card.timedLabel("1 Hour", "1h"); onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "1h") }
        CardMenuItem { text: "2 Hours"; onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "2h") }
        CardMenuItem { text: menu.card.timedLabel("4 Hours", "4h"); onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "4h") }
        CardMenuItem { text: menu.card.timedLabel("Until Tomorrow", "today"); onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "today") }
        CardMenuItem { text: menu.card.timedLabel("Current Session Only", "session"); onTriggered: App.catalogModel.activateTimed(menu.card.fontIndex, "session") }
        KernovaMenuSeparator {}
        CardMenuItem {
            text: "Custom Timer / Date Picker..."
            onTriggered: menu.card.timedActivationRequested(menu.card.fontIndex, menu.card.familyName, menu.card.fontFilePath)
        }
    }
    KernovaMenuSeparator {}
    CardMenuItem {
        text: "View Family Details..."
        onTriggered: menu.card.viewDetailsRequested(menu.card.fontIndex, menu.card.fontFilePath, menu.card.familyName)
    }
    CardMenuItem { text: "Manage Font License..."; onTriggered: menu.card.openLicense() }
    CardMenuItem { text: "View / Edit Notes..."; onTriggered: menu.card.openNotes() }
    CardMenuItem {
        text: "Add to Compare Studio"
        onTriggered: menu.card.addToCompareRequested(menu.card.fontFilePath, menu.card.familyName)
    }
    // Design applications: the font goes to the selection there.
    KernovaMenuSeparator {}
    CardMenuItem {
        objectName: "applyAffinity"
        shown: App.hostConnectorCtrl.affinityConnected || App.hostConnectorCtrl.affinityRunning
        text: "Apply to Serif Affinity"
        onTriggered: App.hostConnectorCtrl.applyToAffinity(menu.card.fontIndex)
    }
    CardMenuItem {
        objectName: "applyDrawvane"
        shown: App.hostConnectorCtrl.drawvaneConnected || App.hostConnectorCtrl.drawvaneRunning
        text: "Apply to Drawvane"
        onTriggered: App.hostConnectorCtrl.applyToDrawvane(menu.card.fontIndex)
    }
    CardMenuItem {
        objectName: "applyIllustrator"
        text: "Apply to Adobe Illustrator"
        onTriggered: App.hostConnectorCtrl.applyToIllustrator(menu.card.fontIndex)
    }
    CardMenuItem {
        objectName: "applyPhotoshop"
        shown: App.hostConnectorCtrl.photoshopConnected
        text: "Apply to Adobe Photoshop"
        onTriggered: App.hostConnectorCtrl.applyToPhotoshop(menu.card.fontIndex)
    }
    CardMenuItem {
        objectName: "applyInDesign"
        shown: App.hostConnectorCtrl.inDesignConnected
        text: "Apply to Adobe InDesign"
        onTriggered: App.hostConnectorCtrl.applyToInDesign(menu.card.fontIndex)
    }
    KernovaMenuSeparator {}
    KernovaMenu {
        title: "Print Specimen & Atlas"
        menuWidth: 230
        CardMenuItem { text: "Print Single Style Specimen..."; onTriggered: menu.card.printSpecimen("style") }
        CardMenuItem { text: "Print Family Hierarchy..."; onTriggered: menu.card.printSpecimen("family") }
        CardMenuItem { text: "Print Glyph Matrix Atlas..."; onTriggered: menu.card.printSpecimen("glyph") }
        CardMenuItem {
            readonly property int count: App.catalogModel.selectedCount
            shown: count > 1
            text: "Print Selected Fonts (" + count + ")..."
            onTriggered: menu.card.printSpecimen("selected")
        }
    }
    KernovaMenuSeparator {}
    CardMenuItem {
        text: "Reveal in File Manager"
        onTriggered: App.catalogModel.revealInExplorer(menu.card.fontFilePath)
    }
    KernovaMenuSeparator { visible: menu.card.isSystem; height: visible ? implicitHeight : 0 }
    CardMenuItem {
        objectName: "hideSystemFont"
        shown: menu.card.isSystem
        text: "Hide System Font"
        onTriggered: {
            App.catalogModel.hideSystemFont(menu.card.familyName)
            menu.card.toast("System font hidden: " + menu.card.familyName, "visibility_off", Theme.colorAccent)
        }
    }
    KernovaMenuSeparator { visible: !menu.card.isProtectedSystem; height: visible ? implicitHeight : 0 }
    CardMenuItem {
        objectName: "deleteEntry"
        shown: !menu.card.isProtectedSystem
        text: menu.card.isSystem ? "Uninstall from System..." : "Delete Font (Trash)..."
        onTriggered: menu.card.isSystem ? menu.card.uninstallRequested(menu.card.fontIndex) : App.catalogModel.deleteFont(menu.card.fontIndex)
    }

    component CardMenuItem: KernovaMenuItem {
        property bool shown: true
        visible: shown
        height: shown ? 27 : 0
    }
}
