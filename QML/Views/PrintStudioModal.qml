import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "PrintStudioModal"
    function openForFont(row, styleIndex, axisQuery) { show("openForFont", arguments) }
    function openForFamily(row) { show("openForFamily", arguments) }
    function openForGlyphs(row, category) { show("openForGlyphs", arguments) }
    function openForCollection(id, name) { show("openForCollection", arguments) }
    function openForSelectedFonts() { show("openForSelectedFonts", arguments) }
}
