import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontMatcherModal"
    function open() { show("open", arguments) }
}
