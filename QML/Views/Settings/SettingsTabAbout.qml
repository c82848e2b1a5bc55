pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import "../.."
import "../../Components"
import "../ThirdPartyNoticesData.js" as Notices
import Kernova

// The "About & Legal" tab: the program's version and purpose, the licences
// folder, and the notices of the third-party software it links and ships.
Column {
    id: tabAboutRoot
    objectName: "tabAboutRoot"
    property var modalRoot: null
    // The settings window's notices when it has them, else the built-in text.
    property string windowNotices: modalRoot ? modalRoot.thirdPartyNoticesText : ""
    property string builtInNotices: Notices.notices
    readonly property string thirdPartyNoticesText: windowNotices.length > 0 ? windowNotices : builtInNotices
    readonly property var footerLinks: [
        { label: "FreeType Project", url: "https://freetype.org" },
        { label: "Qt Project", url: "https://www.qt.io" },
        { label: "HarfBuzz", url: "https://harfbuzz.github.io" }
    ]

    width: parent ? parent.width : 900
    spacing: 16

    Text {
        textFormat: Text.PlainText
        text: "About & Legal Information"
        font.family: Theme.fontUi
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    SettingsCard {
        Row {
            spacing: 10
            // The product logo, drawn for the surface it sits on.
            Image {
                objectName: "productLogo"
                anchors.verticalCenter: parent.verticalCenter
                source: Theme.isSurfaceDark ? "qrc:/Assets/Icons/Kernova_white.svg" : "qrc:/Assets/Icons/Kernova.svg"
                height: 32
                width: Math.round(32 * 595.9 / 157.5)
                sourceSize.width: 596
                sourceSize.height: 158
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: versionText.implicitWidth + 14
                height: 20
                radius: 10
                color: Theme.bgSubtle
                border.color: Theme.borderColor
                Text {
                    id: versionText
                    objectName: "versionBadge"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "v" + App.settingsCtrl.currentAppVersion
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    color: Theme.textMuted
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            text: "Next-Generation Standalone Typography Manager & Font Hub for Linux"
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textMuted
        }
        Rectangle { width: parent.width; height: 1; color: Theme.borderColor }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            lineHeight: 1.4
            text: "High-performance typography manager built for the Linux desktop, instant font activation, and effortless library organization."
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textPrimary
        }
        SettingsButton {
            objectName: "openLicensesButton"
            label: "Open Licenses Folder"
            onClicked: if (tabAboutRoot.modalRoot) tabAboutRoot.modalRoot.openLicensesFolder()
        }
    }

    SettingsCard {
        title: "Open Source & Third-Party Software Attributions"
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Kernova is dynamically linked against the Qt 6 GUI toolkit (LGPLv3) and uses FreeType, HarfBuzz, FriBidi, fontconfig, SQLite and other permissive open-source libraries. In accordance with Section 4 of the LGPLv3, you are permitted to replace the Qt shared libraries with custom or modified versions. The full notices and copyright declarations are documented below."
            font.family: Theme.fontUi
            font.pixelSize: 11
            color: Theme.textPrimary
        }
        Rectangle {
            width: parent.width
            height: 220
            radius: 6
            color: Theme.bgSubtle
            border.color: Theme.borderColor
            Flickable {
                id: noticesScroll
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: noticesText.implicitHeight
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                TextEdit {
                    id: noticesText
                    objectName: "noticesText"
                    width: noticesScroll.width - 12
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: tabAboutRoot.thirdPartyNoticesText.length > 0 ? tabAboutRoot.thirdPartyNoticesText
                                                                        : "Loading third-party notices..."
                    font.family: "monospace"
                    font.pixelSize: 10
                    color: Theme.textPrimary
                }
            }
        }
        Row {
            spacing: 6
            Repeater {
                model: tabAboutRoot.footerLinks
                delegate: Row {
                    id: footerItem
                    required property var modelData
                    required property int index
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        visible: footerItem.index > 0
                        text: "·"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        color: Theme.textMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "footerLink" + footerItem.index
                        text: footerItem.modelData.label
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        color: linkArea.containsMouse ? Theme.colorAccent : Theme.textMuted
                        MouseArea {
                            id: linkArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: App.settingsCtrl.openUrl(footerItem.modelData.url)
                        }
                    }
                }
            }
        }
    }
}
