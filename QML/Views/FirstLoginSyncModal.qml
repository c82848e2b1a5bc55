import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FirstLoginSyncModal"
    function open(backupInfo) { show("open", arguments) }
}
