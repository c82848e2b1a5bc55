import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "TagManagerModal"
    function open() { show("open", arguments) }
    function openAutoTag() { show("openAutoTag", arguments) }
}
