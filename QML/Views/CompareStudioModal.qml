import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "CompareStudioModal"
    function open() { show("open", arguments) }
}
