pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Kernova
import "Components"

// The start-up splash: the animated mascot, the current start-up step and a
// progress bar that never moves back. The shell gives it App.catalogModel, the
// program's palette (Theme, already in the user's theme) and App.splashGifSource.
Window {
    id: splash
    property int progress: App.catalogModel.startupProgress
    property real displayProgress: 0
    property string statusText: App.catalogModel.startupStatusText !== ""
                                ? App.catalogModel.startupStatusText : "Starting Kernova..."
    property bool fading: false
    // See-through corners and shadow, and the fade at the end, only where a
    // compositing manager draws them; elsewhere an opaque card that closes
    // at once (the shell sets it before the splash shows).
    property bool translucent: true
    // The animation is drawn on white; a dark theme gets the artwork in its
    // own colours instead.
    readonly property bool darkArtwork: Theme.isDark

    function startFadeOut() {
        if (fading)
            return
        fading = true
        progressAnimation.stop()
        displayProgress = 100
        if (translucent)
            fadeAnimation.start()
        else
            splash.close()
    }

    visible: true
    width: 712
    height: 322
    // Centred on its screen by the shell before it is shown.
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.SplashScreen
    color: translucent ? "transparent" : Theme.bgSurface
    title: "Kernova"

    onProgressChanged: {
        if (progress > displayProgress && !fading) {
            progressAnimation.stop()
            progressAnimation.to = progress
            progressAnimation.start()
        }
    }

    NumberAnimation {
        id: progressAnimation
        target: splash
        property: "displayProgress"
        duration: 140
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: fadeAnimation
        target: content
        property: "opacity"
        from: 1.0
        to: 0.0
        duration: 180
        easing.type: Easing.InOutQuad
        onFinished: splash.close()
    }

    Item {
        id: content
        anchors.fill: parent

        Rectangle {
            visible: splash.translucent
            anchors.fill: card
            anchors.margins: -3
            radius: 14
            color: Theme.dropShadow
        }

        Rectangle {
            id: card
            objectName: "splashCard"
            anchors.fill: parent
            anchors.margins: splash.translucent ? 6 : 0
            radius: splash.translucent ? 12 : 0
            color: Theme.bgSurface
            border.width: 1
            border.color: Theme.borderColor
            clip: true

            AnimatedImage {
                objectName: "splashAnimation"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                visible: !splash.darkArtwork
                // Only while it can be seen: a closed splash wakes nothing.
                playing: splash.visible && !splash.darkArtwork
                cache: true
                source: App.splashGifSource
            }

            // The same artwork drawn in the theme's colours where the bright
            // animation would glare: the mark bobbing between drifting
            // letterforms, laid out on the card as the animation is.
            LazyLoader {
                objectName: "splashDarkArtwork"
                anchors.fill: parent
                itemTakesWidth: true
                itemTakesHeight: true
                active: splash.darkArtwork
                sourceComponent: Item {
                    id: art
                    property real phase: 0
                    NumberAnimation on phase { // qmllint disable
                        from: 0
                        to: 2 * Math.PI
                        duration: 1280
                        loops: Animation.Infinite
                        running: splash.visible
                    }
                    function drift(k) { return 9 * Math.sin(phase + 1.2 * k) }

                    Rectangle {
                        x: 302
                        y: 58 + 7 * Math.sin(art.phase)
                        width: 96
                        height: 96
                        radius: 22
                        color: Theme.colorAccent
                        Text {
                            x: 26
                            y: 74 - baselineOffset
                            text: "K"
                            font.family: "DejaVu Sans"
                            font.bold: true
                            font.pixelSize: 64
                            color: Theme.colorWhite
                        }
                    }
                    Text {
                        x: 296
                        y: 222 - baselineOffset
                        text: "Kernova"
                        font.family: "DejaVu Sans"
                        font.bold: true
                        font.pixelSize: 26
                        color: Theme.textPrimary
                    }
                    Repeater {
                        model: [{ t: "Aa", x: 120, y: 120 }, { t: "&", x: 520, y: 110 },
                                { t: "g", x: 190, y: 210 }, { t: "Q", x: 600, y: 205 }]
                        Text {
                            textFormat: Text.PlainText
                            required property var modelData
                            required property int index
                            x: modelData.x
                            y: modelData.y + art.drift(index + 1) - baselineOffset
                            text: modelData.t
                            font.family: "DejaVu Serif"
                            font.pixelSize: 40
                            color: Theme.textDisabled
                        }
                    }
                }
            }

            Timer {
                interval: 50
                running: true
                onTriggered: statusLoader.active = true
            }

            LazyLoader {
                id: statusLoader
                itemTakesWidth: true
                active: false
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottom: track.top
                anchors.bottomMargin: 7
                sourceComponent: Row {
                    Text {
                        textFormat: Text.PlainText
                        width: card.width - 60 - 32
                        text: splash.statusText
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        color: Theme.textMuted
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: 60
                        horizontalAlignment: Text.AlignRight
                        text: Math.round(Math.max(0, Math.min(100, splash.displayProgress))) + "%"
                        font.family: Theme.fontUi
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: Theme.colorAccent
                    }
                }
            }

            Rectangle {
                id: track
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 3
                color: Theme.borderSubtle

                Rectangle {
                    height: parent.height
                    color: Theme.colorAccent
                    width: parent.width * Math.max(0, Math.min(100, splash.displayProgress)) / 100
                    Behavior on width {
                        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }
}
