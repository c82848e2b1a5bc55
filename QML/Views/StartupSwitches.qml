import QtQuick
import Kernova

// The timers of the view-opening switches of the command line: each view
// is asked for a moment after the window opens, the detail view only once
// the catalogue has loaded.
Item {
    id: switches

    property var requests: App.commandLine.startupViewRequests([])
    property bool detailPending: false

    // The views the switches open: the window shows them.
    signal detailDue(var d)
    signal doctorDue(var d)
    signal matcherViewDue()
    signal compareViewDue()
    signal settingsDue(var tab)
    signal tagManagerDue()

    // The row a detail switch asks for.
    function resolveDetailRow(d) {
        var row = d.row
        if (row < 0 && d.family.length > 0) {
            row = App.catalogModel.findFontByFamily(d.family)
        }
        if (row < 0) {
            if (d.tab === 1 || d.tab === 2) {
                row = Math.max(0, App.catalogModel.findFirstVariableFont())
            } else {
                row = 0
            }
        }
        return row
    }

    function runMatcher(m) {
        switches.matcherViewDue()
        if (m.image.length > 0)
            App.matcherCtrl.loadDroppedImage(m.image)
        if (m.step > 1) {
            if (App.matcherCtrl.hasImage)
                App.matcherCtrl.performSegmentation()
            if (m.step === 4) {
                App.matcherCtrl.distributeWord("DESIGN")
                App.matcherCtrl.startMatching()
            } else {
                App.matcherCtrl.currentStep = m.step
            }
        }
    }

    function runCompare(c) {
        if (App.compareCtrl.fontCount < 2 && App.catalogModel.totalCount >= 2) {
            var rows = App.catalogModel.totalCount >= 3 ? [0, 1, 2] : [0, 1]
            for (var i = 0; i < rows.length; ++i) {
                var details = App.catalogModel.getFontDetails(rows[i])
                if (details && details.filePath)
                    App.compareCtrl.addFont(details.filePath, details.family, details.subfamily ? details.subfamily : "")
            }
        }
        if (c.mode.length > 0)
            App.compareCtrl.layoutMode = c.mode
        switches.compareViewDue()
    }

    // The family a detail switch names is looked up in the catalogue, so the
    // switch waits for the first load however long it takes.
    Timer {
        id: detailSwitchTimer
        interval: 1500
        onTriggered: {
            if (App.catalogModel.isStartupComplete)
                switches.detailDue(switches.requests.detail)
            else
                switches.detailPending = true
        }
    }
    Connections {
        target: App.catalogModel
        enabled: switches.detailPending
        function onIsStartupCompleteChanged() {
            if (!App.catalogModel.isStartupComplete)
                return
            switches.detailPending = false
            switches.detailDue(switches.requests.detail)
        }
    }
    Timer {
        id: doctorSwitchTimer
        interval: 500
        onTriggered: switches.doctorDue(switches.requests.doctor)
    }
    Timer {
        id: matcherSwitchTimer
        interval: 500
        onTriggered: switches.runMatcher(switches.requests.matcher)
    }
    Timer {
        id: compareSwitchTimer
        interval: 600
        onTriggered: switches.runCompare(switches.requests.compare)
    }
    Timer {
        id: settingsSwitchTimer
        interval: 1800
        onTriggered: {
            console.log("Auto-opening settings modal to tab: " + switches.requests.settings.tab)
            switches.settingsDue(switches.requests.settings.tab)
        }
    }
    Timer {
        id: missingFontsSwitchTimer
        interval: 500
        onTriggered: App.hostConnectorCtrl.missingModalVisible = true
    }

    Timer {
        id: tagManagerSwitchTimer
        interval: 500
        onTriggered: switches.tagManagerDue()
    }

    function arm(req) {
        requests = req
        if (req.detail) detailSwitchTimer.start()
        if (req.doctor) doctorSwitchTimer.start()
        if (req.matcher) matcherSwitchTimer.start()
        if (req.compare) compareSwitchTimer.start()
        if (req.settings) settingsSwitchTimer.start()
        if (req.missingFonts) missingFontsSwitchTimer.start()
        if (req.tagManager) tagManagerSwitchTimer.start()
    }
}
