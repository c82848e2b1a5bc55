import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontDoctorModal"
    function open(tab) { show("open", arguments) }
}
