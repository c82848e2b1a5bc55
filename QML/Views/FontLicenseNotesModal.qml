import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "FontLicenseNotesModal"
    function openForFont(row, family, path, rawLicense) { show("openForFont", arguments) }
}
