import QtQuick
import ".."

// The main window's keyboard shortcuts: the views' keys (as the user has
// set them), favourite, activation and preview-text keys for the target
// of the moment, navigation, Escape and the developer screenshot keys.
// `window` is the main window, whose members they call.
QtObject {
    id: keys
    required property var window

    // The key the user has set for `id`, read again whenever the set changes.
    function seq(id, fallback) {
        return ShortcutManager.revision >= 0 ? ShortcutManager.getSequence(id, fallback) : fallback
    }

    readonly property string favoriteSequence: keys.seq("favorite", "Space")
    readonly property string activationSequence: keys.seq("activation", "A")
    readonly property string previewTextSequence: keys.seq("previewText", "Return")

    property list<QtObject> shortcuts: [
        Shortcut { sequence: keys.seq("sidebar", "Ctrl+B"); onActivated: keys.window.sidebarVisible = !keys.window.sidebarVisible },
        Shortcut { sequence: keys.seq("familyDetails", "Ctrl+D"); onActivated: if (!keys.window.isKeyboardInputActive()) keys.window.toggleFamilyDetails() },
        Shortcut { sequence: keys.seq("doctor", "Ctrl+Shift+D"); onActivated: keys.window.toggleDoctor() },
        Shortcut { sequence: keys.seq("matcher", "Ctrl+M"); onActivated: keys.window.toggleMatcher() },
        Shortcut { sequence: keys.seq("foundry", "Ctrl+Shift+F"); onActivated: keys.window.toggleFoundry() },
        Shortcut { sequence: keys.seq("compare", "Ctrl+K"); onActivated: keys.window.toggleCompare() },
        Shortcut { sequence: keys.seq("print", "Ctrl+P"); onActivated: keys.window.togglePrint() },
        Shortcut { sequence: keys.seq("settings", "Ctrl+,"); onActivated: keys.window.toggleSettings() },
        Shortcut { sequence: keys.seq("cheatsheet", "Ctrl+/"); onActivated: keys.window.toggleShortcutSheet() },
        // A window manager takes Alt+F4 itself and asks the window to close; this
        // does the same where none does, so the key always acts as the menus say.
        Shortcut { sequence: "Alt+F4"; onActivated: keys.window.close() },

        Shortcut { sequence: keys.favoriteSequence; onActivated: keys.window.dispatch(function(t) { t.toggleFavoriteShortcut() }, true) },
        Shortcut {
            sequence: "F"
            enabled: keys.favoriteSequence !== "F" && keys.favoriteSequence !== "Shift+F"
            onActivated: keys.window.dispatch(function(t) { t.toggleFavoriteShortcut() }, true)
        },
        Shortcut {
            sequence: "Shift+F"
            enabled: keys.favoriteSequence !== "F" && keys.favoriteSequence !== "Shift+F"
            onActivated: keys.window.dispatch(function(t) { t.toggleFavoriteShortcut() }, true)
        },
        Shortcut { sequence: keys.activationSequence; onActivated: keys.window.dispatch(function(t) { t.toggleActivationShortcut() }, true) },
        Shortcut {
            sequence: "Shift+A"
            enabled: keys.activationSequence !== "Shift+A"
            onActivated: keys.window.dispatch(function(t) { t.toggleActivationShortcut() }, true)
        },
        Shortcut { sequence: keys.previewTextSequence; onActivated: keys.window.dispatchPreviewText() },
        Shortcut {
            sequence: "Enter"
            enabled: keys.previewTextSequence === "Return"
            onActivated: keys.window.dispatchPreviewText()
        },
        Shortcut {
            sequence: "?"
            onActivated: if (!keys.window.isKeyboardInputActive() && !keys.window.anyModalOpen) keys.window.openShortcutSheet()
        },
        Shortcut { sequence: "Escape"; onActivated: keys.window.handleEscape() },
        Shortcut { sequence: "Up"; onActivated: keys.window.dispatch(function(t) { t.navigateUp() }, false) },
        Shortcut { sequence: "Down"; onActivated: keys.window.dispatch(function(t) { t.navigateDown() }, false) },
        Shortcut {
            sequence: "Left"
            onActivated: if (!keys.window.isKeyboardInputActive() && !keys.window.anyModalOpen) keys.window.fontGridItem.navigateLeft()
        },
        Shortcut {
            sequence: "Right"
            onActivated: if (!keys.window.isKeyboardInputActive() && !keys.window.anyModalOpen) keys.window.fontGridItem.navigateRight()
        },
        Shortcut { sequence: "Ctrl+Shift+S"; context: Qt.ApplicationShortcut; onActivated: keys.window.captureDevHiResScreenshot(2) },
        Shortcut { sequence: "Ctrl+Alt+S"; context: Qt.ApplicationShortcut; onActivated: keys.window.captureDevHiResScreenshot(3) }
    ]
}
