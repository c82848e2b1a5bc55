import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "DesignerFoundryStudioModal"
    signal filterInCatalogRequested(string type, string name)
    signal viewFamilyDetailsRequested(int row, string family)
    function open(tab) { show("open", arguments) }
}
