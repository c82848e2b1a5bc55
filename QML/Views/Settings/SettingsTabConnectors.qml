pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import Kernova

// The "Host Connectors" tab: whether the loopback bridge for the connector
// plug-ins runs, and the design applications found on this machine with
// their auto-activation switches and plug-in actions. Everything shown is
// bound to the connector and settings controllers; every action is a call
// on one of them.
Column {
    id: tabConnectorsRoot
    objectName: "tabConnectorsRoot"
    property var modalRoot: null
    // The types whose connector is a plug-in file put into a folder.
    readonly property var pluginTypes: ["ai", "ps", "id", "ae", "corel"]
    readonly property var hostApps: App.hostConnectorCtrl.installedHostApps

    width: parent ? parent.width : 900
    spacing: 16

    // --- Header
    Item {
        width: parent.width
        height: rescanButton.height
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: "Host Application Connectors"
            font.family: Theme.fontUi
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        SettingsButton {
            id: rescanButton
            objectName: "rescanButton"
            anchors.right: parent.right
            label: App.hostConnectorCtrl.isScanningHosts ? "Scanning Apps..." : "Rescan Applications"
            enabled: !App.hostConnectorCtrl.isScanningHosts
            onClicked: App.hostConnectorCtrl.scanInstalledHosts()
        }
    }

    // --- The bridge
    SettingsCard {
        Item {
            width: parent.width
            height: Math.max(bridgeText.implicitHeight, bridgeButtons.height)
            Column {
                id: bridgeText
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    text: "Background Application Bridge"
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "bridgeStatusText"
                    text: App.settingsCtrl.isIpcRunning
                          ? "Active · " + App.settingsCtrl.connectedClients + " Application(s) Connected"
                          : "Inactive"
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    color: App.settingsCtrl.isIpcRunning ? Theme.colorSuccess : Theme.colorDanger
                }
            }
            Row {
                id: bridgeButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SettingsButton {
                    objectName: "checkStatusButton"
                    label: "Check Status"
                    onClicked: App.settingsCtrl.testPing()
                }
                SettingsButton {
                    objectName: "restartBridgeButton"
                    label: "Restart"
                    onClicked: App.settingsCtrl.restartIpcServer()
                }
            }
        }
    }

    // --- The applications
    Text {
        textFormat: Text.PlainText
        objectName: "hostListHeader"
        text: "Detected Applications & Plugins (" + tabConnectorsRoot.hostApps.length + " found)"
        font.family: Theme.fontUi
        font.pixelSize: 13
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    // An empty list says what was looked for and how to look again.
    Text {
        textFormat: Text.PlainText
        objectName: "noHostsHint"
        visible: tabConnectorsRoot.hostApps.length === 0
        width: parent.width
        wrapMode: Text.WordWrap
        text: App.hostConnectorCtrl.hostSearchHint
        font.family: Theme.fontUi
        font.pixelSize: 12
        lineHeight: 1.3
        color: Theme.textSecondary
    }

    Rectangle {
        width: parent.width
        height: hostList.implicitHeight + (hostRepeater.count > 0 ? 8 : 0)
        visible: hostRepeater.count > 0
        radius: 8
        color: Theme.bgSurface
        border.color: Theme.borderColor

        Column {
            id: hostList
            x: 14
            y: 4
            width: parent.width - 28

            Repeater {
                id: hostRepeater
                objectName: "hostRepeater"
                model: tabConnectorsRoot.hostApps

                delegate: Item {
                    id: hostRow
                    required property var modelData
                    required property int index
                    readonly property string appType: modelData.appType
                    readonly property string version: modelData.version
                    readonly property string pluginDir: modelData.pluginDir
                    readonly property bool isInstalled: modelData.isInstalled === true
                    readonly property bool isConnected: modelData.isConnected === true
                    readonly property bool isPluginType: tabConnectorsRoot.pluginTypes.indexOf(appType) >= 0
                    readonly property bool installing: App.hostConnectorCtrl.isInstallingPlugin
                                                       && App.hostConnectorCtrl.installingHostKey === appType + "_" + version
                    readonly property bool drawvaneUp: appType === "drawvane"
                                                       && (isConnected || App.hostConnectorCtrl.drawvaneRunning)
                    // Removal asks first, in the row itself.
                    property bool confirmingRemoval: false
                    objectName: "hostRow_" + appType + "_" + version
                    width: hostList.width
                    height: 52

                    Text {
                        textFormat: Text.PlainText
                        objectName: "hostName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 230
                        text: hostRow.modelData.appName
                        elide: Text.ElideRight
                        font.family: Theme.fontUi
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }

                    Row {
                        objectName: "autoActivateRow"
                        x: 250
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        visible: (hostRow.isInstalled || hostRow.isConnected) && !hostRow.confirmingRemoval
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Auto-Activate"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        KernovaSwitch {
                            objectName: "autoActivateSwitch"
                            anchors.verticalCenter: parent.verticalCenter
                            Component.onCompleted: checked = App.hostConnectorCtrl.isAutoActivateEnabled(hostRow.appType)
                            onToggled: newState => App.hostConnectorCtrl.setAutoActivateEnabled(hostRow.appType, newState)
                        }
                    }

                    Row {
                        objectName: "confirmRemovalRow"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        visible: hostRow.confirmingRemoval
                        Text {
                            textFormat: Text.PlainText
                            objectName: "confirmRemovalText"
                            anchors.verticalCenter: parent.verticalCenter
                            // Beside the name, on two lines when one is too short.
                            width: Math.min(implicitWidth, hostRow.width - 250 - keepButton.width
                                            - removeButton.width - 2 * parent.spacing)
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: "Remove the Kernova connector from " + hostRow.modelData.appName + "?"
                            font.family: Theme.fontUi
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                        SettingsButton {
                            id: keepButton
                            objectName: "cancelRemovalButton"
                            label: "Keep"
                            onClicked: hostRow.confirmingRemoval = false
                        }
                        SettingsButton {
                            id: removeButton
                            objectName: "confirmRemovalButton"
                            primary: true
                            label: "Remove"
                            onClicked: {
                                hostRow.confirmingRemoval = false
                                if (!hostRow.installing)
                                    App.hostConnectorCtrl.uninstallConnector(hostRow.appType, hostRow.version, hostRow.pluginDir)
                            }
                        }
                    }

                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        visible: !hostRow.confirmingRemoval

                        SettingsButton {
                            id: installButton
                            objectName: "installButton"
                            visible: hostRow.isPluginType
                            primary: !hostRow.isInstalled && !hostRow.installing
                            label: hostRow.installing ? "Syncing..." : (hostRow.isInstalled ? "Reinstall" : "Install Plugin")
                            opacity: hostRow.installing ? 0.6 : 1
                            onClicked: {
                                if (!hostRow.installing)
                                    App.hostConnectorCtrl.installConnector(hostRow.appType, hostRow.version, hostRow.pluginDir)
                            }
                            // While this row installs, clicks stop here.
                            MouseArea {
                                anchors.fill: parent
                                visible: hostRow.installing
                                cursorShape: Qt.WaitCursor
                            }
                        }

                        Rectangle {
                            objectName: "folderButton"
                            visible: hostRow.isPluginType
                            width: Theme.btnHeightMd
                            height: Theme.btnHeightMd
                            radius: Theme.btnRadius
                            color: folderArea.containsMouse ? Theme.btnSecondaryHover : Theme.btnSecondaryBg
                            border.color: Theme.borderColor
                            KernovaIcon {
                                anchors.centerIn: parent
                                name: "folder_open"
                                size: 16
                            }
                            MouseArea {
                                id: folderArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: App.hostConnectorCtrl.openPluginFolder(hostRow.pluginDir)
                            }
                            KernovaToolTip {
                                shown: folderArea.containsMouse
                                text: "Open Plugin Folder"
                                delay: 350
                            }
                        }

                        Rectangle {
                            objectName: "removeButton"
                            visible: hostRow.isPluginType && hostRow.isInstalled
                            width: Theme.btnHeightMd
                            height: Theme.btnHeightMd
                            radius: Theme.btnRadius
                            color: removeArea.containsMouse ? Theme.colorDangerBg : Theme.btnSecondaryBg
                            border.color: removeArea.containsMouse ? Theme.colorDangerBorder : Theme.borderColor
                            KernovaIcon {
                                anchors.centerIn: parent
                                name: "delete_outline"
                                size: 16
                                iconColor: removeArea.containsMouse ? Theme.colorDanger : Theme.textSecondary
                            }
                            MouseArea {
                                id: removeArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: hostRow.installing ? Qt.WaitCursor : Qt.PointingHandCursor
                                onClicked: {
                                    if (!hostRow.installing)
                                        hostRow.confirmingRemoval = true
                                }
                            }
                            KernovaToolTip {
                                shown: removeArea.containsMouse
                                text: "Uninstall Plugin"
                                delay: 350
                            }
                        }

                        SettingsButton {
                            objectName: "inspectButton"
                            visible: hostRow.appType === "affinity" || hostRow.drawvaneUp
                            label: "Inspect Fonts"
                            onClicked: App.hostConnectorCtrl.requestInspectMissingFonts()
                        }

                        SettingsButton {
                            objectName: "openDrawvaneButton"
                            visible: hostRow.appType === "drawvane" && !hostRow.drawvaneUp
                            label: "Open Drawvane"
                            onClicked: App.hostConnectorCtrl.launchDrawvane()
                        }
                    }

                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.borderColor
                        visible: hostRow.index < hostRepeater.count - 1
                    }
                }
            }
        }
    }
}
