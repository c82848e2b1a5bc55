import QtQuick
import QtTest
import "../../QML"
import "../../QML/Views"
import Kernova.Controllers 1.0 as Program
import Kernova

Item {
    id: scene
    width: 900
    height: 300

    // What the card's menus ask of the catalogue.
    Program.FontCatalogModel {
        id: catalogModel
        // The catalogue's signals the views listen to.
        signal dataChanged(var topLeft, var bottomRight, var roles)
        property int filterMode: 0
        property bool groupByFamily: true
        property int selectedCount: 0
        property int selectedShownCount: 0
        property string activeCollectionId: ""
        property var calls: []
        function record(text) { calls = calls.concat([text]) }
        function fileExists(path) { return false }
        function registerApplicationFont(source) { record("load " + source); return "" }
        function startDrag(row) { record("drag " + row) }
        function deleteFont(row) { record("delete " + row) }
        function revealInExplorer(path) { record("reveal " + path) }
        function hideSystemFont(name) { record("hide " + name) }
        function activateTimed(row, mode) { record("timed " + row + " " + mode) }
        function extendTimed(row, seconds) { record("extend " + row + " " + seconds) }
        function makeTimedPermanent(row) { record("permanent " + row) }
        function removeFontFromCollection(id, row) { record("uncollect " + id + " " + row) }
    }

    // The user's licence records and notes, in the test's own data folder.
    Program.FontLicenseStore { id: licences }

    // The connected design applications and the apply requests they get.
    Program.HostConnectorController {
        id: hostConnectorCtrl
        property bool affinityConnected: false
        property bool affinityRunning: false
        property bool drawvaneConnected: false
        property bool drawvaneRunning: false
        property bool photoshopConnected: false
        property bool inDesignConnected: false
        property var applied: []
        function applyToAffinity(row) { applied = applied.concat(["affinity " + row]) }
        function applyToDrawvane(row) { applied = applied.concat(["drawvane " + row]) }
        function applyToIllustrator(row) { applied = applied.concat(["illustrator " + row]) }
        function applyToPhotoshop(row) { applied = applied.concat(["photoshop " + row]) }
        function applyToInDesign(row) { applied = applied.concat(["indesign " + row]) }
    }

    // The window's licence and notes views, as the card opens them.
    QtObject {
        id: rootWindow
        property var opened: []
        function openFontLicense(row, family, path, rawLicense) {
            opened = opened.concat([["licence", row, family, path, rawLicense].join("|")])
        }
        function openFontNotes(row, family, path) { opened = opened.concat([["notes", row, family, path].join("|")]) }
        property bool isWordWrap: false
        property string customSpecimenBgColor: ""
        property string customSpecimenTextColor: ""
        property var toasts: []
        function showStatusToast(message, icon, colour) { toasts = toasts.concat([message]) }
        function openPrintStudio(mode, row) { opened = opened.concat([["print", mode, row].join("|")]) }
    }

    Component {
        id: cardComponent
        FontCard {
            win: rootWindow
            licenseStore: licences
            width: 620
            height: 120
            fontIndex: 3
            familyName: "Inter"
            fontFilePath: "/fonts/Inter.ttf"
            // The licence class the font's classifier stored with its row.
            licenseCategory: "opensource"
        }
    }

    TestCase {
        name: "FontCard"
        when: windowShown

        function make(props) {
            catalogModel.calls = []
            catalogModel.filterMode = 0
            var card = createTemporaryObject(cardComponent, scene, props || {})
            verify(card !== null)
            // The pointer rests outside the card unless a test moves it.
            mouseMove(scene, scene.width - 5, scene.height - 5)
            verify(!card.hovered)
            return card
        }

        // Whether the item named `name` is made and shown (rare badges are
        // made only when shown).
        function shows(card, name) {
            var item = findChild(card, name)
            return item !== null && item.visible
        }

        function test_countdown_text_and_colour_data() {
            return [
                { tag: "under five minutes is urgent", left: 299, text: "04:59", urgent: true },
                { tag: "hours", left: 3700, text: "01:01:40", urgent: false },
                { tag: "days and hours", left: 2 * 86400 + 5 * 3600 + 12, text: "2d 5h", urgent: false },
                { tag: "exactly five minutes is not urgent", left: 300, text: "05:00", urgent: false },
            ]
        }
        function test_countdown_text_and_colour(data) {
            var card = make({ isActivated: true })
            card.timedExpiresAt = card.nowSeconds + data.left
            verify(card.isTimed)
            var pill = findChild(card, "countdownPill")
            var text = findChild(card, "countdownText")
            verify(pill.visible)
            compare(text.text, data.text)
            if (data.urgent) {
                verify(Qt.colorEqual(text.color, Theme.accentOrange), "text " + text.color)
                verify(Qt.colorEqual(pill.border.color, Theme.accentOrange), "border " + pill.border.color)
            } else {
                verify(!Qt.colorEqual(text.color, Theme.accentOrange), "text " + text.color)
            }
        }

        function test_countdown_ends_and_needs_an_activation() {
            var card = make({ isActivated: true })
            card.timedExpiresAt = card.nowSeconds - 5
            compare(card.formattedCountdown, "00:00")
            verify(!shows(card, "countdownPill"), "no pill once the time is up")
            card.timedExpiresAt = card.nowSeconds + 600
            card.isActivated = false
            verify(!card.isTimed)
            verify(!shows(card, "countdownPill"), "an inactive font has no countdown")
        }

        function test_protected_system_card_shows_the_lock() {
            var card = make({ isSystem: true, isProtected: true, isActivated: true })
            verify(shows(card, "lockIcon"))
            verify(!findChild(card, "activationCircle").visible)
            var toggles = 0, uninstalls = 0
            card.activationToggled.connect(function() { toggles++ })
            card.uninstallRequested.connect(function() { uninstalls++ })
            findChild(card, "activationCircle").handleClick(Qt.LeftButton)
            compare(toggles + uninstalls, 0, "the protected toggle does nothing")
            var menu = card.ensureContextMenu()
            var entry = null
            for (var i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i) && menu.itemAt(i).objectName === "deleteEntry")
                    entry = menu.itemAt(i)
            }
            verify(entry !== null)
            verify(!entry.shown, "no delete or uninstall entry")
            compare(entry.height, 0)
            compare(menu.itemAt(0).text, "Protected System Font")
            verify(!menu.itemAt(0).enabled)
        }

        function test_activation_control_by_kind_data() {
            return [
                { tag: "user font toggles", props: {}, toggles: 1, uninstalls: 0 },
                { tag: "unprotected system font asks to uninstall", props: { isSystem: true }, toggles: 0, uninstalls: 1 },
            ]
        }
        function test_activation_control_by_kind(data) {
            var card = make(data.props)
            verify(!shows(card, "lockIcon"))
            var toggles = 0, uninstalls = 0
            card.activationToggled.connect(function() { toggles++ })
            card.uninstallRequested.connect(function(row) { compare(row, 3); uninstalls++ })
            var circle = findChild(card, "activationCircle")
            circle.handleClick(Qt.LeftButton)
            compare(toggles, data.toggles)
            compare(uninstalls, data.uninstalls)
            compare(circle.checked, card.isActivated || card.isSystem, "the circle follows the row, not the click")
        }

        function test_preview_text_data() {
            var material = [0xE88A, 0xE8B8, 0xE87C, 0xE838, 0xE872, 0xE145, 0xE87D, 0xE897, 0xE853, 0xE5CD,
                            0xE5C8, 0xE86C].map(function(c) { return String.fromCodePoint(c) }).join(" ")
            return [
                { tag: "emoji font with the pangram", family: "Noto Color Emoji", text: "Sphinx of black quartz, judge my vow.",
                  expected: "🥰 💀 ✌️ 🌴 🐢 🍄 ⚽ 🍻 👑 📸 🚨 🎨 🍜 🚀 ✨ ❤️ 🍕" },
                { tag: "emoji font with typed emoji", family: "Noto Color Emoji", text: "hi 😀", expected: "hi 😀" },
                { tag: "symbol font named as text", family: "Symbol Pi", text: "Symbol Pi",
                  expected: "✦ ✧ ★ ☆ ✪ ✹ ✸ ✷ ✶ ✵ ❂ ❄ ❅ ❆ ❇ ❈ ❉ ❊ ❋" },
                { tag: "material icons", family: "Material Icons", text: "", expected: material },
                { tag: "symbol font with the user's text", family: "Symbol Pi", text: "abc", expected: "abc" },
                { tag: "plain font without text", family: "Inter", text: "", expected: "Inter" },
                { tag: "upper casing", family: "Inter", text: "Abc", casing: "uppercase", expected: "ABC" },
                { tag: "lower casing", family: "Inter", text: "Abc", casing: "lowercase", expected: "abc" },
            ]
        }
        function test_preview_text(data) {
            var card = make({ familyName: data.family, previewText: data.text, casing: data.casing || "mixed" })
            compare(card.effectivePreviewText, data.expected)
        }

        function test_origin_data() {
            return [
                { tag: "Noto emoji on disk counts as Google", props: { familyName: "Noto Color Emoji" }, origin: "GOOGLE" },
                { tag: "in any letter case", props: { familyName: "noto emoji" }, origin: "GOOGLE" },
                { tag: "other local font", props: { familyName: "Inter", fontFilePath: "/fonts/Inter.ttf" }, origin: "LOCAL" },
                { tag: "Google row from the cache", props: { familyName: "Inter", isGoogle: true,
                                                             fontFilePath: "/c/googlefontscache/Inter.ttf" }, origin: "GOOGLE" },
                { tag: "Google row with a local file", props: { familyName: "Inter", isGoogle: true,
                                                                fontFilePath: "/fonts/Inter.ttf" }, origin: "LOCAL" },
            ]
        }
        function test_origin(data) {
            var card = make(data.props)
            compare(card.effectiveOrigin, data.origin)
            compare(shows(card, "googleBadge"), data.origin === "GOOGLE")
        }

        function test_format_data() {
            return [
                { tag: "colour wins", props: { isColor: true, isVariable: true }, expected: "COLOR" },
                { tag: "variable", props: { isVariable: true }, expected: "VAR" },
                { tag: "svg in the path", props: { fontFilePath: "/x/SVGfont.otf" }, expected: "SVG" },
                { tag: "badge upper-cased", props: { formatBadge: "otf" }, expected: "OTF" },
                { tag: "woff2 by ending", props: { fontFilePath: "/x/a.woff2" }, expected: "WOFF2" },
                { tag: "unknown is TTF", props: { fontFilePath: "/x/a.bin" }, expected: "TTF" },
            ]
        }
        function test_format(data) {
            compare(make(data.props).effectiveFormat, data.expected)
        }

        function test_pills_by_card_width_data() {
            return [
                { tag: "narrow", width: 230, format: false, style: false, cls: false },
                { tag: "medium", width: 300, format: true, style: true, cls: false },
                { tag: "wide", width: 620, format: true, style: true, cls: true },
            ]
        }
        function test_pills_by_card_width(data) {
            var card = make({ width: data.width, classificationName: "Sans Serif", subfamilyName: "Regular" })
            compare(findChild(card, "formatPill").visible, data.format, "format pill")
            compare(findChild(card, "stylePill").visible, data.style, "style pill")
            compare(findChild(card, "classificationBadge").visible, data.cls, "classification badge")
        }

        // The header's pills are plain labels: a grid makes cards by the
        // hundred, and none of them gets a pointer area for its pills.
        function test_header_pills_take_no_pointer() {
            var card = make({ width: 620, subfamilyName: "Regular", fontVersion: "1.000" })
            var names = ["formatPill", "stylePill", "versionBadge"]
            for (var i = 0; i < names.length; ++i) {
                var pill = findChild(card, names[i])
                verify(pill !== null && pill.visible, names[i])
                for (var c = 0; c < pill.children.length; ++c)
                    compare(pill.children[c].containsMouse, undefined, names[i] + " takes the pointer")
            }
        }

        // The badge shows the class the catalogue stored (the program's one
        // licence classifier made it); the card reads no licence text itself.
        function test_license_class_data() {
            return [
                { tag: "open source", category: "opensource", google: false, system: false, title: "Open Source" },
                { tag: "google row", category: "", google: true, system: false, title: "Open Source" },
                { tag: "personal", category: "personal", google: false, system: false, title: "Personal Use" },
                { tag: "system card", category: "commercial", google: false, system: true, title: "System" },
                { tag: "commercial", category: "commercial", google: false, system: false, title: "Commercial" },
                { tag: "unknown is not commercial", category: "unknown", google: false, system: false,
                  title: "Unknown" },
                // Words another list once took for open source: the stored class decides.
                { tag: "a name with mit inside", category: "commercial", google: false, system: false,
                  rawLicense: "Smith Type, all rights reserved", title: "Commercial" },
            ]
        }
        function test_license_class(data) {
            var card = make({ isGoogle: data.google, isSystem: data.system, rawLicense: data.rawLicense || "",
                              licenseCategory: data.category })
            compare(card.effectiveLicenseInfo.title, data.title)
            compare(card.licenseClass(data.category, data.google, data.system).title, data.title)
            // A card whose row changes class follows it.
            card.licenseCategory = "personal"
            compare(card.effectiveLicenseInfo.title, data.google ? "Open Source" : "Personal Use")
        }

        function test_license_badge_and_notes_from_the_store_data() {
            return [
                { tag: "tier with details", family: "Tiered Sans", record: { tier: "Corporate", clientName: "Acme",
                                                                             invoiceNo: "INV-7" },
                  label: "CORPORATE", managed: true,
                  tip: "Corporate License\nClient / Project: Acme\nInvoice: INV-7\n(Click badge to edit license & notes)" },
                { tag: "own badge wins over the tier", family: "Badged Sans",
                  record: { tier: "Desktop", customBadge: "Studio" }, label: "STUDIO", managed: true,
                  tip: "Desktop License\n(Click badge to edit license & notes)" },
                { tag: "notes alone keep the guessed class", family: "Noted Sans",
                  notes: "Bought for the spring campaign", label: "OPEN SOURCE", managed: false,
                  tip: "Free for Personal & Commercial Use",
                  notesTip: "Notes: \"Bought for the spring campaign\"\n(Click to view / edit notes)" },
                { tag: "long notes are cut", family: "Wordy Sans", notes: "n".repeat(90), label: "OPEN SOURCE",
                  managed: false, tip: "Free for Personal & Commercial Use",
                  notesTip: "Notes: \"" + "n".repeat(67) + "...\"\n(Click to view / edit notes)" },
            ]
        }
        function test_license_badge_and_notes_from_the_store(data) {
            var card = make({ familyName: data.family, rawLicense: "SIL Open Font License" })
            var badge = findChild(card, "licenseBadge")
            compare(badge.label, "OPEN SOURCE", "the stored class before the user keeps a record")
            verify(!shows(card, "notesIndicator"))
            // The card follows the store's changes while it is shown.
            if (data.record)
                verify(licences.saveRecord(data.family, "/fonts/Inter.ttf", data.record))
            if (data.notes)
                verify(licences.saveNotes(data.family, "/fonts/Inter.ttf", data.notes))
            compare(badge.label, data.label)
            compare(badge.managed, data.managed)
            compare(badge.tip, data.tip)
            compare(shows(card, "notesIndicator"), data.notes !== undefined)
            if (data.notesTip)
                compare(findChild(card, "notesIndicator").tip, data.notesTip)
            verify(licences.deleteRecord(data.family, "/fonts/Inter.ttf"))
            compare(badge.label, "OPEN SOURCE", "a deleted record leaves the stored class")
            verify(!shows(card, "notesIndicator"))
        }

        function test_apply_entries_follow_the_applications_data() {
            return [
                { tag: "nothing connected", flags: {}, shown: ["applyIllustrator"] },
                { tag: "Affinity running", flags: { affinityRunning: true }, shown: ["applyAffinity", "applyIllustrator"] },
                { tag: "Drawvane connected", flags: { drawvaneConnected: true },
                  shown: ["applyDrawvane", "applyIllustrator"] },
                { tag: "Photoshop and InDesign connected", flags: { photoshopConnected: true, inDesignConnected: true },
                  shown: ["applyIllustrator", "applyPhotoshop", "applyInDesign"] },
            ]
        }
        function test_apply_entries_follow_the_applications(data) {
            var names = ["affinityConnected", "affinityRunning", "drawvaneConnected", "drawvaneRunning",
                         "photoshopConnected", "inDesignConnected"]
            for (var n = 0; n < names.length; ++n)
                hostConnectorCtrl[names[n]] = data.flags[names[n]] === true
            var card = make()
            var menu = card.ensureContextMenu()
            var shown = []
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (item && item.objectName.indexOf("apply") === 0 && item.shown)
                    shown.push(item.objectName)
            }
            compare(shown, data.shown)
            hostConnectorCtrl.applied = []
            menuEntry(menu, "Apply to Adobe Illustrator").triggered()
            compare(hostConnectorCtrl.applied, ["illustrator 3"])
        }

        function test_hide_system_font_entry_data() {
            return [
                { tag: "system card", props: { isSystem: true, isActivated: true }, shown: true },
                { tag: "protected system card", props: { isSystem: true, isProtected: true, isActivated: true },
                  shown: true },
                { tag: "library card", props: {}, shown: false },
            ]
        }
        function test_hide_system_font_entry(data) {
            var card = make(data.props)
            var menu = card.ensureContextMenu()
            var entry = null
            for (var i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i) && menu.itemAt(i).objectName === "hideSystemFont")
                    entry = menu.itemAt(i)
            }
            verify(entry !== null)
            compare(entry.shown, data.shown)
            if (!data.shown)
                return
            rootWindow.toasts = []
            entry.triggered()
            compare(catalogModel.calls, ["hide Inter"])
            compare(rootWindow.toasts, ["System font hidden: Inter"])
        }

        function test_license_and_notes_open_the_window_views_data() {
            return [
                { tag: "licence menu entry", entry: "Manage Font License...",
                  opened: "licence|3|Inter|/fonts/Inter.ttf|Apache License", signal: "licenseClicked" },
                { tag: "notes menu entry", entry: "View / Edit Notes...", opened: "notes|3|Inter|/fonts/Inter.ttf",
                  signal: "notesClicked" },
                { tag: "licence badge", item: "licenseBadge",
                  opened: "licence|3|Inter|/fonts/Inter.ttf|Apache License", signal: "licenseClicked" },
            ]
        }
        function test_license_and_notes_open_the_window_views(data) {
            var card = make({ rawLicense: "Apache License" })
            rootWindow.opened = []
            var fired = 0
            card[data.signal].connect(function() { fired++ })
            if (data.entry) {
                menuEntry(card.ensureContextMenu(), data.entry).triggered()
            } else {
                var item = findChild(card, data.item)
                mouseClick(item, item.width / 2, item.height / 2)
            }
            compare(rootWindow.opened, [data.opened])
            compare(fired, 1, "the host hears of it too")
        }

        function test_version_and_style_pill_text_data() {
            return [
                { tag: "version prefix", props: { fontVersion: "Version 2.001" }, version: "v2.001" },
                { tag: "bare number", props: { fontVersion: "1.5" }, version: "v1.5" },
                { tag: "other text", props: { fontVersion: "beta" }, version: "beta" },
            ]
        }
        function test_version_and_style_pill_text(data) {
            compare(make(data.props).versionText, data.version)
        }

        function test_style_pill_counts_styles_when_grouped() {
            var card = make({ styleCount: 4, subfamilyName: "Bold" })
            compare(card.stylePillText, "4 STYLES")
            catalogModel.groupByFamily = false
            compare(card.stylePillText, "BOLD")
            catalogModel.groupByFamily = true
        }

        function test_heart_plays_only_for_a_change_made_on_the_card_data() {
            return [
                { tag: "selected card pops", props: { isSelected: true }, plays: true },
                { tag: "reused card takes the state as it is", props: {}, plays: false },
            ]
        }
        function test_heart_plays_only_for_a_change_made_on_the_card(data) {
            var card = make(data.props)
            var heart = findChild(card, "heart")
            compare(heart.width, 0)
            card.isFavorite = true
            compare(card.heartAnimating, data.plays)
            tryVerify(function() { return !card.heartAnimating }, 3000)
            compare(heart.width, 18, "the heart stays open on a favourite")
            card.isFavorite = false
            compare(card.heartAnimating, data.plays)
            tryVerify(function() { return !card.heartAnimating }, 3000)
            compare(heart.width, 0)
        }

        // The heart's tip sits below the heart and says what a click does
        // now: it follows the favourite state while it is shown.
        function test_heart_tip_follows_the_state() {
            var card = make({ isFavorite: false })
            var heart = findChild(card, "heart")
            mouseMove(card, 10, card.height / 2)
            tryCompare(heart, "width", 18)
            // What the heart's hover area does when the pointer rests on it.
            card.hoverTip(heart, true)
            var tips = findChild(card, "cardTipLoader")
            tryVerify(function() { return tips.item !== null && tips.item.opened }, 3000)
            var tip = tips.item
            compare(tip.text, "Add to Favorites (F / Space)")
            var heartBottom = heart.mapToItem(null, 0, heart.height).y
            verify(tip.contentItem.mapToItem(null, 0, 0).y >= heartBottom, "the tip does not cover the heart")
            card.isFavorite = true
            compare(tip.text, "Remove from Favorites (F / Space)")
            verify(tip.opened)
            card.hoverTip(heart, false)
            tryCompare(tips, "item", null)
        }

        function test_typing_into_the_specimen_data() {
            return [
                { tag: "plain click edits", modifiers: Qt.NoModifier, edits: true },
                { tag: "shift click only selects", modifiers: Qt.ShiftModifier, edits: false },
            ]
        }
        function test_typing_into_the_specimen(data) {
            var card = make({ previewText: "Sphinx" })
            var clicks = []
            card.cardClicked.connect(function(m) { clicks.push(m) })
            mouseClick(card, 300, 95, Qt.LeftButton, data.modifiers)
            compare(clicks.length, 1, "the click still selects")
            compare(card.editing, data.edits)
            if (!data.edits)
                return
            var editor = findChild(card, "specimenEditor").item
            verify(editor !== null)
            tryVerify(function() { return editor.activeFocus }, 2000)
            compare(editor.text, "Sphinx")
            compare(catalogModel.calls, ["load file:///fonts/Inter.ttf"], "a font that is not installed is loaded")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick("h")
            keyClick("i")
            compare(card.effectivePreviewText, "hi")
            keyClick(Qt.Key_Return)
            verify(!card.editing, "Return ends editing")
            compare(card.effectivePreviewText, "hi", "the typed text stays")
            card.fontIndex = 8
            compare(card.effectivePreviewText, "Sphinx", "a card reused for another row drops it")
        }

        // The entry of `menu` (or of its submenus) whose text is `text`.
        function menuEntry(menu, text) {
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (item && item.text === text)
                    return item
                var sub = menu.menuAt(i)
                if (sub) {
                    var found = menuEntry(sub, text)
                    if (found)
                        return found
                }
            }
            return null
        }

        function test_menu_entries_reach_the_model_data() {
            return [
                { tag: "reveal", entry: "Reveal in File Manager", call: "reveal /fonts/Inter.ttf" },
                { tag: "delete", entry: "Delete Font (Trash)...", call: "delete 3" },
                { tag: "quick activate", entry: "Quick Activate (Until Tomorrow)", call: "timed 3 today" },
                { tag: "timed submenu", entry: "2 Hours", call: "timed 3 2h" },
                { tag: "favourite", entry: "Add to Favorites", signal: "favoriteToggled" },
                { tag: "activate", entry: "Activate Family", signal: "activationToggled" },
                { tag: "custom timer", entry: "Custom Timer / Date Picker...", signal: "timedActivationRequested" },
            ]
        }
        function test_menu_entries_reach_the_model(data) {
            var card = make()
            var fired = []
            if (data.signal)
                card[data.signal].connect(function() { fired.push(data.signal) })
            var entry = menuEntry(card.ensureContextMenu(), data.entry)
            verify(entry !== null, "entry " + data.entry)
            verify(entry.shown && entry.enabled)
            entry.triggered()
            if (data.call)
                compare(catalogModel.calls, [data.call])
            else
                compare(fired, [data.signal])
        }

        function test_system_card_menu_offers_uninstall_not_delete() {
            var card = make({ isSystem: true })
            var menu = card.ensureContextMenu()
            verify(menuEntry(menu, "Delete Font (Trash)...") === null)
            var rows = []
            card.uninstallRequested.connect(function(row) { rows.push(row) })
            var entries = 0
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (item && item.text === "Uninstall from System..." && item.shown) {
                    item.triggered()
                    ++entries
                }
            }
            compare(entries, 2, "the activation entry and the last entry")
            compare(rows, [3, 3])
            verify(!menuEntry(menu, "Quick Activate (Until Tomorrow)").enabled, "no timed activation of a system font")
        }

        function test_specimen_is_asked_for_once_per_change() {
            var card = make({ previewText: "Sphinx" })
            var specimen = findChild(card, "specimen")
            tryVerify(function() { return specimen.targetSource.indexOf(encodeURIComponent("/fonts/Inter.ttf")) > 0 },
                      2000, "a new card asks for its picture")
            var requests = []
            specimen.targetSourceChanged.connect(function() {
                if (specimen.targetSource.length > 0)
                    requests.push(specimen.targetSource)
            })
            // What a card the grid reuses sees: the next row's values one by one.
            card.fontIndex = 9
            card.familyName = "Lato"
            card.fontFilePath = "/fonts/Lato.ttf"
            card.previewText = "Hello"
            tryVerify(function() { return requests.length > 0 }, 2000)
            compare(requests.length, 1, requests.join("\n"))
            verify(requests[0].indexOf("path=" + encodeURIComponent("/fonts/Lato.ttf") + "&t=Hello&h=51&row=9&fam=Lato") > 0,
                   requests[0])
            card.previewFontSize = 48
            tryVerify(function() { return requests.length > 1 }, 2000)
            compare(requests.length, 2)
            verify(requests[1].indexOf("&h=69&") > 0, requests[1])
        }

        function test_drag_is_not_a_click() {
            var card = make()
            var clicks = 0
            card.cardClicked.connect(function() { clicks++ })
            mousePress(card, 300, 90)
            mouseMove(card, 330, 92)
            mouseRelease(card, 330, 92)
            compare(catalogModel.calls, ["drag 3"])
            compare(clicks, 0)
            mouseClick(card, 300, 90)
            compare(clicks, 1, "a later click counts again")
        }
    }
}
