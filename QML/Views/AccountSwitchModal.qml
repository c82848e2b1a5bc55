import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "AccountSwitchModal"
    function open(previousEmail, newEmail, snapshotPath) { show("open", arguments) }
}
