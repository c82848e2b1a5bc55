import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "RightTaxonomySidebar"
    modal: false
}
