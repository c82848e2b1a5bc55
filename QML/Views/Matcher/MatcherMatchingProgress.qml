import QtQuick
import "../../Components"
import Kernova

// What the matcher shows while a run goes on: a magnifier over the sample's
// letters in turn, the run's status and progress, and a button that
// cancels it.
Item {
    id: progressView
    objectName: "progressView"
    visible: App.matcherCtrl.isMatching
    property var letters: {
        var out = []
        var glyphs = App.matcherCtrl.extractedGlyphs
        for (var i = 0; i < glyphs.length; ++i) {
            var c = String(glyphs[i].character || "").trim()
            if (c.length > 0)
                out.push(c)
        }
        if (out.length === 0) {
            var word = App.matcherCtrl.predictedWord
            for (var j = 0; j < word.length; ++j)
                if (word[j].trim().length > 0)
                    out.push(word[j])
        }
        return out.length > 0 ? out : ["A", "g", "R", "Q", "&", "f", "k", "W", "S", "B", "y"]
    }
    property int letterIndex: 0
    Timer {
        interval: 650
        repeat: true
        running: progressView.visible
        onTriggered: progressView.letterIndex = (progressView.letterIndex + 1) % progressView.letters.length
    }
    Column {
        anchors.centerIn: parent
        spacing: 16
        width: Math.min(520, progressView.width - 60)
        Item {
            width: 120; height: 120
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                radius: width / 2
                color: Theme.bgSurface
                border.color: Theme.colorAccent
                border.width: 3
                Text {
                    objectName: "magnifierLetter"
                    anchors.centerIn: parent
                    text: progressView.letters[progressView.letterIndex % progressView.letters.length]
                    font.family: Theme.fontUi
                    font.pixelSize: 54
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
            }
            Rectangle {
                width: 12; height: 44; radius: 6
                color: Theme.colorAccent
                x: parent.width - 18; y: parent.height - 12
                rotation: -45
                transformOrigin: Item.Top
            }
        }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Analyzing Font Visual Signatures..."
               font.family: Theme.fontUi; font.pixelSize: 18; font.weight: Font.Bold; color: Theme.textPrimary }
        Text { objectName: "matchStatus"; width: parent.width; horizontalAlignment: Text.AlignHCenter
               text: App.matcherCtrl.matchStatusText; font.family: Theme.fontUi; font.pixelSize: 12
               color: Theme.textSecondary; elide: Text.ElideMiddle }
        Rectangle {
            width: parent.width; height: 8; radius: 4; color: Theme.bgSubtle
            Rectangle {
                objectName: "matchProgressBar"
                width: parent.width * Math.max(0, Math.min(100, App.matcherCtrl.matchProgress)) / 100
                height: parent.height; radius: 4; color: Theme.colorAccent
                Behavior on width { NumberAnimation { duration: 150 } }
            }
        }
        KernovaSmallButton {
            objectName: "cancelSearch"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel Search"
            onClicked: App.matcherCtrl.cancelMatching()
        }
    }
}
