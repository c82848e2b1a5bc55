import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontImportModal"
    function openForFonts(paths) { show("openForFonts", arguments) }
    function openForZip(path) { show("openForZip", arguments) }
}
