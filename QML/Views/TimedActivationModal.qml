import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "TimedActivationModal"
    function openForFont(row, family, path) { show("openForFont", arguments) }
}
