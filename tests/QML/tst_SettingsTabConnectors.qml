import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import "../../QML/Views/Settings"
import Kernova

// The Host Connectors tab against stand-ins of the connector and settings
// controllers: the rescan button, the bridge line, and which buttons each
// kind of application row shows.
Item {
    id: scene
    width: 1100
    height: 900

    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool isScanningHosts: false
        property var installedHostApps: []
        property bool isInstallingPlugin: false
        property string installingHostKey: ""
        property bool drawvaneRunning: false
        property string hostSearchHint: "Kernova looks in Wine prefixes. Rescan Applications looks again."
        property var calls: []
        property var autoActivate: ({ "affinity": false })
        function record(call) { calls = calls.concat([call]) }
        function scanInstalledHosts() { record("scan") }
        function isAutoActivateEnabled(appType) { return autoActivate[appType] !== false }
        function setAutoActivateEnabled(appType, enabled) { record("auto " + appType + " " + enabled) }
        function installConnector(appType, version, pluginDir) { record("install " + appType + " " + version + " " + pluginDir); return true }
        function uninstallConnector(appType, version, pluginDir) { record("uninstall " + appType + " " + version + " " + pluginDir); return true }
        function openPluginFolder(pluginDir) { record("open " + pluginDir) }
        function requestInspectMissingFonts() { record("inspect") }
        function launchDrawvane() { record("launch"); return true }
    }

    Program.FontSettingsController {
        id: settingsCtrl
        property bool isIpcRunning: true
        property int connectedClients: 2
        property var calls: []
        function testPing() { calls = calls.concat(["ping"]) }
        function restartIpcServer() { calls = calls.concat(["restart"]); isIpcRunning = true }
    }

    SettingsTabConnectors { id: tab; width: 1000 }

    TestCase {
        name: "SettingsTabConnectors"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children !== undefined ? item.children : []
            for (var i = 0; i < kids.length; ++i) {
                var found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }
        function app(appType, appName, version, installed, connected) {
            return { appType: appType, appName: appName, version: version, isInstalled: installed,
                     isConnected: connected, pluginDir: "/prefix/" + appType + version + "/Plug-ins" }
        }
        function row(appType, version) {
            // The rows' buttons are placed by positioners before they take clicks.
            waitForRendering(tab)
            var found = findByName(tab, "hostRow_" + appType + "_" + version)
            verify(found !== null, "row " + appType + " " + version)
            return found
        }
        // The names of the row's visible buttons and switch, in order.
        function shown(r) {
            var names = ["autoActivateRow", "installButton", "folderButton", "removeButton", "inspectButton",
                         "openDrawvaneButton"]
            var out = []
            for (var i = 0; i < names.length; ++i)
                if (findByName(r, names[i]).visible)
                    out.push(names[i])
            return out.join(",")
        }

        function init() {
            hostConnectorCtrl.isScanningHosts = false
            hostConnectorCtrl.installedHostApps = []
            hostConnectorCtrl.isInstallingPlugin = false
            hostConnectorCtrl.installingHostKey = ""
            hostConnectorCtrl.drawvaneRunning = false
            hostConnectorCtrl.calls = []
            settingsCtrl.isIpcRunning = true
            settingsCtrl.connectedClients = 2
            settingsCtrl.calls = []
        }

        function test_rescanButtonWhileAScanRuns() {
            var button = findByName(tab, "rescanButton")
            compare(button.label, "Rescan Applications")
            mouseClick(button)
            compare(hostConnectorCtrl.calls, ["scan"])
            hostConnectorCtrl.isScanningHosts = true
            compare(button.label, "Scanning Apps...")
            verify(!button.enabled)
            mouseClick(button)
            compare(hostConnectorCtrl.calls, ["scan"], "a click during a scan does nothing")
        }

        function test_emptyListShowsTheCountAndNoRows() {
            compare(findByName(tab, "hostListHeader").text, "Detected Applications & Plugins (0 found)")
            compare(findByName(tab, "hostRepeater").count, 0)
            // Not a bare count: what is looked for, and how to look again.
            var hint = findByName(tab, "noHostsHint")
            verify(hint.visible)
            compare(hint.text, hostConnectorCtrl.hostSearchHint)
            hostConnectorCtrl.installedHostApps = [app("ai", "Adobe Illustrator 2025", "2025", true, false)]
            verify(!hint.visible)
        }

        function test_rowsShowTheirButtons_data() {
            return [
                { tag: "Photoshop 2024 without its plug-in", app: app("ps", "Adobe Photoshop 2024", "2024", false, false),
                  running: false, shown: "installButton,folderButton", install: "Install Plugin" },
                { tag: "Illustrator with its plug-in", app: app("ai", "Adobe Illustrator 2025", "2025", true, false),
                  running: false, shown: "autoActivateRow,installButton,folderButton,removeButton", install: "Reinstall" },
                { tag: "connected Photoshop without a plug-in file", app: app("ps", "Adobe Photoshop 2026", "2026", false, true),
                  running: false, shown: "autoActivateRow,installButton,folderButton", install: "Install Plugin" },
                { tag: "Affinity", app: app("affinity", "Affinity", "2", false, true),
                  running: false, shown: "autoActivateRow,inspectButton" },
                { tag: "Drawvane not running", app: app("drawvane", "Drawvane", "1", false, false),
                  running: false, shown: "openDrawvaneButton" },
                { tag: "Drawvane running", app: app("drawvane", "Drawvane", "1", false, false),
                  running: true, shown: "inspectButton" },
                { tag: "Drawvane connected", app: app("drawvane", "Drawvane", "1", false, true),
                  running: false, shown: "autoActivateRow,inspectButton" }
            ]
        }
        function test_rowsShowTheirButtons(data) {
            hostConnectorCtrl.drawvaneRunning = data.running
            hostConnectorCtrl.installedHostApps = [data.app]
            compare(findByName(tab, "hostListHeader").text, "Detected Applications & Plugins (1 found)")
            var r = row(data.app.appType, data.app.version)
            compare(findByName(r, "hostName").text, data.app.appName)
            compare(shown(r), data.shown)
            if (data.install !== undefined)
                compare(findByName(r, "installButton").label, data.install)
        }

        function test_drawvaneButtonsSwapOnceItRuns() {
            hostConnectorCtrl.installedHostApps = [app("drawvane", "Drawvane", "1", false, false)]
            var r = row("drawvane", "1")
            mouseClick(findByName(r, "openDrawvaneButton"))
            compare(hostConnectorCtrl.calls, ["launch"])
            hostConnectorCtrl.drawvaneRunning = true
            compare(shown(r), "inspectButton")
            mouseClick(findByName(r, "inspectButton"))
            compare(hostConnectorCtrl.calls, ["launch", "inspect"])
        }

        function test_rowActionsCallTheControllerWithTheRecord() {
            hostConnectorCtrl.installedHostApps = [app("ai", "Adobe Illustrator 2025", "2025", true, false),
                                                   app("affinity", "Affinity", "2", false, true)]
            var r = row("ai", "2025")
            mouseClick(findByName(r, "installButton"))
            mouseClick(findByName(r, "folderButton"))
            mouseClick(findByName(r, "removeButton"))
            compare(hostConnectorCtrl.calls.length, 2, "removal asks first")
            compare(findByName(r, "confirmRemovalText").text, "Remove the Kernova connector from Adobe Illustrator 2025?")
            // At the width the preferences window gives the list, the
            // question is shown whole.
            tab.width = 710
            verify(!findByName(r, "confirmRemovalText").truncated, "the question is shown whole")
            tab.width = 1000
            mouseClick(findByName(r, "confirmRemovalButton"))
            verify(!findByName(r, "confirmRemovalRow").visible)
            // The switch starts from the controller's answer and writes the new state.
            var affinitySwitch = findByName(row("affinity", "2"), "autoActivateSwitch")
            verify(!affinitySwitch.checked)
            verify(findByName(r, "autoActivateSwitch").checked)
            mouseClick(affinitySwitch)
            compare(hostConnectorCtrl.calls, ["install ai 2025 /prefix/ai2025/Plug-ins", "open /prefix/ai2025/Plug-ins",
                                              "uninstall ai 2025 /prefix/ai2025/Plug-ins", "auto affinity true"])
        }

        function test_keepingTheConnectorRemovesNothing() {
            hostConnectorCtrl.installedHostApps = [app("id", "Adobe InDesign 2024", "2024", true, false)]
            var r = row("id", "2024")
            mouseClick(findByName(r, "removeButton"))
            verify(findByName(r, "confirmRemovalRow").visible)
            verify(!findByName(r, "removeButton").visible)
            mouseClick(findByName(r, "cancelRemovalButton"))
            verify(!findByName(r, "confirmRemovalRow").visible)
            verify(findByName(r, "removeButton").visible)
            compare(hostConnectorCtrl.calls, [])
        }

        function test_onlyTheInstallingRowShowsSyncing() {
            hostConnectorCtrl.installedHostApps = [app("ai", "Adobe Illustrator 2025", "2025", true, false),
                                                   app("ai", "Adobe Illustrator 2024", "2024", false, false)]
            hostConnectorCtrl.installingHostKey = "ai_2025"
            hostConnectorCtrl.isInstallingPlugin = true
            var installing = row("ai", "2025")
            var other = row("ai", "2024")
            compare(findByName(installing, "installButton").label, "Syncing...")
            compare(findByName(other, "installButton").label, "Install Plugin")
            mouseClick(findByName(installing, "installButton"))
            mouseClick(findByName(installing, "removeButton"))
            compare(hostConnectorCtrl.calls, [], "the installing row ignores install and remove clicks")
            mouseClick(findByName(installing, "folderButton"))
            mouseClick(findByName(other, "installButton"))
            compare(hostConnectorCtrl.calls, ["open /prefix/ai2025/Plug-ins", "install ai 2024 /prefix/ai2024/Plug-ins"])
            hostConnectorCtrl.isInstallingPlugin = false
            compare(findByName(installing, "installButton").label, "Reinstall")
        }

        function test_bridgeLineFollowsTheService() {
            var status = findByName(tab, "bridgeStatusText")
            compare(status.text, "Active · 2 Application(s) Connected")
            settingsCtrl.isIpcRunning = false
            compare(status.text, "Inactive")
            mouseClick(findByName(tab, "checkStatusButton"))
            mouseClick(findByName(tab, "restartBridgeButton"))
            compare(settingsCtrl.calls, ["ping", "restart"])
            compare(status.text, "Active · 2 Application(s) Connected")
        }
    }
}
