import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "MissingFontsModal"
    function open() { show("open", arguments) }
}
