import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FamilyDetailModal"
    property int currentTab: 0
    function openForFont(row, tab) {
        if (tab !== undefined && tab >= 0)
            currentTab = tab
        show("openForFont", arguments)
    }
    function setAxisValue(tag, value) { show("setAxisValue", arguments) }
}
