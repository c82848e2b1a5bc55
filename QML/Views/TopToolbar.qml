import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "TopToolbar"
    modal: false
    property real currentFontSize: 48
    signal fontSizeChanged(real size)
    signal filterDrawerToggled()
    signal shortcutsRequested()
    signal settingsRequested()
    signal glyphMapRequested()
}
