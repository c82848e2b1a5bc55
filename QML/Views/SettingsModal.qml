import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "SettingsModal"
    function open(tab) { show("open", arguments) }
}
