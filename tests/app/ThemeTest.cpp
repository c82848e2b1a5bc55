/*
 * Drives Theme from the outside: the tests build their own Theme objects, change them through
 * presets, setters or JSON, and read back hex strings, colours and flags. For the order of
 * notifications a call is wrapped in recordSignals and the recorded names are compared as a list.
 * Derived colours are worked out again here from the core colours and compared within a tolerance.
 * The tests of the widget palette and of the desktop's colour scheme change the palette shared by
 * the whole application, so they save it first and put it back at the end.
 */
#include "app/SystemColorSchemeWatcher.h"
#include "app/Theme.h"
#include "app/WidgetPalette.h"

#include <QGuiApplication>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Channels as fractions, within half a step of 8 bits.
void expectColor(const QColor& c, double r, double g, double b, double a, const char* what)
{
    // One step of 8 bits is 1/255, about 0.0039. A channel rounded to 8 bits is off by at most
    // 0.002 and passes, one that is a whole step away fails.
    EXPECT_NEAR(c.redF(), r, 0.003) << what;
    EXPECT_NEAR(c.greenF(), g, 0.003) << what;
    EXPECT_NEAR(c.blueF(), b, 0.003) << what;
    EXPECT_NEAR(c.alphaF(), a, 0.003) << what;
}

// Turns a byte of a hex colour into the fraction that QColor's float getters return: ch(0x6b) is
// 107 / 255, about 0.42. The divisor is a double because integer division would give 0 for
// everything below 255.
double ch(int v)
{
    return v / 255.0;
}

// Records the theme's signals in emission order.
std::vector<std::string> recordSignals(Theme& t, const std::function<void()>& action)
{
    // The handlers write into this local by reference, so the connections must be gone before the
    // function returns; a later emission would write into a destroyed vector.
    std::vector<std::string> seen;
    // The order of this table is the order of connecting and does not shape the result, which
    // follows the emissions. A new signal has to be added here before the tests can see it.
    const std::pair<void (Theme::*)(), const char*> sigs[] = {
        {&Theme::themeChanged, "themeChanged"},         {&Theme::themeModeChanged, "themeModeChanged"},
        {&Theme::themeNameChanged, "themeNameChanged"}, {&Theme::isDarkChanged, "isDarkChanged"},
        {&Theme::coreCanvasChanged, "coreCanvasChanged"}, {&Theme::coreSurfaceChanged, "coreSurfaceChanged"},
        {&Theme::coreBorderChanged, "coreBorderChanged"}, {&Theme::coreTextChanged, "coreTextChanged"},
        {&Theme::coreMutedChanged, "coreMutedChanged"}, {&Theme::coreAccentChanged, "coreAccentChanged"},
    };
    std::vector<QMetaObject::Connection> conns;
    // The init-capture copies the name, since a structured binding cannot be captured by its own
    // name before C++20. With no receiver object the connection is direct, so the names arrive
    // during action() and no event loop is needed.
    for (const auto& [sig, name] : sigs)
        conns.push_back(QObject::connect(&t, sig, [&seen, n = name] { seen.emplace_back(n); }));
    action();
    for (const auto& c : conns)
        QObject::disconnect(c);
    return seen;
}

// What a change of the whole theme emits, in order: mode and name, the six core colours, darkness,
// and the general signal last. It is compared as a whole list, so a missing, doubled or swapped
// signal fails.
const std::vector<std::string> kFullChangeSet = {
    "themeModeChanged",  "themeNameChanged", "coreCanvasChanged", "coreSurfaceChanged", "coreBorderChanged",
    "coreTextChanged",   "coreMutedChanged", "coreAccentChanged", "isDarkChanged",      "themeChanged"};

}  // namespace

// The last three rows pin how setPreset reads its argument. Letter case does not matter, so "DARK"
// gives dark, while a display name such as "Dark Graphite" or an empty string is no mode and gives
// light.
TEST(Theme, PresetsCarryTheirColours)
{
    struct Case {
        const char* mode;
        const char* expectMode;
        const char* name;
        const char* hex[6];  // canvas, surface, border, text, muted, accent
        bool dark;
    };
    const Case cases[] = {
        {"light", "light", "Light Minimalist", {"#F8FAFC", "#FFFFFF", "#E2E8F0", "#0F172A", "#64748B", "#FF6B00"}, false},
        {"dark", "dark", "Dark Graphite", {"#0B0D11", "#161922", "#262B38", "#F3F4F6", "#8F97A8", "#FF7A1A"}, true},
        {"DARK", "dark", "Dark Graphite", {"#0B0D11", "#161922", "#262B38", "#F3F4F6", "#8F97A8", "#FF7A1A"}, true},
        {"Dark Graphite", "light", "Light Minimalist", {"#F8FAFC", "#FFFFFF", "#E2E8F0", "#0F172A", "#64748B", "#FF6B00"}, false},
        {"", "light", "Light Minimalist", {"#F8FAFC", "#FFFFFF", "#E2E8F0", "#0F172A", "#64748B", "#FF6B00"}, false},
    };
    for (const auto& c : cases) {
        Theme t;
        t.setPreset(QString::fromUtf8(c.mode));
        EXPECT_EQ(t.themeMode(), QString::fromUtf8(c.expectMode)) << c.mode;
        EXPECT_EQ(t.themeName(), QString::fromUtf8(c.name)) << c.mode;
        EXPECT_EQ(t.isDark(), c.dark) << c.mode;
        // The order must match Case::hex, as the loop pairs the two lists by index alone.
        const QString hexes[6] = {t.canvasHex(), t.surfaceHex(), t.borderHex(),
                                  t.textHex(),   t.mutedHex(),   t.accentHex()};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(hexes[i], QString::fromUtf8(c.hex[i])) << c.mode << " colour " << i;
    }
}

// The colours come about in three ways: a core colour scaled, a core colour with another alpha, or
// a fixed value. As an example of scaling, the canvas's red 0xf8 = 248 times 0.99 gives 245.5 for
// bgInput.
TEST(Theme, DerivedTokensOfTheLightPreset)
{
    Theme t;  // light at construction
    expectColor(t.bgInput(), ch(0xf8) * 0.99, ch(0xfa) * 0.99, ch(0xfc) * 0.99, 1, "bgInput");
    expectColor(t.bgSubtle(), 0.96, 0.96, 0.97, 1, "bgSubtle");
    expectColor(t.bgHover(), 0.95, 0.95, 0.96, 1, "bgHover");
    expectColor(t.bgActive(), 0.90, 0.90, 0.92, 1, "bgActive");
    expectColor(t.bgOverlay(), 0, 0, 0, 0.38, "bgOverlay");
    expectColor(t.dropShadow(), 0, 0, 0, 0.08, "dropShadow");
    EXPECT_EQ(t.toHex(t.bgInverse()), "#1D1D1F");
    expectColor(t.borderHover(), ch(0xe2) * 0.88, ch(0xe8) * 0.88, ch(0xf0) * 0.88, 1, "borderHover");
    // A factor above 1 could pass full intensity, but here it does not: the border's largest
    // channel, 0xf0 = 240, becomes 252.
    expectColor(t.borderSubtle(), ch(0xe2) * 1.05, ch(0xe8) * 1.05, ch(0xf0) * 1.05, 1, "borderSubtle");
    EXPECT_EQ(t.toHex(t.textSecondary()), "#334155");
    EXPECT_EQ(t.toHex(t.textSubtle()), "#94A3B8");
    EXPECT_EQ(t.toHex(t.textDisabled()), "#CBD5E1");
    // darker(110) divides the HSV value by 1.1. Going through the same call from the same hex
    // allows an exact comparison; channels worked out by hand would need the tolerance.
    EXPECT_EQ(t.colorAccentHover(), QColor("#ff6b00").darker(110));
    EXPECT_EQ(t.colorAccentActive(), QColor("#ff6b00").darker(120));
    EXPECT_EQ(t.colorAccentText(), QColor("#ff6b00").darker(120));
    expectColor(t.colorAccentSubtle(), 1, ch(0x6b), 0, 0.08, "colorAccentSubtle");
    expectColor(t.colorAccentBorder(), 1, ch(0x6b), 0, 0.25, "colorAccentBorder");
    // Further names for colours that exist already. accentBlue follows the core accent, which is
    // the orange #FF6B00 in this preset.
    EXPECT_EQ(t.accentOrangeBg(), t.colorAccentSubtle());
    EXPECT_EQ(t.accentBlue(), t.coreAccent());
    EXPECT_EQ(t.toHex(t.btnPrimaryBg()), "#0F172A");
    EXPECT_EQ(t.toHex(t.btnPrimaryText()), "#FFFFFF");
    EXPECT_EQ(t.toHex(t.colorSuccessBg()), "#F0FDF4");
    EXPECT_EQ(t.toHex(t.colorInfoText()), "#1E293B");
    EXPECT_EQ(t.colorDangerSubtle(), QColor(254, 242, 242, 255));
    EXPECT_EQ(t.fontUi(), "Plus Jakarta Sans");
    EXPECT_EQ(t.fontMono(), "Plus Jakarta Sans");
    EXPECT_EQ(t.fontIcon(), "Material Icons Outlined");
    EXPECT_EQ(t.radiusPill(), 9999);
    EXPECT_EQ(t.btnHeightMd(), 34);
}

// The dark preset scales from the surface where the light one starts from the canvas or uses fixed
// greys, and its factors make areas lighter: 0x16 = 22 becomes 25.3 at 1.15 and 35.2 at 1.6.
TEST(Theme, DerivedTokensOfTheDarkPreset)
{
    Theme t;
    t.setPreset("dark");
    const double s[3] = {ch(0x16), ch(0x19), ch(0x22)};
    expectColor(t.bgInput(), s[0] * 1.15, s[1] * 1.15, s[2] * 1.15, 1, "bgInput");
    expectColor(t.bgActive(), s[0] * 1.6, s[1] * 1.6, s[2] * 1.6, 1, "bgActive");
    expectColor(t.bgOverlay(), 0, 0, 0, 0.63, "bgOverlay");
    EXPECT_EQ(t.toHex(t.bgInverse()), "#FFFFFF");
    // A mix of 70 % text and 30 % muted: the red channel is 0.7 * 243 + 0.3 * 143 = 213.
    expectColor(t.textSecondary(), 0.7 * ch(0xf3) + 0.3 * ch(0x8f), 0.7 * ch(0xf4) + 0.3 * ch(0x97),
                0.7 * ch(0xf6) + 0.3 * ch(0xa8), 1, "textSecondary");
    expectColor(t.textDisabled(), ch(0x8f) * 0.45, ch(0x97) * 0.45, ch(0xa8) * 0.45, 1, "textDisabled");
    EXPECT_EQ(t.colorAccentHover(), QColor("#ff7a1a").lighter(110));
    EXPECT_EQ(t.colorAccentText(), QColor("#ff7a1a").lighter(115));
    expectColor(t.colorAccentSubtle(), 1, ch(0x7a), ch(0x1a), 0.20, "colorAccentSubtle");
    // The primary button inverts the page: it is filled with the text colour and labelled in the
    // canvas colour.
    EXPECT_EQ(t.btnPrimaryBg(), t.coreText());
    EXPECT_EQ(t.btnPrimaryText(), t.coreCanvas());
    EXPECT_EQ(t.toHex(t.btnSecondaryBg()), "#27272A");
    // An alpha of 30 out of 255 is about 12 %, so the dark surface shows through this tint; the
    // light preset's one is opaque.
    EXPECT_EQ(t.colorDangerSubtle(), QColor(239, 68, 68, 30));
    EXPECT_EQ(t.toHex(t.colorWarningText()), "#FB923C");
}

// The limit lies between the greys 128 (0.502) and 127 (0.498). Crossing it flips isDark and the
// tokens that depend on it, such as bgInverse, while themeMode keeps what was last chosen.
TEST(Theme, DarknessFollowsTheCanvasNotTheMode)
{
    Theme t;
    t.setCoreCanvas(QColor(128, 128, 128));
    EXPECT_FALSE(t.isDark());
    EXPECT_EQ(t.toHex(t.bgInverse()), "#1D1D1F");
    t.setCoreCanvas(QColor(127, 127, 127));
    EXPECT_TRUE(t.isDark());
    EXPECT_EQ(t.themeMode(), "light");
    EXPECT_EQ(t.toHex(t.bgInverse()), "#FFFFFF");
    // A dark surface scaled beyond full intensity is clamped.
    t.setCoreSurface(QColor(160, 200, 240));
    // The theme is dark at this point, so bgActive is the surface times 1.6: 160 gives 256, just
    // past 255, and 200 and 240 give 320 and 384. Each channel has to end at 1.0.
    expectColor(t.bgActive(), 1.0, 1.0, 1.0, 1, "clamped bgActive");
}

TEST(Theme, ChangeSignals)
{
    Theme t;
    t.setPreset("light");
    // A preset is applied without comparing, so asking for the current one repeats the full list.
    // The setters of single colours compare first and stay silent when nothing would change.
    EXPECT_EQ(recordSignals(t, [&] { t.setPreset("light"); }), kFullChangeSet) << "same preset again";
    EXPECT_EQ(recordSignals(t, [&] { t.setCoreAccent(QColor()); }), std::vector<std::string>{})
        << "invalid colour";
    EXPECT_EQ(recordSignals(t, [&] { t.setCoreAccent(t.coreAccent()); }), std::vector<std::string>{})
        << "unchanged colour";
    // Black turns the light theme dark, so isDarkChanged comes between the colour's own signal and
    // themeChanged. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(recordSignals(t, [&] { t.setCoreCanvas(QColor("#000000")); }),
              (std::vector<std::string>{"coreCanvasChanged", "isDarkChanged", "themeChanged"}));
    EXPECT_EQ(recordSignals(t, [&] { t.setCoreMuted(QColor("#123456")); }),
              (std::vector<std::string>{"coreMutedChanged", "themeChanged"}));
    EXPECT_EQ(t.themeMode(), "light") << "core colour writes keep the mode";
    // A new name changes no colour: its setter emits its own signal without themeChanged, and
    // nothing when the name is the same.
    EXPECT_EQ(recordSignals(t, [&] { t.setThemeName("X"); }), std::vector<std::string>{"themeNameChanged"});
    EXPECT_EQ(recordSignals(t, [&] { t.setThemeName("X"); }), std::vector<std::string>{});
}

// The full list is emitted even though the surface stays white, the light preset's value, because
// its argument is invalid. An empty name becomes "Custom Theme".
TEST(Theme, CustomThemes)
{
    Theme t;
    EXPECT_EQ(recordSignals(t, [&] {
                  t.applyCustomTheme(QColor("#101010"), QColor(), QColor("#202020"), QColor("#eeeeee"),
                                     QColor("#999999"), QColor("#00ff00"), QString());
              }),
              kFullChangeSet);
    EXPECT_EQ(t.themeMode(), "custom");
    EXPECT_EQ(t.themeName(), "Custom Theme");
    EXPECT_EQ(t.canvasHex(), "#101010");
    EXPECT_EQ(t.surfaceHex(), "#FFFFFF") << "an invalid argument keeps the colour";
    EXPECT_TRUE(t.isDark());
    // An invalid colour still gives a readable hex string, black, and not an empty text.
    EXPECT_EQ(t.toHex(QColor()), "#000000");
}

// The six colours are required and must be readable, the name is optional. A refused document must
// leave the theme as it was, without a signal, so no colour may be applied before the last one has
// been checked.
TEST(Theme, LoadFromJson)
{
    // Shared by the first three rows, so that they differ in the name alone.
    const QString six = R"("canvas": "#111111", "surface": "#222222", "border": "#333333", "text": "#eeeeee", "textMuted": "#999999", "accent": "#ff0000")";
    struct Case { const char* name; QString doc; bool ok; const char* themeName; const char* canvasHex; };
    // The forms QColor reads are accepted: "#80ff0000" puts the alpha first (0x80 = 128), "#222"
    // is the short form and "white" a named colour. canvasHex then writes eight digits, because
    // that canvas is not opaque.
    const Case cases[] = {
        {"named", "{\"name\": \"Night\", \"colors\": {" + six + "}}", true, "Night", "#111111"},
        {"no name", "{\"colors\": {" + six + "}}", true, "Custom Theme", "#111111"},
        {"name not a string", "{\"name\": 4, \"colors\": {" + six + "}}", true, "Custom Theme", "#111111"},
        {"alpha colours", R"({"colors": {"canvas": "#80ff0000", "surface": "#222", "border": "#333333", "text": "white", "textMuted": "#999999", "accent": "#ff0000"}})",
         true, "Custom Theme", "#80FF0000"},
        {"textMuted missing", R"({"colors": {"canvas": "#111111", "surface": "#222222", "border": "#333333", "text": "#eeeeee", "accent": "#ff0000"}})",
         false, nullptr, nullptr},
        {"unparsable colour", R"({"colors": {"canvas": "#11", "surface": "#222222", "border": "#333333", "text": "#eeeeee", "textMuted": "#999999", "accent": "#ff0000"}})",
         false, nullptr, nullptr},
        {"colour not a string", R"({"colors": {"canvas": 17, "surface": "#222222", "border": "#333333", "text": "#eeeeee", "textMuted": "#999999", "accent": "#ff0000"}})",
         false, nullptr, nullptr},
        {"colors not an object", R"({"colors": []})", false, nullptr, nullptr},
        {"root not an object", "[1, 2]", false, nullptr, nullptr},
        {"not JSON", "{colors", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Theme t;
        // The result is checked inside the recorded action, so the return value and the signals
        // belong to one and the same call.
        const auto seen = recordSignals(t, [&] { EXPECT_EQ(t.loadFromJson(c.doc), c.ok) << c.name; });
        if (c.ok) {
            EXPECT_EQ(t.themeMode(), "custom") << c.name;
            EXPECT_EQ(t.themeName(), QString::fromUtf8(c.themeName)) << c.name;
            EXPECT_EQ(t.canvasHex(), QString::fromUtf8(c.canvasHex)) << c.name;
        } else {
            EXPECT_TRUE(seen.empty()) << c.name;
            EXPECT_EQ(t.themeMode(), "light") << c.name;
            EXPECT_EQ(t.canvasHex(), "#F8FAFC") << c.name;
        }
    }
}

// A document that is not JSON is warned about with the parser's words; one
// that is JSON but lacks a colour is refused quietly.
TEST(Theme, AParseErrorIsWarnedAbout)
{
    // Qt takes the handler as a plain function pointer, so the lambda cannot capture anything; a
    // static list is reachable without a capture. It outlives the test and is emptied first in
    // case the test runs again in the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg)
            warnings << m;
    });
    Theme t;
    EXPECT_FALSE(t.loadFromJson(QStringLiteral("{colors")));
    EXPECT_FALSE(t.loadFromJson(QStringLiteral(R"({"colors": {}})")));
    // Put back before the assertions: ASSERT_EQ leaves the test when it fails and would leave the
    // handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('|').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("[Theme] Error parsing theme JSON: "))) << warnings[0].toStdString();
}

TEST(Theme, AccentLuminance)
{
    struct Case { const char* accent; double luminance; bool bright; };
    const Case cases[] = {{"#ffffff", 1.0, true}, {"#000000", 0.0, false}, {"#ff0000", 0.299, false},
                          {"#ffff00", 0.886, true}};
    for (const Case& c : cases) {
        Theme t;
        t.setCoreAccent(QColor(QString::fromLatin1(c.accent)));
        EXPECT_NEAR(t.accentLuminance(), c.luminance, 1e-9) << c.accent;
        EXPECT_EQ(t.isAccentBright(), c.bright) << c.accent;
    }
}

TEST(Theme, ExportToJson)
{
    Theme t;
    // With a null first argument the theme's own name is written, and the author loses the outer
    // blanks. The text is compared as a whole, which fixes the order of the keys, the indentation
    // and the final line break.
    EXPECT_EQ(t.exportToJson(QString(), "  Ada  "),
              "{\n"
              "  \"name\": \"Light Minimalist\",\n"
              "  \"version\": \"1.0\",\n"
              "  \"author\": \"Ada\",\n"
              "  \"colors\": {\n"
              "    \"canvas\": \"#F8FAFC\",\n"
              "    \"surface\": \"#FFFFFF\",\n"
              "    \"border\": \"#E2E8F0\",\n"
              "    \"text\": \"#0F172A\",\n"
              "    \"textMuted\": \"#64748B\",\n"
              "    \"accent\": \"#FF6B00\"\n"
              "  }\n"
              "}\n");

    struct Case { const char* name; QString themeName; QString author; QString expectAuthor; };
    // Texts that are easily damaged on the way into JSON: quotes and backslashes need escaping,
    // "%1" would be replaced if the values were filled in by chained arg() calls, and tabs and
    // line breaks may not stand raw in a string. The tab inside the author stays, as trimming
    // works at the ends.
    const Case cases[] = {
        {"blank author", "Plain", "   ", "Kernova User"},
        {"quote and backslash", "Say \"hi\" \\o/", "x", "x"},
        {"per-cent sequences", "%1 %2 100%", "%3", "%3"},
        {"control characters", "tab\there\nline", "a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        Theme src;
        src.applyCustomTheme(QColor("#010203"), QColor("#0a0b0c"), QColor("#a0b0c0"), QColor("#fefefe"),
                             QColor("#808080"), QColor("#123456"), c.themeName);
        const QString doc = src.exportToJson(QString(), c.author);
        // Qt's parser reads the document before loadFromJson does, so the text is also checked by
        // a reader that is not Theme's.
        const QJsonObject o = QJsonDocument::fromJson(doc.toUtf8()).object();
        EXPECT_EQ(o.value("name").toString(), c.themeName) << c.name;
        EXPECT_EQ(o.value("author").toString(), c.expectAuthor) << c.name;
        EXPECT_EQ(o.value("version").toString(), "1.0") << c.name;
        // The way back into a fresh theme. The colours are opaque with 8 bits per channel, so
        // their hex form loses nothing and they can be compared exactly.
        Theme back;
        ASSERT_TRUE(back.loadFromJson(doc)) << c.name;
        EXPECT_EQ(back.themeName(), c.themeName) << c.name;
        EXPECT_EQ(back.coreCanvas(), src.coreCanvas()) << c.name;
        EXPECT_EQ(back.coreAccent(), src.coreAccent()) << c.name;
        EXPECT_EQ(back.coreMuted(), src.coreMuted()) << c.name;
    }
    EXPECT_NE(t.exportToJson().indexOf("\"author\": \"Kernova User\""), -1);
}

// A portal value of 1 means dark and 2 means light, whatever the palette says; 0 or no value
// leaves the decision to the palette.
TEST(Theme, SystemPreference)
{
    struct Case { std::optional<uint> portal; bool paletteDark; bool dark; };
    const Case cases[] = {
        {1u, false, true}, {2u, true, false}, {0u, true, true}, {0u, false, false},
        {std::nullopt, true, true}, {std::nullopt, false, false}, {7u, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Theme::systemPrefersDark(c.portal, c.paletteDark), c.dark);
}

// A toast's kind picks its colour from the palette; the catalogue's own hash
// colours still read as kinds.
TEST(Theme, ToastColoursByKind)
{
    Theme t;
    t.setPreset(QStringLiteral("dark"));
    struct Case { const char* kind; QColor expected; };
    // Built after setPreset because the expected colours are copied here and must be the dark
    // ones. " Warning " shows that case and outer blanks are ignored, and an empty kind takes the
    // accent.
    const Case cases[] = {{"success", t.colorAccent()},   {"failure", t.colorDanger()}, {"error", t.colorDanger()},
                          {"warning", t.colorWarning()},  {"info", t.colorInfo()},      {"", t.colorAccent()},
                          {"#EF4444", t.colorDanger()},   {"#F15A24", t.colorAccent()}, {" Warning ", t.colorWarning()}};
    for (const Case& c : cases)
        EXPECT_EQ(t.toastColor(QString::fromLatin1(c.kind)), c.expected) << c.kind;
}

// The widget dialogs (choosing a folder or a file) take the theme's colours:
// dark surfaces with light text in the dark theme, and the other way round,
// following every change of the theme.
TEST(Theme, WidgetDialogsFollowTheTheme)
{
    Theme theme;
    const QPalette before = QGuiApplication::palette();
    followThemeInWidgets(theme);
    // Dark comes twice, so the palette has to follow in both directions and not just leave its
    // first state.
    for (const char* preset : {"dark", "light", "dark"}) {
        theme.setPreset(QString::fromLatin1(preset));
        const QPalette p = QGuiApplication::palette();
        const bool dark = QByteArray(preset) == "dark";
        // Comparing with `dark` makes one line serve both presets: a surface must be below 0.4 in
        // dark mode and must not be in light mode.
        for (QPalette::ColorRole surface : {QPalette::Window, QPalette::Base, QPalette::Button})
            EXPECT_EQ(p.color(surface).lightnessF() < 0.4, dark) << preset << " surface " << int(surface);
        for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            EXPECT_EQ(p.color(text).lightnessF() > 0.6, dark) << preset << " text " << int(text);
        EXPECT_EQ(p.color(QPalette::Base), theme.bgInput()) << preset;
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text)) << preset;
    }
    // Everything listening to the theme is cut off before the old palette returns; the palette
    // belongs to the application and would otherwise carry over into the tests that follow.
    theme.disconnect();
    QGuiApplication::setPalette(before);
}

// The palette the program sets for its theme is not the desktop's: an accent
// chosen without a stored theme stays, and a palette from outside still
// counts as the desktop's change.
TEST(Theme, OnlyTheDesktopsPaletteCountsAsAColourSchemeChange)
{
    Theme theme;
    const QPalette before = QGuiApplication::palette();
    // Exists before followThemeInWidgets is called, so that a palette set by that call is watched
    // as well.
    SystemColorSchemeWatcher watcher;
    int changes = 0;
    QObject::connect(&watcher, &SystemColorSchemeWatcher::colorSchemeChanged, &watcher, [&changes] { ++changes; });
    followThemeInWidgets(theme);
    theme.setPreset(QStringLiteral("dark"));
    theme.setCoreAccent(QColor(QStringLiteral("#0077CC")));
    EXPECT_EQ(changes, 0);
    // A copy of the current palette with one role altered, so the outside colour is the sole
    // difference. The count is read right after setPalette, without running the event loop in
    // between.
    QPalette desktop = QGuiApplication::palette();
    desktop.setColor(QPalette::Window, QColor(QStringLiteral("#010203")));
    QGuiApplication::setPalette(desktop);
    EXPECT_EQ(changes, 1);
    theme.disconnect();
    QGuiApplication::setPalette(before);
}

// The views read every colour through the palette's properties, as QML does.
// A colour that differs between the light and dark presets must announce its
// change (a constant one would stay stale after a switch), and every swatch
// of the palettes the views list must be a colour.
TEST(Theme, ViewColoursAreReadableAndFollowTheMode)
{
    Theme light;
    light.setPreset("light");
    Theme dark;
    dark.setPreset("dark");
    const QMetaObject& meta = Theme::staticMetaObject;
    int changing = 0;
    // Starting at propertyOffset() leaves out what QObject brings along; a property added to Theme
    // is covered without touching this test.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant l = property.read(&light);
        const QVariant d = property.read(&dark);
        if (property.metaType() == QMetaType::fromType<QColor>()) {
            EXPECT_TRUE(l.value<QColor>().isValid()) << property.name();
            // A colour that is equal in both presets may be constant. One that differs needs a
            // notify signal, since a QML binding is evaluated again when that signal comes.
            if (l != d) {
                ++changing;
                EXPECT_TRUE(property.hasNotifySignal()) << property.name() << " changes with the mode but is constant";
            }
        } else if (property.metaType() == QMetaType::fromType<QStringList>()) {
            EXPECT_FALSE(l.toStringList().isEmpty()) << property.name();
            for (const QString& swatch : l.toStringList())
                EXPECT_TRUE(QColor::isValidColorName(swatch)) << property.name() << " " << swatch.toStdString();
        }
    }
    // Guards the loop above: had it met no differing colour, its checks would have passed without
    // testing anything.
    EXPECT_GT(changing, 0);
    // The first pair spells out its type, and the element type for the braces after it is deduced
    // from that. The same object measures both colours.
    for (const auto& [name, colours] : {std::pair{"printDesk", std::pair{light.printDesk(), dark.printDesk()}},
                                        {"printPageShadow", {light.printPageShadow(), dark.printPageShadow()}},
                                        {"workspaceBg", {light.workspaceBg(), dark.workspaceBg()}}})
        EXPECT_LT(light.luminance(colours.second), light.luminance(colours.first)) << name << " is darker in dark mode";
    // A missing key reads as an empty string, which fails both checks.
    for (const QVariant& choice : light.accentChoices()) {
        const QVariantMap map = choice.toMap();
        EXPECT_FALSE(map.value("name").toString().isEmpty());
        EXPECT_TRUE(QColor::isValidColorName(map.value("hex").toString())) << map.value("name").toString().toStdString();
    }
}
