pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Shapes
import ".."
import "../Components"
import "Doctor"
import Kernova

// The font doctor: the library's health at a glance, with the damaged fonts
// by issue, the duplicate clusters, the quarantine vault and the audit
// reports. It keeps only view state; every action is a call on App.doctorCtrl.
FocusScope {
    id: doctorModalRoot
    objectName: "doctorModalRoot"
    signal closed()

    property int currentTab: 0
    readonly property bool hasNeverScanned: App.doctorCtrl.lastCheckedText === "Never" || App.doctorCtrl.lastCheckedText === ""
    property int totalRedundantCount: 0
    // Issue code -> true for the groups the user collapsed.
    property var collapsedGroups: ({})
    // File path -> false for the fonts the user unticked.
    property var checkedPathsMap: ({})
    readonly property var groupedIssues: groupIssues(App.doctorCtrl.corruptions)
    readonly property int expandedGroupCount: {
        var n = 0
        for (var i = 0; i < groupedIssues.length; ++i)
            if (collapsedGroups[groupedIssues[i].issueCode] !== true)
                ++n
        return n
    }

    // The last toast the view asked for (also shown by the main window).
    property string lastToastText: ""
    property bool lastToastSuccess: true

    // Deduplication confirmation.
    property bool confirmOpen: false
    property bool confirmAllClusters: true
    property int confirmGroupIndex: -1
    property string confirmFamily: ""
    property int confirmClusterCount: 0
    property int confirmFileCount: 0
    readonly property string confirmSummary: confirmAllClusters
        ? "You are about to archive " + Theme.counted(confirmFileCount, "redundant font file") + " across "
          + Theme.counted(confirmClusterCount, "duplicate cluster") + "."
        : "You are about to archive " + Theme.counted(confirmFileCount, "redundant copy", "redundant copies") + " for " + confirmFamily + "."

    // Deduplication result.
    property bool resultOpen: false
    property int resultFilesMoved: 0
    property string resultFolder: ""
    property bool resultCancelled: false
    property int resultClustersLeft: 0

    anchors.fill: parent
    visible: false

    // Shows the view, on `tab` when one is given (the main window passes the
    // tab asked for on the command line).
    function open(tab) {
        if (tab !== undefined)
            currentTab = Math.max(0, Math.min(3, tab))
        visible = true
        forceActiveFocus()
        App.doctorCtrl.refreshQuarantineVault()
        App.doctorCtrl.refreshReports()
    }
    function close() {
        visible = false
        closed()
    }
    function showToast(msg, success) {
        lastToastText = msg
        lastToastSuccess = success !== false
        var w = Window.window
        if (!w || !("showStatusToast" in w))
            return
        if (success !== false)
            w.showStatusToast(msg, "check", Theme.colorAccent)
        else
            w.showStatusToast(msg, "error", Theme.colorDanger)
    }

    // The corruption records grouped by issue code, in the order of each
    // code's first record.
    function groupIssues(records) {
        var groups = []
        var byCode = {}
        for (var i = 0; i < records.length; ++i) {
            var r = records[i]
            var code = r.issueCode ? r.issueCode : "OTHER_ISSUE"
            var g = byCode[code]
            if (!g) {
                g = {
                    issueCode: code,
                    issueTitle: r.issueTitle ? r.issueTitle : "Font Structural Issue",
                    fullExplanation: r.fullExplanation ? r.fullExplanation : "",
                    prescription: r.prescription ? r.prescription : "",
                    clinicalStatus: r.clinicalStatus ? r.clinicalStatus : "REPAIRABLE",
                    isRepairable: r.isRepairable === true,
                    isFatal: r.isFatal === true,
                    fonts: []
                }
                byCode[code] = g
                groups.push(g)
            }
            g.fonts.push(r)
        }
        return groups
    }

    function isChecked(path) { return checkedPathsMap[path] !== false }
    function setChecked(path, on) {
        var m = Object.assign({}, checkedPathsMap)
        if (on)
            delete m[path]
        else
            m[path] = false
        checkedPathsMap = m
    }
    function checkedPaths(group) {
        var out = []
        for (var i = 0; i < group.fonts.length; ++i)
            if (isChecked(group.fonts[i].filePath))
                out.push(group.fonts[i].filePath)
        return out
    }
    // The master tick: ticks every font of the group unless all are ticked,
    // then unticks them all.
    function toggleAllChecked(group) {
        var tickAll = checkedPaths(group).length !== group.fonts.length
        var m = Object.assign({}, checkedPathsMap)
        for (var i = 0; i < group.fonts.length; ++i) {
            if (tickAll)
                delete m[group.fonts[i].filePath]
            else
                m[group.fonts[i].filePath] = false
        }
        checkedPathsMap = m
    }
    function toggleCollapsed(code) {
        var m = Object.assign({}, collapsedGroups)
        m[code] = m[code] !== true
        collapsedGroups = m
    }
    function isCollapsed(code) { return collapsedGroups[code] === true }

    function healGroup(group) {
        var paths = checkedPaths(group)
        if (paths.length === 0)
            return
        App.doctorCtrl.enqueueHealBatch(paths)
    }
    // Isolates the ticked fonts one by one and says how many really went.
    function isolateGroup(group) {
        var paths = checkedPaths(group)
        if (paths.length === 0)
            return
        var moved = 0
        for (var i = 0; i < paths.length; ++i)
            if (App.doctorCtrl.quarantineFontByPath(paths[i], group.issueTitle))
                ++moved
        var failed = paths.length - moved
        var msg = "Isolated " + Theme.counted(moved, "font") + " in group '" + group.issueTitle + "' to Quarantine Vault."
        if (failed > 0)
            msg += " " + failed + " could not be isolated."
        showToast(msg, failed === 0)
    }
    function isolateFont(font, reason) {
        if (App.doctorCtrl.quarantineFontByPath(font.filePath, reason))
            showToast("Isolated " + font.family + " to Quarantine Vault.", true)
        else
            showToast("Could not isolate " + font.family + " to Quarantine Vault.", false)
    }

    // Height of a group's font table: rows of 36 plus the 34 of its header,
    // between 180 and 380; a group expanded alone fills the room left.
    function tableHeight(collapsed, fontCount, aloneExpanded, listHeight, explanationHeight) {
        if (collapsed)
            return 0
        var room = listHeight - 88 - explanationHeight
        if (aloneExpanded && room > 220)
            return room
        return Math.max(180, Math.min(380, fontCount * 36 + 34))
    }

    function updateTotalRedundant() {
        var n = 0
        var list = App.doctorCtrl.duplicates
        for (var i = 0; i < list.length; ++i)
            n += list[i].redundantList ? list[i].redundantList.length : 0
        totalRedundantCount = n
    }

    function revealPath(path) {
        if (App.catalogModel)
            App.catalogModel.revealInExplorer(path)
        else
            App.doctorCtrl.revealInExplorer(path)
    }

    function openConfirmAll() {
        var list = App.doctorCtrl.duplicates
        var files = 0
        for (var i = 0; i < list.length; ++i)
            files += list[i].redundantList ? list[i].redundantList.length : 0
        confirmAllClusters = true
        confirmGroupIndex = -1
        confirmFamily = ""
        confirmClusterCount = list.length
        confirmFileCount = files
        confirmOpen = true
    }
    function openConfirmCluster(cluster) {
        confirmAllClusters = false
        confirmGroupIndex = cluster.groupIndex
        confirmFamily = cluster.family + " " + cluster.style
        confirmClusterCount = 1
        confirmFileCount = cluster.redundantList && cluster.redundantList.length > 0 ? cluster.redundantList.length : 1
        confirmOpen = true
    }
    function startDeduplication() {
        confirmOpen = false
        if (confirmAllClusters)
            App.doctorCtrl.deduplicateAll()
        else
            App.doctorCtrl.deduplicateGroup(confirmGroupIndex)
    }

    Component.onCompleted: updateTotalRedundant()
    onVisibleChanged: if (visible) updateTotalRedundant()

    Connections {
        target: App.doctorCtrl
        function onDuplicatesChanged() { doctorModalRoot.updateTotalRedundant() }
        function onDeduplicationFinished(clustersCount, filesMoved, destinationFolder, cancelled, clustersLeft) {
            doctorModalRoot.resultFilesMoved = filesMoved
            doctorModalRoot.resultFolder = destinationFolder
            doctorModalRoot.resultCancelled = cancelled
            doctorModalRoot.resultClustersLeft = clustersLeft
            doctorModalRoot.resultOpen = true
            doctorModalRoot.updateTotalRedundant()
        }
    }

    Keys.onEscapePressed: {
        if (confirmOpen)
            confirmOpen = false
        else if (resultOpen)
            resultOpen = false
        else
            close()
    }

    // Nothing behind the view reacts to the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgApp
    }

    // ---- Header bar -------------------------------------------------------
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 60
        color: Theme.bgSurface
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Theme.borderColor }

        MouseArea {
            anchors.fill: parent
            onPressed: { var w = doctorModalRoot.Window.window; if (w) w.startSystemMove() }
            onDoubleClicked: {
                var w = doctorModalRoot.Window.window
                if (!w)
                    return
                if (w.visibility === Window.Maximized)
                    w.showNormal()
                else
                    w.showMaximized()
            }
        }
        Row {
            id: headerLeft
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            spacing: 14
            DoctorButton { objectName: "backButton"; text: "Back to Library"; icon: "arrow_back"; onClicked: doctorModalRoot.close() }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(120, header.width - headerLeft.x - headerRight.width - 200)
                Text {
                    width: parent.width; elide: Text.ElideRight
                    text: "Kernova Font Doctor"; font.family: Theme.fontUi; font.pixelSize: 15
                    font.weight: Font.Bold; color: Theme.textPrimary
                }
                Text {
                    width: parent.width; elide: Text.ElideRight
                    text: "Structural integrity examination, contour normalization & quarantine vault"
                    font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
                }
                Text {
                    objectName: "lastCheckedText"
                    visible: App.doctorCtrl.lastCheckedText !== ""
                    width: parent.width; elide: Text.ElideRight
                    text: "Last Checked: " + App.doctorCtrl.lastCheckedText
                    font.family: Theme.fontUi; font.pixelSize: 10; color: Theme.textSubtle
                }
            }
        }
        Row {
            id: headerRight
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            DoctorButton {
                objectName: "autoHealButton"
                visible: App.doctorCtrl.corruptCount > 0
                kind: "primary"
                icon: "healing"
                active: !App.doctorCtrl.isHealing
                text: App.doctorCtrl.isHealing ? "Auto-Healing... (" + App.doctorCtrl.healProgress + "%)"
                                           : "Auto-Heal All Issues (" + App.doctorCtrl.corruptCount + ")"
                onClicked: App.doctorCtrl.autoHealAll()
            }
            DoctorButton {
                objectName: "scanButton"
                kind: App.doctorCtrl.isScanning ? "danger" : "secondary"
                icon: App.doctorCtrl.isScanning ? "close" : "radar"
                text: App.doctorCtrl.isScanning ? "Cancel Scan" : "Run Deep Scan"
                onClicked: App.doctorCtrl.isScanning ? App.doctorCtrl.cancelScan() : App.doctorCtrl.startDeepScan()
            }
            Item { width: 6; height: 1 }
            DoctorButton {
                objectName: "minimizeButton"; icon: "remove"; toolTip: "Minimize"; kind: "flat"
                onClicked: { var w = doctorModalRoot.Window.window; if (w) w.showMinimized() }
            }
            DoctorButton {
                objectName: "maximizeButton"
                readonly property bool maximised: doctorModalRoot.Window.window !== null
                                                  && doctorModalRoot.Window.window.visibility === Window.Maximized
                icon: maximised ? "filter_none" : "crop_square"; kind: "flat"
                toolTip: maximised ? "Restore Down" : "Maximize"
                onClicked: {
                    var w = doctorModalRoot.Window.window
                    if (!w)
                        return
                    if (maximised)
                        w.showNormal()
                    else
                        w.showMaximized()
                }
            }
            DoctorButton {
                objectName: "closeButton"; icon: "close"; toolTip: "Close Studio"; kind: "flat"
                onClicked: doctorModalRoot.close()
            }
        }
    }

    // ---- Dashboard, progress, tabs ----------------------------------------
    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: header.bottom; margins: 16 }
        spacing: 12

        Row {
            id: dashboard
            width: parent.width
            height: 116
            spacing: 16

            Item {
                id: gauge
                objectName: "healthGauge"
                width: 116; height: 116
                readonly property int score: doctorModalRoot.hasNeverScanned ? 0 : App.doctorCtrl.overallHealthScore
                readonly property color ringColor: score >= 70 ? Theme.colorAccent : Theme.colorDanger
                readonly property real sweep: doctorModalRoot.hasNeverScanned ? 0 : 360 * Math.max(0, Math.min(100, score)) / 100

                Shape {
                    anchors.fill: parent
                    layer.enabled: true
                    layer.samples: 4
                    ShapePath {
                        strokeColor: Theme.isDark ? Theme.bgSubtle : Theme.borderColor
                        strokeWidth: 10
                        fillColor: "transparent"
                        PathAngleArc { centerX: 58; centerY: 58; radiusX: 50; radiusY: 50; startAngle: 0; sweepAngle: 360 }
                    }
                    ShapePath {
                        objectName: "gaugeArc"
                        strokeColor: gauge.ringColor
                        strokeWidth: 10
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        // Clockwise from the top.
                        PathAngleArc { centerX: 58; centerY: 58; radiusX: 50; radiusY: 50; startAngle: -90; sweepAngle: gauge.sweep }
                    }
                }
                Text {
                    objectName: "scoreText"
                    anchors.centerIn: parent
                    text: doctorModalRoot.hasNeverScanned ? "0" : App.doctorCtrl.overallHealthScore + "%"
                    font.family: Theme.fontUi; font.pixelSize: 26; font.weight: Font.Bold
                    color: Theme.textPrimary
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: 130
                spacing: 4
                Text {
                    text: "HEALTH SCORE"; font.family: Theme.fontUi; font.pixelSize: 11
                    font.weight: Font.Bold; font.letterSpacing: 1; color: Theme.textMuted
                }
                Text {
                    objectName: "verdictText"
                    width: parent.width; wrapMode: Text.WordWrap
                    text: doctorModalRoot.hasNeverScanned ? "Scan Now" : App.doctorCtrl.healthVerdict
                    font.family: Theme.fontUi; font.pixelSize: 17; font.weight: Font.Bold
                    color: doctorModalRoot.hasNeverScanned ? Theme.textPrimary
                           : App.doctorCtrl.actionNeeded ? Theme.colorDanger : gauge.ringColor
                }
            }
            Row {
                id: cards
                spacing: 12
                readonly property real cardWidth: (dashboard.width - gauge.width - 130 - 2 * dashboard.spacing - 3 * spacing) / 4
                DoctorStatCard {
                    objectName: "scannedCard"
                    width: cards.cardWidth; icon: "fact_check"; label: "Scanned Fonts"
                    value: doctorModalRoot.hasNeverScanned ? "0" : Number(App.doctorCtrl.totalScannedFonts).toLocaleString(Qt.locale(), "f", 0)
                }
                DoctorStatCard {
                    objectName: "corruptCard"
                    width: cards.cardWidth; icon: "report"; label: "Corrupt & Broken"; tint: Theme.colorDanger
                    value: String(App.doctorCtrl.corruptCount)
                }
                DoctorStatCard {
                    objectName: "duplicatesCard"
                    width: cards.cardWidth; icon: "content_copy"; tint: Theme.colorWarning
                    value: String(doctorModalRoot.totalRedundantCount > 0 ? doctorModalRoot.totalRedundantCount : App.doctorCtrl.duplicateCount)
                    label: doctorModalRoot.totalRedundantCount > 0 ? "Duplicate Clones (" + Theme.counted(App.doctorCtrl.duplicates.length, "cluster") + ")"
                                                                   : "Duplicate Clusters"
                }
                DoctorStatCard {
                    objectName: "quarantineCard"
                    width: cards.cardWidth; icon: "shield"; label: "In Quarantine Vault"; tint: Theme.colorInfo
                    value: String(App.doctorCtrl.quarantinedCount)
                }
            }
        }

        DoctorProgressStrip {
            objectName: "scanProgress"
            visible: App.doctorCtrl.isScanning
            width: parent.width
            value: App.doctorCtrl.scanProgress
            text: App.doctorCtrl.scanStatusText + " (" + App.doctorCtrl.scanProgress + "%)"
        }
        DoctorProgressStrip {
            objectName: "healProgress"
            visible: App.doctorCtrl.isHealing && !App.doctorCtrl.isScanning
            width: parent.width
            value: App.doctorCtrl.healProgress
            text: App.doctorCtrl.healStatusText
            trailing: App.doctorCtrl.healProgress + "%"
            cancellable: true
            onCancelRequested: App.doctorCtrl.cancelHealing()
        }

        Row {
            id: tabBar
            spacing: 4
            Repeater {
                model: [
                    { title: "Damaged & Corrupted", icon: "broken_image",
                      badge: App.doctorCtrl.corruptCount },
                    { title: "Duplicate Clones", icon: "content_copy",
                      badge: doctorModalRoot.totalRedundantCount > 0 ? doctorModalRoot.totalRedundantCount : App.doctorCtrl.duplicateCount },
                    { title: "Quarantine Vault", icon: "shield", badge: App.doctorCtrl.quarantinedCount },
                    { title: "Audit Reports", icon: "description", badge: App.doctorCtrl.reportsCount }
                ]
                delegate: Rectangle {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool current: doctorModalRoot.currentTab === index
                    readonly property string badgeText: String(modelData.badge)
                    objectName: "tab" + index
                    width: tabRow.implicitWidth + 24
                    height: 36
                    radius: Theme.radiusMd
                    color: current ? Theme.colorAccentSubtle : (tabArea.containsMouse ? Theme.bgHover : "transparent")
                    border.color: current ? Theme.colorAccentBorder : "transparent"
                    Row {
                        id: tabRow
                        anchors.centerIn: parent
                        spacing: 6
                        KernovaIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tab.modelData.icon; size: 16
                            iconColor: tab.current ? Theme.colorAccentText : Theme.textMuted
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.modelData.title; font.family: Theme.fontUi; font.pixelSize: 13
                            font.weight: tab.current ? Font.DemiBold : Font.Normal
                            color: tab.current ? Theme.colorAccentText : Theme.textSecondary
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(20, badgeLabel.implicitWidth + 10); height: 18; radius: 9
                            color: tab.current ? Theme.colorAccent : Theme.bgSubtle
                            Text {
                                id: badgeLabel
                                anchors.centerIn: parent
                                text: tab.badgeText; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold
                                color: tab.current ? Theme.textOnAccent : Theme.textSecondary
                            }
                        }
                    }
                    MouseArea { id: tabArea; anchors.fill: parent; hoverEnabled: true; onClicked: doctorModalRoot.currentTab = tab.index }
                }
            }
        }
    }

    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: parent.bottom
                  leftMargin: 16; rightMargin: 16; topMargin: 10; bottomMargin: 12 }

        // ---- Tab 0: damaged fonts ----------------------------------------
        Item {
            objectName: "damagedTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 0

            DoctorEmptyState {
                objectName: "damagedEmpty"
                visible: App.doctorCtrl.corruptions.length === 0
                icon: doctorModalRoot.hasNeverScanned ? "radar" : "verified"
                title: doctorModalRoot.hasNeverScanned ? "Scan Now" : "All Fonts Healthy & Structurally Compliant"
                message: doctorModalRoot.hasNeverScanned ? "" : "No damaged tables, severed contour data, or fatal corruptions detected in your library."
                actionText: doctorModalRoot.hasNeverScanned ? "Scan Now" : "Run Scan Again"
                onActionClicked: App.doctorCtrl.startDeepScan()
            }

            ListView {
                id: groupList
                objectName: "groupList"
                anchors.fill: parent
                visible: App.doctorCtrl.corruptions.length > 0
                clip: true
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                model: doctorModalRoot.groupedIssues
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: IssueGroupCard {
                    id: groupDelegate
                    width: groupList.width - 10
                    listHeight: groupList.height
                    collapsed: doctorModalRoot.isCollapsed(group.issueCode)
                    ticked: { doctorModalRoot.checkedPathsMap; return doctorModalRoot.checkedPaths(group) }
                    tableHeight: doctorModalRoot.tableHeight(collapsed, group.fonts.length,
                                                             !collapsed && doctorModalRoot.expandedGroupCount === 1,
                                                             listHeight, explanationHeight)
                    onToggleCollapsedRequested: doctorModalRoot.toggleCollapsed(group.issueCode)
                    onHealRequested: doctorModalRoot.healGroup(group)
                    onIsolateRequested: doctorModalRoot.isolateGroup(group)
                    onToggleAllRequested: doctorModalRoot.toggleAllChecked(group)
                    onTickRequested: function(path, on) { doctorModalRoot.setChecked(path, on) }
                    onIsolateFontRequested: function(font) { doctorModalRoot.isolateFont(font, groupDelegate.group.issueTitle) }
                    onRevealRequested: function(path) { doctorModalRoot.revealPath(path) }
                }
            }
        }

        // ---- Tab 1: duplicates -------------------------------------------
        DuplicatesTab {
            objectName: "duplicatesTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 1
            neverScanned: doctorModalRoot.hasNeverScanned
            redundantCount: doctorModalRoot.totalRedundantCount
            onDeduplicateAllRequested: doctorModalRoot.openConfirmAll()
            onKeepPreferredRequested: function(cluster) { doctorModalRoot.openConfirmCluster(cluster) }
        }

        // ---- Tab 2: quarantine vault -------------------------------------
        QuarantineVaultTab {
            objectName: "vaultTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 2
        }

        // ---- Tab 3: audit reports ----------------------------------------
        AuditReportsTab {
            objectName: "reportsTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 3
        }
    }

    // ---- Deduplication confirmation ---------------------------------------
    DoctorDialogFrame {
        objectName: "confirmDialog"
        visible: doctorModalRoot.confirmOpen
        onDismissed: doctorModalRoot.confirmOpen = false
        panelHeight: confirmColumn.implicitHeight + 40
        Column {
            id: confirmColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12
            Text { text: "Confirm Font Deduplication"; font.family: Theme.fontUi; font.pixelSize: 17; font.weight: Font.Bold
                   color: Theme.textPrimary }
            Text {
                objectName: "confirmSummary"
                width: parent.width; wrapMode: Text.WordWrap
                text: doctorModalRoot.confirmSummary
                font.family: Theme.fontUi; font.pixelSize: 13; color: Theme.textPrimary
            }
            Text {
                width: parent.width; wrapMode: Text.WordWrap
                text: "The preferred font version will remain intact in your font library. System fonts are never touched."
                font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted
            }
            Text { text: "ARCHIVE DESTINATION FOLDER"; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold
                   font.letterSpacing: 1; color: Theme.textMuted }
            Rectangle {
                width: parent.width; height: 38; radius: Theme.radiusMd
                color: Theme.bgInput; border.color: Theme.borderColor
                Text {
                    objectName: "confirmFolder"
                    anchors { left: parent.left; leftMargin: 10; right: browseButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    elide: Text.ElideMiddle
                    text: App.doctorCtrl.duplicatesDirectory
                    font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textSecondary
                }
                DoctorButton {
                    id: browseButton
                    objectName: "browseButton"
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    small: true; text: "Browse..."
                    onClicked: App.doctorCtrl.chooseCustomDuplicatesFolder()
                }
            }
            Text {
                width: parent.width; wrapMode: Text.WordWrap
                text: "Redundant files are moved to an Individual_Archived subfolder and recorded in duplicates_manifest.json."
                font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DoctorButton { objectName: "confirmCancelButton"; text: "Cancel"; onClicked: doctorModalRoot.confirmOpen = false }
                DoctorButton { objectName: "startDeduplicationButton"; kind: "primary"; text: "Start Deduplication"
                               onClicked: doctorModalRoot.startDeduplication() }
            }
        }
    }

    // ---- Deduplication result ---------------------------------------------
    DoctorDialogFrame {
        objectName: "resultDialog"
        visible: doctorModalRoot.resultOpen
        onDismissed: doctorModalRoot.resultOpen = false
        panelHeight: resultColumn.implicitHeight + 40
        Column {
            id: resultColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12
            KernovaIcon {
                objectName: "resultIcon"
                name: doctorModalRoot.resultCancelled ? "cancel" : "task_alt"; size: 36
                iconColor: doctorModalRoot.resultCancelled ? Theme.colorWarning : Theme.colorSuccess
            }
            Text {
                objectName: "resultTitle"
                text: doctorModalRoot.resultCancelled ? "Deduplication Cancelled" : "Deduplication Complete"
                font.family: Theme.fontUi; font.pixelSize: 17; font.weight: Font.Bold
                color: Theme.textPrimary
            }
            Text {
                objectName: "resultSummary"
                width: parent.width; wrapMode: Text.WordWrap
                text: doctorModalRoot.resultCancelled
                      ? "Cancelled before the end: " + Theme.counted(doctorModalRoot.resultFilesMoved, "redundant font file")
                        + (doctorModalRoot.resultFilesMoved === 1 ? " was" : " were") + " archived; "
                        + Theme.counted(doctorModalRoot.resultClustersLeft, "duplicate cluster")
                        + (doctorModalRoot.resultClustersLeft === 1 ? " is" : " are") + " left."
                      : Theme.counted(doctorModalRoot.resultFilesMoved, "redundant font file")
                        + (doctorModalRoot.resultFilesMoved === 1 ? " has" : " have") + " been safely archived."
                font.family: Theme.fontUi; font.pixelSize: 13; color: Theme.textPrimary
            }
            Text { text: "ARCHIVED TO"; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold
                   font.letterSpacing: 1; color: Theme.textMuted }
            Rectangle {
                width: parent.width; height: resultFolderText.implicitHeight + 16; radius: Theme.radiusMd
                color: Theme.bgInput; border.color: Theme.borderColor
                Text {
                    id: resultFolderText
                    objectName: "resultFolder"
                    anchors { left: parent.left; right: parent.right; margins: 10; verticalCenter: parent.verticalCenter }
                    wrapMode: Text.WrapAnywhere
                    text: doctorModalRoot.resultFolder + "/Individual_Archived"
                    font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textSecondary
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DoctorButton { objectName: "resultOpenFolderButton"; icon: "folder_open"; text: "Open Folder"
                               onClicked: App.doctorCtrl.openDuplicatesFolder() }
                DoctorButton { objectName: "resultDoneButton"; kind: "primary"; text: "Done"; onClicked: doctorModalRoot.resultOpen = false }
            }
        }
    }
}
