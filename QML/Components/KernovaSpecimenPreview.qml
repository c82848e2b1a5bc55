pragma ComponentBehavior: Bound

import QtQuick
import ".."
import Kernova

// One specimen picture of a font from the "fontspecimen" provider. Pictures
// load into the back one of two images and come to the front when ready, so
// a card never blinks empty between two specimens. Google Fonts families that
// are still being fetched, failed, or lack the text say so.
Item {
    id: root

    property int fontIndex: -1
    property string filePath: ""
    property string previewText: ""
    property string casing: "none"
    property real targetRenderH: 56
    property int alignment: 0
    property int lazyDelayMs: 0
    property color textColor: Theme.textPrimary
    property bool asynchronous: true
    property bool smooth: true
    property bool mipmap: true
    property bool isGoogle: false
    property bool isDownloaded: true
    property string familyName: ""
    property string subfamilyName: ""
    property string axisQuery: ""
    property int wrapWidth: 0
    property int retryCount: 0
    property bool retryPending: false
    property bool downloadFailed: false
    // While set (a pooled card about to show another row), changes ask for
    // no picture; the picture of the state they leave is asked for once it
    // is cleared.
    property bool holdUpdates: false

    readonly property bool isFailureState: downloadFailed || retryCount > 0
    readonly property string defaultSample: App.specimenRules.defaultText
    readonly property string effectivePreviewText: {
        var t = previewText.length > 0 ? previewText : defaultSample
        if (casing === "uppercase")
            return t.toUpperCase()
        if (casing === "lowercase")
            return t.toLowerCase()
        return t
    }

    // Set at completion when there is no lazy delay, else by its timer.
    property bool readyToLoad: false
    property int frontBuffer: 0
    property bool hasLoadedOnce: false
    property string targetSource: ""
    property string sourceA: ""
    property string sourceB: ""
    property string loadedFamily: ""
    property string loadedSubfamily: ""
    property int loadedFontIndex: -2
    readonly property Image activeImg: frontBuffer === 0 ? imageA : imageB
    readonly property Image previewImg: activeImg
    property string activeSource: ""
    property bool showCloudIndicator: false
    property bool showSkeleton: false

    readonly property real contentWidth: activeImg.implicitWidth > 0 ? activeImg.implicitWidth
                                                                     : Math.max(30, Math.round(targetRenderH * 1.5))
    readonly property real contentHeight: activeImg.implicitHeight > 0 ? activeImg.implicitHeight
                                                                       : Math.max(16, Math.round(targetRenderH))
    readonly property bool frontReady: activeImg.status === Image.Ready
    readonly property bool frontError: activeImg.status === Image.Error

    clip: true

    function rememberShown() {
        loadedFamily = familyName
        loadedSubfamily = subfamilyName
        loadedFontIndex = fontIndex
    }

    function changed(last, now) {
        return last.length > 0 && now.length > 0 && last !== now
    }

    function buildSource() {
        return App.specimenRules.previewAddress({ filePath: filePath, row: fontIndex, familyName: familyName,
                                              styleName: subfamilyName, text: effectivePreviewText,
                                              height: targetRenderH, isGoogle: isGoogle, axes: axisQuery,
                                              textColor: "" + textColor, wrapWidth: wrapWidth })
    }

    function updateSource() {
        if (!readyToLoad || holdUpdates)
            return
        // Another font starts blank. The same family and style moved to
        // another row, or read from another copy of its file, keeps its
        // picture while the new one loads; the row's place names the
        // picture only where no file does.
        if (changed(loadedFamily, familyName) || changed(loadedSubfamily, subfamilyName)
                || (filePath.length === 0 && loadedFontIndex >= 0 && fontIndex >= 0 && loadedFontIndex !== fontIndex)) {
            hasLoadedOnce = false
            frontBuffer = 0
            sourceA = ""
            sourceB = ""
            targetSource = ""
            rememberShown()
        }
        var src = buildSource()
        if (src.length === 0) {
            targetSource = ""
            sourceA = ""
            sourceB = ""
            return
        }
        if (retryPending) {
            src += "&_r=" + Date.now()
            retryPending = false
        }
        if (src === targetSource)
            return
        targetSource = src
        if (!hasLoadedOnce || frontBuffer === 1)
            sourceA = src
        else
            sourceB = src
    }

    function triggerRetry() {
        console.warn("[KernovaSpecimenPreview] triggerRetry called for family: " + familyName + " (row=" + fontIndex + ")")
        retryCount += 1
        retryPending = true
        downloadFailed = false
        showCloudIndicator = true
        App.catalogModel.retryDownloadFont(fontIndex, familyName)
        updateSource()
        cloudTimer.restart()
        errorTimer.restart()
    }

    function imageReady(img, buffer) {
        hasLoadedOnce = true
        rememberShown()
        if (img.requested === targetSource) {
            frontBuffer = buffer
            activeSource = targetSource
        }
        showCloudIndicator = false
        downloadFailed = false
        showSkeleton = false
        skeletonTimer.stop()
    }

    function imageFailed(img, buffer) {
        if (img.requested === targetSource) {
            frontBuffer = buffer
            activeSource = targetSource
            // The fetch is over: the card says where the download stands
            // instead of going blank.
            showCloudIndicator = false
        }
    }

    onEffectivePreviewTextChanged: updateSource()
    onTargetRenderHChanged: updateSource()
    onTextColorChanged: updateSource()
    onFontIndexChanged: updateSource()
    onFilePathChanged: updateSource()
    onAxisQueryChanged: updateSource()
    onWrapWidthChanged: updateSource()
    onReadyToLoadChanged: if (readyToLoad) updateSource()
    onHoldUpdatesChanged: if (!holdUpdates) updateSource()
    onIsDownloadedChanged: {
        if (isDownloaded) {
            if (frontError)
                activeSource = ""
            updateSource()
        }
    }
    onLazyDelayMsChanged: {
        if (lazyDelayMs <= 0) {
            readyToLoad = true
            updateSource()
        }
    }
    Component.onCompleted: {
        if (lazyDelayMs <= 0) {
            readyToLoad = true
            updateSource()
        }
    }

    Connections {
        target: App.catalogModel
        function onFontDownloadFailed(row, family) {
            if ((root.fontIndex >= 0 && row === root.fontIndex)
                    || (root.familyName.length > 0 && family === root.familyName))
                root.downloadFailed = true
        }
        function onDownloadFinished(family, success) {
            var a = ("" + family).replace(/\s/g, "").toLowerCase()
            var b = root.familyName.replace(/\s/g, "").toLowerCase()
            if (a.length === 0 || a !== b)
                return
            if (!success) {
                root.downloadFailed = true
            } else {
                root.downloadFailed = false
                root.activeSource = ""
                root.targetSource = ""
                root.updateSource()
            }
        }
    }

    Timer {
        id: lazyTimer
        interval: Math.max(1, root.lazyDelayMs)
        running: !root.readyToLoad && root.lazyDelayMs > 0
        onTriggered: {
            root.readyToLoad = true
            root.updateSource()
        }
    }

    Timer {
        id: cloudTimer
        interval: 1200
        running: root.isGoogle && root.readyToLoad
                 && (root.activeImg.status === Image.Null || root.activeImg.status === Image.Loading)
        onTriggered: {
            if (root.activeImg.status === Image.Null || root.activeImg.status === Image.Loading)
                root.showCloudIndicator = true
        }
    }

    Timer {
        id: errorTimer
        interval: 30000
        running: root.frontError && root.isGoogle && !root.isDownloaded && !root.downloadFailed
        onTriggered: root.downloadFailed = true
    }

    Timer {
        id: skeletonTimer
        interval: 140
        running: root.skeletonWanted
        onTriggered: if (root.skeletonWanted) root.showSkeleton = true
    }
    readonly property bool skeletonWanted: !hasLoadedOnce && !frontReady
                                           && (!readyToLoad || activeImg.status === Image.Loading)
                                           && !showCloudIndicator

    component SpecimenImage: Image {
        property int buffer: 0
        // The source as built; the url form may normalise its escapes.
        property string requested: ""
        readonly property bool wrapping: root.wrapWidth > 0
        readonly property bool inFront: root.frontBuffer === buffer
        cache: true
        asynchronous: root.asynchronous
        smooth: root.smooth
        mipmap: root.mipmap
        fillMode: wrapping ? Image.Pad : Image.PreserveAspectFit
        horizontalAlignment: root.alignment === 1 ? Image.AlignHCenter
                                                  : root.alignment === 2 ? Image.AlignRight : Image.AlignLeft
        verticalAlignment: wrapping && implicitHeight > root.height ? Image.AlignTop : Image.AlignVCenter
        height: wrapping ? (root.height === 0 ? root.height : Math.min(root.height, implicitHeight))
                         : Math.min(root.height, Math.round(root.targetRenderH))
        width: wrapping ? (implicitWidth === 0 ? root.width : Math.min(root.width, implicitWidth))
                        : (implicitHeight === 0 ? implicitWidth : implicitWidth * height / implicitHeight)
        x: root.alignment === 1 ? Math.max(0, (root.width - width) / 2)
                                : root.alignment === 2 ? Math.max(0, root.width - width - (wrapping ? 6 : 8)) : 0
        y: wrapping ? (implicitHeight > root.height ? 2 : (root.height - height) / 2)
                    : (root.height - height) / 2 + Math.round(height * 0.05)
        opacity: status === Image.Ready && (!root.hasLoadedOnce || inFront) ? 1 : 0
        z: inFront ? 1 : 0
    }

    SpecimenImage {
        id: imageA
        buffer: 0
        requested: root.sourceA
        source: root.sourceA
        onStatusChanged: {
            if (status === Image.Ready)
                root.imageReady(imageA, 0)
            else if (status === Image.Error)
                root.imageFailed(imageA, 0)
        }
    }

    SpecimenImage {
        id: imageB
        buffer: 1
        requested: root.sourceB
        source: root.sourceB
        onStatusChanged: {
            if (status === Image.Ready)
                root.imageReady(imageB, 1)
            else if (status === Image.Error)
                root.imageFailed(imageB, 1)
        }
    }

    Rectangle {
        id: skeleton
        visible: root.showSkeleton && !root.frontReady && !root.showCloudIndicator
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(root.width * 0.65, 260)
        height: Math.max(8, Math.min(16, root.height * 0.35))
        radius: 4
        color: Theme.bgSubtle
        SequentialAnimation on opacity {
            running: skeleton.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0.35; to: 0.75; duration: 650; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.75; to: 0.35; duration: 650; easing.type: Easing.InOutQuad }
        }
    }

    Row {
        id: cloudIndicator
        readonly property bool shown: root.isGoogle && root.showCloudIndicator && !root.frontReady && !root.frontError
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        z: 2
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Fetching font...")
            font.pixelSize: 11
            font.family: Theme.fontUi
            color: Theme.textMuted
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: "transparent"
            border.width: 1.5
            border.color: Theme.borderColor
            Item {
                anchors.fill: parent
                RotationAnimation on rotation {
                    running: cloudIndicator.visible
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
                Rectangle {
                    width: 3
                    height: 3
                    radius: 1.5
                    color: Theme.colorAccent
                    x: (parent.width - width) / 2
                    y: 0
                }
            }
        }
    }

    Row {
        id: downloadState
        readonly property bool shown: root.frontError && root.readyToLoad && root.isGoogle && !root.isDownloaded
                                      && !root.showCloudIndicator
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        z: 3
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Text {
            textFormat: Text.PlainText
            objectName: "downloadStateText"
            anchors.verticalCenter: parent.verticalCenter
            // Offline, a failed fetch says why in plain words.
            text: !root.isFailureState ? qsTr("Queued for download")
                  : App.specimenRules.googleOffline ? qsTr("Offline: no network connection")
                  : qsTr("Preview unavailable")
            font.pixelSize: 11
            font.family: Theme.fontUi
            color: Theme.textMuted
        }
        Rectangle {
            visible: !root.isFailureState
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: Theme.bgSubtle
            border.width: 1
            border.color: Theme.borderColor
            Text {
                anchors.centerIn: parent
                text: "↓"
                font.pixelSize: 10
                color: Theme.colorAccentText
            }
        }
        Rectangle {
            id: retryButton
            objectName: "retryButton"
            visible: root.isFailureState
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 22
            radius: Theme.radiusSm
            color: retryArea.containsMouse ? Theme.accentOrangeBg : Theme.bgBase
            border.width: 1
            border.color: retryArea.containsMouse ? Theme.accentOrange : Theme.borderColor
            Behavior on color { ColorAnimation { duration: 120 } }
            Behavior on border.color { ColorAnimation { duration: 120 } }
            Text {
                anchors.centerIn: parent
                text: "↻ Retry"
                font.pixelSize: 10
                font.weight: Font.Medium
                color: retryArea.containsMouse ? Theme.accentOrange : Theme.textMuted
                Behavior on color { ColorAnimation { duration: 120 } }
            }
            MouseArea {
                id: retryArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton
                onClicked: function(mouse) {
                    mouse.accepted = true
                    root.triggerRetry()
                }
            }
        }
    }

    Text {
        id: missingGlyphText
        textFormat: Text.PlainText
        objectName: "missingGlyphText"
        visible: root.frontError && root.readyToLoad
                 && (!root.isGoogle || (root.isDownloaded && root.fileExists(root.filePath)))
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        font.italic: true
        font.pixelSize: 12
        font.family: Theme.fontUi
        color: Theme.textMuted
        elide: Text.ElideRight
        horizontalAlignment: root.alignment === 1 ? Text.AlignHCenter
                                                  : root.alignment === 2 ? Text.AlignRight : Text.AlignLeft
        text: root.filePath.length > 0 && !root.fileExists(root.filePath) ? qsTr("Font file unavailable")
                                                                           : qsTr("Characters not supported in this font")
    }

    function fileExists(path) {
        return App.catalogModel.fileExists(path)
    }
}
