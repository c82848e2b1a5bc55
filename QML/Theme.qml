pragma Singleton
import QtQuick

// The palette as QML sees it from the root folder and from every file that
// imports it. Six core colours are stored; every other token is a binding on
// them, so one write repaints everything that uses the palette.
QtObject {
    id: theme

    readonly property var presets: ({
        "light": { mode: "light", name: "Light Minimalist", canvas: "#f8fafc", surface: "#ffffff",
                   border: "#e2e8f0", text: "#0f172a", muted: "#64748b", accent: "#ff6b00" },
        "dark":  { mode: "dark", name: "Dark Graphite", canvas: "#0b0d11", surface: "#161922",
                   border: "#262b38", text: "#f3f4f6", muted: "#8f97a8", accent: "#ff7a1a" }
    })

    property string themeMode: "light"
    property string themeName: "Light Minimalist"
    property color coreCanvas: "#f8fafc"
    property color coreSurface: "#ffffff"
    property color coreBorder: "#e2e8f0"
    property color coreText: "#0f172a"
    property color coreMuted: "#64748b"
    property color coreAccent: "#ff6b00"

    // Perceived brightness with the usual 0.299 / 0.587 / 0.114 weights.
    function luminance(c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b }
    function scaled(c, kr, kg, kb) {
        if (kg === undefined) { kg = kr; kb = kr }
        return Qt.rgba(Math.min(1, c.r * kr), Math.min(1, c.g * kg), Math.min(1, c.b * kb), 1)
    }
    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function mixed(a, wa, b, wb) {
        return Qt.rgba(Math.min(1, a.r * wa + b.r * wb), Math.min(1, a.g * wa + b.g * wb),
                       Math.min(1, a.b * wa + b.b * wb), 1)
    }

    readonly property bool isDark: luminance(coreCanvas) < 0.5
    readonly property bool isSurfaceDark: luminance(coreSurface) < 0.5
    readonly property real accentLuminance: luminance(coreAccent)
    readonly property bool isAccentBright: accentLuminance > 0.55

    readonly property string canvasHex: colorText(coreCanvas)
    readonly property string surfaceHex: colorText(coreSurface)
    readonly property string borderHex: colorText(coreBorder)
    readonly property string textHex: colorText(coreText)
    readonly property string mutedHex: colorText(coreMuted)
    readonly property string accentHex: colorText(coreAccent)

    // Backgrounds
    readonly property color bgBase: coreCanvas
    readonly property color bgApp: coreCanvas
    readonly property color bgSurface: coreSurface
    readonly property color bgCard: coreSurface
    readonly property color bgInput: isDark ? scaled(coreSurface, 1.15) : scaled(coreCanvas, 0.99)
    readonly property color bgSubtle: isDark ? scaled(coreSurface, 1.3) : scaled(coreSurface, 0.96, 0.96, 0.97)
    readonly property color bgHover: isDark ? scaled(coreSurface, 1.45) : scaled(coreSurface, 0.95, 0.95, 0.96)
    readonly property color bgActive: isDark ? scaled(coreSurface, 1.6) : scaled(coreSurface, 0.90, 0.90, 0.92)
    readonly property color bgOverlay: Qt.rgba(0, 0, 0, isDark ? 0.63 : 0.38)
    readonly property color dropShadow: Qt.rgba(0, 0, 0, isDark ? 0.28 : 0.08)
    readonly property color bgInverse: isDark ? "#ffffff" : "#1d1d1f"

    // Borders
    readonly property color borderColor: coreBorder
    readonly property color borderHover: isDark ? scaled(coreBorder, 1.4) : scaled(coreBorder, 0.88)
    readonly property color borderActive: coreAccent
    readonly property color borderSubtle: isDark ? scaled(coreBorder, 0.7) : scaled(coreBorder, 1.05)
    readonly property color borderColorSubtle: borderSubtle
    readonly property color borderFocus: coreAccent

    // Text
    readonly property color textPrimary: coreText
    readonly property color textSecondary: isDark ? mixed(coreText, 0.7, coreMuted, 0.3) : Qt.rgba(0.20, 0.25, 0.33, 1)
    readonly property color textMuted: coreMuted
    readonly property color textSubtle: isDark ? scaled(coreMuted, 0.75) : Qt.rgba(0.58, 0.64, 0.72, 1)
    readonly property color textDisabled: isDark ? scaled(coreMuted, 0.45) : Qt.rgba(0.80, 0.84, 0.88, 1)
    // A bright accent (yellow, lime) needs dark text to stay readable.
    readonly property color textOnAccent: isAccentBright ? "#0f172a" : "#ffffff"
    readonly property color iconOnAccent: textOnAccent
    readonly property color colorWhite: "#ffffff"

    // Accent
    readonly property color colorAccent: coreAccent
    readonly property color colorAccentHover: isDark ? Qt.lighter(coreAccent, 1.1) : Qt.darker(coreAccent, 1.1)
    readonly property color colorAccentActive: isDark ? Qt.lighter(coreAccent, 1.2) : Qt.darker(coreAccent, 1.2)
    readonly property color colorAccentSubtle: withAlpha(coreAccent, isDark ? 0.20 : 0.08)
    readonly property color colorAccentBorder: withAlpha(coreAccent, isDark ? 0.35 : 0.25)
    readonly property color colorAccentText: isDark ? Qt.lighter(coreAccent, 1.15) : Qt.darker(coreAccent, 1.2)
    // Selected text keeps the ordinary text colour over an accent tint, which
    // reads well in both themes whatever the accent.
    readonly property color selectionBg: withAlpha(coreAccent, isDark ? 0.45 : 0.30)
    readonly property color selectionText: coreText
    // Tooltips are raised surfaces of the current theme.
    readonly property color tooltipBg: isDark ? scaled(coreSurface, 1.6) : coreSurface
    readonly property color tooltipText: coreText
    readonly property color accentOrange: colorAccent
    readonly property color accentOrangeHover: colorAccentHover
    readonly property color accentOrangeBg: colorAccentSubtle
    readonly property color accentOrangeBorder: colorAccentBorder
    readonly property color accentOrangeText: colorAccentText

    // Status colours
    readonly property color colorSuccess: "#16a34a"
    readonly property color colorSuccessHover: "#15803d"
    readonly property color colorSuccessBg: isDark ? "#14281c" : "#f0fdf4"
    readonly property color colorSuccessBorder: isDark ? "#1c4a2a" : "#bbf7d0"
    readonly property color colorSuccessText: isDark ? "#4ade80" : "#166534"
    readonly property color colorWarning: "#ea580c"
    readonly property color colorWarningHover: "#c2410c"
    readonly property color colorWarningBg: isDark ? "#2a1b12" : "#fff7ed"
    readonly property color colorWarningBorder: isDark ? "#4e2d19" : "#fed7aa"
    readonly property color colorWarningText: isDark ? "#fb923c" : "#9a3412"
    readonly property color colorDanger: "#dc2626"
    readonly property color colorDangerHover: "#b91c1c"
    readonly property color colorDangerBg: isDark ? "#2b1414" : "#fef2f2"
    readonly property color colorDangerBorder: isDark ? "#521d1d" : "#fecaca"
    readonly property color colorDangerText: isDark ? "#f87171" : "#991b1b"
    readonly property color colorDangerSubtle: isDark ? Qt.rgba(0.94, 0.27, 0.27, 0.12) : Qt.rgba(0.99, 0.95, 0.95, 1)
    readonly property color colorInfo: isDark ? "#94a3b8" : "#475569"
    readonly property color colorInfoHover: isDark ? "#cbd5e1" : "#334155"
    readonly property color colorInfoBg: isDark ? "#1e2430" : "#f1f5f9"
    readonly property color colorInfoBorder: isDark ? "#2c3545" : "#e2e8f0"
    readonly property color colorInfoText: isDark ? "#cbd5e1" : "#1e293b"

    // Shapes and sizes
    readonly property real radiusXs: 3
    readonly property real radiusSm: 4
    readonly property real radiusMd: 6
    readonly property real radiusLg: 8
    readonly property real radiusXl: 12
    readonly property real radiusPill: 9999
    readonly property real radiusFull: 9999
    readonly property real btnHeightSm: 28
    readonly property real btnHeightMd: 34
    readonly property real btnHeightLg: 40
    readonly property real btnRadius: 4
    readonly property color btnPrimaryBg: isDark ? coreText : "#0f172a"
    readonly property color btnPrimaryHover: coreAccent
    readonly property color btnPrimaryText: isDark ? coreCanvas : "#ffffff"
    readonly property color btnSecondaryBg: isDark ? "#27272a" : "#f4f4f5"
    readonly property color btnSecondaryHover: isDark ? "#3f3f46" : "#e4e4e7"

    // Typefaces
    readonly property string fontUi: "Plus Jakarta Sans"
    readonly property string fontFamily: "Plus Jakarta Sans"
    readonly property string fontMono: "Plus Jakarta Sans"
    readonly property string fontIcon: "Material Icons Outlined"

    // QML's own text form of a colour ("#RRGGBB", or "#AARRGGBB" when not opaque).
    function colorText(c) { return String(c).toUpperCase() }

    function toHex(c) {
        if (c === undefined || c === null)
            return "#000000"
        return colorText(c)
    }

    function setPreset(mode) {
        var p = mode === "dark" ? presets.dark : presets.light
        themeMode = p.mode
        themeName = p.name
        coreCanvas = p.canvas
        coreSurface = p.surface
        coreBorder = p.border
        coreText = p.text
        coreMuted = p.muted
        coreAccent = p.accent
    }

    function applyCustomTheme(canvas, surface, border, text, muted, accent, name) {
        themeMode = "custom"
        themeName = (typeof name === "string" && name.length > 0) ? name : "Custom Theme"
        coreCanvas = canvas
        coreSurface = surface
        coreBorder = border
        coreText = text
        coreMuted = muted
        coreAccent = accent
    }

    function exportToJson(nameOverride, authorName) {
        function pick(value, fallback) {
            if (typeof value === "string" && value.trim().length > 0)
                return value.trim()
            return fallback
        }
        var doc = {
            "name": pick(nameOverride, themeName),
            "version": "1.0",
            "author": pick(authorName, "Kernova User"),
            "colors": {
                "canvas": colorText(coreCanvas),
                "surface": colorText(coreSurface),
                "border": colorText(coreBorder),
                "text": colorText(coreText),
                "textMuted": colorText(coreMuted),
                "accent": colorText(coreAccent)
            }
        }
        return JSON.stringify(doc, null, 2)
    }

    // A colour text the palette can take: a hash form QML understands or a
    // named colour. Checked before anything is assigned, so a bad document
    // leaves the palette as it was.
    property color _probe: "transparent"
    function isColorText(value) {
        if (typeof value !== "string" || value.length === 0)
            return false
        _probe = value
        return _probe.valid
    }

    function loadFromJson(jsonStr) {
        var doc
        try {
            doc = JSON.parse(jsonStr)
        } catch (e) {
            console.warn("[Theme] Error parsing theme JSON:", e)
            return false
        }
        if (doc === null || typeof doc !== "object" || Array.isArray(doc))
            return false
        var c = doc.colors
        if (c === null || typeof c !== "object" || Array.isArray(c))
            return false
        var keys = ["canvas", "surface", "border", "text", "textMuted", "accent"]
        for (var i = 0; i < keys.length; ++i) {
            if (!isColorText(c[keys[i]]))
                return false
        }
        var name = (typeof doc.name === "string" && doc.name.length > 0) ? doc.name : "Custom Theme"
        applyCustomTheme(c.canvas, c.surface, c.border, c.text, c.textMuted, c.accent, name)
        return true
    }
}
