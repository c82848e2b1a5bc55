import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "CollectionSettingsModal"
    function openForCollection(id, name, colour) { show("openForCollection", arguments) }
    function openForTag(id, name, colour) { show("openForTag", arguments) }
}
