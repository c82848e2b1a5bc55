import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "CloudSyncDiffModal"
    function open(diffData) { show("open", arguments) }
}
