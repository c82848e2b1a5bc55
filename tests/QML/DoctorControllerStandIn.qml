import QtQuick

import Kernova.Controllers 1.0 as Program
import Kernova
// Stands in for the font doctor's controller (App.doctorCtrl) with the members the
// doctor view uses; every one of them exists on the program's controller
// (tst_FontDoctorModal's test_standInMatchesTheProgram holds it to that).
// Calls are recorded in `calls` as their name and arguments; `quarantineResults`
// gives the answers of quarantineFontByPath in turn (true when it runs out).
Program.FontDoctorController {
    property bool isScanning: false
    property int scanProgress: 0
    property string scanStatusText: ""
    property bool isDeduplicating: false
    property bool isDeduplicationPaused: false
    property int deduplicateProgress: 0
    property string deduplicateStatusText: ""
    property bool isHealing: false
    property int healProgress: 0
    property string healStatusText: ""
    property int overallHealthScore: 100
    property string lastCheckedText: "Never"
    property int totalScannedFonts: 0
    property int healthyCount: 0
    property int corruptCount: 0
    property int duplicateCount: 0
    property int quarantinedCount: 0
    property int reportsCount: 0
    property bool actionNeeded: false
    property string healthVerdict: "Optimal Health"
    property var corruptions: []
    property var duplicates: []
    property var quarantineVault: []
    property var reports: []
    property string duplicatesDirectory: "/home/user/.local/share/Kernova/Duplicates_Backup"

    property var calls: []
    property var quarantineResults: []


    function record(name, args) {
        calls = calls.concat([name + "(" + Array.prototype.map.call(args, function(a) { return JSON.stringify(a) }).join(", ") + ")"])
    }
    function startDeepScan() { record("startDeepScan", arguments) }
    function cancelScan() { record("cancelScan", arguments) }
    function refreshReports() { record("refreshReports", arguments) }
    function refreshQuarantineVault() { record("refreshQuarantineVault", arguments) }
    function openReportFile(path) { record("openReportFile", arguments) }
    function openQuarantineFolder() { record("openQuarantineFolder", arguments) }
    function openDuplicatesFolder() { record("openDuplicatesFolder", arguments) }
    function openReportsFolder() { record("openReportsFolder", arguments) }
    function revealInExplorer(path) { record("revealInExplorer", arguments) }
    function chooseCustomDuplicatesFolder() { record("chooseCustomDuplicatesFolder", arguments); return "" }
    function quarantineFontByPath(path, reason) {
        record("quarantineFontByPath", arguments)
        if (quarantineResults.length === 0)
            return true
        var ok = quarantineResults[0]
        quarantineResults = quarantineResults.slice(1)
        return ok
    }
    function restoreQuarantinedFont(index) { record("restoreQuarantinedFont", arguments); return true }
    function deleteQuarantinedFont(index) { record("deleteQuarantinedFont", arguments); return true }
    function cancelDeduplication() { record("cancelDeduplication", arguments) }
    function togglePauseDeduplication() { record("togglePauseDeduplication", arguments) }
    function deduplicateGroup(groupIndex) { record("deduplicateGroup", arguments); return true }
    function deduplicateAll() { record("deduplicateAll", arguments) }
    function setPreferredDuplicate(groupIndex, redundantIndex) { record("setPreferredDuplicate", arguments); return true }
    function cancelHealing() { record("cancelHealing", arguments) }
    function enqueueHealBatch(paths) { record("enqueueHealBatch", arguments) }
    function autoHealAll() { record("autoHealAll", arguments) }
}
