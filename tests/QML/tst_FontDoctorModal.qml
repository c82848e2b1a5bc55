import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

// The font doctor view over a stand-in controller that records its calls:
// the dashboard, the issue groups and their ticks, the duplicates with their
// dialogs, the vault and the reports.
Item {
    id: scene
    width: 1280
    height: 800

    // The program's own classes, made first: the last object of a class made
    // stands in App, and these only show which members the class has.
    Program.FontDoctorController { id: programDoctor }

    DoctorControllerStandIn { id: doctorCtrl }
    Program.FontCatalogModel {
        id: catalogModel
        property var calls: []
        function revealInExplorer(path) { calls = calls.concat(["revealInExplorer(" + JSON.stringify(path) + ")"]) }
    }

    FontDoctorModal { id: view }
    SignalSpy { id: closedSpy; target: view; signalName: "closed" }

    function record(code, title, path, extra) {
        var r = { issueCode: code, issueTitle: title, fullExplanation: "The checksum does not match.",
                  prescription: "Recompute the checksums.", clinicalStatus: "REPAIRABLE", isRepairable: true,
                  isFatal: false, filePath: path, family: "Family " + path.slice(-5, -4), style: "Regular", format: "TTF",
                  healStatus: "", failReason: "" }
        for (var k in extra)
            r[k] = extra[k]
        return r
    }
    function cluster(groupIndex, family, redundantCount) {
        var red = []
        for (var i = 0; i < redundantCount; ++i)
            red.push({ path: "/fonts/copies/" + family + "-" + i + ".ttf", format: "TTF", sizeFormatted: "120 KB",
                       version: "v2.00" + i, rawVersion: "Version 2.00" + i })
        return { groupIndex: groupIndex, family: family, style: "Bold", totalCopies: redundantCount + 1,
                 preferredPath: "/fonts/" + family + ".otf", preferredFormat: "OTF", preferredSize: "140 KB",
                 preferredVersion: "", preferredRawVersion: "", redundantList: red }
    }

    TestCase {
        name: "FontDoctorModal"
        when: windowShown

        function init() {
            doctorCtrl.calls = []
            doctorCtrl.quarantineResults = []
            doctorCtrl.lastCheckedText = "Today 10:00"
            doctorCtrl.overallHealthScore = 100
            doctorCtrl.healthVerdict = "Optimal Health"
            doctorCtrl.actionNeeded = false
            doctorCtrl.totalScannedFonts = 0
            doctorCtrl.corruptCount = 0
            doctorCtrl.duplicateCount = 0
            doctorCtrl.corruptions = []
            doctorCtrl.duplicates = []
            doctorCtrl.quarantineVault = []
            doctorCtrl.reports = []
            doctorCtrl.isHealing = false
            doctorCtrl.isScanning = false
            doctorCtrl.isDeduplicating = false
            doctorCtrl.isDeduplicationPaused = false
            catalogModel.calls = []
            view.collapsedGroups = {}
            view.checkedPathsMap = {}
            view.confirmOpen = false
            view.resultOpen = false
            view.lastToastText = ""
            view.currentTab = 0
            view.open()
            doctorCtrl.calls = []
        }

        function child(parent, name) {
            var c = findChild(parent, name)
            verify(c !== null, "found " + name)
            return c
        }
        function textOf(parent, name) { return child(parent, name).text }
        // Every item under `parent` with the object name, in tree order.
        function allNamed(parent, name) {
            var out = []
            for (var i = 0; i < parent.children.length; ++i) {
                var c = parent.children[i]
                if (c.objectName === name)
                    out.push(c)
                out = out.concat(allNamed(c, name))
            }
            return out
        }
        function group(code) { return child(view, "issueGroup_" + code) }
        function click(item) {
            verify(item.visible, item.objectName + " is shown")
            waitForRendering(view)
            mouseClick(item)
        }

        // A stand-in may only offer what the program's controller offers.
        function test_standInMatchesTheProgram() {
            var testOnly = ["calls", "quarantineResults", "record"]
            var missing = []
            for (var name in doctorCtrl) {
                var bare = name.replace(/Changed$/, "")
                if (testOnly.indexOf(bare) >= 0 || (bare !== name && bare in doctorCtrl))
                    continue
                if (!(name in programDoctor))
                    missing.push(name)
            }
            compare(missing, [])
        }

        function test_openRefreshesAndCloseSignals() {
            view.open()
            compare(doctorCtrl.calls, ["refreshQuarantineVault()", "refreshReports()"])
            closedSpy.clear()
            click(child(view, "closeButton"))
            compare(closedSpy.count, 1)
            compare(view.visible, false)
            view.open()
            click(child(view, "backButton"))
            compare(closedSpy.count, 2)
            // The main window passes the tab asked for on the command line.
            view.open(2)
            compare(view.currentTab, 2)
            view.open(9)
            compare(view.currentTab, 3)
            view.open()
            compare(view.currentTab, 3)
        }

        function test_neverScanned() {
            doctorCtrl.lastCheckedText = "Never"
            doctorCtrl.totalScannedFonts = 1234
            compare(view.hasNeverScanned, true)
            compare(textOf(view, "scoreText"), "0")
            compare(textOf(view, "verdictText"), "Scan Now")
            compare(textOf(child(view, "scannedCard"), "cardValue"), "0")
            compare(child(view, "healthGauge").sweep, 0)
            var empty = child(view, "damagedEmpty")
            compare(textOf(empty, "emptyTitle"), "Scan Now")
            compare(textOf(empty, "emptyAction"), "Scan Now")
            click(child(empty, "emptyAction"))
            view.currentTab = 1
            var dupEmpty = child(view, "duplicatesEmpty")
            compare(textOf(dupEmpty, "emptyTitle"), "Scan Library")
            click(child(dupEmpty, "emptyAction"))
            compare(doctorCtrl.calls, ["startDeepScan()", "startDeepScan()"])
        }

        function test_scannedEmptyTabs() {
            compare(textOf(child(view, "damagedEmpty"), "emptyTitle"), "All Fonts Healthy & Structurally Compliant")
            click(child(child(view, "damagedEmpty"), "emptyAction"))
            view.currentTab = 1
            compare(textOf(child(view, "duplicatesEmpty"), "emptyTitle"), "No Duplicate Clones Detected")
            click(child(child(view, "duplicatesEmpty"), "emptyAction"))
            compare(doctorCtrl.calls, ["startDeepScan()", "openDuplicatesFolder()"])
        }

        // The verdict is the controller's; the view shows it, in the danger
        // colour whenever action is needed, even beside a high score.
        function test_scoreVerdicts_data() {
            return [
                { tag: "90", score: 90, verdict: "Optimal Health", action: false, danger: false, textDanger: false },
                { tag: "70", score: 70, verdict: "Minor Flaws", action: false, danger: false, textDanger: false },
                { tag: "69", score: 69, verdict: "Action Needed", action: false, danger: true, textDanger: true },
                { tag: "91 with a fatal font", score: 91, verdict: "Action Needed", action: true, danger: false, textDanger: true }
            ]
        }
        function test_scoreVerdicts(data) {
            doctorCtrl.overallHealthScore = data.score
            doctorCtrl.healthVerdict = data.verdict
            doctorCtrl.actionNeeded = data.action
            compare(textOf(view, "scoreText"), data.score + "%")
            compare(textOf(view, "verdictText"), data.verdict)
            compare(Qt.colorEqual(child(view, "verdictText").color, data.textDanger ? Theme.colorDanger : Theme.colorAccent), true)
            var gauge = child(view, "healthGauge")
            compare(Qt.colorEqual(gauge.ringColor, data.danger ? Theme.colorDanger : Theme.colorAccent), true)
            compare(Qt.colorEqual(child(view, "gaugeArc").strokeColor, gauge.ringColor), true)
            compare(gauge.sweep, 3.6 * data.score)
        }

        function test_grouping() {
            doctorCtrl.corruptions = [
                record("ERR_CHECKSUM_MISMATCH", "Checksum Mismatch", "/f/a1.ttf", {}),
                record("", "", "/f/b2.ttf", { issueCode: undefined, issueTitle: undefined, isRepairable: "yes" }),
                record("ERR_CHECKSUM_MISMATCH", "Other title", "/f/c3.ttf", {})
            ]
            var groups = view.groupedIssues
            compare(groups.length, 2)
            compare(groups[0].issueCode, "ERR_CHECKSUM_MISMATCH")
            compare(groups[0].issueTitle, "Checksum Mismatch")
            compare(groups[0].fonts.length, 2)
            compare(groups[1].issueCode, "OTHER_ISSUE")
            compare(groups[1].issueTitle, "Font Structural Issue")
            compare(groups[1].isRepairable, false)
            compare(textOf(group("OTHER_ISSUE"), "groupTitle"), "Font Structural Issue")
            compare(textOf(group("ERR_CHECKSUM_MISMATCH"), "groupCode"), "ERR_CHECKSUM_MISMATCH  •  2 Fonts")
            compare(textOf(group("OTHER_ISSUE"), "groupCode"), "OTHER_ISSUE  •  1 Font")
        }

        function test_untickingEveryFont() {
            doctorCtrl.corruptions = [record("ERR_A", "Issue A", "/f/a1.ttf", {}), record("ERR_A", "Issue A", "/f/a2.ttf", {})]
            var g = group("ERR_A")
            compare(textOf(g, "healButton"), "Heal (2)")
            var rows = child(g, "fontRows")
            for (var i = 0; i < 2; ++i) {
                rows.currentIndex = i
                click(child(rows.currentItem, "fontTick"))
            }
            compare(textOf(g, "healButton"), "Heal (0)")
            compare(textOf(g, "isolateButton"), "Isolate (0)")
            compare(textOf(g, "affectedHeader"), "AFFECTED FONT (0/2)")
            compare(child(g, "masterTick").toolTip, "Select All in Group")
            click(child(g, "healButton"))
            click(child(g, "isolateButton"))
            compare(doctorCtrl.calls, [])
            click(child(g, "masterTick"))
            compare(textOf(g, "healButton"), "Heal (2)")
            compare(child(g, "masterTick").toolTip, "Deselect All in Group")
            click(child(g, "masterTick"))
            compare(textOf(g, "isolateButton"), "Isolate (0)")
        }

        function test_nonRepairableGroup() {
            doctorCtrl.corruptions = [record("ERR_FATAL", "Fatal", "/f/a1.ttf", { isRepairable: false, isFatal: true })]
            var g = group("ERR_FATAL")
            compare(child(g, "healButton").visible, false)
            compare(child(g, "isolateButton").visible, true)
            compare(textOf(g, "groupBadge"), "FATAL")
        }

        function test_healSendsTickedPaths() {
            doctorCtrl.corruptions = [record("ERR_A", "Issue A", "/f/a1.ttf", {}), record("ERR_A", "Issue A", "/f/a2.ttf", {}),
                                      record("ERR_A", "Issue A", "/f/a3.ttf", {})]
            var g = group("ERR_A")
            var rows = child(g, "fontRows")
            rows.currentIndex = 1
            click(child(rows.currentItem, "fontTick"))
            click(child(g, "healButton"))
            compare(doctorCtrl.calls, ['enqueueHealBatch(["/f/a1.ttf","/f/a3.ttf"])'])
        }

        // The toast names how many fonts really went, and is an error when
        // any did not.
        function test_isolateGroupReports_data() {
            return [
                { tag: "all isolated", results: [true, true], success: true,
                  toast: "Isolated 2 fonts in group 'Issue A' to Quarantine Vault." },
                { tag: "one refused", results: [true, false], success: false,
                  toast: "Isolated 1 font in group 'Issue A' to Quarantine Vault. 1 could not be isolated." }
            ]
        }
        function test_isolateGroupReports(data) {
            doctorCtrl.corruptions = [record("ERR_A", "Issue A", "/f/a1.ttf", {}), record("ERR_A", "Issue A", "/f/a2.ttf", {})]
            doctorCtrl.quarantineResults = data.results
            click(child(group("ERR_A"), "isolateButton"))
            compare(doctorCtrl.calls, ['quarantineFontByPath("/f/a1.ttf", "Issue A")', 'quarantineFontByPath("/f/a2.ttf", "Issue A")'])
            compare(view.lastToastText, data.toast)
            compare(view.lastToastSuccess, data.success)
        }

        function test_failedFont_data() {
            return [
                { tag: "isolated", reason: "Write permission denied or unrecoverable", result: true,
                  tip: "Write permission denied or unrecoverable", toast: "Isolated Family 1 to Quarantine Vault." },
                { tag: "refused, no reason", reason: "", result: false,
                  tip: "Repair failed. Check file lock or isolate font.", toast: "Could not isolate Family 1 to Quarantine Vault." }
            ]
        }
        function test_failedFont(data) {
            doctorCtrl.corruptions = [record("ERR_A", "Issue A", "/f/a1.ttf", { healStatus: "FAILED", failReason: data.reason }),
                                      record("ERR_A", "Issue A", "/f/a2.ttf", {})]
            doctorCtrl.quarantineResults = [data.result]
            var rows = child(group("ERR_A"), "fontRows")
            rows.currentIndex = 1
            compare(child(rows.currentItem, "failedBadge").visible, false)
            compare(child(rows.currentItem, "flagButton").visible, false)
            rows.currentIndex = 0
            var badge = child(rows.currentItem, "failedBadge")
            compare(badge.visible, true)
            compare(badge.text, "FAILED")
            compare(badge.toolTip, data.tip)
            click(child(rows.currentItem, "flagButton"))
            compare(doctorCtrl.calls, ['quarantineFontByPath("/f/a1.ttf", "Issue A")'])
            compare(view.lastToastText, data.toast)
            compare(view.lastToastSuccess, data.result)
        }

        function test_revealGoesThroughTheCatalogue() {
            doctorCtrl.corruptions = [record("ERR_A", "Issue A", "/f/a1.ttf", { format: "" })]
            var rows = child(group("ERR_A"), "fontRows")
            rows.currentIndex = 0
            compare(textOf(rows.currentItem, "formatBadge"), "OTF")
            compare(child(rows.currentItem, "revealButton").toolTip, "Reveal in File Manager")
            click(child(rows.currentItem, "revealButton"))
            compare(catalogModel.calls, ['revealInExplorer("/f/a1.ttf")'])
            compare(doctorCtrl.calls, [])
        }

        function test_tableHeightRule_data() {
            return [
                { tag: "1 font", fonts: 1, collapsed: false, alone: false, list: 600, expl: 50, height: 180 },
                { tag: "5 fonts", fonts: 5, collapsed: false, alone: false, list: 600, expl: 50, height: 214 },
                { tag: "20 fonts", fonts: 20, collapsed: false, alone: false, list: 600, expl: 50, height: 380 },
                { tag: "collapsed", fonts: 5, collapsed: true, alone: false, list: 600, expl: 50, height: 0 },
                { tag: "alone, room", fonts: 1, collapsed: false, alone: true, list: 600, expl: 50, height: 462 },
                { tag: "alone, 220 left", fonts: 20, collapsed: false, alone: true, list: 358, expl: 50, height: 380 },
                { tag: "alone, 221 left", fonts: 20, collapsed: false, alone: true, list: 359, expl: 50, height: 221 }
            ]
        }
        function test_tableHeightRule(data) {
            compare(view.tableHeight(data.collapsed, data.fonts, data.alone, data.list, data.expl), data.height)
        }

        // The drawn tables follow the rule: two groups take their natural
        // heights; collapsing one leaves the other alone to fill the list.
        function test_tableHeightsInTheView() {
            var recs = []
            for (var i = 0; i < 5; ++i)
                recs.push(record("ERR_A", "Issue A", "/f/a" + i + ".ttf", {}))
            recs.push(record("ERR_B", "Issue B", "/f/b0.ttf", {}))
            doctorCtrl.corruptions = recs
            compare(child(group("ERR_A"), "fontTable").height, 214)
            compare(child(group("ERR_B"), "fontTable").height, 180)
            view.toggleCollapsed("ERR_B")
            compare(group("ERR_B").collapsed, true)
            var list = child(view, "groupList")
            var explanation = child(group("ERR_A"), "explanation")
            verify(list.height - 88 - explanation.height > 220, "room for the alone rule")
            compare(child(group("ERR_A"), "fontTable").height, list.height - 88 - explanation.height)
        }

        function test_duplicateCounts_data() {
            return [
                { tag: "7 redundant in 3", clusters: [cluster(0, "Inter", 3), cluster(1, "Lato", 2), cluster(2, "Mulish", 2)],
                  badge: "7", header: "3 Duplicate Clusters (7 redundant files)", label: "Duplicate Clones (3 clusters)" },
                { tag: "1 redundant in 1", clusters: [cluster(0, "Inter", 1)],
                  badge: "1", header: "1 Duplicate Cluster (1 redundant file)", label: "Duplicate Clones (1 cluster)" },
                { tag: "no redundant lists", clusters: [cluster(0, "Inter", 0), cluster(1, "Lato", 0), cluster(2, "Mulish", 0)],
                  badge: "3", header: "3 Duplicate Clusters", label: "Duplicate Clusters" }
            ]
        }
        function test_duplicateCounts(data) {
            doctorCtrl.duplicateCount = data.clusters.length
            doctorCtrl.duplicates = data.clusters
            view.currentTab = 1
            compare(child(view, "tab1").badgeText, data.badge)
            compare(textOf(view, "duplicatesHeader"), data.header)
            compare(textOf(child(view, "duplicatesCard"), "cardValue"), data.badge)
            compare(textOf(child(view, "duplicatesCard"), "cardLabel"), data.label)
        }

        function test_deduplicationConfirmation_data() {
            return [
                { tag: "all clusters", cluster: -1, call: "deduplicateAll()",
                  summary: "You are about to archive 7 redundant font files across 3 duplicate clusters." },
                { tag: "one cluster", cluster: 5, call: "deduplicateGroup(5)",
                  summary: "You are about to archive 2 redundant copies for Lato Bold." }
            ]
        }
        function test_deduplicationConfirmation(data) {
            doctorCtrl.duplicates = [cluster(0, "Inter", 3), cluster(5, "Lato", 2), cluster(7, "Mulish", 2)]
            view.currentTab = 1
            if (data.cluster < 0)
                click(child(view, "deduplicateAllButton"))
            else
                click(child(child(view, "cluster_" + data.cluster), "keepPreferredButton"))
            var dialog = child(view, "confirmDialog")
            verify(dialog.visible)
            compare(textOf(dialog, "confirmSummary"), data.summary)
            compare(textOf(dialog, "confirmFolder"), doctorCtrl.duplicatesDirectory)
            click(child(dialog, "browseButton"))
            click(child(dialog, "startDeduplicationButton"))
            compare(dialog.visible, false)
            compare(doctorCtrl.calls, ["chooseCustomDuplicatesFolder()", data.call])
        }

        function test_confirmationCancel() {
            doctorCtrl.duplicates = [cluster(0, "Inter", 1)]
            view.currentTab = 1
            click(child(view, "deduplicateAllButton"))
            click(child(view, "confirmCancelButton"))
            compare(child(view, "confirmDialog").visible, false)
            compare(doctorCtrl.calls, [])
        }

        function test_deduplicationResult() {
            doctorCtrl.duplicates = [cluster(0, "Inter", 3)]
            doctorCtrl.duplicates = []
            doctorCtrl.deduplicationFinished(1, 3, "/home/user/Dups", false, 0)
            var dialog = child(view, "resultDialog")
            verify(dialog.visible)
            compare(textOf(dialog, "resultTitle"), "Deduplication Complete")
            compare(textOf(dialog, "resultSummary"), "3 redundant font files have been safely archived.")
            compare(textOf(dialog, "resultFolder"), "/home/user/Dups/Individual_Archived")
            compare(view.totalRedundantCount, 0)
            click(child(dialog, "resultOpenFolderButton"))
            click(child(dialog, "resultDoneButton"))
            compare(dialog.visible, false)
            compare(doctorCtrl.calls, ["openDuplicatesFolder()"])
        }

        function test_cancelledDeduplicationSaysSo() {
            doctorCtrl.deduplicationFinished(4, 1, "/home/user/Dups", true, 3)
            var dialog = child(view, "resultDialog")
            verify(dialog.visible)
            compare(textOf(dialog, "resultTitle"), "Deduplication Cancelled")
            compare(textOf(dialog, "resultSummary"),
                    "Cancelled before the end: 1 redundant font file was archived; 3 duplicate clusters are left.")
            compare(child(dialog, "resultIcon").name, "cancel")
            click(child(dialog, "resultDoneButton"))
        }

        function test_pauseResume_data() {
            return [ { tag: "running", paused: false, label: "Pause" }, { tag: "paused", paused: true, label: "Resume" } ]
        }
        function test_pauseResume(data) {
            doctorCtrl.duplicates = [cluster(0, "Inter", 1)]
            doctorCtrl.isDeduplicating = true
            doctorCtrl.isDeduplicationPaused = data.paused
            view.currentTab = 1
            compare(textOf(view, "pauseButton"), data.label)
            compare(textOf(view, "deduplicateAllButton"), "Deduplicating...")
            click(child(view, "deduplicateAllButton"))
            compare(child(view, "confirmDialog").visible, false)
            click(child(view, "pauseButton"))
            click(child(view, "dedupCancelButton"))
            compare(doctorCtrl.calls, ["togglePauseDeduplication()", "cancelDeduplication()"])
        }

        function test_setPreferredCopy() {
            doctorCtrl.duplicates = [cluster(4, "Inter", 3)]
            view.currentTab = 1
            var card = child(view, "cluster_4")
            compare(child(card, "versionBadge").text, "v1.0")
            compare(child(card, "versionBadge").toolTip, "Version: 1.0")
            var rows = allNamed(card, "redundantRow")
            compare(rows.length, 3)
            compare(child(rows[2], "versionBadge").toolTip, "Version: Version 2.002")
            click(child(rows[2], "makePreferredTick"))
            click(child(rows[2], "copyRevealButton"))
            compare(doctorCtrl.calls, ["setPreferredDuplicate(4, 2)", 'revealInExplorer("/fonts/copies/Inter-2.ttf")'])
        }

        function test_headerButtons() {
            compare(child(view, "autoHealButton").visible, false)
            doctorCtrl.corruptCount = 4
            compare(textOf(view, "autoHealButton"), "Auto-Heal All Issues (4)")
            click(child(view, "autoHealButton"))
            click(child(view, "scanButton"))
            doctorCtrl.isHealing = true
            doctorCtrl.healProgress = 40
            compare(textOf(view, "autoHealButton"), "Auto-Healing... (40%)")
            click(child(view, "autoHealButton"))
            click(child(child(view, "healProgress"), "stripCancel"))
            doctorCtrl.isScanning = true
            compare(textOf(view, "scanButton"), "Cancel Scan")
            compare(child(view, "healProgress").visible, false)
            click(child(view, "scanButton"))
            compare(doctorCtrl.calls, ["autoHealAll()", "startDeepScan()", "cancelHealing()", "cancelScan()"])
        }

        function test_vaultAndReports() {
            doctorCtrl.quarantineVault = [{ index: 3, fileName: "Broken.ttf", fileSize: "12 KB",
                                            dateQuarantined: "2026-12-17 10:00", reason: "Truncated glyf" }]
            doctorCtrl.reports = [{ title: "Health_Audit_20261217.txt", date: "2026-12-17", fileSize: "2 KB",
                                    opType: "SCAN", status: "OK", filePath: "/r/Health_Audit_20261217.txt" }]
            view.currentTab = 2
            click(child(view, "restoreButton"))
            click(child(view, "deleteButton"))
            click(child(view, "openVaultButton"))
            view.currentTab = 3
            compare(textOf(view, "reportsHeader"), "1 Audit Log Certificate Recorded")
            click(child(view, "viewReportButton"))
            click(child(view, "openReportsButton"))
            compare(doctorCtrl.calls, ["restoreQuarantinedFont(3)", "deleteQuarantinedFont(3)", "openQuarantineFolder()",
                                       'openReportFile("/r/Health_Audit_20261217.txt")', "openReportsFolder()"])
        }
    }
}
