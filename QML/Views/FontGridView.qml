import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontGridView"
    modal: false
    focus: true
    property real currentFontSize: 48
    property int lastSelectedRow: -1
    signal viewFamilyDetailsRequested(int row)
    signal systemUninstallRequested(int row, string family)
    function syncSelectedFontsToCompare() {}
    function toggleFavoriteShortcut() { show("toggleFavoriteShortcut", arguments) }
    function toggleActivationShortcut() { show("toggleActivationShortcut", arguments) }
    function handleEscapeShortcut() { show("handleEscapeShortcut", arguments) }
    function navigateUp() { show("navigateUp", arguments) }
    function navigateDown() { show("navigateDown", arguments) }
    function navigateLeft() { show("navigateLeft", arguments) }
    function navigateRight() { show("navigateRight", arguments) }
}
