pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import ".."
import "../Components"
import Kernova

// The font matcher studio: a full-window wizard over the sample image, its
// letters and (later steps) the search scope and the matching fonts.
FocusScope {
    id: modal
    signal closed()
    property int stepCount: 3
    readonly property var steps: [
        { step: 1, title: "1. Image Crop", source: "Matcher/MatcherStep1Crop.qml" },
        { step: 3, title: "2. Search Scope", source: "Matcher/MatcherStep3Scope.qml" },
        { step: 4, title: "3. Match Results", source: "Matcher/MatcherStep4Results.qml" }
    ]

    anchors.fill: parent
    visible: false

    function open() {
        visible = true
        forceActiveFocus()
    }
    function close() {
        visible = false
        closed()
    }
    // A message for the window's toast, which the main window shows.
    signal toastRequested(string message, string icon, color colour)
    function showToast(msg, success) {
        if (success !== false)
            toastRequested(msg, "check", Theme.colorAccent)
        else
            toastRequested(msg, "error", Theme.colorDanger)
    }
    // Whether the step bar may move to `step`.
    function canGoTo(step) {
        if (step <= App.matcherCtrl.currentStep)
            return true
        return step === 3 && App.matcherCtrl.hasImage && App.matcherCtrl.extractedGlyphs.length > 0
    }
    function goTo(step) {
        if (canGoTo(step))
            App.matcherCtrl.currentStep = step
    }

    Keys.onEscapePressed: close()
    Keys.onPressed: function(event) {
        if (!(event.modifiers & Qt.ControlModifier))
            return
        if (event.key === Qt.Key_V) {
            App.matcherCtrl.pasteFromClipboard(); event.accepted = true
        } else if (event.key === Qt.Key_Z && (event.modifiers & Qt.ShiftModifier)) {
            App.matcherCtrl.redo(); event.accepted = true
        } else if (event.key === Qt.Key_Z) {
            App.matcherCtrl.undo(); event.accepted = true
        } else if (event.key === Qt.Key_Y) {
            App.matcherCtrl.redo(); event.accepted = true
        }
    }

    // Qt 6.4's linter does not know the StandardKey type.
    Shortcut {
        sequences: [StandardKey.Paste] // qmllint disable unqualified
        context: Qt.ApplicationShortcut
        enabled: modal.visible && App.matcherCtrl.currentStep === 1
        onActivated: App.matcherCtrl.pasteFromClipboard()
    }
    Shortcut {
        sequences: [StandardKey.Undo] // qmllint disable unqualified
        context: Qt.ApplicationShortcut
        enabled: modal.visible && App.matcherCtrl.currentStep === 1 && App.matcherCtrl.canUndo
        onActivated: App.matcherCtrl.undo()
    }
    Shortcut {
        sequences: [StandardKey.Redo] // qmllint disable unqualified
        context: Qt.ApplicationShortcut
        enabled: modal.visible && App.matcherCtrl.currentStep === 1 && App.matcherCtrl.canRedo
        onActivated: App.matcherCtrl.redo()
    }

    // Nothing behind the studio reacts to the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgApp
    }

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.bgSurface
        border.color: Theme.borderColor

        MouseArea {
            anchors.fill: parent
            onPressed: { var w = modal.Window.window; if (w) w.startSystemMove() }
            onDoubleClicked: {
                var w = modal.Window.window
                if (w)
                    w.visibility = w.visibility === Window.Maximized ? Window.Windowed : Window.Maximized
            }
        }
        Row {
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 14
            StudioButton { objectName: "backButton"; text: "Back to Library"; onClicked: modal.close() }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text { text: "Visual Font Matcher Studio"; font.family: Theme.fontUi; font.pixelSize: 15
                       font.weight: Font.Bold; color: Theme.textPrimary }
                Text { text: "AI Visual Typography & Font Matcher Engine"; font.family: Theme.fontUi
                       font.pixelSize: 11; color: Theme.textMuted }
            }
        }
        Row {
            anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter }
            spacing: 6
            Repeater {
                model: modal.steps
                delegate: Rectangle {
                    id: stepEntry
                    required property var modelData
                    objectName: "stepEntry" + stepEntry.modelData.step
                    readonly property bool current: App.matcherCtrl.currentStep === stepEntry.modelData.step
                    readonly property bool done: stepEntry.modelData.step < App.matcherCtrl.currentStep
                    width: stepText.implicitWidth + 28
                    height: 30
                    radius: Theme.radiusPill
                    color: current ? Theme.colorAccent : Theme.bgSubtle
                    Text {
                        id: stepText
                        anchors.centerIn: parent
                        text: (parent.done ? "✓ " : "") + stepEntry.modelData.title
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        color: parent.current ? Theme.textOnAccent : Theme.textPrimary
                    }
                    MouseArea { anchors.fill: parent; onClicked: modal.goTo(stepEntry.modelData.step) }
                }
            }
        }
        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 6
            StudioButton { text: "Reset"; onClicked: App.matcherCtrl.resetMatcher() }
            StudioButton {
                text: "—"; toolTip: "Minimize"
                onClicked: { var w = modal.Window.window; if (w) w.showMinimized() }
            }
            StudioButton {
                readonly property bool maximised: modal.Window.window !== null
                                                  && modal.Window.window.visibility === Window.Maximized
                text: maximised ? "❐" : "□"; toolTip: maximised ? "Restore Down" : "Maximize"
                onClicked: {
                    var w = modal.Window.window
                    if (w)
                        w.visibility = maximised ? Window.Windowed : Window.Maximized
                }
            }
            StudioButton { text: "✕"; toolTip: "Close Studio"; onClicked: modal.close() }
        }
    }

    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        Repeater {
            model: modal.steps
            delegate: Loader {
                required property var modelData
                objectName: "stepLoader" + modelData.step
                anchors.fill: parent
                // Made when its step is first shown, then kept.
                active: false
                visible: App.matcherCtrl.currentStep === modelData.step
                onVisibleChanged: if (visible) active = true
                Component.onCompleted: if (visible) active = true
                source: modelData.source
                onLoaded: item.root = modal
            }
        }
    }

    component StudioButton: Rectangle {
        id: button
        property string text
        property string toolTip
        signal clicked()
        width: label.implicitWidth + 20
        height: 30
        radius: Theme.radiusMd
        color: area.containsMouse ? Theme.bgHover : Theme.bgSubtle
        Text { id: label; anchors.centerIn: parent; text: button.text; font.family: Theme.fontUi
               font.pixelSize: 12; color: Theme.textPrimary }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: button.clicked() }
    }
}
