import QtQuick
import Kernova.Controllers 1.0 as Program
import QtTest
import "../../QML"
import Kernova

// The runner's settings stand-in stores the file under the test's
// XDG_CONFIG_HOME, so every case here reads and writes the real file.
TestCase {
    name: "ShortcutManager"

    function readFile() { return App.settingsCtrl.importThemeFromFile(ShortcutManager.configFilePath) }

    function init() { ShortcutManager.resetDefaults() }

    function test_fileLivesInTheUserConfigFolder() {
        var path = ShortcutManager.configFilePath
        verify(/\/\.config\/Kernova\/shortcuts_config\.json$/.test(path), path)
        verify(path.indexOf("test-home") >= 0 || path.indexOf("/tmp") === 0, "inside the test's home: " + path)
    }

    function test_defaults() {
        compare(ShortcutManager.actions.length, 15)
        compare(ShortcutManager.getSequence("search", "X"), "Ctrl+F")
        compare(ShortcutManager.getSequence("unknown", "Ctrl+J"), "Ctrl+J")
        compare(ShortcutManager.getSequence("unknown"), "")
        compare(ShortcutManager.getKeyList("unknown", ["Q"]), ["Q"])
        compare(ShortcutManager.getKeyList("doctor"), ["Ctrl", "Shift", "D"])
    }

    function test_formatSequenceToList_data() {
        return [
            { tag: "modifiers and key", seq: "Ctrl+Shift+D", keys: ["Ctrl", "Shift", "D"] },
            { tag: "Return reads Enter", seq: "Return", keys: ["Enter"] },
            { tag: "Escape reads Esc", seq: "Escape", keys: ["Esc"] },
            { tag: "spaces trimmed", seq: "Ctrl + K", keys: ["Ctrl", "K"] },
            { tag: "empty", seq: "", keys: [] }
        ]
    }
    function test_formatSequenceToList(data) {
        compare(ShortcutManager.formatSequenceToList(data.seq), data.keys)
    }

    function test_keyEventToString_data() {
        return [
            { tag: "Ctrl+Shift+D", key: Qt.Key_D, mods: Qt.ControlModifier | Qt.ShiftModifier, text: "D", expected: "Ctrl+Shift+D" },
            { tag: "modifier order", key: Qt.Key_K, mods: Qt.MetaModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.ControlModifier, text: "k", expected: "Ctrl+Alt+Shift+Meta+K" },
            { tag: "Shift alone", key: Qt.Key_Shift, mods: Qt.ShiftModifier, text: "", expected: null },
            { tag: "Control alone", key: Qt.Key_Control, mods: Qt.ControlModifier, text: "", expected: null },
            { tag: "digit", key: Qt.Key_7, mods: Qt.NoModifier, text: "7", expected: "7" },
            { tag: "F5", key: Qt.Key_F5, mods: Qt.NoModifier, text: "", expected: "F5" },
            { tag: "F12", key: Qt.Key_F12, mods: Qt.AltModifier, text: "", expected: "Alt+F12" },
            { tag: "Enter reads Return", key: Qt.Key_Enter, mods: Qt.NoModifier, text: "\r", expected: "Return" },
            { tag: "comma", key: Qt.Key_Comma, mods: Qt.ControlModifier, text: ",", expected: "Ctrl+," },
            { tag: "slash", key: Qt.Key_Slash, mods: Qt.ControlModifier, text: "/", expected: "Ctrl+/" },
            { tag: "space", key: Qt.Key_Space, mods: Qt.NoModifier, text: " ", expected: "Space" },
            { tag: "backslash", key: Qt.Key_Backslash, mods: Qt.NoModifier, text: "\\", expected: "\\" },
            { tag: "other key by its text", key: Qt.Key_Egrave, mods: Qt.NoModifier, text: "\u00e8", expected: "\u00c8" },
            { tag: "no name", key: Qt.Key_CapsLock, mods: Qt.NoModifier, text: "", expected: null }
        ]
    }
    function test_keyEventToString(data) {
        compare(ShortcutManager.keyEventToString({ key: data.key, modifiers: data.mods, text: data.text }), data.expected)
    }

    function test_findConflict() {
        compare(ShortcutManager.findConflict("search", "ctrl+g"), "Toggle Family Grouping")
        compare(ShortcutManager.findConflict("grouping", "Ctrl+G"), "")
        compare(ShortcutManager.findConflict("search", "Ctrl+Alt+Q"), "")
        ShortcutManager.setSequence("print", "Ctrl+Alt+Q")
        compare(ShortcutManager.findConflict("search", "CTRL+ALT+Q"), "Print & Specimen Studio")
    }

    // A default keeps its keys; an override that collides is dropped.
    // Keys in use move to the action that takes them; the other action is
    // left unbound (two shortcuts on one key would both stay silent), and a
    // reset takes the default keys back the same way.
    function test_setSequenceConflicts() {
        var spy = Qt.createQmlObject('import QtTest; SignalSpy {}', this)
        spy.target = ShortcutManager
        spy.signalName = "shortcutsChanged"
        var rev = ShortcutManager.revision

        ShortcutManager.setSequence("search", "Ctrl+G")
        compare(ShortcutManager.getSequence("search"), "Ctrl+G")
        compare(ShortcutManager.getSequence("grouping", "Ctrl+G"), "", "the default keys went to search")
        verify(ShortcutManager.isUnbound("grouping"))
        compare(ShortcutManager.getKeyList("grouping", ["Ctrl", "G"]), [])
        compare(ShortcutManager.findConflict("sidebar", "Ctrl+G"), "Focus Search & Filter")
        compare(spy.count, 1)
        compare(ShortcutManager.revision, rev + 1)

        ShortcutManager.setSequence("grouping", "Ctrl+Shift+G")
        ShortcutManager.setSequence("search", "ctrl+shift+g")
        verify(ShortcutManager.isUnbound("grouping"), "an override gives way too, whatever its case")
        compare(ShortcutManager.getSequence("search"), "ctrl+shift+g")

        ShortcutManager.resetAction("search")
        ShortcutManager.setSequence("doctor", "Ctrl+F")
        verify(ShortcutManager.isUnbound("search"))
        ShortcutManager.resetAction("search")
        compare(ShortcutManager.getSequence("search"), "Ctrl+F", "the reset takes the default back")
        verify(ShortcutManager.isUnbound("doctor"))
        verify(!ShortcutManager.isCustomized("search"))
        spy.destroy()
    }

    function test_ignoresEmptyInput() {
        var rev = ShortcutManager.revision
        ShortcutManager.setSequence("", "Ctrl+J")
        ShortcutManager.setSequence("search", "")
        compare(ShortcutManager.revision, rev)
        verify(!ShortcutManager.isCustomized("search"))
    }

    function test_persistence() {
        ShortcutManager.setSequence("matcher", "Ctrl+Alt+M")
        compare(JSON.parse(readFile()), { "matcher": "Ctrl+Alt+M" })
        verify(readFile().indexOf('\n  "matcher"') >= 0, "two-space indentation")

        ShortcutManager.resetAction("matcher")
        compare(readFile(), "{}")

        ShortcutManager.setSequence("print", "Ctrl+Alt+P")
        ShortcutManager.resetDefaults()
        compare(readFile(), "{}")
    }

    function test_load() {
        App.settingsCtrl.exportThemeToFile(ShortcutManager.configFilePath, JSON.stringify({ "sidebar": "Ctrl+Alt+B" }))
        ShortcutManager.load()
        compare(ShortcutManager.getSequence("sidebar"), "Ctrl+Alt+B")
        verify(ShortcutManager.isCustomized("sidebar"))

        // An action whose keys went elsewhere stays unbound across a restart.
        ShortcutManager.setSequence("sidebar", "Ctrl+K")
        ShortcutManager.load()
        verify(ShortcutManager.isUnbound("compare"))
        compare(ShortcutManager.getSequence("compare", "Ctrl+K"), "")

        // A hand-edited array is not a set of overrides.
        Program.TestFiles.writeFile(ShortcutManager.configFilePath, "[\"Ctrl+Q\"]")
        ShortcutManager.load()
        compare(ShortcutManager.getSequence("sidebar"), "Ctrl+B")
        compare(Object.keys(ShortcutManager.userShortcuts).length, 0)

        // A broken file: the settings controller keeps it aside and the
        // defaults hold.
        Program.TestFiles.writeFile(ShortcutManager.configFilePath, "{ broken")
        ShortcutManager.load()
        compare(Object.keys(ShortcutManager.userShortcuts).length, 0)

        Program.TestFiles.removeFile(ShortcutManager.configFilePath)
        ShortcutManager.load()
        compare(Object.keys(ShortcutManager.userShortcuts).length, 0)
    }
}
