import QtQuick
import QtTest
import Kernova

// The program's one palette (app/Theme) as the views see it: the context
// property "Theme" of every engine.
TestCase {
    name: "Theme"

    function init() { Theme.setPreset("light") }

    function near(a, b) { return Math.abs(a - b) < 0.003 }
    function verifyRgba(c, r, g, b, a, what) {
        verify(near(c.r, r) && near(c.g, g) && near(c.b, b) && near(c.a, a),
               what + ": got " + c.r + "," + c.g + "," + c.b + "," + c.a)
    }

    // The one plural rule the views ask for.
    function test_counted_data() {
        return [
            { tag: "none", n: 0, one: "font", many: undefined, text: "0 fonts" },
            { tag: "one", n: 1, one: "font", many: undefined, text: "1 font" },
            { tag: "grouped", n: 1585, one: "font", many: undefined, text: "1,585 fonts" },
            { tag: "one cluster", n: 1, one: "cluster", many: undefined, text: "1 cluster" },
            { tag: "one family", n: 1, one: "font family", many: "font families", text: "1 font family" },
            { tag: "families", n: 100, one: "font family", many: "font families", text: "100 font families" },
        ]
    }
    function test_counted(data) {
        compare(data.many === undefined ? Theme.counted(data.n, data.one) : Theme.counted(data.n, data.one, data.many),
                data.text)
    }

    function test_presetRule_data() {
        return [
            { tag: "dark", mode: "dark", name: "Dark Graphite", dark: true },
            { tag: "Dark in any case", mode: "Dark", name: "Dark Graphite", dark: true },
            { tag: "DARK", mode: "DARK", name: "Dark Graphite", dark: true },
            { tag: "not a mode", mode: "sepia", name: "Light Minimalist", dark: false },
            { tag: "empty", mode: "", name: "Light Minimalist", dark: false },
            { tag: "light", mode: "light", name: "Light Minimalist", dark: false }
        ]
    }
    function test_presetRule(data) {
        Theme.setPreset("dark")
        Theme.setPreset(data.mode)
        compare(Theme.themeName, data.name)
        compare(Theme.isDark, data.dark)
        compare(Theme.canvasHex, data.dark ? "#0B0D11" : "#F8FAFC")
    }

    function test_textOnAccent_data() {
        return [
            { tag: "bright yellow accent", accent: "#ffd60a", expected: "#0f172a", bright: true },
            { tag: "light preset accent", accent: "#ff6b00", expected: "#ffffff", bright: false },
            { tag: "dark preset accent (luminance 0.59)", accent: "#ff7a1a", expected: "#0f172a", bright: true },
            { tag: "white accent", accent: "#ffffff", expected: "#0f172a", bright: true }
        ]
    }
    function test_textOnAccent(data) {
        Theme.coreAccent = data.accent
        compare(Theme.isAccentBright, data.bright)
        verify(Qt.colorEqual(Theme.textOnAccent, data.expected), "textOnAccent " + Theme.textOnAccent)
        verify(Qt.colorEqual(Theme.iconOnAccent, data.expected), "iconOnAccent " + Theme.iconOnAccent)
    }

    // The light/dark choice follows the canvas brightness, not the mode text.
    function test_darknessFollowsCanvas() {
        Theme.coreCanvas = Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1)
        compare(Theme.isDark, false)
        compare(Theme.themeMode, "light")
        verifyRgba(Theme.bgOverlay, 0, 0, 0, 0.38, "light overlay")
        Theme.coreCanvas = Qt.rgba(127 / 255, 127 / 255, 127 / 255, 1)
        compare(Theme.isDark, true)
        verifyRgba(Theme.bgOverlay, 0, 0, 0, 0.63, "dark overlay")
        verifyRgba(Theme.dropShadow, 0, 0, 0, 0.28, "dark shadow")
    }

    function test_scaledTokens() {
        verifyRgba(Theme.bgActive, 0.90, 0.90, 0.92, 1, "light bgActive of white surface")
        verify(Qt.colorEqual(Theme.textSecondary, "#334155"), "light textSecondary " + Theme.textSecondary)
        Theme.setPreset("dark")
        Theme.coreSurface = "#c0c0c0"
        // 0.753 x 1.6 exceeds 1: drawn at full intensity.
        verifyRgba(Theme.bgActive, 1, 1, 1, 1, "dark bgActive clamps")
        verifyRgba(Theme.colorDangerSubtle, 239 / 255, 68 / 255, 68 / 255, 30 / 255, "dark danger subtle")
    }

    function test_hexForms() {
        compare(Theme.toHex("not a colour"), "#000000")
        compare(Theme.accentHex, "#FF6B00")
        Theme.coreAccent = "#80ff0000"
        compare(Theme.accentHex, "#80FF0000")
    }

    function test_exportRoundTrip() {
        Theme.setPreset("dark")
        var text = Theme.exportToJson("  ", "   ")
        var doc = JSON.parse(text)
        compare(doc.name, "Dark Graphite")
        compare(doc.author, "Kernova User")
        compare(doc.version, "1.0")
        compare(Object.keys(doc), ["name", "version", "author", "colors"])
        verify(text.indexOf('\n  "version"') > 0, "two-space indentation")

        Theme.setPreset("light")
        verify(Theme.loadFromJson(text))
        compare(Theme.themeMode, "custom")
        compare(Theme.themeName, "Dark Graphite")
        compare(Theme.canvasHex, "#0B0D11")
        compare(Theme.accentHex, "#FF7A1A")
        compare(Theme.isDark, true)
    }

    function test_exportOverrides() {
        var doc = JSON.parse(Theme.exportToJson("  Night \"Owl\" ", " Ada "))
        compare(doc.name, "Night \"Owl\"")
        compare(doc.author, "Ada")
    }

    function test_loadFromJsonRejects_data() {
        var ok = { canvas: "#101010", surface: "#202020", border: "#303030", text: "#f0f0f0",
                   textMuted: "#909090", accent: "#ff0000" }
        function withColors(change) {
            var c = Object.assign({}, ok)
            change(c)
            return JSON.stringify({ name: "X", colors: c })
        }
        return [
            { tag: "not JSON", json: "{ nope" },
            { tag: "array root", json: "[1, 2]" },
            { tag: "null root", json: "null" },
            { tag: "no colors", json: JSON.stringify({ name: "X" }) },
            { tag: "colors not an object", json: JSON.stringify({ colors: "red" }) },
            { tag: "empty accent", json: withColors(function(c) { c.accent = "" }) },
            { tag: "missing textMuted", json: withColors(function(c) { delete c.textMuted }) },
            { tag: "unreadable colour", json: withColors(function(c) { c.canvas = "not-a-colour" }) },
            { tag: "number colour", json: withColors(function(c) { c.surface = 12 }) }
        ]
    }
    function test_loadFromJsonRejects(data) {
        var before = Theme.exportToJson("", "")
        compare(Theme.loadFromJson(data.json), false)
        compare(Theme.exportToJson("", ""), before)
        compare(Theme.themeMode, "light")
    }

    function test_loadFromJsonDefaultsName() {
        verify(Theme.loadFromJson(JSON.stringify({ colors: { canvas: "#ffffff", surface: "#fafafa",
            border: "#eeeeee", text: "#111111", textMuted: "#777777", accent: "#0055ff" } })))
        compare(Theme.themeName, "Custom Theme")
        compare(Theme.surfaceHex, "#FAFAFA")
    }
}
