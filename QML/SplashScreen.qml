import QtQuick
import QtQuick.Window

// The start-up splash: the animated mascot, the current start-up step and a
// progress bar that never moves back. Works without catalogModel, Theme or
// splashGifSource.
Window {
    id: splash

    readonly property bool hasModel: typeof catalogModel !== "undefined" && catalogModel !== null
    readonly property bool hasTheme: typeof Theme !== "undefined" && Theme !== null
    property int progress: hasModel ? catalogModel.startupProgress : 0
    property real displayProgress: 0
    property string statusText: hasModel && catalogModel.startupStatusText !== ""
                                ? catalogModel.startupStatusText : "Starting Kernova..."
    property bool fading: false

    function token(name, fallback) {
        return hasTheme && Theme[name] !== undefined ? Theme[name] : fallback
    }

    function startFadeOut() {
        if (fading)
            return
        fading = true
        progressAnimation.stop()
        displayProgress = 100
        fadeAnimation.start()
    }

    visible: true
    width: 712
    height: 322
    // Centred on its screen by the shell before it is shown.
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.SplashScreen
    color: "transparent"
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
            anchors.fill: card
            anchors.margins: -3
            radius: 14
            color: splash.token("dropShadow", Qt.rgba(0, 0, 0, 0.08))
        }

        Rectangle {
            id: card
            anchors.fill: parent
            anchors.margins: 6
            radius: 12
            color: splash.token("bgSurface", "#ffffff")
            border.width: 1
            border.color: splash.token("borderColor", "#e2e8f0")
            clip: true

            AnimatedImage {
                objectName: "splashAnimation"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                // Only while it can be seen: a closed splash wakes nothing.
                playing: splash.visible
                cache: true
                source: typeof splashGifSource !== "undefined" && splashGifSource !== ""
                        ? splashGifSource : "qrc:/Assets/splash-screen.gif"
            }

            Timer {
                interval: 50
                running: true
                onTriggered: statusLoader.active = true
            }

            Loader {
                id: statusLoader
                active: false
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottom: track.top
                anchors.bottomMargin: 7
                sourceComponent: Row {
                    Text {
                        width: card.width - 60 - 32
                        text: splash.statusText
                        font.family: splash.token("fontUi", "Plus Jakarta Sans")
                        font.pixelSize: 10
                        color: splash.token("textMuted", "#64748b")
                        elide: Text.ElideRight
                    }
                    Text {
                        width: 60
                        horizontalAlignment: Text.AlignRight
                        text: Math.round(Math.max(0, Math.min(100, splash.displayProgress))) + "%"
                        font.family: splash.token("fontUi", "Plus Jakarta Sans")
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: splash.token("colorAccent", "#ff6b00")
                    }
                }
            }

            Rectangle {
                id: track
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 3
                color: splash.token("borderSubtle", "#eef2f7")

                Rectangle {
                    height: parent.height
                    color: splash.token("colorAccent", "#ff6b00")
                    width: parent.width * Math.max(0, Math.min(100, splash.displayProgress)) / 100
                    Behavior on width {
                        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }
}
