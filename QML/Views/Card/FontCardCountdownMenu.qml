import QtQuick
import "../../Components"
import Kernova

// The menu of a timed activation's countdown: extend it, keep the font or
// end it now.
KernovaMenu {
    id: menu
    // The card the menu acts on.
    required property var card
    menuWidth: 200
    KernovaMenuItem { text: "Extend +30 Minutes"; onTriggered: App.catalogModel.extendTimed(menu.card.fontIndex, 1800) }
    KernovaMenuItem { text: "Extend +1 Hour"; onTriggered: App.catalogModel.extendTimed(menu.card.fontIndex, 3600) }
    KernovaMenuItem { text: "Make Permanent"; onTriggered: App.catalogModel.makeTimedPermanent(menu.card.fontIndex) }
    KernovaMenuSeparator {}
    KernovaMenuItem { text: "Deactivate Now"; onTriggered: menu.card.activationToggled() }
}
