import QtQuick
import QtQuick.Shapes
import ".."
import Kernova

// The status capsule at the top of the main window. Messages queue and show
// one at a time; without a message it reports background work of the model.
Rectangle {
    id: toast

    property bool sidebarVisible: false
    property real sidebarWidth: 270
    property real toolbarHeight: 60
    property real topMargin: 12
    property bool anyModalOpen: false
    // Set while a view asks the catalogue for something the user clicked:
    // the catalogue's message in answer is not background work.
    property bool answersUser: false

    property int displayDuration: 3400
    property int gapDuration: 160

    property var queue: []
    property string activeText: ""
    property string activeIcon: "check"
    property color activeIconColor: Theme.accentOrange
    property var activeAction: null
    readonly property bool isToastActive: activeText.length > 0

    readonly property bool isClassifying: App.catalogModel.isAiClassifying
    readonly property bool isBackgroundJobActive: App.catalogModel.isIngesting || isClassifying || App.catalogModel.isDownloadingFont
    // Messages and the status of background work wait while a dialog is
    // open, so the capsule never covers it; a message the user's own action
    // in the dialog caused still shows.
    property bool activeIsBackground: false
    readonly property bool shown: (isToastActive && !(activeIsBackground && anyModalOpen))
                                  || (isBackgroundJobActive && !isToastActive && !anyModalOpen)

    readonly property string backgroundText: {
        if (isClassifying)
            return App.catalogModel.aiClassificationStatusText ? App.catalogModel.aiClassificationStatusText
                                                           : "Visual AI: Classifying fonts..."
        return App.catalogModel.ingestionStatusText ? App.catalogModel.ingestionStatusText : "Syncing fonts..."
    }
    readonly property real classificationProgress: {
        if (!isClassifying || !(App.catalogModel.aiClassificationTotal > 0))
            return -1
        return Math.max(0, Math.min(1, App.catalogModel.aiClassificationCurrent / App.catalogModel.aiClassificationTotal))
    }

    readonly property bool spanWholeWindow: !sidebarVisible || anyModalOpen
    readonly property real areaLeft: spanWholeWindow ? 0 : sidebarWidth
    readonly property real areaWidth: parent ? parent.width - areaLeft : 0

    height: 36
    width: Math.max(160, content.implicitWidth + 32)
    radius: 18
    color: Theme.bgSurface
    border.color: Theme.borderColor
    x: areaLeft + (areaWidth - width) / 2
    y: shown ? toolbarHeight + topMargin : toolbarHeight - 40
    opacity: shown ? 1 : 0
    visible: opacity > 0
    z: 20000

    Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    function isBlank(msg) {
        return msg === undefined || msg === null || String(msg).trim().length === 0
    }

    function show(msg, iconName, iconCol, actionCallback) {
        enqueue(msg, iconName, iconCol, actionCallback, false)
    }
    // A message from work the user did not start just now (downloads,
    // folder watching): it waits while a dialog is open.
    function showBackground(msg, iconName, iconCol) {
        enqueue(msg, iconName, iconCol, null, true)
    }
    function enqueue(msg, iconName, iconCol, actionCallback, background) {
        if (isBlank(msg))
            return
        var text = String(msg).trim()
        if (text === activeText)
            return
        for (var i = 0; i < queue.length; ++i) {
            if (queue[i].text === text)
                return
        }
        var entry = {
            text: text,
            icon: iconName ? String(iconName) : "check",
            color: iconCol ? iconCol : Theme.accentOrange,
            action: typeof actionCallback === "function" ? actionCallback : null,
            background: background === true
        }
        queue = queue.concat([entry])
        if (!isToastActive && !gapTimer.running)
            showNext()
    }
    function showToast(msg, iconName, iconCol, actionCallback) { show(msg, iconName, iconCol, actionCallback) }
    function showSuccess(msg) { show(msg, "check", Theme.accentOrange) }
    function showWarning(msg, actionCallback) { show(msg, "warning", Theme.colorWarning, actionCallback) }
    function showError(msg) { show(msg, "error", Theme.colorDanger) }
    function showInfo(msg) { show(msg, "info", Theme.colorInfo) }

    // The style of a controller's message: a feature that is not there yet
    // is information, a failure a warning; only the rest is a success.
    function styleOf(msg) {
        var text = String(msg).toLowerCase()
        if (/not available|unavailable|not supported/.test(text))
            return { icon: "info", color: Theme.colorInfo }
        if (/fail|error|unable|cannot|could not|can't/.test(text))
            return { icon: "warning", color: Theme.colorWarning }
        return { icon: "check", color: Theme.accentOrange }
    }
    // A controller's outcome: a success, a failure, or (a failure that says
    // so) a feature that is not there yet.
    function showOutcome(msg, success) {
        if (success)
            show(msg, "check", Theme.accentOrange)
        else if (styleOf(msg).icon === "info")
            show(msg, "info", Theme.colorInfo)
        else
            show(msg, "error", Theme.colorDanger)
    }
    // A message with its kind ("success", "failure", "warning", "info").
    function showKind(msg, kind) {
        var icon = kind === "failure" ? "error" : kind === "warning" ? "warning" : kind === "info" ? "info" : "check"
        show(msg, icon, Theme.toastColor(kind))
    }
    function showStyled(msg) {
        var style = styleOf(msg)
        show(msg, style.icon, style.color)
    }
    // The kind of a message the model sends with an icon only.
    function kindOfIcon(iconName) {
        switch (iconName) {
        case "info": return "info"
        case "warning": return "warning"
        case "error": return "failure"
        }
        return "success"
    }

    function showNext() {
        // While a dialog is open only messages of the user's own actions show.
        var at = 0
        while (at < queue.length && anyModalOpen && queue[at].background)
            ++at
        if (at >= queue.length) {
            activeText = ""
            activeAction = null
            activeIsBackground = false
            return
        }
        var next = queue[at]
        queue = queue.slice(0, at).concat(queue.slice(at + 1))
        activeIsBackground = next.background
        activeIcon = next.icon
        activeIconColor = next.color
        activeAction = next.action
        activeText = next.text
        displayTimer.restart()
    }

    // The active toast is done: the next follows after a short gap, or the
    // capsule clears.
    function finishActive() {
        displayTimer.stop()
        if (queue.length > 0) {
            activeText = ""
            activeAction = null
            gapTimer.restart()
        } else {
            activeText = ""
            activeAction = null
        }
    }

    function clickActive() {
        if (!isToastActive)
            return
        var action = activeAction
        displayTimer.stop()
        gapTimer.stop()
        if (typeof action === "function")
            action()
        activeText = ""
        activeAction = null
        showNext()
    }

    // A background message caught by a dialog waits for it to close.
    onAnyModalOpenChanged: {
        if (anyModalOpen && isToastActive && activeIsBackground) {
            displayTimer.stop()
            var waiting = queue.slice()
            waiting.unshift({ text: activeText, icon: activeIcon, color: activeIconColor, action: null, background: true })
            queue = waiting
            activeText = ""
            activeAction = null
            activeIsBackground = false
            showNext()
        } else if (!anyModalOpen && !isToastActive && !gapTimer.running) {
            showNext()
        }
    }

    Timer { id: displayTimer; interval: toast.displayDuration; onTriggered: toast.finishActive() }
    Timer { id: gapTimer; interval: toast.gapDuration; onTriggered: toast.showNext() }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        KernovaIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: toast.isToastActive
            name: toast.activeIcon
            size: 16
            iconColor: toast.activeIconColor
        }

        Shape {
            id: spinner
            anchors.verticalCenter: parent.verticalCenter
            visible: !toast.isToastActive && toast.isBackgroundJobActive
            width: 14
            height: 14
            ShapePath {
                strokeColor: Theme.colorAccent
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 7; centerY: 7; radiusX: 5.5; radiusY: 5.5; startAngle: 0; sweepAngle: 270 }
            }
            RotationAnimation on rotation {
                running: spinner.visible
                loops: Animation.Infinite
                from: 0; to: 360; duration: 1000
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: toast.isToastActive ? toast.activeText : toast.backgroundText
            font.family: Theme.fontUi
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }

    // Progress line: classification progress, or a sweep for other work.
    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        height: 2.5
        clip: true
        visible: !toast.isToastActive && toast.isBackgroundJobActive

        Rectangle {
            visible: toast.classificationProgress >= 0
            width: parent.width * Math.max(0, toast.classificationProgress)
            height: parent.height
            radius: 1.25
            color: Theme.colorAccent
        }
        Rectangle {
            id: sweep
            visible: toast.classificationProgress < 0
            width: parent.width / 3
            height: parent.height
            radius: 1.25
            color: Theme.colorAccent
            NumberAnimation on x {
                running: !toast.isToastActive && toast.isBackgroundJobActive && toast.classificationProgress < 0
                loops: Animation.Infinite
                from: -sweep.width; to: sweep.parent.width; duration: 1200
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: toast.isToastActive
        cursorShape: toast.activeAction ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: toast.clickActive()
    }

    // Requests from the controllers.
    Connections {
        target: App.catalogModel
        // A failed download never shows the success icon.
        function onFontDownloadedToast(message, success) {
            if (success === false)
                toast.showBackground(message, "warning", Theme.colorWarning)
            else
                toast.showBackground(message, "download_done")
        }
        // The catalogue says what kind of message it is; the palette colours it.
        // In answer to the user's own request it shows at once, dialog or not.
        function onFolderSyncToast(message, iconName, kind) {
            var icon = iconName ? iconName : "check"
            var colour = Theme.toastColor(kind ? kind : toast.kindOfIcon(iconName))
            if (toast.answersUser)
                toast.show(message, icon, colour)
            else
                toast.showBackground(message, icon, colour)
        }
    }
    Connections {
        target: App.hostConnectorCtrl
        property bool wasConnected: false
        function onToastChanged() {
            if (!App.hostConnectorCtrl.showToast || toast.isBlank(App.hostConnectorCtrl.toastMessage))
                return
            var msg = String(App.hostConnectorCtrl.toastMessage)
            if (msg.toLowerCase().indexOf("missing") >= 0)
                toast.show(msg, "warning", Theme.colorWarning, function() {
                    App.hostConnectorCtrl.missingModalVisible = true
                })
            else
                toast.show(msg, "bolt")
        }
        function onConnectionStatusChanged() {
            var up = App.hostConnectorCtrl.illustratorConnected
            if (up && !wasConnected) {
                var name = App.hostConnectorCtrl.connectedHostName ? App.hostConnectorCtrl.connectedHostName
                                                               : "Adobe Illustrator"
                toast.show("Connected to " + name, "link")
            }
            wasConnected = up
        }
    }
    Connections {
        target: App.doctorCtrl
        function onActionCompleted(message, success) {
            toast.showOutcome(message, success)
        }
    }
    Connections {
        target: App.matcherCtrl
        function onActionFeedback(message, success) {
            if (String(message).toLowerCase().indexOf("ocr") >= 0)
                return
            toast.showOutcome(message, success)
        }
    }
    Connections {
        target: App.compareCtrl
        function onActionFeedback(message, success) {
            toast.showOutcome(message, success)
        }
    }
    Connections {
        target: App.settingsCtrl
        function onShowToastChanged() {
            if (App.settingsCtrl.showToast && !toast.isBlank(App.settingsCtrl.toastMessage))
                toast.showKind(App.settingsCtrl.toastMessage, App.settingsCtrl.toastKind)
        }
    }
}
