.pragma library
// The family detail view's rules that do not depend on items: font-kind
// tests, sample texts, the selection hints, size presets and the CSS export.
// Specimen addresses and feature names come from specimenRules.

var alphabetText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz"
var numbersText = "0123456789 $1,249.95 \u00b125% (4/5)"
var waterfallSizes = [72, 60, 48, 36, 28, 20, 16, 13]
var sizePresets = [8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 64, 72, 96, 120, 144, 184, 240]
var minEditorSize = 8
var maxEditorSize = 240

// Nearest integer, halves upwards.
function rnd(x) {
    return Math.floor(x + 0.5)
}

function lower(s) {
    return (s === undefined || s === null) ? "" : String(s).toLowerCase()
}

function fromCodes(codes) {
    var out = ""
    for (var i = 0; i < codes.length; ++i)
        out += String.fromCodePoint(codes[i])
    return out
}

// ---- Font kinds ------------------------------------------------------------

function isSymbolFont(family, primaryScript, category) {
    var f = lower(family), c = lower(category)
    if (lower(primaryScript) === "symbol")
        return true
    if (c.indexOf("symbol") >= 0 || c.indexOf("dingbat") >= 0 || c.indexOf("ornament") >= 0)
        return true
    return f.indexOf("symbol") >= 0 || f.indexOf("icons") >= 0 || /\bicon\b/.test(f)
        || f.indexOf("allkin") >= 0 || f.indexOf("dingbat") >= 0
}

function isZnamennyFont(family, primaryScript) {
    return lower(family).indexOf("znamenny") >= 0 || lower(primaryScript) === "znamenny"
}

// ---- Sample texts ------------------------------------------------------------

var emojiWaterfallCodes = [0x1F600, 0x1F601, 0x1F602, 0x1F923, 0x1F603, 0x1F604, 0x1F605, 0x1F606, 0x1F609,
                           0x1F60A, 0x1F60B, 0x1F60E, 0x1F60D, 0x1F618, 0x1F970, 0x1F973, 0x1F929]

function emojiLine() {
    var parts = []
    for (var i = 0; i < emojiWaterfallCodes.length; ++i)
        parts.push(String.fromCodePoint(emojiWaterfallCodes[i]))
    return parts.join(" ")
}

// Fourteen emoji faces.
function emojiFaces() {
    var parts = []
    for (var i = 0; i < 14; ++i)
        parts.push(String.fromCodePoint(emojiWaterfallCodes[i]))
    return parts.join(" ")
}

function symbolLine(family) {
    var f = lower(family), codes = [], i
    if (f.indexOf("material") >= 0)
        codes = [0xE88A, 0xE8B6, 0xE87D, 0xE8B8, 0xE5CD, 0xE145, 0xE872, 0xE3C9]
    else if (f.indexOf("allkin") >= 0)
        for (i = 0xE000; i <= 0xE00F; ++i) codes.push(i)
    else
        codes = [0x2605, 0x2606, 0x2726, 0x2727, 0x2756, 0x25C6, 0x25C7, 0x25CF, 0x25CB, 0x25A0, 0x25A1, 0x25B2,
                 0x25B3, 0x2660, 0x2663, 0x2665, 0x2666]
    var parts = []
    for (i = 0; i < codes.length; ++i)
        parts.push(String.fromCodePoint(codes[i]))
    return parts.join(" ")
}

function znamennyLine(shorter) {
    var parts = []
    var count = shorter ? 4 : 8
    for (var i = 0; i < count; ++i)
        parts.push(String.fromCodePoint(0x1CF00 + i * 16) + String.fromCodePoint(0x1CF01 + i * 16))
    return parts.join(" ")
}

// Text that says nothing about a picture font: plain ASCII prose.
function isPlainProse(text) {
    return /^[A-Za-z0-9\s.,!?:;'"\-]*$/.test(text)
}

// `pangram` is the program's default sample text.
function waterfallText(text, emoji, symbol, family, pangram) {
    if (!emoji && !symbol)
        return text
    var t = text === undefined || text === null ? "" : String(text)
    if (t.length === 0 || t.trim() === pangram || isPlainProse(t))
        return emoji ? emojiLine() : symbolLine(family)
    return t
}

function hasEmojiCharacter(text) {
    for (var i = 0; i < text.length; ) {
        var c = text.codePointAt(i)
        if ((c >= 0x1F300 && c <= 0x1F9FF) || (c >= 0x2700 && c <= 0x27BF) || (c >= 0x1F600 && c <= 0x1F64F))
            return true
        i += c > 0xFFFF ? 2 : 1
    }
    return false
}

function stylesText(text, emoji, symbol, znamenny, family) {
    var t = text === undefined || text === null ? "" : String(text)
    if (emoji)
        return hasEmojiCharacter(t) ? t : emojiFaces()
    if (symbol || znamenny) {
        var l = t.toLowerCase()
        if (t.length === 0 || t === family || l.indexOf("almost before") >= 0 || l.indexOf("sphinx") >= 0
                || t.indexOf("\u2190") >= 0 || (znamenny && l.indexOf("the quick") >= 0))
            return znamenny ? znamennyLine(false) : symbolLine(family)
    }
    return t
}

function applyCasing(text, casing) {
    if (casing === "uppercase")
        return text.toUpperCase()
    if (casing === "lowercase")
        return text.toLowerCase()
    return text
}

// The Type Tester's starting text.
function editorText(emoji, symbol, family) {
    if (emoji || symbol) {
        var line = emoji ? emojiLine() : symbolLine(family)
        return [line, line, line].join("\n")
    }
    var spaced = function(s) { return s.split("").join(" ") }
    return [spaced("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), spaced("abcdefghijklmnopqrstuvwxyz"), spaced("0123456789")].join("\n")
}

// ---- Files and specimen addresses --------------------------------------------

function isWebAddress(path) {
    var p = lower(path)
    return p.indexOf("http://") === 0 || p.indexOf("https://") === 0
}

function fileUrlForPath(path) {
    if (!path || isWebAddress(path))
        return ""
    var p = String(path).replace(/\\/g, "/").replace(/#/g, "%23").replace(/ /g, "%20")
    return (p.charAt(0) === "/" ? "file://" : "file:///") + p
}

// "tag:value" pairs joined by ",", in the order of `order` (then the rest).
function axisQuery(values, order) {
    var parts = [], seen = {}
    var keys = (order || []).concat(Object.keys(values || {}))
    for (var i = 0; i < keys.length; ++i) {
        var tag = keys[i]
        if (seen[tag] || values[tag] === undefined)
            continue
        seen[tag] = true
        parts.push(tag + ":" + values[tag])
    }
    return parts.join(",")
}

// The specimen addresses themselves are built by the shell
// (specimenRules, over render/SpecimenAddress), beside the code that reads them.

function gridCellHeight(cellSize) { return rnd(cellSize * 0.78 * 2) }
function inspectorHeight() { return rnd(96 * 2 * (1 / 0.70)) }

// ---- Styles and axes ------------------------------------------------------------

function axisStep(min, max) {
    var range = max - min
    if (range >= 200)
        return 1
    if (range <= 2)
        return 0.05
    return 0.5
}

function axisDisplayName(name) {
    return String(name || "").replace(/^Parametric\s*/, "").replace(/\bParametric\b\s*/g, "").trim()
}

var axisDescriptions = {
    wght: "Weight: how heavy the strokes are, from hairline to black.",
    wdth: "Width: how condensed or extended the letters are.",
    opsz: "Optical size: shapes tuned for the size the text is read at.",
    slnt: "Slant: the angle of the letters, in degrees.",
    ital: "Italic: switches to the italic forms.",
    GRAD: "Grade: stroke weight without changing the letter widths.",
    XOPQ: "Parametric thick stroke: the width of vertical stems.",
    YOPQ: "Parametric thin stroke: the thickness of horizontal strokes.",
    XTRA: "Parametric counter width: the white space inside letters.",
    YTRA: "Parametric lowercase height: the height of the small letters."
}

function axisDescription(tag, name) {
    return axisDescriptions[tag] || ("Custom variation axis \"" + (name || tag) + "\" (" + tag + ") defined by the font designer.")
}

var widthPresets = [["ExtraCondensed", 62.5], ["Condensed", 75], ["SemiCondensed", 87.5], ["Normal", 100],
                    ["SemiExpanded", 112.5], ["Expanded", 125], ["ExtraExpanded", 150]]

// The preset buttons of an axis within [min, max]; `weights` are the named
// weights ([name, weight] pairs) the program offers as specimenRules.weightPresets.
function axisPresets(tag, min, max, weights) {
    var list = tag === "wght" ? weights : tag === "wdth" ? widthPresets : []
    return list.filter(function(p) { return p[1] >= min && p[1] <= max })
}

// The next size preset in direction `dir` (+1 or -1).
function stepSize(size, dir) {
    var i
    if (dir > 0) {
        for (i = 0; i < sizePresets.length; ++i)
            if (sizePresets[i] > size)
                return sizePresets[i]
        return Math.min(maxEditorSize, size + 2)
    }
    for (i = sizePresets.length - 1; i >= 0; --i)
        if (sizePresets[i] < size)
            return sizePresets[i]
    return Math.max(minEditorSize, size - 2)
}

function clampLineHeight(delta) {
    return Math.max(0.8, Math.min(2.5, 1.4 + delta))
}

// ---- OpenType features (named by specimenRules.featureName) -------------------

function toggledFeatures(active, tag) {
    var i = active.indexOf(tag)
    if (i >= 0)
        return active.slice(0, i).concat(active.slice(i + 1))
    return active.concat([tag])
}

// Up to six supported tags the selected text makes sense with.
function selectionFeatures(selection, supported) {
    var out = []
    var has = function(tag) { return supported.indexOf(tag) >= 0 }
    var offer = function(tag) {
        if (out.length < 6 && has(tag) && out.indexOf(tag) < 0)
            out.push(tag)
    }
    var s = String(selection || "")
    var contains = function(list) {
        for (var i = 0; i < list.length; ++i)
            if (s.indexOf(list[i]) >= 0)
                return true
        return false
    }
    if (contains(["/"])) offer("frac")
    if (contains(["0"])) offer("zero")
    if (contains(["fi", "fl", "ffi"])) offer("liga")
    if (contains(["ct", "st", "sp"])) offer("dlig")
    if (contains(["->", "<-", "=>"])) offer("calt")
    if (contains(["(", "[", "{", ":"])) offer("case")
    offer("smcp")
    offer("tnum")
    offer("onum")
    for (var i = 0; i < supported.length; ++i)
        offer(supported[i])
    return out
}

// ---- CSS export ------------------------------------------------------------------

function fileNameOf(path) {
    var p = String(path || "")
    var i = Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\"))
    return i >= 0 ? p.substring(i + 1) : p
}

// `o`: family, filePath, axes (list of {tag, min, max}), axisValues (tag ->
// value, in order), fontSize, lineHeight, tracking, alignment, features.
function cssExport(o) {
    var family = o.family || "CustomFont"
    var file = fileNameOf(o.filePath) || (family + ".ttf")
    var rule = "/* " + new Array(75).join("=")
    var lines = [rule, "   Variable Font CSS: " + family, "   Exported from Kernova",
                 "   " + new Array(75).join("=") + " */", "", "@font-face {",
                 "  font-family: '" + family + "';",
                 "  src: url('" + file + "') format('truetype-variations'),",
                 "       url('" + file + "') format('truetype');"]
    var axis = function(tag) {
        var list = o.axes || []
        for (var i = 0; i < list.length; ++i)
            if (list[i].tag === tag)
                return list[i]
        return null
    }
    var wght = axis("wght")
    lines.push("  font-weight: " + (wght ? rnd(wght.min) + " " + rnd(wght.max) : "100 900") + ";")
    var wdth = axis("wdth")
    if (wdth && rnd(wdth.min) !== rnd(wdth.max))
        lines.push("  font-stretch: " + rnd(wdth.min) + "% " + rnd(wdth.max) + "%;")
    lines.push("  font-display: swap;", "}", "", ".typography-specimen {",
               "  font-family: '" + family + "', sans-serif;", "  font-size: " + o.fontSize + "px;",
               "  line-height: " + Number(o.lineHeight).toFixed(2) + ";")
    if (o.tracking)
        lines.push("  letter-spacing: " + o.tracking + "px;")
    if (o.alignment > 0)
        lines.push("  text-align: " + ["left", "center", "right", "justify"][o.alignment] + ";")
    var values = o.axisValues || {}
    var settings = Object.keys(values).map(function(tag) { return "'" + tag + "' " + values[tag] })
    if (settings.length > 0)
        lines.push("  font-variation-settings: " + settings.join(", ") + ";")
    var features = (o.features || []).map(function(tag) { return "'" + tag + "' 1" })
    if (features.length > 0)
        lines.push("  font-feature-settings: " + features.join(", ") + ";")
    lines.push("}", "")
    return lines.join("\n")
}
