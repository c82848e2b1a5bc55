import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontNotesModal"
    function openForFont(row, family, path) { show("openForFont", arguments) }
}
