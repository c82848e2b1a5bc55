import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Shapes
import ".."
import "../Components"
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

    function versionText(version) { return version ? version : "v1.0" }
    function versionTip(raw, version) { return "Version: " + (raw ? raw : (version ? version : "1.0")) }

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
                StatCard {
                    objectName: "scannedCard"
                    width: cards.cardWidth; icon: "fact_check"; label: "Scanned Fonts"
                    value: doctorModalRoot.hasNeverScanned ? "0" : Number(App.doctorCtrl.totalScannedFonts).toLocaleString(Qt.locale(), "f", 0)
                }
                StatCard {
                    objectName: "corruptCard"
                    width: cards.cardWidth; icon: "report"; label: "Corrupt & Broken"; tint: Theme.colorDanger
                    value: String(App.doctorCtrl.corruptCount)
                }
                StatCard {
                    objectName: "duplicatesCard"
                    width: cards.cardWidth; icon: "content_copy"; tint: Theme.colorWarning
                    value: String(doctorModalRoot.totalRedundantCount > 0 ? doctorModalRoot.totalRedundantCount : App.doctorCtrl.duplicateCount)
                    label: doctorModalRoot.totalRedundantCount > 0 ? "Duplicate Clones (" + Theme.counted(App.doctorCtrl.duplicates.length, "cluster") + ")"
                                                                   : "Duplicate Clusters"
                }
                StatCard {
                    objectName: "quarantineCard"
                    width: cards.cardWidth; icon: "shield"; label: "In Quarantine Vault"; tint: Theme.colorInfo
                    value: String(App.doctorCtrl.quarantinedCount)
                }
            }
        }

        ProgressStrip {
            objectName: "scanProgress"
            visible: App.doctorCtrl.isScanning
            width: parent.width
            value: App.doctorCtrl.scanProgress
            text: App.doctorCtrl.scanStatusText + " (" + App.doctorCtrl.scanProgress + "%)"
        }
        ProgressStrip {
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

            EmptyState {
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
                delegate: IssueGroupCard { width: groupList.width - 10; listHeight: groupList.height }
            }
        }

        // ---- Tab 1: duplicates -------------------------------------------
        Item {
            objectName: "duplicatesTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 1

            EmptyState {
                objectName: "duplicatesEmpty"
                visible: App.doctorCtrl.duplicates.length === 0
                icon: doctorModalRoot.hasNeverScanned ? "radar" : "verified"
                title: doctorModalRoot.hasNeverScanned ? "Scan Library" : "No Duplicate Clones Detected"
                message: doctorModalRoot.hasNeverScanned ? "Run deep scan to detect redundant font clones across libraries."
                                                         : "All fonts in your library are unique. Redundant copies are safely archived."
                actionText: doctorModalRoot.hasNeverScanned ? "Scan Now" : "Open Duplicates Vault"
                onActionClicked: doctorModalRoot.hasNeverScanned ? App.doctorCtrl.startDeepScan() : App.doctorCtrl.openDuplicatesFolder()
            }

            Column {
                id: dupHead
                visible: App.doctorCtrl.duplicates.length > 0
                anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
                spacing: 10
                Item {
                    width: parent.width; height: 34
                    Text {
                        objectName: "duplicatesHeader"
                        anchors { left: parent.left; right: dupButtons.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        elide: Text.ElideRight
                        text: Theme.counted(App.doctorCtrl.duplicates.length, "Duplicate Cluster")
                              + (doctorModalRoot.totalRedundantCount > 0 ? " (" + Theme.counted(doctorModalRoot.totalRedundantCount, "redundant file") + ")" : "")
                        font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary
                    }
                    Row {
                        id: dupButtons
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        spacing: 8
                        DoctorButton { objectName: "duplicatesVaultButton"; text: "Duplicates Vault"; icon: "folder_open"
                                       onClicked: App.doctorCtrl.openDuplicatesFolder() }
                        DoctorButton {
                            objectName: "deduplicateAllButton"
                            kind: "primary"; icon: "auto_delete"
                            active: !App.doctorCtrl.isDeduplicating
                            text: App.doctorCtrl.isDeduplicating ? "Deduplicating..." : "Deduplicate All"
                            onClicked: doctorModalRoot.openConfirmAll()
                        }
                    }
                }
                Rectangle {
                    objectName: "dedupProgressBox"
                    visible: App.doctorCtrl.isDeduplicating
                    width: parent.width; height: 66
                    radius: Theme.radiusLg
                    color: Theme.bgSurface
                    border.color: Theme.borderColor
                    Item {
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                        height: 28
                        Text {
                            anchors { left: parent.left; right: dedupControls.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                            elide: Text.ElideRight
                            text: App.doctorCtrl.deduplicateStatusText
                            font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
                        }
                        Row {
                            id: dedupControls
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: 8
                            Text {
                                objectName: "dedupPercent"
                                anchors.verticalCenter: parent.verticalCenter
                                text: App.doctorCtrl.deduplicateProgress + "%"
                                font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold
                                color: App.doctorCtrl.isDeduplicationPaused ? Theme.colorWarning : Theme.colorAccentText
                            }
                            DoctorButton {
                                objectName: "pauseButton"; small: true
                                icon: App.doctorCtrl.isDeduplicationPaused ? "play_arrow" : "pause"
                                text: App.doctorCtrl.isDeduplicationPaused ? "Resume" : "Pause"
                                onClicked: App.doctorCtrl.togglePauseDeduplication()
                            }
                            DoctorButton {
                                objectName: "dedupCancelButton"; small: true; kind: "danger"; text: "Cancel"
                                onClicked: App.doctorCtrl.cancelDeduplication()
                            }
                        }
                    }
                    Bar {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
                        value: App.doctorCtrl.deduplicateProgress
                        fill: App.doctorCtrl.isDeduplicationPaused ? Theme.colorWarning : Theme.colorAccent
                    }
                }
            }

            ListView {
                id: clusterList
                objectName: "clusterList"
                visible: App.doctorCtrl.duplicates.length > 0
                anchors { left: parent.left; right: parent.right; top: dupHead.bottom; bottom: parent.bottom; topMargin: 10 }
                clip: true
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                model: App.doctorCtrl.duplicates
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ClusterCard { width: clusterList.width - 10 }
            }
        }

        // ---- Tab 2: quarantine vault -------------------------------------
        Item {
            objectName: "vaultTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 2

            Rectangle {
                id: vaultNotice
                anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
                height: 48
                radius: Theme.radiusLg
                color: Theme.colorInfoBg
                border.color: Theme.colorInfoBorder
                KernovaIcon {
                    id: vaultIcon
                    anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                    name: "shield"; size: 18; iconColor: Theme.colorInfoText
                }
                Text {
                    anchors { left: vaultIcon.right; leftMargin: 10; right: vaultOpen.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    text: "Quarantine Active: Damaged font files in this vault are safely isolated from system activation and app sync."
                    font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.colorInfoText
                }
                DoctorButton {
                    id: vaultOpen
                    objectName: "openVaultButton"
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    small: true; icon: "folder_open"; text: "Open Vault Folder"
                    onClicked: App.doctorCtrl.openQuarantineFolder()
                }
            }
            EmptyState {
                objectName: "vaultEmpty"
                anchors.topMargin: vaultNotice.height
                visible: App.doctorCtrl.quarantineVault.length === 0
                icon: "verified_user"
                title: "Quarantine Vault is Clean & Empty"
                message: "No corrupted or damaged font files found in quarantine."
            }
            ListView {
                id: vaultList
                objectName: "vaultList"
                visible: App.doctorCtrl.quarantineVault.length > 0
                anchors { left: parent.left; right: parent.right; top: vaultNotice.bottom; bottom: parent.bottom; topMargin: 10 }
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: App.doctorCtrl.quarantineVault
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ListRow {
                    id: vaultRow
                    required property var modelData
                    width: vaultList.width - 10
                    badge: "ISO"
                    tint: Theme.colorDanger
                    title: modelData.fileName
                    subtitle: modelData.fileSize + " • Isolated on " + modelData.dateQuarantined
                    detail: modelData.reason
                    DoctorButton { objectName: "restoreButton"; small: true; icon: "restore"; text: "Restore"
                                   onClicked: App.doctorCtrl.restoreQuarantinedFont(vaultRow.modelData.index) }
                    DoctorButton { objectName: "deleteButton"; small: true; kind: "danger"; icon: "delete"; text: "Delete"
                                   onClicked: App.doctorCtrl.deleteQuarantinedFont(vaultRow.modelData.index) }
                }
            }
        }

        // ---- Tab 3: audit reports ----------------------------------------
        Item {
            objectName: "reportsTab"
            anchors.fill: parent
            visible: doctorModalRoot.currentTab === 3

            Item {
                id: reportsHead
                anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 10 }
                height: 34
                Text {
                    objectName: "reportsHeader"
                    anchors { left: parent.left; right: reportsOpen.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    text: Theme.counted(App.doctorCtrl.reports.length, "Audit Log Certificate") + " Recorded"
                    font.family: Theme.fontUi; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.textPrimary
                }
                DoctorButton {
                    id: reportsOpen
                    objectName: "openReportsButton"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    icon: "folder_open"; text: "Open Reports Directory"
                    onClicked: App.doctorCtrl.openReportsFolder()
                }
            }
            EmptyState {
                objectName: "reportsEmpty"
                anchors.topMargin: reportsHead.height
                visible: App.doctorCtrl.reports.length === 0
                icon: "description"
                title: "No Diagnostic Reports Recorded Yet"
                message: "Run a deep scan or auto-healing operation to generate persistent diagnostic logs."
            }
            ListView {
                id: reportList
                objectName: "reportList"
                visible: App.doctorCtrl.reports.length > 0
                anchors { left: parent.left; right: parent.right; top: reportsHead.bottom; bottom: parent.bottom; topMargin: 10 }
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: App.doctorCtrl.reports
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ListRow {
                    id: reportRow
                    required property var modelData
                    width: reportList.width - 10
                    badge: "LOG"
                    tint: Theme.colorInfo
                    title: modelData.title
                    subtitle: modelData.date + " • " + modelData.fileSize
                    Pill { text: reportRow.modelData.opType; tint: Theme.colorInfo; anchors.verticalCenter: parent.verticalCenter }
                    Pill { text: reportRow.modelData.status; tint: Theme.colorSuccess; anchors.verticalCenter: parent.verticalCenter }
                    DoctorButton { objectName: "viewReportButton"; small: true; icon: "visibility"; text: "View Document"
                                   onClicked: App.doctorCtrl.openReportFile(reportRow.modelData.filePath) }
                }
            }
        }
    }

    // ---- Deduplication confirmation ---------------------------------------
    DialogFrame {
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
    DialogFrame {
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

    // ---- Pieces -----------------------------------------------------------

    component DoctorButton: Rectangle {
        id: button
        property string text
        property string icon
        property string toolTip
        // "secondary", "primary", "danger" or "flat".
        property string kind: "secondary"
        property bool active: true
        property bool small: false
        signal clicked()
        width: (text.length > 0 ? buttonRow.implicitWidth + (small ? 16 : 24) : (small ? 26 : 32))
        height: small ? 26 : 32
        radius: Theme.btnRadius
        opacity: active ? 1 : 0.6
        color: kind === "primary" ? (area.containsMouse && active ? Theme.btnPrimaryHover : Theme.btnPrimaryBg)
             : kind === "danger" ? (area.containsMouse && active ? Theme.colorDangerBorder : Theme.colorDangerBg)
             : kind === "flat" ? (area.containsMouse ? Theme.bgHover : "transparent")
             : (area.containsMouse && active ? Theme.btnSecondaryHover : Theme.btnSecondaryBg)
        border.color: kind === "secondary" ? Theme.borderColor : (kind === "danger" ? Theme.colorDangerBorder : "transparent")
        readonly property color ink: kind === "primary" ? Theme.btnPrimaryText
                                   : kind === "danger" ? Theme.colorDangerText : Theme.textPrimary
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 5
            KernovaIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon.length > 0
                name: button.icon; size: button.small ? 14 : 16; iconColor: button.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.text.length > 0
                text: button.text; font.family: Theme.fontUi; font.pixelSize: button.small ? 11 : 12
                font.weight: Font.DemiBold; color: button.ink
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (button.active) button.clicked()
        }
        KernovaToolTip {
            shown: toolTip.length > 0 && area.containsMouse
            text: toolTip
            delay: 400
        }
    }

    component Pill: Rectangle {
        id: pill
        property string text
        property color tint: Theme.colorAccent
        property string toolTip
        width: pillText.implicitWidth + 12
        height: 18
        radius: 4
        color: Qt.rgba(tint.r, tint.g, tint.b, Theme.isDark ? 0.22 : 0.12)
        Text {
            id: pillText
            anchors.centerIn: parent
            text: pill.text; font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold
            color: Theme.isDark ? Qt.lighter(pill.tint, 1.35) : Qt.darker(pill.tint, 1.25)
        }
        MouseArea { id: pillArea; anchors.fill: parent; hoverEnabled: pill.toolTip.length > 0; acceptedButtons: Qt.NoButton }
        KernovaToolTip {
            shown: toolTip.length > 0 && pillArea.containsMouse
            text: toolTip
        }
    }

    component TickBox: Rectangle {
        id: tick
        property bool checked: false
        property bool partial: false
        property string toolTip
        signal toggled()
        width: 18; height: 18; radius: 4
        color: checked ? Theme.colorAccent : Theme.bgInput
        border.color: checked ? Theme.colorAccent : Theme.borderHover
        KernovaIcon {
            anchors.centerIn: parent
            visible: tick.checked || tick.partial
            name: tick.checked ? "check" : "remove"; size: 14
            iconColor: tick.checked ? Theme.textOnAccent : Theme.textMuted
        }
        MouseArea { id: tickArea; anchors.fill: parent; anchors.margins: -4; hoverEnabled: true; onClicked: tick.toggled() }
        KernovaToolTip {
            shown: toolTip.length > 0 && tickArea.containsMouse
            text: toolTip
        }
    }

    component Bar: Rectangle {
        id: bar
        property real value: 0
        property color fill: Theme.colorAccent
        height: 6; radius: 3
        color: Theme.bgSubtle
        Rectangle {
            objectName: "barFill"
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: parent.width * Math.max(0, Math.min(100, bar.value)) / 100
            radius: 3
            color: bar.fill
        }
    }

    component ProgressStrip: Rectangle {
        id: strip
        property real value: 0
        property string text
        property string trailing
        property bool cancellable: false
        signal cancelRequested()
        height: 52
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.color: Theme.borderColor
        Item {
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12; topMargin: 6 }
            height: 26
            Text {
                objectName: "stripText"
                anchors { left: parent.left; right: stripRight.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                text: strip.text; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
            }
            Row {
                id: stripRight
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter; visible: strip.trailing.length > 0; text: strip.trailing
                       font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.Bold; color: Theme.colorAccentText }
                DoctorButton { objectName: "stripCancel"; visible: strip.cancellable; small: true; kind: "danger"; text: "Cancel"
                               onClicked: strip.cancelRequested() }
            }
        }
        Bar {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
            value: strip.value
        }
    }

    component StatCard: Rectangle {
        id: card
        property string icon
        property string label
        property string value
        property color tint: Theme.colorAccent
        height: 116
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.color: Theme.borderColor
        Column {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
            spacing: 6
            Rectangle {
                width: 30; height: 30; radius: 8
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, Theme.isDark ? 0.2 : 0.1)
                KernovaIcon { anchors.centerIn: parent; name: card.icon; size: 17; iconColor: card.tint }
            }
            Text {
                objectName: "cardValue"
                width: parent.width; elide: Text.ElideRight
                text: card.value; font.family: Theme.fontUi; font.pixelSize: 22; font.weight: Font.Bold; color: Theme.textPrimary
            }
            Text {
                objectName: "cardLabel"
                width: parent.width; elide: Text.ElideRight
                text: card.label; font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted
            }
        }
    }

    component EmptyState: Item {
        id: empty
        property string icon
        property string title
        property string message
        property string actionText
        signal actionClicked()
        anchors.fill: parent
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 460)
            spacing: 10
            KernovaIcon { anchors.horizontalCenter: parent.horizontalCenter; name: empty.icon; size: 40; iconColor: Theme.textSubtle }
            Text {
                objectName: "emptyTitle"
                width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                text: empty.title; font.family: Theme.fontUi; font.pixelSize: 16; font.weight: Font.Bold; color: Theme.textPrimary
            }
            Text {
                visible: empty.message.length > 0
                width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                text: empty.message; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textMuted
            }
            DoctorButton {
                objectName: "emptyAction"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: empty.actionText.length > 0
                kind: "primary"
                text: empty.actionText
                onClicked: empty.actionClicked()
            }
        }
    }

    // A row of the vault or the reports: badge, two lines, then the buttons
    // given as children.
    component ListRow: Rectangle {
        id: row
        property string badge
        property color tint: Theme.colorAccent
        property string title
        property string subtitle
        property string detail
        default property alias buttons: rowButtons.data
        height: detail.length > 0 ? 70 : 56
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.color: Theme.borderColor
        Rectangle {
            id: rowBadge
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            width: 38; height: 38; radius: 8
            color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, Theme.isDark ? 0.22 : 0.12)
            Text { anchors.centerIn: parent; text: row.badge; font.family: Theme.fontUi; font.pixelSize: 11; font.weight: Font.Bold
                   color: Theme.isDark ? Qt.lighter(row.tint, 1.35) : Qt.darker(row.tint, 1.2) }
        }
        Column {
            anchors { left: rowBadge.right; leftMargin: 12; right: rowButtons.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 2
            Text { width: parent.width; elide: Text.ElideMiddle; text: row.title; font.family: Theme.fontUi; font.pixelSize: 13
                   font.weight: Font.DemiBold; color: Theme.textPrimary }
            Text { width: parent.width; elide: Text.ElideRight; text: row.subtitle; font.family: Theme.fontUi; font.pixelSize: 11
                   color: Theme.textMuted }
            Text { visible: row.detail.length > 0; width: parent.width; elide: Text.ElideRight; text: row.detail
                   font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.colorDangerText }
        }
        Row {
            id: rowButtons
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
        }
    }

    component DialogFrame: Item {
        id: frame
        property real panelHeight: 300
        default property alias panelContent: panel.data
        signal dismissed()
        anchors.fill: parent
        z: 50
        Rectangle {
            anchors.fill: parent
            color: Theme.bgOverlay
            // Clicks outside the panel are swallowed.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
        }
        Rectangle {
            id: panel
            anchors.centerIn: parent
            width: Math.min(520, parent.width - 40)
            height: frame.panelHeight
            radius: Theme.radiusXl
            color: Theme.bgSurface
            border.color: Theme.borderColor
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        }
    }

    // One issue group: header, explanation and its font table.
    component IssueGroupCard: Rectangle {
        id: groupCard
        required property var modelData
        required property int index
        property real listHeight: 400
        readonly property var group: modelData
        readonly property bool collapsed: doctorModalRoot.isCollapsed(group.issueCode)
        readonly property var ticked: { doctorModalRoot.checkedPathsMap; return doctorModalRoot.checkedPaths(group) }
        readonly property int tickedCount: ticked.length
        readonly property bool allTicked: tickedCount === group.fonts.length
        readonly property real tableHeight: doctorModalRoot.tableHeight(collapsed, group.fonts.length,
                                                                          !collapsed && doctorModalRoot.expandedGroupCount === 1,
                                                                          listHeight, explanation.visible ? explanation.height : 0)
        objectName: "issueGroup_" + group.issueCode
        height: groupHeader.height + (collapsed ? 0 : explanation.height + 12 + tableHeight + 12)
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.color: Theme.borderColor
        clip: true

        Item {
            id: groupHeader
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            MouseArea { anchors.fill: parent; onClicked: doctorModalRoot.toggleCollapsed(groupCard.group.issueCode) }
            Row {
                anchors { left: parent.left; leftMargin: 12; right: groupButtons.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                spacing: 10
                KernovaIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: groupCard.collapsed ? "chevron_right" : "expand_more"; size: 20; iconColor: Theme.textMuted
                }
                Pill {
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "groupBadge"
                    text: groupCard.group.isFatal ? "FATAL" : "REPAIRABLE"
                    tint: groupCard.group.isFatal ? Theme.colorDanger : Theme.colorWarning
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 30 - 100 - 20
                    Text {
                        objectName: "groupTitle"
                        width: parent.width; elide: Text.ElideRight
                        text: groupCard.group.issueTitle; font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        objectName: "groupCode"
                        width: parent.width; elide: Text.ElideRight
                        text: groupCard.group.issueCode + "  •  " + Theme.counted(groupCard.group.fonts.length, "Font")
                        font.family: Theme.fontMono; font.pixelSize: 10; color: Theme.textMuted
                    }
                }
            }
            Row {
                id: groupButtons
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 8
                DoctorButton {
                    objectName: "healButton"
                    visible: groupCard.group.isRepairable
                    small: true; kind: "primary"; icon: "healing"
                    text: "Heal (" + groupCard.tickedCount + ")"
                    onClicked: doctorModalRoot.healGroup(groupCard.group)
                }
                DoctorButton {
                    objectName: "isolateButton"
                    small: true; kind: "danger"; icon: "shield"
                    text: "Isolate (" + groupCard.tickedCount + ")"
                    onClicked: doctorModalRoot.isolateGroup(groupCard.group)
                }
            }
        }

        Rectangle {
            id: explanation
            objectName: "explanation"
            visible: !groupCard.collapsed
            anchors { left: parent.left; right: parent.right; top: groupHeader.bottom; leftMargin: 12; rightMargin: 12 }
            height: explanationColumn.implicitHeight + 16
            radius: Theme.radiusMd
            color: Theme.bgSubtle
            Column {
                id: explanationColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                spacing: 4
                Text {
                    visible: text.length > 0
                    width: parent.width; wrapMode: Text.WordWrap
                    text: groupCard.group.fullExplanation; font.family: Theme.fontUi; font.pixelSize: 12; color: Theme.textSecondary
                }
                Text {
                    width: parent.width; wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: "Recommended Action: " + groupCard.group.prescription
                    font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.colorAccentText
                }
            }
        }

        Rectangle {
            id: table
            objectName: "fontTable"
            visible: !groupCard.collapsed
            anchors { left: parent.left; right: parent.right; top: explanation.bottom; leftMargin: 12; rightMargin: 12; topMargin: 12 }
            height: groupCard.tableHeight
            radius: Theme.radiusMd
            color: "transparent"
            border.color: Theme.borderColor
            clip: true
            readonly property real formatX: width * 0.42
            readonly property real pathX: width * 0.58
            readonly property real revealX: width - 64

            Rectangle {
                id: tableHeader
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 1 }
                height: 33
                color: Theme.bgSubtle
                TickBox {
                    objectName: "masterTick"
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    checked: groupCard.allTicked
                    partial: groupCard.tickedCount > 0
                    toolTip: groupCard.allTicked ? "Deselect All in Group" : "Select All in Group"
                    onToggled: doctorModalRoot.toggleAllChecked(groupCard.group)
                }
                HeaderText { objectName: "affectedHeader"; x: 40; width: table.formatX - 44
                             text: "AFFECTED FONT (" + groupCard.tickedCount + "/" + groupCard.group.fonts.length + ")" }
                HeaderText { x: table.formatX; width: table.pathX - table.formatX - 4; text: "STATUS / FORMAT" }
                HeaderText { x: table.pathX; width: table.revealX - table.pathX - 4; text: "FILE LOCATION ON DISK" }
                HeaderText { x: table.revealX; width: 60; text: "REVEAL" }
            }
            ListView {
                id: fontRows
                objectName: "fontRows"
                anchors { left: parent.left; right: parent.right; top: tableHeader.bottom; bottom: parent.bottom; margins: 1 }
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: groupCard.group.fonts
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    id: fontRow
                    required property var modelData
                    readonly property bool failed: modelData.healStatus === "FAILED"
                    objectName: "fontRow"
                    width: fontRows.width
                    height: 36
                    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.borderSubtle }
                    TickBox {
                        objectName: "fontTick"
                        anchors { left: parent.left; leftMargin: 9; verticalCenter: parent.verticalCenter }
                        checked: { doctorModalRoot.checkedPathsMap; return doctorModalRoot.isChecked(fontRow.modelData.filePath) }
                        onToggled: doctorModalRoot.setChecked(fontRow.modelData.filePath, !checked)
                    }
                    Text {
                        x: 39; width: table.formatX - 44
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: fontRow.modelData.family + " " + fontRow.modelData.style
                        font.family: Theme.fontUi; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.textPrimary
                    }
                    Row {
                        x: table.formatX - 1
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Pill { objectName: "formatBadge"; text: fontRow.modelData.format ? fontRow.modelData.format : "OTF"; tint: Theme.colorInfo }
                        Pill {
                            objectName: "failedBadge"
                            visible: fontRow.failed
                            text: "FAILED"
                            tint: Theme.colorDanger
                            toolTip: fontRow.modelData.failReason ? fontRow.modelData.failReason : "Repair failed. Check file lock or isolate font."
                        }
                        DoctorButton {
                            objectName: "flagButton"
                            visible: fontRow.failed
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22; kind: "danger"; icon: "flag"; small: true
                            toolTip: "Isolate to Quarantine Vault"
                            onClicked: doctorModalRoot.isolateFont(fontRow.modelData, groupCard.group.issueTitle)
                        }
                    }
                    Text {
                        id: pathText
                        objectName: "pathText"
                        x: table.pathX - 1; width: table.revealX - table.pathX - 8
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideMiddle
                        text: fontRow.modelData.filePath
                        font.family: Theme.fontMono; font.pixelSize: 11; color: Theme.textMuted
                        MouseArea { id: pathArea; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                        KernovaToolTip {
                            shown: pathArea.containsMouse
                            text: fontRow.modelData.filePath
                        }
                    }
                    DoctorButton {
                        objectName: "revealButton"
                        x: table.revealX + 4
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "flat"; small: true; icon: "folder_open"
                        toolTip: "Reveal in File Manager"
                        onClicked: doctorModalRoot.revealPath(fontRow.modelData.filePath)
                    }
                }
            }
        }
    }

    component HeaderText: Text {
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        font.family: Theme.fontUi; font.pixelSize: 10; font.weight: Font.Bold; font.letterSpacing: 0.5
        color: Theme.textMuted
    }

    // One duplicate cluster: the preferred copy and its redundant copies.
    component ClusterCard: Rectangle {
        id: clusterCard
        required property var modelData
        readonly property var cluster: modelData
        readonly property var redundant: cluster.redundantList ? cluster.redundantList : []
        objectName: "cluster_" + cluster.groupIndex
        height: clusterColumn.implicitHeight + 24
        radius: Theme.radiusLg
        color: Theme.bgSurface
        border.color: Theme.borderColor
        Column {
            id: clusterColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 8
            Item {
                width: parent.width; height: 32
                Column {
                    anchors { left: parent.left; right: keepButton.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    Text { width: parent.width; elide: Text.ElideRight
                           text: clusterCard.cluster.family + " " + clusterCard.cluster.style
                           font.family: Theme.fontUi; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.textPrimary }
                    Text { width: parent.width; elide: Text.ElideRight
                           text: clusterCard.cluster.totalCopies + " copies"
                           font.family: Theme.fontUi; font.pixelSize: 11; color: Theme.textMuted }
                }
                DoctorButton {
                    id: keepButton
                    objectName: "keepPreferredButton"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    small: true; icon: "inventory_2"
                    text: "Keep Preferred & Archive Redundant"
                    onClicked: doctorModalRoot.openConfirmCluster(clusterCard.cluster)
                }
            }
            CopyRow {
                width: parent.width
                preferred: true
                label: "PREFERRED"
                meta: clusterCard.cluster.preferredFormat + " • " + clusterCard.cluster.preferredSize
                path: clusterCard.cluster.preferredPath
                version: clusterCard.cluster.preferredVersion
                rawVersion: clusterCard.cluster.preferredRawVersion
            }
            Repeater {
                model: clusterCard.redundant
                delegate: CopyRow {
                    required property var modelData
                    required property int index
                    width: clusterColumn.width
                    label: "REDUNDANT"
                    meta: modelData.format + " • " + modelData.sizeFormatted
                    path: modelData.path
                    version: modelData.version
                    rawVersion: modelData.rawVersion
                    onMakePreferred: App.doctorCtrl.setPreferredDuplicate(clusterCard.cluster.groupIndex, index)
                }
            }
        }
    }

    component CopyRow: Rectangle {
        id: copy
        property bool preferred: false
        property string label
        property string meta
        property string path
        property string version
        property string rawVersion
        signal makePreferred()
        objectName: preferred ? "preferredRow" : "redundantRow"
        height: 44
        radius: Theme.radiusMd
        color: preferred ? Theme.colorSuccessBg : Theme.bgSubtle
        border.color: preferred ? Theme.colorSuccessBorder : Theme.borderSubtle
        Pill {
            id: copyBadge
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            width: 76
            text: copy.label
            tint: copy.preferred ? Theme.colorSuccess : Theme.colorWarning
        }
        Column {
            anchors { left: copyBadge.right; leftMargin: 10; right: copyRight.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
            Text { width: parent.width; elide: Text.ElideRight; text: copy.meta; font.family: Theme.fontUi; font.pixelSize: 11
                   font.weight: Font.DemiBold; color: Theme.textPrimary }
            Text { width: parent.width; elide: Text.ElideMiddle; text: copy.path; font.family: Theme.fontMono; font.pixelSize: 10
                   color: Theme.textMuted }
        }
        Row {
            id: copyRight
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 8
            Pill {
                objectName: "versionBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: doctorModalRoot.versionText(copy.version)
                toolTip: doctorModalRoot.versionTip(copy.rawVersion, copy.version)
                tint: Theme.colorInfo
            }
            TickBox {
                objectName: copy.preferred ? "preferredMark" : "makePreferredTick"
                anchors.verticalCenter: parent.verticalCenter
                checked: copy.preferred
                toolTip: copy.preferred ? "Preferred font (Kept in Library)" : "Click to set as Preferred font"
                onToggled: if (!copy.preferred) copy.makePreferred()
            }
            DoctorButton {
                objectName: "copyRevealButton"
                anchors.verticalCenter: parent.verticalCenter
                kind: "flat"; small: true; icon: "folder_open"
                toolTip: "Reveal in File Manager"
                onClicked: App.doctorCtrl.revealInExplorer(copy.path)
            }
        }
    }
}
