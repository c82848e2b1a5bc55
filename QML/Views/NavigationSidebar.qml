import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "NavigationSidebar"
    modal: false
    property bool collapsed: false
    signal settingsRequested(int tabIndex)
    signal fontDoctorRequested()
    signal fontMatcherRequested()
    signal compareStudioRequested()
    signal foundryIndexRequested()
    signal tagSettingsRequested(var tagId, string name, string colour)
    signal collectionSettingsRequested(var collectionId, string name, string colour)
}
