pragma Singleton
import QtQuick
// Unused here, but kept: on this Qt (6.4) the views' menus, which import this
// folder, fail to build their MenuItem ("non-existent property background")
// in a view loaded without this module having been imported first.
import Qt.labs.platform as Platform // qmllint disable unused-imports
import Kernova

// The rebindable keyboard shortcuts: defaults, the user's overrides and the
// file they persist in. Views bind their Shortcut items to getSequence() and
// re-read it whenever `revision` changes.
QtObject {
    id: manager

    readonly property var actions: [
        { id: "sidebar", sequence: "Ctrl+B", label: "Toggle Navigation Sidebar" },
        { id: "settings", sequence: "Ctrl+,", label: "Preferences & Settings" },
        { id: "cheatsheet", sequence: "Ctrl+/", label: "Keyboard Shortcuts Cheatsheet" },
        { id: "search", sequence: "Ctrl+F", label: "Focus Search & Filter" },
        { id: "grouping", sequence: "Ctrl+G", label: "Toggle Family Grouping" },
        { id: "selectAll", sequence: "Ctrl+A", label: "Select All Fonts" },
        { id: "activation", sequence: "A", label: "Toggle Font Activation" },
        { id: "favorite", sequence: "Space", label: "Toggle Favorite Status" },
        { id: "previewText", sequence: "Return", label: "Edit Custom Preview Text" },
        { id: "matcher", sequence: "Ctrl+M", label: "AI Visual Font Matcher" },
        { id: "doctor", sequence: "Ctrl+Shift+D", label: "Font Doctor & Vault" },
        { id: "compare", sequence: "Ctrl+K", label: "Multi-Font Compare Studio" },
        { id: "foundry", sequence: "Ctrl+Shift+F", label: "Foundry & Designer Index" },
        { id: "familyDetails", sequence: "Ctrl+D", label: "Family Details & Glyph Map" },
        { id: "print", sequence: "Ctrl+P", label: "Print & Specimen Studio" }
    ]

    property int revision: 0
    property var userShortcuts: ({})
    signal shortcutsChanged()

    // The per-user configuration folder ($XDG_CONFIG_HOME/Kernova), never the
    // program's own folder, which is usually not writable.
    readonly property string configFilePath: App.settingsCtrl.configFolder + "/shortcuts_config.json"

    function findAction(actionId) {
        for (var i = 0; i < actions.length; ++i) {
            if (actions[i].id === actionId)
                return actions[i]
        }
        return null
    }

    function defaultSequence(actionId) {
        var a = findAction(actionId)
        return a ? a.sequence : ""
    }

    function labelFor(actionId) {
        var a = findAction(actionId)
        return a ? a.label : actionId
    }

    // An override of "" leaves the action without keys: another action took
    // them over.
    function isUnbound(actionId) {
        return userShortcuts[actionId] === ""
    }

    function getSequence(actionId, fallback) {
        var user = userShortcuts[actionId]
        if (user === "")
            return ""
        if (typeof user === "string" && user.length > 0)
            return user
        var def = defaultSequence(actionId)
        if (def.length > 0)
            return def
        if (typeof fallback === "string" && fallback.length > 0)
            return fallback
        return ""
    }

    function formatSequenceToList(seq) {
        if (typeof seq !== "string" || seq.length === 0)
            return []
        // "Ctrl++" would split into empty parts; keep a trailing "+" as a key.
        var parts = seq.split("+")
        var out = []
        for (var i = 0; i < parts.length; ++i) {
            var p = parts[i].trim()
            if (p.length === 0) {
                if (i === parts.length - 1)
                    out.push("+")
                continue
            }
            if (p === "Return")
                p = "Enter"
            else if (p === "Escape")
                p = "Esc"
            out.push(p)
        }
        return out
    }

    function getKeyList(actionId, fallbackKeys) {
        var seq = getSequence(actionId, "")
        if (seq.length === 0)
            return fallbackKeys && !isUnbound(actionId) ? fallbackKeys : []
        return formatSequenceToList(seq)
    }

    function isCustomized(actionId) {
        return typeof userShortcuts[actionId] === "string"
    }

    function findConflict(actionId, testSequence) {
        if (typeof testSequence !== "string" || testSequence.length === 0)
            return ""
        var wanted = testSequence.toLowerCase()
        for (var i = 0; i < actions.length; ++i) {
            var a = actions[i]
            if (a.id === actionId)
                continue
            if (getSequence(a.id, "").toLowerCase() === wanted)
                return a.label ? a.label : a.id
        }
        return ""
    }

    function commit() {
        revision++
        save()
        shortcutsChanged()
    }

    // Every other action on `sequence` gives it up and is left unbound: two
    // shortcuts on the same keys would both stay silent.
    function takeKeys(next, actionId, sequence) {
        var wanted = sequence.toLowerCase()
        for (var i = 0; i < actions.length; ++i) {
            var other = actions[i].id
            if (other !== actionId && getSequence(other, "").toLowerCase() === wanted)
                next[other] = ""
        }
    }

    function setSequence(actionId, newSequence) {
        if (!actionId || !newSequence)
            return
        var next = Object.assign({}, userShortcuts)
        takeKeys(next, actionId, newSequence)
        next[actionId] = newSequence
        userShortcuts = next
        commit()
    }

    function resetAction(actionId) {
        var next = Object.assign({}, userShortcuts)
        var def = defaultSequence(actionId)
        if (def.length > 0)
            takeKeys(next, actionId, def)
        delete next[actionId]
        userShortcuts = next
        commit()
    }

    function resetDefaults() {
        userShortcuts = ({})
        commit()
    }

    // Names of the keys a shortcut can use, as Qt's key-sequence text spells them.
    readonly property var keyNames: ({
        [Qt.Key_Space]: "Space", [Qt.Key_Escape]: "Escape", [Qt.Key_Tab]: "Tab",
        [Qt.Key_Backspace]: "Backspace", [Qt.Key_Delete]: "Delete",
        [Qt.Key_Return]: "Return", [Qt.Key_Enter]: "Return",
        [Qt.Key_Up]: "Up", [Qt.Key_Down]: "Down", [Qt.Key_Left]: "Left", [Qt.Key_Right]: "Right",
        [Qt.Key_Comma]: ",", [Qt.Key_Slash]: "/", [Qt.Key_Question]: "?", [Qt.Key_Period]: ".",
        [Qt.Key_Minus]: "-", [Qt.Key_Equal]: "=", [Qt.Key_BracketLeft]: "[",
        [Qt.Key_BracketRight]: "]", [Qt.Key_Backslash]: "\\", [Qt.Key_Semicolon]: ";"
    })

    function keyEventToString(event) {
        var key = event.key
        if (key === Qt.Key_Control || key === Qt.Key_Shift || key === Qt.Key_Alt || key === Qt.Key_Meta)
            return null
        var name = ""
        if (key >= Qt.Key_A && key <= Qt.Key_Z)
            name = String.fromCharCode(key)
        else if (key >= Qt.Key_0 && key <= Qt.Key_9)
            name = String.fromCharCode(key)
        else if (key >= Qt.Key_F1 && key <= Qt.Key_F12)
            name = "F" + (key - Qt.Key_F1 + 1)
        else if (keyNames[key] !== undefined)
            name = keyNames[key]
        else if (typeof event.text === "string" && event.text.length > 0 && event.text.charCodeAt(0) > 32)
            name = event.text.toUpperCase()
        if (name.length === 0)
            return null
        var parts = []
        var m = event.modifiers
        if (m & Qt.ControlModifier) parts.push("Ctrl")
        if (m & Qt.AltModifier) parts.push("Alt")
        if (m & Qt.ShiftModifier) parts.push("Shift")
        if (m & Qt.MetaModifier) parts.push("Meta")
        parts.push(name)
        return parts.join("+")
    }

    // The settings controller keeps a file of the program's own that is not
    // a JSON object aside and answers nothing for it.
    function load() {
        var parsed = ({})
        var text = App.settingsCtrl.importThemeFromFile(configFilePath)
        if (text.length > 0) {
            try {
                var doc = JSON.parse(text)
                if (doc !== null && typeof doc === "object" && !Array.isArray(doc))
                    parsed = doc
            } catch (e) {
                console.warn("[ShortcutManager] Failed to load shortcuts:", e)
            }
        }
        userShortcuts = parsed
        revision++
        shortcutsChanged()
    }

    function save() {
        if (!App.settingsCtrl.exportThemeToFile(configFilePath, JSON.stringify(userShortcuts, null, 2)))
            console.warn("[ShortcutManager] Failed to save shortcuts to " + configFilePath)
    }

    Component.onCompleted: load()
}
