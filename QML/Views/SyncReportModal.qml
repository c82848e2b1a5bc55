import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "SyncReportModal"
    function open(mapped, skipped, reportPath) { show("open", arguments) }
}
