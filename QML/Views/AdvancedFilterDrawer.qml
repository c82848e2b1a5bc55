import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "AdvancedFilterDrawer"
    modal: false
    property int currentTab: 0
    property string designer: ""
    property string foundry: ""
    signal filtersChanged()
    signal resetRequested()
    signal browseIndexRequested(int tab)
}
